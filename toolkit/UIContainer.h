#pragma once
// Containers: a control that holds, lays out and paints children. Vertical and horizontal layouts stack
// their non-floating children; floating children are placed at their pos relative to the container.
#include "toolkit/UIControl.h"

#include <memory>
#include <vector>

namespace DuiLib {

class CContainerUI : public CControlUI {
public:
    CContainerUI() = default;
    ~CContainerUI() override;

    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    CControlUI* GetItemAt(int iIndex) const;
    int GetItemIndex(CControlUI* pControl) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Takes ownership of the control; false (and the control destroyed) for null, a bad index or a
    // control this container does not take.
    virtual bool Add(std::unique_ptr<CControlUI> pControl);
    virtual bool AddAt(std::unique_ptr<CControlUI> pControl, int iIndex);
    // Detaches the child (and its children) from the container and the paint manager and hands it back
    // to the caller; null when it is no child.
    virtual std::unique_ptr<CControlUI> Remove(CControlUI* pControl);
    virtual std::unique_ptr<CControlUI> RemoveAt(int iIndex);
    // Destroys every child.
    virtual void RemoveAll();

    RECT GetInset() const { return m_rcInset; }
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int iPadding);

    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    CControlUI* FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;

protected:
    // Places floating children at their fixed position relative to the container.
    void SetFloatPos(CControlUI* pControl);
    std::vector<std::unique_ptr<CControlUI>> m_items;
    RECT m_rcInset;
    int m_iChildPadding = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;
    // Children get the container's width (less inset and padding) unless they have a fixed width; fixed
    // heights are kept and what remains is shared by the children without one.
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

} // namespace DuiLib
