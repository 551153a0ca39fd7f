// The combo box and its list items.
#include "toolkit/UICombo.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

#include <cairo.h>

namespace DuiLib {

// Keeps a list of label items as container children but shows them in a separate drop-down,
// m_list, while the box itself behaves and paints as a single control. m_iCurSel holds the
// selected position, with -1 for none, and Reindex copies position, owner and selected state into
// the items after each insertion, removal or new selection. Items pass a selection back to their
// owner, and keys and the wheel go the same way, through SelectItem, which sends "itemselect".
// Code that changes the items must close the list or reindex as the methods here do.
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
    // Both names give the same CListLabelElementUI pointer.
    if (name == L"ListLabelElement" || name == L"ListItem")
        return this;
    return CLabelUI::GetInterface(name);
}

bool CListLabelElementUI::Select(bool bSelect)
{
    // An item outside a combo has no owner and cannot be selected. A request to deselect is
    // accepted but changes nothing: an item loses its selection when another is selected or when
    // it is removed.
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
    // Gives null both for a null control and for one that is no list item, so callers need a
    // single test.
    return c ? static_cast<CListLabelElementUI*>(c->GetInterface(L"ListLabelElement")) : nullptr;
}
constexpr UINT kCaptured = 0x100;
} // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI()
{
    // The items belong to the base class and are destroyed after this body, so the list closes
    // while they still exist.
    m_list.Close();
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
    // Walks all items, so exactly the one at m_iCurSel is marked and the mark of the previous one
    // is cleared.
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
    // Only list items are accepted. Another control is refused and, since the parameter owns it,
    // destroyed on return.
    if (!AsItem(pControl.get()) || !CContainerUI::AddAt(std::move(pControl), iIndex))
        return false;
    // Keeps the same item selected: with item 2 selected, inserting at 1 or 2 makes it 3, and
    // inserting at 3 leaves it at 2. Having no selection (-1) stays so.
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
        // The removed item goes to the caller, so its link to the combo is cut; a later Select on
        // it returns false.
        item->SetOwner(nullptr);
        item->SetIndex(-1);
        item->SetSelectedState(false);
    }
    // Removing the selected item leaves no selection, and no "itemselect" is sent. With item 3
    // selected, removing item 1 makes it 2.
    if (m_iCurSel == iIndex)
        m_iCurSel = -1;
    else if (m_iCurSel > iIndex)
        --m_iCurSel;
    if (GetCount() == 0)
        m_list.Close();
    Reindex();
    Invalidate();
    return removed;
}

void CComboUI::RemoveAll()
{
    // Closed first, while the items it shows still exist.
    m_list.Close();
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    m_list.ItemsCleared();
    Invalidate();
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus)
{
    // Callers rely on this check: the keys and the wheel pass positions one past either end and
    // are refused here.
    if (iIndex < 0 || iIndex >= GetCount())
        return false;
    if (bTakeFocus)
        SetFocus();
    // Choosing the current item again succeeds without a notification, though the focus has been
    // taken if asked for.
    if (iIndex == m_iCurSel)
        return true;
    int old = m_iCurSel;
    m_iCurSel = iIndex;
    // The items and m_iCurSel are up to date before the notification, so a handler that calls
    // GetText gets the new text. The message carries the new position and the old one, which is -1
    // when nothing was selected.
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
    if (!bShow) {
        m_list.Close();
        return true;
    }
    return m_list.Open();
}

const CAttributeTable& CComboUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CComboUI::Attributes()
{
    using C = CComboUI;
    std::vector<CAttributeTable::_tagEntry> entries = {
        AttributeOf<C>(L"font", [](C& c, const std::wstring& v) { c.m_iFont = ParseLeadingInt(v).value_or(0); }),
        AttributeOf<C>(L"itemfont", [](C& c, const std::wstring& v) { c.m_list.look.itemFont = ParseLeadingInt(v).value_or(0); }),
        AttributeOf<C>(L"textcolor", [](C& c, const std::wstring& v) { c.m_dwTextColor = ParseColor(v); }),
        AttributeOf<C>(L"itemtextcolor", [](C& c, const std::wstring& v) { c.m_list.look.itemTextColor = ParseColor(v); }),
        AttributeOf<C>(L"itembkcolor", [](C& c, const std::wstring& v) { c.m_list.look.itemBkColor = ParseColor(v); }),
        AttributeOf<C>(L"itemhotbkcolor", [](C& c, const std::wstring& v) { c.m_list.look.itemHotBkColor = ParseColor(v); }),
        AttributeOf<C>(L"itemselectedbkcolor", [](C& c, const std::wstring& v) { c.m_list.look.itemSelectedBkColor = ParseColor(v); }),
        AttributeOf<C>(L"itemheight", [](C& c, const std::wstring& v) {
            // A height that is missing, zero or negative becomes 24, so rows always have a
            // positive height: "30" gives 30 and "0" gives 24.
            int height = ParseLeadingInt(v).value_or(0);
            c.m_list.look.itemHeight = height > 0 ? height : 24;
        }),
        AttributeOf<C>(L"dropboxsize", [](C& c, const std::wstring& v) {
            // Only the height is used. It is the parsed rectangle's top, the same place from which
            // the window's "size" attribute takes its second value.
            int height = ParseRect(v).top;
            c.m_list.look.dropHeight = height > 0 ? height : 200;
        }),
        AttributeOf<C>(L"scrollthumbcolor", [](C& c, const std::wstring& v) { c.m_list.look.scrollThumbColor = ParseColor(v); }),
        AttributeOf<C>(L"textpadding", [](C& c, const std::wstring& v) { c.m_rcTextPadding = ParseRect(v); }),
    };
    for (auto& entry : StateImageAttributes(&C::m_stateImages, false))
        entries.push_back(std::move(entry));
    static const CAttributeTable table(&CContainerUI::Attributes(), std::move(entries));
    return table;
}

CControlUI* CComboUI::FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags)
{
    // The items live in the drop-down list, not inside the box: hit tests find the box only.
    if (uFlags & UIFIND_HITTEST)
        return CControlUI::FindControl(proc, pData, uFlags);
    // Other searches do go through the items.
    return CContainerUI::FindControl(proc, pData, uFlags);
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    // Skips the container's own SetPos, because the items are not laid out inside the box.
    CControlUI::SetPos(rc, bNeedInvalidate);
}

bool CComboUI::Activate()
{
    if (!CControlUI::Activate())
        return false;
    // Toggles, so a press on the box while its list is open closes the list.
    return ShowDropDown(!m_list.IsOpen());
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
            // The list opens on the press, not on the release as a button's click does. The pushed
            // state is set first, and the release only clears it.
            Activate();
        }
        return;
    case UIEVENT_BUTTONUP:
        m_uInputState &= ~(UISTATE_PUSHED | kCaptured);
        Invalidate();
        return;
    case UIEVENT_KEYDOWN:
        // Alt+Down must be tested before plain Down, or it would step the selection instead of
        // opening the list. These keys only open the list and never close it.
        if (event.chKey == VK_F4 || (event.chKey == VK_DOWN && (event.wKeyState & MK_ALT)) ||
            (event.chKey == VK_SPACE && !(event.lParam & KF_REPEAT_BIT)))
            ShowDropDown(true);
        else if (event.chKey == VK_UP)
            SelectItem(m_iCurSel - 1, false);
        else if (event.chKey == VK_DOWN)
            SelectItem(m_iCurSel + 1, false);
        return;
    case UIEVENT_SCROLLWHEEL: {
        // The cast to short restores the sign: a high word of 0xFF88 is -120 and moves one item
        // down. Each event moves a single item, however large the delta.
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
    // With the right edge at 200, top 10 and bottom 34, the centre is (188, 22) and the line runs
    // (184, 20), (188, 24), (192, 20).
    cairo_move_to(hDC, cx - 4, cy - 2);
    cairo_line_to(hDC, cx, cy + 2);
    cairo_line_to(hDC, cx + 4, cy - 2);
    cairo_stroke(hDC);
}

void CComboUI::PaintText(HDC hDC)
{
    if (!m_pManager)
        return;
    // A colour of 0 means not set and takes the manager's default. The disabled colour replaces
    // even a colour set on the control.
    DWORD color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabled())
        color = m_pManager->GetDefaultDisabledColor();
    // The padding keeps the text off the chevron: a box from 0 to 200 with a right padding of 24
    // ends its text at 176, left of the chevron's start at 184.
    RECT text{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
              m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    CRenderEngine::DrawText(hDC, m_pManager, text, GetText(), color, m_iFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

} // namespace DuiLib
