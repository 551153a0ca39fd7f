#pragma once
// The combo box: a closed box showing the selected item's text and a drop-down list of
// CListLabelElementUI items, a popup of its own (UIComboList.h) drawn above the window's other controls.
// Selecting an item (by the list, by the arrow keys on the focused box, or by SelectItem) sends
// "itemselect" with wParam = new index and lParam = previous index.
// Keys on the focused box: Up and Down select the previous and next item, Alt+Down, F4 and Space open the
// list.
#include "toolkit/UIComboList.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIStateImages.h"

namespace DuiLib {

class CComboUI;

// One item of a combo list: a text and the user data that identifies it.
class CListLabelElementUI : public CLabelUI {
public:
    CListLabelElementUI();
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int i) { m_iIndex = i; }
    bool IsSelected() const { return m_bSelected; }
    // Asks the owning combo to select this item; false when the item is in no combo.
    bool Select(bool bSelect = true);
    void SetSelectedState(bool b) { m_bSelected = b; }
    void SetOwner(CComboUI* pOwner) { m_pOwner = pOwner; }
    CComboUI* GetOwner() const { return m_pOwner; }

private:
    CComboUI* m_pOwner = nullptr;
    int m_iIndex = -1;
    bool m_bSelected = false;
};

class CComboUI : public CContainerUI {
public:
    CComboUI();
    ~CComboUI() override;
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    // Items must be CListLabelElementUI; anything else is refused (false, and destroyed).
    bool Add(std::unique_ptr<CControlUI> pControl) override;
    bool AddAt(std::unique_ptr<CControlUI> pControl, int iIndex) override;
    // A removed item no longer belongs to the combo (its Select is refused).
    std::unique_ptr<CControlUI> Remove(CControlUI* pControl) override;
    std::unique_ptr<CControlUI> RemoveAt(int iIndex) override;
    void RemoveAll() override;

    int GetCurSel() const { return m_iCurSel; }
    // Selects item `iIndex` and sends "itemselect" when the selection changes; false for a bad index.
    // The box takes the focus only with bTakeFocus.
    bool SelectItem(int iIndex, bool bTakeFocus = false);
    std::wstring GetText() const override;

    bool IsDropDownOpen() const { return m_list.IsOpen(); }
    // Opens or closes the list; false when there is nothing to open (no items, hidden or disabled).
    bool ShowDropDown(bool bShow);
    // The rectangle of the open list in client coordinates.
    RECT GetDropDownRect() const { return m_list.GetRect(); }

    int GetItemHeight() const { return m_list.look.itemHeight; }
    int GetFont() const { return m_iFont; }
    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    CControlUI* FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    bool Activate() override;
    bool IsTabStop() const override { return true; }
    bool ShowsOwnFocus() const override { return m_stateImages.HasFocusedImage(); }

    // The first item row shown in the open list.
    int GetTopIndex() const { return m_list.GetTopIndex(); }
    // The item the open list highlights (-1 when none).
    int GetHotIndex() const { return m_list.GetHotIndex(); }
    // Whether the open list holds more items than it shows (and so shows its scroll bar).
    bool HasScrollBar() const { return m_list.HasScrollBar(); }
    // The scroll bar's track and thumb in client coordinates; empty rectangles without a bar.
    RECT GetScrollTrackRect() const { return m_list.GetScrollTrackRect(); }
    RECT GetScrollThumbRect() const { return m_list.GetScrollThumbRect(); }

private:
    void Reindex();

    int m_iCurSel = -1;
    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    RECT m_rcTextPadding{4, 0, 24, 0};
    CStateImages m_stateImages;
    UINT m_uInputState = 0;
    // The list shows this combo's items; the combo closes it (so it leaves the manager) as it goes.
    CComboListUI m_list{*this};
};

} // namespace DuiLib
