#pragma once
// Builds a control tree from a layout file of the toolkit's format (toolkit/LAYOUT_FORMAT.md).
#include "toolkit/UIControl.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace DuiLib {

class CContainerUI;
class CControlRegistry;

// Lets a window create controls of its own for element names, before the control registry is asked (so it
// may also replace a registered control). Returns a new control that the builder then owns, or null to
// let the registry make it. Called on the building thread, once per element.
class IDialogBuilderCallback {
public:
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
protected:
    ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
public:
    // A layout file larger than this is refused unread.
    static constexpr size_t kMaxLayoutBytes = 4 << 20;
    // Controls nested deeper than this (the layout's root control counting as level 1) fail the build.
    static constexpr int kMaxNestingDepth = 128;

    // Builds with the control classes of `controls`, which must outlive the builder.
    explicit CDialogBuilder(const CControlRegistry& controls) : m_controls(controls) {}

    // Builds `xml` (a file name below the resource path, or the layout text itself when it starts with
    // "<"). Each element becomes the callback's control or else the builder's control registry's.
    // With a manager, the Window element's attributes and the Font table go to it. Returns the root control,
    // or null on a layout file that is no regular file or exceeds kMaxLayoutBytes, a parse error, controls
    // nested beyond kMaxNestingDepth, an element neither knows, an attribute its element does not take
    // (UIAttributes.h: the control classes', Window's and Font's tables) or an empty layout;
    // GetLastErrorText then says why. Building thread.
    std::unique_ptr<CControlUI> Create(const std::wstring& xml, LPCTSTR type = nullptr,
                                       IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr);
    // Builds `xml` as Create does (without manager) and adds its root to `parent`, which then owns it.
    // Returns the root, or null when the layout does not build or the parent does not take it.
    CControlUI* CreateInto(CContainerUI& parent, const std::wstring& xml, IDialogBuilderCallback* pCallback = nullptr);
    const std::string& GetLastErrorText() const { return m_sError; }
    // For check tools that report every fault of a layout: attributes a class does not take are listed in
    // `sink` ("unknown attribute maxchar of <Label> \"name\"") and skipped instead of failing the build.
    // Null (the default) refuses them. The sink must outlive the builds.
    void CollectUnknownAttributes(std::vector<std::string>* sink) { m_pUnknownAttributes = sink; }

private:
    const CControlRegistry& m_controls;
    std::string m_sError;
    std::vector<std::string>* m_pUnknownAttributes = nullptr;
};

} // namespace DuiLib
