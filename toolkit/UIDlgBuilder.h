#pragma once
// Builds a control tree from a layout file of the toolkit's format (toolkit/LAYOUT_FORMAT.md).
#include "toolkit/UIControl.h"

#include <string>

namespace DuiLib {

// Lets a window create controls of its own for element names the toolkit does not know (or to replace
// the toolkit's own). Return null to let the toolkit create the control.
class IDialogBuilderCallback {
public:
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
protected:
    ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
public:
    // Builds `xml` (a file name below the resource path, or the layout text itself when it starts with
    // "<"). With a manager, the Window element's attributes and the Font table go to it. With a parent,
    // the built controls are added to it (the parent must be a container). Returns the root control
    // (owned by the caller until attached), or null on a parse error, an unknown element or an empty layout;
    // GetLastErrorText then says why.
    CControlUI* Create(const std::wstring& xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
    const std::string& GetLastErrorText() const { return m_sError; }

private:
    std::string m_sError;
};

// Creates a toolkit control by element name ("Button", "VerticalLayout", ...); null for an unknown name.
CControlUI* CreateBuiltinControl(const std::wstring& className);

} // namespace DuiLib
