#pragma once
// The open list of a combo box: a popup under (or above, when the window has no room below) the box that
// shows the combo's items, highlights one, scrolls and picks. The combo owns it and keeps the items and the
// selection; the list only shows them and asks the combo to select.
// In the open list Up, Down, Page Up, Page Down, Home and End move the highlight, Return (and F4, Alt+Up,
// Alt+Down) pick the highlighted item and Escape closes the list without a change. A list with more items
// than fit shows a scroll bar at its right edge; the wheel, the bar (drag its thumb, press beside it for a
// page) and the keys scroll it.
#include "toolkit/UIPopup.h"

namespace DuiLib {

class CComboUI;

// How the list looks; the combo's layout attributes set it.
struct _tagComboListLook {
    int itemHeight = 24;
    int dropHeight = 200;
    int itemFont = -1;
    DWORD itemTextColor = 0;
    DWORD itemBkColor = 0xFFFFFFFF;
    DWORD itemHotBkColor = 0xFFE8F0FE;
    DWORD itemSelectedBkColor = 0xFFCCE0FF;
    DWORD scrollThumbColor = 0xFFC4C9D2;
};

class CComboListUI : public IPopupUI {
public:
    explicit CComboListUI(CComboUI& owner) : m_owner(owner) {}
    ~CComboListUI() override;
    CComboListUI(const CComboListUI&) = delete;
    CComboListUI& operator=(const CComboListUI&) = delete;

    _tagComboListLook look;

    bool IsOpen() const { return m_bOpen; }
    // Opens the list with the combo's selection highlighted and in view; false when there is nothing to
    // open (no items, the combo hidden, disabled or in no window).
    bool Open();
    // Closes the list (no change of the selection).
    void Close();
    // The list's rectangle in client coordinates.
    RECT GetRect() const;
    int GetTopIndex() const { return m_iTop; }
    int GetHotIndex() const { return m_iHot; }
    bool HasScrollBar() const;
    RECT GetScrollTrackRect() const;
    RECT GetScrollThumbRect() const;
    // The combo's items changed: the first row shown starts over when the list is emptied.
    void ItemsCleared() { m_iTop = 0; }

    CControlUI* GetPopupOwner() const override;
    bool DoPopupEvent(TEventUI& event) override;
    void PaintPopup(HDC hDC) override;
    void ClosePopup() override { Close(); }

private:
    int ItemAtPoint(POINT pt) const;
    int VisibleRows() const;
    void ScrollTo(int top);
    void MoveHot(int hot);
    void PickHot();
    void InvalidateWindow() const;

    CComboUI& m_owner;
    int m_iHot = -1;
    int m_iTop = 0;
    bool m_bOpen = false;
    bool m_bThumbDrag = false;
    int m_iThumbGrab = 0;
};

} // namespace DuiLib
