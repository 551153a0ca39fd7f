// The combo box's open list.
#include "toolkit/UIComboList.h"

#include "toolkit/UICombo.h"
#include "toolkit/UIRender.h"

#include <cairo.h>

namespace DuiLib {

// The list is a member of the combo, so this runs while the combo is being destroyed. The manager
// has to drop its pointer here or it would keep a popup that no longer exists; another popup is
// left alone.
CComboListUI::~CComboListUI()
{
    CPaintManagerUI* manager = m_owner.GetManager();
    if (manager && manager->GetPopup() == this)
        manager->SetPopup(nullptr);
}

CControlUI* CComboListUI::GetPopupOwner() const
{
    return &m_owner;
}

// Repaints the whole window, because the list is drawn outside the combo's own rectangle.
void CComboListUI::InvalidateWindow() const
{
    if (CPaintManagerUI* manager = m_owner.GetManager())
        manager->Invalidate();
}

bool CComboListUI::Open()
{
    if (m_bOpen)
        return true;
    CPaintManagerUI* manager = m_owner.GetManager();
    if (m_owner.GetCount() == 0 || !m_owner.IsVisible() || !m_owner.IsEnabled() || !manager)
        return false;
    m_bOpen = true;
    int sel = m_owner.GetCurSel();
    m_iHot = sel;
    int visibleRows = VisibleRows();
    // An already visible selection keeps the old scroll position; otherwise the selected item
    // becomes the first row, as far as ScrollTo allows.
    if (sel >= 0 && visibleRows > 0 && (sel < m_iTop || sel >= m_iTop + visibleRows))
        m_iTop = sel;
    // Needed even when m_iTop was not touched above: the item count or the window height may have
    // changed since the list was last open.
    ScrollTo(m_iTop);
    manager->SetPopup(this);
    manager->Invalidate();
    return true;
}

void CComboListUI::Close()
{
    if (!m_bOpen)
        return;
    // The state is cleared before SetPopup, so a ClosePopup call arriving from there would return
    // at the check above.
    m_bOpen = false;
    m_bThumbDrag = false;
    m_iHot = -1;
    CPaintManagerUI* manager = m_owner.GetManager();
    if (manager && manager->GetPopup() == this)
        manager->SetPopup(nullptr);
    InvalidateWindow();
}

// Worked out afresh on each call from the box, the item count and the client size, so painting and
// hit testing agree. The extra 2 pixels are the top and bottom border.
RECT CComboListUI::GetRect() const
{
    int rows = m_owner.GetCount();
    int height = rows * look.itemHeight + 2;
    if (height > look.dropHeight + 2)
        height = look.dropHeight + 2;
    CPaintManagerUI* manager = m_owner.GetManager();
    SIZE client = manager ? manager->GetClientSize() : SIZE{0, 0};
    const RECT& rcBox = m_owner.GetPos();
    RECT rc{rcBox.left, rcBox.bottom, rcBox.right, rcBox.bottom + height};
    if (client.cy > 0 && rc.bottom > client.cy) {
        int spaceBelow = client.cy - rcBox.bottom;
        int spaceAbove = rcBox.top;
        // In a window 600 high with the box from 500 to 530, a list 202 high does not fit into the
        // 70 pixels below and goes above, from 298 to 500.
        if (spaceAbove >= height) {
            rc = RECT{rcBox.left, rcBox.top - height, rcBox.right, rcBox.top};
        } else if (spaceAbove > spaceBelow) {
            // Neither side fits the list, so the larger one is used, cut to whole rows: 100 pixels
            // above with rows of 24 give 4 rows and h = 98.
            int h = (spaceAbove - 2) / look.itemHeight * look.itemHeight + 2;
            rc = RECT{rcBox.left, rcBox.top - h, rcBox.right, rcBox.top};
        } else {
            int h = (spaceBelow - 2) / look.itemHeight * look.itemHeight + 2;
            rc.bottom = rcBox.bottom + (h > 2 ? h : 2);
        }
    }
    return rc;
}

namespace {
constexpr int kScrollBarWidth = 8;
constexpr int kMinThumbHeight = 16;
} // namespace

// Counts whole rows only: a list 202 high with rows of 24 has 8, although PaintPopup also draws
// the clipped ninth. The row height is a divisor and must not be zero.
int CComboListUI::VisibleRows() const
{
    RECT list = GetRect();
    int rows = (list.bottom - list.top - 2) / look.itemHeight;
    return rows > 0 ? rows : 0;
}

bool CComboListUI::HasScrollBar() const
{
    return m_bOpen && m_owner.GetCount() > VisibleRows();
}

RECT CComboListUI::GetScrollTrackRect() const
{
    if (!HasScrollBar())
        return RECT{};
    RECT list = GetRect();
    return RECT{list.right - 1 - kScrollBarWidth, list.top + 1, list.right - 1, list.bottom - 1};
}

RECT CComboListUI::GetScrollThumbRect() const
{
    RECT track = GetScrollTrackRect();
    if (IsRectEmpty(&track))
        return RECT{};
    int trackHeight = track.bottom - track.top;
    int rows = VisibleRows();
    int count = m_owner.GetCount();
    // With 20 items, 8 rows and a track of 200 the thumb is 80 high; m_iTop = 6 out of a range of
    // 12 puts it 120 * 6 / 12 = 60 below the track's top.
    int thumb = trackHeight * rows / count;
    if (thumb < kMinThumbHeight)
        thumb = kMinThumbHeight < trackHeight ? kMinThumbHeight : trackHeight;
    int range = count - rows;
    int top = track.top + (range > 0 ? (trackHeight - thumb) * m_iTop / range : 0);
    return RECT{track.left, top, track.right, top + thumb};
}

void CComboListUI::ScrollTo(int top)
{
    int rows = VisibleRows();
    // The upper limit comes first, so that a list that fits ends at 0: 5 items in 8 rows give -3,
    // which the next check raises to 0.
    if (top > m_owner.GetCount() - rows)
        top = m_owner.GetCount() - rows;
    if (top < 0)
        top = 0;
    if (top != m_iTop) {
        m_iTop = top;
        InvalidateWindow();
    }
}

void CComboListUI::MoveHot(int hot)
{
    if (m_owner.GetCount() == 0)
        return;
    if (hot < 0)
        hot = 0;
    if (hot >= m_owner.GetCount())
        hot = m_owner.GetCount() - 1;
    m_iHot = hot;
    int rows = VisibleRows();
    // Scrolls no further than needed to show the highlight: with 8 rows, moving to item 10 from
    // above makes item 3 the first row.
    if (m_iHot < m_iTop)
        ScrollTo(m_iHot);
    else if (rows > 0 && m_iHot >= m_iTop + rows)
        ScrollTo(m_iHot - rows + 1);
    InvalidateWindow();
}

void CComboListUI::PickHot()
{
    // Close resets m_iHot, so the index is copied first. Selecting after closing means that an
    // "itemselect" handler finds the list closed.
    int i = m_iHot;
    Close();
    if (i >= 0)
        m_owner.SelectItem(i, true);
}

int CComboListUI::ItemAtPoint(POINT pt) const
{
    RECT rc = GetRect();
    // The border row needs its own check: -1 / itemHeight truncates to 0 and would hit the first
    // item.
    if (!PtInRect(&rc, pt) || pt.y < rc.top + 1)
        return -1;
    RECT track = GetScrollTrackRect();
    if (PtInRect(&track, pt))
        return -1;
    int i = m_iTop + (pt.y - rc.top - 1) / look.itemHeight;
    return i >= 0 && i < m_owner.GetCount() ? i : -1;
}

bool CComboListUI::DoPopupEvent(TEventUI& event)
{
    if (!m_bOpen)
        return false;
    RECT list = GetRect();
    int rows = VisibleRows();
    switch (event.Type) {
    case UIEVENT_MOUSEMOVE: {
        if (m_bThumbDrag) {
            RECT track = GetScrollTrackRect();
            RECT thumb = GetScrollThumbRect();
            int travel = (track.bottom - track.top) - (thumb.bottom - thumb.top);
            int range = m_owner.GetCount() - rows;
            if (travel > 0 && range > 0) {
                // Reverses the formula of GetScrollThumbRect, rounding to the nearest row: travel
                // 120, range 12 and offset 64 give (768 + 60) / 120 = 6. ScrollTo limits offsets
                // beyond the track.
                int offset = event.ptMouse.y - m_iThumbGrab - track.top;
                ScrollTo((offset * range + travel / 2) / travel);
            }
            return true;
        }
        int hot = ItemAtPoint(event.ptMouse);
        // Off the rows the last highlight stays, so the keys can go on from it.
        if (hot != m_iHot && hot >= 0) {
            m_iHot = hot;
            InvalidateWindow();
        }
        return PtInRect(&list, event.ptMouse);
    }
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        // A press outside only closes the list and counts as handled. A press on an item does
        // nothing yet; the release picks it.
        if (!PtInRect(&list, event.ptMouse)) {
            Close();
            return true;
        }
        RECT track = GetScrollTrackRect();
        if (PtInRect(&track, event.ptMouse)) {
            RECT thumb = GetScrollThumbRect();
            if (event.ptMouse.y < thumb.top)
                ScrollTo(m_iTop - rows);
            else if (event.ptMouse.y >= thumb.bottom)
                ScrollTo(m_iTop + rows);
            else {
                m_bThumbDrag = true;
                m_iThumbGrab = event.ptMouse.y - thumb.top;
            }
        }
        return true;
    }
    case UIEVENT_BUTTONUP: {
        // The release that ends a thumb drag must not pick the item under the mouse.
        if (m_bThumbDrag) {
            m_bThumbDrag = false;
            return true;
        }
        int i = ItemAtPoint(event.ptMouse);
        if (i >= 0) {
            Close();
            m_owner.SelectItem(i, true);
        }
        return true;
    }
    case UIEVENT_SCROLLWHEEL: {
        // The high word is signed, positive for scrolling up. Each event moves one row, whatever
        // the size of the delta.
        int delta = static_cast<short>(HIWORD(event.wParam));
        ScrollTo(m_iTop + (delta > 0 ? -1 : 1));
        return true;
    }
    case UIEVENT_KEYDOWN:
        switch (event.chKey) {
        case VK_ESCAPE: Close(); break;
        case VK_RETURN:
        case VK_F4: PickHot(); break;
        case VK_UP:
        case VK_DOWN:
            if (event.wKeyState & MK_ALT)
                PickHot();
            else
                MoveHot(m_iHot < 0 ? (m_owner.GetCurSel() < 0 ? 0 : m_owner.GetCurSel()) : m_iHot + (event.chKey == VK_UP ? -1 : 1));
            break;
        // A page is one row less than is shown, so one row stays in view as a reference; MoveHot
        // limits the result.
        case VK_PRIOR: MoveHot((m_iHot < 0 ? 0 : m_iHot) - (rows > 1 ? rows - 1 : 1)); break;
        case VK_NEXT: MoveHot((m_iHot < 0 ? 0 : m_iHot) + (rows > 1 ? rows - 1 : 1)); break;
        case VK_HOME: MoveHot(0); break;
        case VK_END: MoveHot(m_owner.GetCount() - 1); break;
        default: break;
        }
        // Other keys count as handled too, so an open list keeps the keyboard to itself.
        return true;
    default:
        return false;
    }
}

void CComboListUI::PaintPopup(HDC hDC)
{
    CPaintManagerUI* manager = m_owner.GetManager();
    if (!m_bOpen || !manager)
        return;
    RECT list = GetRect();
    CRenderEngine::DrawColor(hDC, list, look.itemBkColor);
    RECT track = GetScrollTrackRect();
    int rowRight = IsRectEmpty(&track) ? list.right - 1 : track.left;
    cairo_save(hDC);
    cairo_rectangle(hDC, list.left + 1, list.top + 1, list.right - list.left - 2, list.bottom - list.top - 2);
    cairo_clip(hDC);
    DWORD textColor = look.itemTextColor ? look.itemTextColor : manager->GetDefaultFontColor();
    for (int i = m_iTop; i < m_owner.GetCount(); ++i) {
        int top = list.top + 1 + (i - m_iTop) * look.itemHeight;
        if (top >= list.bottom - 1)
            break;
        RECT row{list.left + 1, top, rowRight, top + look.itemHeight};
        // The highlight wins over the selection colour when both fall on the same item.
        if (i == m_iHot)
            CRenderEngine::DrawColor(hDC, row, look.itemHotBkColor);
        else if (i == m_owner.GetCurSel())
            CRenderEngine::DrawColor(hDC, row, look.itemSelectedBkColor);
        RECT text{row.left + 6, row.top, row.right - 4, row.bottom};
        CRenderEngine::DrawText(hDC, manager, text, m_owner.GetItemAt(i)->GetText(), textColor,
                                look.itemFont >= 0 ? look.itemFont : m_owner.GetFont(), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (!IsRectEmpty(&track)) {
        RECT thumb = GetScrollThumbRect();
        RECT inner{thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2};
        CRenderEngine::FillRoundRect(hDC, inner, 4, 4, look.scrollThumbColor);
    }
    cairo_restore(hDC);
    // Drawn after the restore, because the clip above leaves out the border pixels.
    CRenderEngine::DrawRect(hDC, list, 1, m_owner.GetBorderColor() ? m_owner.GetBorderColor() : 0xFFB8B8B8);
}

} // namespace DuiLib
