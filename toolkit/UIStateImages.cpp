/*
 * Keeps the picture strings a skin gives for a control's states and draws the one that fits the
 * current state. A control passes its events to TrackHover, which updates input bits the control
 * itself stores. VisualState joins those bits with the enabled and focused flags, and Draw hands
 * the result to Pick.
 */
#include "toolkit/UIStateImages.h"

namespace DuiLib {

const wchar_t* const CStateImages::kAttributeNames[5] = {L"normalimage", L"hotimage", L"pushedimage", L"focusedimage",
                                                          L"disabledimage"};

bool CStateImages::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    std::wstring* target = name == L"normalimage"    ? &m_normal
                           : name == L"hotimage"      ? &m_hot
                           : name == L"pushedimage"   ? &m_pushed
                           : name == L"focusedimage"  ? &m_focused
                           : name == L"disabledimage" ? &m_disabled
                                                      : nullptr;
    if (!target)
        return false;
    *target = value;
    return true;
}

const std::wstring& CStateImages::Pick(UINT state) const
{
    // The order is the priority: with hot and pushed both set but no pushed picture, the loop
    // passes over m_pushed and returns m_hot.
    const std::pair<UINT, const std::wstring*> ranked[] = {
        {UISTATE_DISABLED, &m_disabled}, {UISTATE_PUSHED, &m_pushed}, {UISTATE_HOT, &m_hot}, {UISTATE_FOCUSED, &m_focused}};
    for (const auto& [bit, image] : ranked)
        if ((state & bit) && !image->empty())
            return *image;
    return m_normal;
}

bool CStateImages::Draw(CControlUI& control, HDC hDC, UINT state) const
{
    const std::wstring& image = Pick(state);
    if (!image.empty() && control.DrawImage(hDC, image))
        return true;
    // Pick returns a reference to a member, so comparing addresses tells whether the normal
    // picture is the one that just failed and need not be tried again.
    return &image != &m_normal && !m_normal.empty() && control.DrawImage(hDC, m_normal);
}

UINT VisualState(const CControlUI& control, UINT inputBits)
{
    UINT state = inputBits & (UISTATE_HOT | UISTATE_PUSHED);
    if (!control.IsEnabled())
        state |= UISTATE_DISABLED;
    if (control.IsFocused())
        state |= UISTATE_FOCUSED;
    return state;
}

bool TrackHover(CControlUI& control, const TEventUI& event, UINT& inputBits)
{
    if (event.Type == UIEVENT_MOUSEENTER) {
        if (control.IsEnabled())
            inputBits |= UISTATE_HOT;
    } else if (event.Type == UIEVENT_MOUSELEAVE) {
        // Cleared without asking IsEnabled, so a control disabled under the mouse does not stay
        // hot after the mouse leaves.
        inputBits &= ~UISTATE_HOT;
    } else {
        return false;
    }
    control.Invalidate();
    return true;
}

} // namespace DuiLib
