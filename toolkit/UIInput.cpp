// CPaintManagerUI's input routing: mouse and keys to the open popup, the captured, hot or focused control,
// and the focus (Tab order and the focus ring).
#include "toolkit/UIManager.h"

#include "toolkit/UIControl.h"
#include "toolkit/UIPopup.h"
#include "toolkit/WindowSystem.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace DuiLib {

// Turns window messages into TEventUI events and chooses the control that receives them.
// MessageHandler hands keys to DispatchKey and mouse messages to DispatchMouse. An open popup gets
// mouse messages and key presses other than a plain Tab first; otherwise keys go to m_pFocus, and
// mouse events to the control under the pointer or, while a press lasts, to m_pEventClick.
// SetFocus and SetHot store the new control before telling the old one, because handlers may
// change that state again. Tab walks the list that TabStops builds afresh and turns the focus ring
// on; a press that no popup takes turns it off.
void CPaintManagerUI::SetFocus(CControlUI* pControl)
{
    if (pControl == m_pFocus)
        return;
    CControlUI* old = m_pFocus;
    m_pFocus = pControl;
    if (old) {
        TEventUI event;
        event.Type = UIEVENT_KILLFOCUS;
        // The old control is told which control gains the focus; this is null when the focus is
        // merely cleared.
        event.pSender = pControl;
        old->DoEvent(event);
        SendNotify(old, L"killfocus");
    }
    // The killfocus handlers may have moved the focus on, or ReapObjects may have cleared it, so
    // pControl is told only if it still holds the focus.
    if (pControl && m_pFocus == pControl) {
        TEventUI event;
        event.Type = UIEVENT_SETFOCUS;
        event.pSender = pControl;
        pControl->DoEvent(event);
        SendNotify(pControl, L"setfocus");
    }
}

namespace {

// The tab stops below `root` in layout order.
std::vector<CControlUI*> TabStops(CControlUI* root)
{
    std::vector<CControlUI*> stops;
    if (root)
        root->FindControl(
            [&stops](CControlUI* c, void*) -> CControlUI* {
                if (c->IsTabStop() && c->IsKeyboardEnabled())
                    stops.push_back(c);
                // Returning null keeps the search going, so the walk visits the whole tree and the
                // list fills as a side effect.
                return nullptr;
            },
            nullptr, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    return stops;
}

WORD HeldModifiers()
{
    // GetKeyState gives a negative value while a key is down; the result uses the MK_ bits that
    // events carry in wKeyState.
    WORD state = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        state |= MK_ALT;
    return state;
}

} // namespace

bool CPaintManagerUI::SetNextTabControl(bool bForward)
{
    std::vector<CControlUI*> stops = TabStops(m_root.get());
    if (stops.empty())
        return false;
    auto at = std::find(stops.begin(), stops.end(), m_pFocus);
    std::size_t next;
    // With no focus, or a focus that is not a tab stop now, Tab starts at the first stop and
    // Shift+Tab at the last. Otherwise the index wraps: with three stops, forward from 2 gives (2
    // + 1) % 3 = 0 and back from 0 gives (0 + 3 - 1) % 3 = 2. Adding the size before subtracting
    // keeps the unsigned index from going below zero.
    if (at == stops.end())
        next = bForward ? 0 : stops.size() - 1;
    else if (bForward)
        next = (static_cast<std::size_t>(at - stops.begin()) + 1) % stops.size();
    else
        next = (static_cast<std::size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
    SetFocus(stops[next]);
    // Set even when the focus stays where it was, as with a single stop, so the first Tab still
    // makes the ring visible.
    m_bFocusRing = true;
    Invalidate();
    return true;
}

void CPaintManagerUI::PaintFocusRing(HDC hDC)
{
    if (!m_bFocusRing || !m_pFocus || m_pFocus->ShowsOwnFocus())
        return;
    // Only a focus the user can reach again with Tab is shown (not one inside a hidden panel).
    std::vector<CControlUI*> stops = TabStops(m_root.get());
    if (std::find(stops.begin(), stops.end(), m_pFocus) == stops.end())
        return;
    RECT rc = m_pFocus->GetPos();
    SIZE client = GetClientSize();
    // Two pixels outside the control where the window leaves room, so the ring hides nothing of it.
    rc.left = std::max(rc.left - 2, 1);
    rc.top = std::max(rc.top - 2, 1);
    rc.right = std::min(rc.right + 2, client.cx - 1);
    rc.bottom = std::min(rc.bottom + 2, client.cy - 1);
    DWORD color = GetFocusRingColor();
    cairo_save(hDC);
    cairo_set_source_rgba(hDC, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
    cairo_set_line_width(hDC, 2.0);
    double radius = 4.0;
    // The path runs one pixel inside rc because the line is two wide and centred on it. For a
    // control starting at x = 10, rc.left is 8 and l is 9, so the line covers 8 to 10 and ends
    // where the control begins.
    double l = rc.left + 1, t = rc.top + 1, r = rc.right - 1, b = rc.bottom - 1;
    // Small boxes get a smaller radius so that opposite arcs cannot overlap: a path 6 wide and 20
    // high uses 3 instead of 4.
    if (r - l < 2 * radius || b - t < 2 * radius)
        radius = std::max(0.0, std::min(r - l, b - t) / 2);
    // A new sub-path keeps cairo from drawing a line from an earlier point to the first arc; the
    // straight sides come from cairo joining each arc to the next.
    cairo_new_sub_path(hDC);
    cairo_arc(hDC, r - radius, t + radius, radius, -M_PI / 2, 0);
    cairo_arc(hDC, r - radius, b - radius, radius, 0, M_PI / 2);
    cairo_arc(hDC, l + radius, b - radius, radius, M_PI / 2, M_PI);
    cairo_arc(hDC, l + radius, t + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(hDC);
    cairo_stroke(hDC);
    cairo_restore(hDC);
}

bool CPaintManagerUI::DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    TEventUI event;
    event.Type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR;
    event.chKey = static_cast<wchar_t>(wParam);
    event.wParam = wParam;
    event.lParam = lParam;
    event.wKeyState = HeldModifiers();
    event.dwTimestamp = Now();
    // Tab is taken before the popup and the focused control can see it, and counts as handled even
    // if there is no tab stop. With Ctrl or Alt held it goes the normal way.
    if (uMsg == WM_KEYDOWN && wParam == VK_TAB && !(event.wKeyState & (MK_CONTROL | MK_ALT))) {
        // Leaving a control by Tab leaves its open list as Escape would.
        if (m_pPopup)
            m_pPopup->ClosePopup();
        SetNextTabControl(!(event.wKeyState & MK_SHIFT));
        return true;
    }
    // An open popup takes the key press whatever DoPopupEvent returns; key releases and characters
    // still go to the focused control.
    if (m_pPopup && uMsg == WM_KEYDOWN) {
        event.pSender = m_pPopup->GetPopupOwner();
        m_pPopup->DoPopupEvent(event);
        return true;
    }
    if (!m_pFocus)
        return false;
    event.pSender = m_pFocus;
    m_pFocus->DoEvent(event);
    return true;
}

void CPaintManagerUI::SetHot(CControlUI* pControl, POINT pt)
{
    if (pControl == m_pEventHover)
        return;
    CControlUI* old = m_pEventHover;
    m_pEventHover = pControl;
    TEventUI event;
    event.ptMouse = pt;
    if (old) {
        event.Type = UIEVENT_MOUSELEAVE;
        event.pSender = old;
        old->DoEvent(event);
    }
    // The leave handler may have changed the hot control, so the enter event is sent only if
    // pControl is still the one.
    if (pControl && m_pEventHover == pControl) {
        event.Type = UIEVENT_MOUSEENTER;
        event.pSender = pControl;
        pControl->DoEvent(event);
    }
}

void CPaintManagerUI::DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (uMsg == WM_MOUSELEAVE) {
        // A leave message carries no pointer position, so the last known one is used.
        SetHot(nullptr, m_ptLastMouse);
        return;
    }
    m_ptLastMouse = pt;
    _tagRegion region;
    if (m_hWndPaint && WindowSystem::GetRegion(m_hWndPaint, &region) && !WindowSystem::InsideRegion(region, pt.x, pt.y))
        return;
    TEventUI event;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    event.wKeyState = HeldModifiers();
    if (m_pPopup) {
        switch (uMsg) {
        case WM_MOUSEMOVE: event.Type = UIEVENT_MOUSEMOVE; break;
        case WM_LBUTTONDOWN: event.Type = UIEVENT_BUTTONDOWN; break;
        case WM_LBUTTONDBLCLK: event.Type = UIEVENT_DBLCLICK; break;
        case WM_LBUTTONUP: event.Type = UIEVENT_BUTTONUP; break;
        case WM_MOUSEWHEEL: event.Type = UIEVENT_SCROLLWHEEL; break;
        default: event.Type = 0;
        }
        // A popup that returns false lets the event through to the controls below it.
        if (event.Type && m_pPopup->DoPopupEvent(event))
            return;
    }
    switch (uMsg) {
    case WM_MOUSEMOVE: {
        CControlUI* control = FindControl(pt);
        SetHot(control, pt);
        // While a button press is held, moves go to the pressed control even outside its area,
        // which is what lets a drag continue there; hover tracking still follows the pointer.
        CControlUI* target = m_pEventClick ? m_pEventClick : control;
        if (target) {
            event.Type = UIEVENT_MOUSEMOVE;
            event.pSender = target;
            target->DoEvent(event);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (m_bFocusRing) {
            m_bFocusRing = false;
            Invalidate();
        }
        CControlUI* control = FindControl(pt);
        if (!control)
            break;
        if (control->IsEnabled() && control->IsKeyboardEnabled())
            SetFocus(control);
        m_pEventClick = control;
        event.Type = uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK;
        event.pSender = control;
        control->DoEvent(event);
        break;
    }
    case WM_LBUTTONUP: {
        CControlUI* control = m_pEventClick;
        // The capture ends before the event is sent, so a handler that runs its own message loop
        // does not find the old press still active.
        m_pEventClick = nullptr;
        if (!control)
            break;
        event.Type = UIEVENT_BUTTONUP;
        event.pSender = control;
        // The control may start a modal loop or close the window here: nothing of `this` is used after.
        control->DoEvent(event);
        break;
    }
    case WM_MOUSEWHEEL: {
        CControlUI* control = FindControl(pt);
        if (control) {
            event.Type = UIEVENT_SCROLLWHEEL;
            event.pSender = control;
            control->DoEvent(event);
        }
        break;
    }
    default:
        break;
    }
}

void CPaintManagerUI::SetPopup(IPopupUI* pPopup)
{
    if (m_pPopup == pPopup)
        return;
    IPopupUI* old = m_pPopup;
    // Stored before the old popup closes, so that m_pPopup no longer names the old one while its
    // ClosePopup runs.
    m_pPopup = pPopup;
    if (old)
        old->ClosePopup();
    Invalidate();
}

} // namespace DuiLib
