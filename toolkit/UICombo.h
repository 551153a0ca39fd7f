#pragma once
// The combo box: a closed box showing the selected item's text and a drop-down list of
// CListLabelElementUI items drawn above the window's other controls. Selecting an item (by the list, by
// the arrow keys on the focused box, or by SelectItem) sends "itemselect" with wParam = new index and
// lParam = previous index.
// Keys on the focused box: Up and Down select the previous and next item, Alt+Down, F4 and Space open the
// list. In the open list Up, Down, Page Up, Page Down, Home and End move the highlight, Return (and F4,
// Alt+Up, Alt+Down) pick the highlighted item and Escape closes the list without a change. A list with more
// items than fit shows a scroll bar at its right edge; the wheel, the bar (drag its thumb, press beside it
// for a page) and the keys scroll it.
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

    bool IsDropDownOpen() const { return m_bOpen; }
    // Opens or closes the list; false when there is nothing to open (no items, hidden or disabled).
    bool ShowDropDown(bool bShow);
    // The rectangle of the open list in client coordinates.
    RECT GetDropDownRect() const;
    // Input and painting of the open list (called by the paint manager); true when the event was the list's.
    bool DoDropDownEvent(TEventUI& event);
    void PaintDropDown(HDC hDC);

    int GetItemHeight() const { return m_iItemHeight; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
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
    int GetTopIndex() const { return m_iTop; }
    // The item the open list highlights (-1 when none).
    int GetHotIndex() const { return m_iHot; }
    // Whether the open list holds more items than it shows (and so shows its scroll bar).
    bool HasScrollBar() const;
    // The scroll bar's track and thumb in client coordinates; empty rectangles without a bar.
    RECT GetScrollTrackRect() const;
    RECT GetScrollThumbRect() const;

private:
    int ItemAtPoint(POINT pt) const;
    void Reindex();
    int VisibleRows() const;
    void ScrollTo(int top);
    void MoveHot(int hot);
    void PickHot();

    int m_iCurSel = -1;
    int m_iHot = -1;
    int m_iTop = 0;
    bool m_bOpen = false;
    bool m_bThumbDrag = false;
    int m_iThumbGrab = 0;
    int m_iItemHeight = 24;
    int m_iDropHeight = 200;
    int m_iFont = -1;
    int m_iItemFont = -1;
    DWORD m_dwTextColor = 0;
    DWORD m_dwItemTextColor = 0;
    DWORD m_dwItemBkColor = 0xFFFFFFFF;
    DWORD m_dwItemHotBkColor = 0xFFE8F0FE;
    DWORD m_dwItemSelectedBkColor = 0xFFCCE0FF;
    DWORD m_dwScrollThumbColor = 0xFFC4C9D2;
    RECT m_rcTextPadding{4, 0, 24, 0};
    CStateImages m_stateImages;
    UINT m_uInputState = 0;
};

} // namespace DuiLib
