// The combo box and its list items.
#include "toolkit/UICombo.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

#include <cairo.h>

namespace DuiLib {

CListLabelElementUI::CListLabelElementUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
}

std::wstring CListLabelElementUI::GetClass() const
{
    return L"ListLabelElementUI";
}

void* CListLabelElementUI::GetInterface(const std::wstring& name)
{
    if (name == L"ListLabelElement" || name == L"ListItem")
        return this;
    return CLabelUI::GetInterface(name);
}

bool CListLabelElementUI::Select(bool bSelect)
{
    if (!m_pOwner)
        return false;
    if (!bSelect)
        return true;
    return m_pOwner->SelectItem(m_iIndex, false);
}

// ---- Combo ---------------------------------------------------------------------------------------------

namespace {
CListLabelElementUI* AsItem(CControlUI* c)
{
    return c ? static_cast<CListLabelElementUI*>(c->GetInterface(L"ListLabelElement")) : nullptr;
}
constexpr UINT kCaptured = 0x100;
} // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI()
{
    if (m_pManager && m_pManager->GetDropDown() == this)
        m_pManager->SetDropDown(nullptr);
}

std::wstring CComboUI::GetClass() const
{
    return L"ComboUI";
}

void* CComboUI::GetInterface(const std::wstring& name)
{
    return name == L"Combo" ? this : CContainerUI::GetInterface(name);
}

void CComboUI::Reindex()
{
    for (int i = 0; i < GetCount(); ++i) {
        if (CListLabelElementUI* item = AsItem(GetItemAt(i))) {
            item->SetIndex(i);
            item->SetOwner(this);
            item->SetSelectedState(i == m_iCurSel);
        }
    }
}

bool CComboUI::Add(std::unique_ptr<CControlUI> pControl)
{
    return AddAt(std::move(pControl), GetCount());
}

bool CComboUI::AddAt(std::unique_ptr<CControlUI> pControl, int iIndex)
{
    if (!AsItem(pControl.get()) || !CContainerUI::AddAt(std::move(pControl), iIndex))
        return false;
    if (m_iCurSel >= iIndex)
        ++m_iCurSel;
    Reindex();
    Invalidate();
    return true;
}

std::unique_ptr<CControlUI> CComboUI::Remove(CControlUI* pControl)
{
    int i = GetItemIndex(pControl);
    return i >= 0 ? RemoveAt(i) : nullptr;
}

std::unique_ptr<CControlUI> CComboUI::RemoveAt(int iIndex)
{
    std::unique_ptr<CControlUI> removed = CContainerUI::RemoveAt(iIndex);
    if (!removed)
        return nullptr;
    if (CListLabelElementUI* item = AsItem(removed.get())) {
        item->SetOwner(nullptr);
        item->SetIndex(-1);
        item->SetSelectedState(false);
    }
    if (m_iCurSel == iIndex)
        m_iCurSel = -1;
    else if (m_iCurSel > iIndex)
        --m_iCurSel;
    if (m_bOpen && GetCount() == 0)
        ShowDropDown(false);
    Reindex();
    Invalidate();
    return removed;
}

void CComboUI::RemoveAll()
{
    if (m_bOpen)
        ShowDropDown(false);
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    m_iTop = 0;
    Invalidate();
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return false;
    if (bTakeFocus)
        SetFocus();
    if (iIndex == m_iCurSel)
        return true;
    int old = m_iCurSel;
    m_iCurSel = iIndex;
    Reindex();
    Invalidate();
    if (m_pManager)
        m_pManager->SendNotify(this, L"itemselect", static_cast<WPARAM>(iIndex), static_cast<LPARAM>(old));
    return true;
}

std::wstring CComboUI::GetText() const
{
    CControlUI* item = GetItemAt(m_iCurSel);
    return item ? item->GetText() : std::wstring();
}

bool CComboUI::ShowDropDown(bool bShow)
{
    if (bShow == m_bOpen)
        return true;
    if (bShow) {
        if (GetCount() == 0 || !IsVisible() || !IsEnabled() || !m_pManager)
            return false;
        m_bOpen = true;
        m_iHot = m_iCurSel;
        int visibleRows = VisibleRows();
        if (m_iCurSel >= 0 && visibleRows > 0 && (m_iCurSel < m_iTop || m_iCurSel >= m_iTop + visibleRows))
            m_iTop = m_iCurSel;
        ScrollTo(m_iTop);
        m_pManager->SetDropDown(this);
    } else {
        m_bOpen = false;
        m_bThumbDrag = false;
        m_iHot = -1;
        if (m_pManager && m_pManager->GetDropDown() == this)
            m_pManager->SetDropDown(nullptr);
    }
    if (m_pManager)
        m_pManager->Invalidate();
    return true;
}

RECT CComboUI::GetDropDownRect() const
{
    int rows = GetCount();
    int height = rows * m_iItemHeight + 2;
    if (height > m_iDropHeight + 2)
        height = m_iDropHeight + 2;
    SIZE client = m_pManager ? m_pManager->GetClientSize() : SIZE{0, 0};
    RECT rc{m_rcItem.left, m_rcItem.bottom, m_rcItem.right, m_rcItem.bottom + height};
    if (client.cy > 0 && rc.bottom > client.cy) {
        int spaceBelow = client.cy - m_rcItem.bottom;
        int spaceAbove = m_rcItem.top;
        if (spaceAbove >= height) {
            rc = RECT{m_rcItem.left, m_rcItem.top - height, m_rcItem.right, m_rcItem.top};
        } else if (spaceAbove > spaceBelow) {
            int h = (spaceAbove - 2) / m_iItemHeight * m_iItemHeight + 2;
            rc = RECT{m_rcItem.left, m_rcItem.top - h, m_rcItem.right, m_rcItem.top};
        } else {
            int h = (spaceBelow - 2) / m_iItemHeight * m_iItemHeight + 2;
            rc.bottom = m_rcItem.bottom + (h > 2 ? h : 2);
        }
    }
    return rc;
}

namespace {
constexpr int kScrollBarWidth = 8;
constexpr int kMinThumbHeight = 16;
} // namespace

int CComboUI::VisibleRows() const
{
    RECT list = GetDropDownRect();
    int rows = (list.bottom - list.top - 2) / m_iItemHeight;
    return rows > 0 ? rows : 0;
}

bool CComboUI::HasScrollBar() const
{
    return m_bOpen && GetCount() > VisibleRows();
}

RECT CComboUI::GetScrollTrackRect() const
{
    if (!HasScrollBar())
        return RECT{};
    RECT list = GetDropDownRect();
    return RECT{list.right - 1 - kScrollBarWidth, list.top + 1, list.right - 1, list.bottom - 1};
}

RECT CComboUI::GetScrollThumbRect() const
{
    RECT track = GetScrollTrackRect();
    if (IsRectEmpty(&track))
        return RECT{};
    int trackHeight = track.bottom - track.top;
    int rows = VisibleRows();
    int count = GetCount();
    int thumb = trackHeight * rows / count;
    if (thumb < kMinThumbHeight)
        thumb = kMinThumbHeight < trackHeight ? kMinThumbHeight : trackHeight;
    int range = count - rows;
    int top = track.top + (range > 0 ? (trackHeight - thumb) * m_iTop / range : 0);
    return RECT{track.left, top, track.right, top + thumb};
}

void CComboUI::ScrollTo(int top)
{
    int rows = VisibleRows();
    if (top > GetCount() - rows)
        top = GetCount() - rows;
    if (top < 0)
        top = 0;
    if (top != m_iTop) {
        m_iTop = top;
        if (m_pManager)
            m_pManager->Invalidate();
    }
}

void CComboUI::MoveHot(int hot)
{
    if (GetCount() == 0)
        return;
    if (hot < 0)
        hot = 0;
    if (hot >= GetCount())
        hot = GetCount() - 1;
    m_iHot = hot;
    int rows = VisibleRows();
    if (m_iHot < m_iTop)
        ScrollTo(m_iHot);
    else if (rows > 0 && m_iHot >= m_iTop + rows)
        ScrollTo(m_iHot - rows + 1);
    if (m_pManager)
        m_pManager->Invalidate();
}

void CComboUI::PickHot()
{
    int i = m_iHot;
    ShowDropDown(false);
    if (i >= 0)
        SelectItem(i, true);
}

int CComboUI::ItemAtPoint(POINT pt) const
{
    RECT rc = GetDropDownRect();
    if (!PtInRect(&rc, pt) || pt.y < rc.top + 1)
        return -1;
    RECT track = GetScrollTrackRect();
    if (PtInRect(&track, pt))
        return -1;
    int i = m_iTop + (pt.y - rc.top - 1) / m_iItemHeight;
    return i >= 0 && i < GetCount() ? i : -1;
}

bool CComboUI::DoDropDownEvent(TEventUI& event)
{
    if (!m_bOpen)
        return false;
    RECT list = GetDropDownRect();
    int rows = VisibleRows();
    switch (event.Type) {
    case UIEVENT_MOUSEMOVE: {
        if (m_bThumbDrag) {
            RECT track = GetScrollTrackRect();
            RECT thumb = GetScrollThumbRect();
            int travel = (track.bottom - track.top) - (thumb.bottom - thumb.top);
            int range = GetCount() - rows;
            if (travel > 0 && range > 0) {
                int offset = event.ptMouse.y - m_iThumbGrab - track.top;
                ScrollTo((offset * range + travel / 2) / travel);
            }
            return true;
        }
        int hot = ItemAtPoint(event.ptMouse);
        if (hot != m_iHot && hot >= 0) {
            m_iHot = hot;
            m_pManager->Invalidate();
        }
        return PtInRect(&list, event.ptMouse);
    }
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        if (!PtInRect(&list, event.ptMouse)) {
            ShowDropDown(false);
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
        if (m_bThumbDrag) {
            m_bThumbDrag = false;
            return true;
        }
        int i = ItemAtPoint(event.ptMouse);
        if (i >= 0) {
            ShowDropDown(false);
            SelectItem(i, true);
        }
        return true;
    }
    case UIEVENT_SCROLLWHEEL: {
        int delta = static_cast<short>(HIWORD(event.wParam));
        ScrollTo(m_iTop + (delta > 0 ? -1 : 1));
        return true;
    }
    case UIEVENT_KEYDOWN:
        switch (event.chKey) {
        case VK_ESCAPE: ShowDropDown(false); break;
        case VK_RETURN:
        case VK_F4: PickHot(); break;
        case VK_UP:
        case VK_DOWN:
            if (event.wKeyState & MK_ALT)
                PickHot();
            else
                MoveHot(m_iHot < 0 ? (m_iCurSel < 0 ? 0 : m_iCurSel) : m_iHot + (event.chKey == VK_UP ? -1 : 1));
            break;
        case VK_PRIOR: MoveHot((m_iHot < 0 ? 0 : m_iHot) - (rows > 1 ? rows - 1 : 1)); break;
        case VK_NEXT: MoveHot((m_iHot < 0 ? 0 : m_iHot) + (rows > 1 ? rows - 1 : 1)); break;
        case VK_HOME: MoveHot(0); break;
        case VK_END: MoveHot(GetCount() - 1); break;
        default: break;
        }
        return true;
    default:
        return false;
    }
}

void CComboUI::PaintDropDown(HDC hDC)
{
    if (!m_bOpen || !m_pManager)
        return;
    RECT list = GetDropDownRect();
    CRenderEngine::DrawColor(hDC, list, m_dwItemBkColor);
    RECT track = GetScrollTrackRect();
    int rowRight = IsRectEmpty(&track) ? list.right - 1 : track.left;
    cairo_save(hDC);
    cairo_rectangle(hDC, list.left + 1, list.top + 1, list.right - list.left - 2, list.bottom - list.top - 2);
    cairo_clip(hDC);
    DWORD textColor = m_dwItemTextColor ? m_dwItemTextColor : m_pManager->GetDefaultFontColor();
    for (int i = m_iTop; i < GetCount(); ++i) {
        int top = list.top + 1 + (i - m_iTop) * m_iItemHeight;
        if (top >= list.bottom - 1)
            break;
        RECT row{list.left + 1, top, rowRight, top + m_iItemHeight};
        if (i == m_iHot)
            CRenderEngine::DrawColor(hDC, row, m_dwItemHotBkColor);
        else if (i == m_iCurSel)
            CRenderEngine::DrawColor(hDC, row, m_dwItemSelectedBkColor);
        RECT text{row.left + 6, row.top, row.right - 4, row.bottom};
        CRenderEngine::DrawText(hDC, m_pManager, text, GetItemAt(i)->GetText(), textColor,
                                m_iItemFont >= 0 ? m_iItemFont : m_iFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (!IsRectEmpty(&track)) {
        RECT thumb = GetScrollThumbRect();
        RECT inner{thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2};
        CRenderEngine::FillRoundRect(hDC, inner, 4, 4, m_dwScrollThumbColor);
    }
    cairo_restore(hDC);
    CRenderEngine::DrawRect(hDC, list, 1, m_dwBorderColor ? m_dwBorderColor : 0xFFB8B8B8);
}

void CComboUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    auto toInt = [](const std::wstring& v) { return ParseLeadingInt(v).value_or(0); };
    if (name == L"font")
        m_iFont = toInt(value);
    else if (name == L"itemfont")
        m_iItemFont = toInt(value);
    else if (name == L"textcolor")
        m_dwTextColor = ParseColor(value);
    else if (name == L"itemtextcolor")
        m_dwItemTextColor = ParseColor(value);
    else if (name == L"itembkcolor")
        m_dwItemBkColor = ParseColor(value);
    else if (name == L"itemhotbkcolor")
        m_dwItemHotBkColor = ParseColor(value);
    else if (name == L"itemselectedbkcolor")
        m_dwItemSelectedBkColor = ParseColor(value);
    else if (name == L"itemheight")
        m_iItemHeight = toInt(value) > 0 ? toInt(value) : 24;
    else if (name == L"dropboxsize")
        m_iDropHeight = ParseRect(value).top > 0 ? ParseRect(value).top : 200;
    else if (name == L"textpadding")
        m_rcTextPadding = ParseRect(value);
    else if (!m_stateImages.SetAttribute(name, value))
        CContainerUI::SetAttribute(name, value);
}

CControlUI* CComboUI::FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags)
{
    // The items live in the drop-down list, not inside the box: hit tests find the box only.
    if (uFlags & UIFIND_HITTEST)
        return CControlUI::FindControl(proc, pData, uFlags);
    return CContainerUI::FindControl(proc, pData, uFlags);
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    CControlUI::SetPos(rc, bNeedInvalidate);
}

bool CComboUI::Activate()
{
    if (!CControlUI::Activate())
        return false;
    return ShowDropDown(!m_bOpen);
}

void CComboUI::DoEvent(TEventUI& event)
{
    if (TrackHover(*this, event, m_uInputState))
        return;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            m_uInputState |= UISTATE_PUSHED | kCaptured;
            Invalidate();
            Activate();
        }
        return;
    case UIEVENT_BUTTONUP:
        m_uInputState &= ~(UISTATE_PUSHED | kCaptured);
        Invalidate();
        return;
    case UIEVENT_KEYDOWN:
        if (event.chKey == VK_F4 || (event.chKey == VK_DOWN && (event.wKeyState & MK_ALT)) ||
            (event.chKey == VK_SPACE && !(event.lParam & KF_REPEAT_BIT)))
            ShowDropDown(true);
        else if (event.chKey == VK_UP)
            SelectItem(m_iCurSel - 1, false);
        else if (event.chKey == VK_DOWN)
            SelectItem(m_iCurSel + 1, false);
        return;
    case UIEVENT_SCROLLWHEEL: {
        int delta = static_cast<short>(HIWORD(event.wParam));
        SelectItem(m_iCurSel + (delta > 0 ? -1 : 1), false);
        return;
    }
    default:
        CContainerUI::DoEvent(event);
    }
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    // The items belong to the drop-down list: the box paints as a single control.
    CControlUI::DoPaint(hDC, rcPaint);
}

void CComboUI::PaintStatusImage(HDC hDC)
{
    if (m_stateImages.Draw(*this, hDC, VisualState(*this, m_uInputState)))
        return;
    // No skin picture: a plain chevron marks the box as a drop-down.
    double cx = m_rcItem.right - 12, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
    cairo_set_source_rgba(hDC, 0.35, 0.35, 0.35, 1.0);
    cairo_set_line_width(hDC, 1.5);
    cairo_move_to(hDC, cx - 4, cy - 2);
    cairo_line_to(hDC, cx, cy + 2);
    cairo_line_to(hDC, cx + 4, cy - 2);
    cairo_stroke(hDC);
}

void CComboUI::PaintText(HDC hDC)
{
    if (!m_pManager)
        return;
    DWORD color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabled())
        color = m_pManager->GetDefaultDisabledColor();
    RECT text{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
              m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    CRenderEngine::DrawText(hDC, m_pManager, text, GetText(), color, m_iFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

} // namespace DuiLib
