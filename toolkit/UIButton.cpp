// Buttons, options and check boxes.
#include "toolkit/UIButton.h"

#include "toolkit/UIRender.h"

namespace DuiLib {

namespace {
// Turns mouse and key events into clicks and selection changes, and paints the matching look.
// DoEvent keeps hover, press and capture as bits of m_uButtonState, which the paint methods read
// back to choose colours and pictures. A completed click or key press ends in the virtual
// Activate, where a button sends its notification and an option then goes on to Selected. Selected
// also clears the other options of the same group. The check box adds only its names to the
// option's behaviour.
constexpr UINT kCaptured = 0x100;
}

CButtonUI::CButtonUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

std::wstring CButtonUI::GetClass() const
{
    return L"ButtonUI";
}

void* CButtonUI::GetInterface(const std::wstring& name)
{
    // The pointer comes back as void*, so a caller must cast it to the class that belongs to the
    // name asked for, as COptionUI::Selected does with "Option". Names not known here go up to the
    // base class.
    return name == L"Button" ? this : CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate()
{
    // The base class decides whether the control may act at all. The result matters to
    // COptionUI::Activate, which leaves its selection alone on false.
    if (!CControlUI::Activate())
        return false;
    if (m_pManager)
        m_pManager->SendNotify(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool bEnable)
{
    CControlUI::SetEnabled(bEnable);
    // Dropping the capture bit as well means that a button disabled between press and release does
    // not click on the release.
    if (!bEnable)
        m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event)
{
    if (TrackHover(*this, event, m_uButtonState))
        return;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press lets both
    // presses click.
    case UIEVENT_DBLCLICK:
        if (IsEnabled() && PtInRect(&m_rcItem, event.ptMouse)) {
            m_uButtonState |= UISTATE_PUSHED | kCaptured;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        // While captured, the pushed look follows the pointer: dragging off the button lifts it
        // and dragging back presses it again. The capture bit stays until the release.
        if (m_uButtonState & kCaptured) {
            if (PtInRect(&m_rcItem, event.ptMouse))
                m_uButtonState |= UISTATE_PUSHED;
            else
                m_uButtonState &= ~UISTATE_PUSHED;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & kCaptured) {
            bool inside = PtInRect(&m_rcItem, event.ptMouse);
            m_uButtonState &= ~(UISTATE_PUSHED | kCaptured);
            Invalidate();
            // Last: the click may run a modal loop or close the window.
            if (inside)
                Activate();
        }
        return;
    case UIEVENT_KEYDOWN:
        // A held key clicks once.
        if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN) &&
            !(event.lParam & KF_REPEAT_BIT))
            Activate();
        return;
    default:
        CLabelUI::DoEvent(event);
    }
}

const CAttributeTable& CButtonUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CButtonUI::Attributes()
{
    using C = CButtonUI;
    std::vector<CAttributeTable::_tagEntry> entries = {
        AttributeOf<C>(L"hottextcolor", [](C& c, const std::wstring& v) { c.m_dwHotTextColor = ParseColor(v); }),
        AttributeOf<C>(L"pushedtextcolor", [](C& c, const std::wstring& v) { c.m_dwPushedTextColor = ParseColor(v); }),
        AttributeOf<C>(L"hotbkcolor", [](C& c, const std::wstring& v) { c.m_dwHotBkColor = ParseColor(v); }),
    };
    for (auto& entry : StateImageAttributes(&C::m_stateImages, true))
        entries.push_back(std::move(entry));
    // The base class's table is made by the call in the argument, so it exists before this one
    // and, as a static, outlives it.
    static const CAttributeTable table(&CLabelUI::Attributes(), std::move(entries));
    return table;
}

void CButtonUI::PaintText(HDC hDC)
{
    // The label paints with m_dwTextColor, so the state's colour is put there for the one call and
    // then restored. Pushed goes before hot, and a colour of 0 counts as not set: a pushed button
    // without a pushed colour takes the hot colour if it is also hot.
    DWORD saved = m_dwTextColor;
    if (IsEnabled()) {
        if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor)
            m_dwTextColor = m_dwPushedTextColor;
        else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor)
            m_dwTextColor = m_dwHotTextColor;
    }
    CLabelUI::PaintText(hDC);
    m_dwTextColor = saved;
}

void CButtonUI::PaintStatusImage(HDC hDC)
{
    UINT state = VisualState(*this, m_uButtonState);
    // The hot fill goes down before the state picture, so the picture lies over it. A pushed or
    // disabled button gets no hot fill.
    if ((state & UISTATE_HOT) && !(state & (UISTATE_DISABLED | UISTATE_PUSHED)) && m_dwHotBkColor)
        CRenderEngine::DrawColor(hDC, m_rcItem, m_dwHotBkColor);
    m_stateImages.Draw(*this, hDC, state);
}

// ---- Options ---------------------------------------------------------------------------------------------

std::wstring COptionUI::GetClass() const
{
    return L"OptionUI";
}

void* COptionUI::GetInterface(const std::wstring& name)
{
    return name == L"Option" ? this : CButtonUI::GetInterface(name);
}

bool COptionUI::Activate()
{
    if (!CButtonUI::Activate())
        return false;
    // The "click" above has been handled with the old state; the new state follows it.
    if (!m_sGroupName.empty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent)
{
    // No change means no event. The state is set before the group is searched, so handlers called
    // for the other options already see this one as selected.
    if (m_bSelected == bSelected)
        return;
    m_bSelected = bSelected;
    if (m_bSelected && !m_sGroupName.empty() && m_pManager && m_pManager->GetRoot()) {
        COptionUI* self = this;
        // The search covers the manager's whole tree, and the callback returns null so that it
        // does not stop at a match. If A is selected and B of the same group gets selected, A is
        // cleared and sends its "selectchanged" first, then B sends its own.
        m_pManager->GetRoot()->FindControl(
            [self, bTriggerEvent](CControlUI* c, void*) -> CControlUI* {
                auto* other = static_cast<COptionUI*>(c->GetInterface(L"Option"));
                if (other && other != self && other->GetGroup() == self->GetGroup())
                    other->Selected(false, bTriggerEvent);
                return nullptr;
            },
            nullptr, UIFIND_ALL);
    }
    if (bTriggerEvent && m_pManager)
        m_pManager->SendNotify(this, L"selectchanged");
    Invalidate();
}

const CAttributeTable& COptionUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& COptionUI::Attributes()
{
    using C = COptionUI;
    // The "selected" attribute sets the state without an event, so building a layout does not look
    // like a user's choice.
    static const CAttributeTable table(&CButtonUI::Attributes(), {
        AttributeOf<C>(L"selected", [](C& c, const std::wstring& v) { c.Selected(ParseBool(v), false); }),
        AttributeOf<C>(L"group", [](C& c, const std::wstring& v) { c.SetGroup(v); }),
        AttributeOf<C>(L"selectedimage", [](C& c, const std::wstring& v) { c.SetSelectedImage(v); }),
        AttributeOf<C>(L"selectedhotimage", [](C& c, const std::wstring& v) { c.SetSelectedHotImage(v); }),
        AttributeOf<C>(L"selectedtextcolor", [](C& c, const std::wstring& v) { c.m_dwSelectedTextColor = ParseColor(v); }),
        AttributeOf<C>(L"selectedbkcolor", [](C& c, const std::wstring& v) { c.m_dwSelectedBkColor = ParseColor(v); }),
    });
    return table;
}

void COptionUI::PaintStatusImage(HDC hDC)
{
    if (m_bSelected) {
        // The fill stays under whatever follows. The first selected picture that draws ends the
        // painting; if none does, the button's state pictures are used.
        if (m_dwSelectedBkColor)
            CRenderEngine::DrawColor(hDC, m_rcItem, m_dwSelectedBkColor);
        if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.empty() && DrawImage(hDC, m_sSelectedHotImage))
            return;
        if (!m_sSelectedImage.empty() && DrawImage(hDC, m_sSelectedImage))
            return;
    }
    CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::PaintText(HDC hDC)
{
    // Calls the label directly, so the selected colour wins over the button's hot and pushed
    // colours. A disabled option takes the button's path.
    if (m_bSelected && m_dwSelectedTextColor && IsEnabled()) {
        DWORD saved = m_dwTextColor;
        m_dwTextColor = m_dwSelectedTextColor;
        CLabelUI::PaintText(hDC);
        m_dwTextColor = saved;
        return;
    }
    CButtonUI::PaintText(hDC);
}

std::wstring CCheckBoxUI::GetClass() const
{
    return L"CheckBoxUI";
}

void* CCheckBoxUI::GetInterface(const std::wstring& name)
{
    // A check box also answers to "Option", so one with a group name takes part in that group's
    // exclusive selection.
    return name == L"CheckBox" ? this : COptionUI::GetInterface(name);
}

} // namespace DuiLib
