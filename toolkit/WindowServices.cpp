// The Win32-shaped services on the window table and the SDL backend: messages, windows, the screen, the
// keyboard state, the clipboard and rectangles.
#include "toolkit/WindowTable.h"

#include "toolkit/UIBase.h"
#include "toolkit/UIManager.h"
#include "toolkit/backend/SdlBackend.h"

#include <cairo.h>

#include <algorithm>

namespace DuiLib {

using namespace WindowTable;

// ---- Messages ------------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->wnd)
        return 0;
    // BeginPaint runs before the handler because it moves the collected dirty rectangle into the
    // fields GetPaintRect reads and clears the pending mark. An InvalidateRect made while painting
    // therefore counts as a new request.
    if (uMsg == WM_PAINT)
        BeginPaint(*rec);
    return CWindowWnd::WindowProc(rec->wnd, hWnd, uMsg, wParam, lParam);
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    // The modifiers follow the keyboard even while a window is disabled: a key released over a modal
    // dialog's owner is up for the dialog too.
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
        bool down = msg->message == WM_KEYDOWN;
        if (msg->wParam == VK_SHIFT)
            Table().shiftDown = down;
        else if (msg->wParam == VK_CONTROL)
            Table().controlDown = down;
        else if (msg->wParam == VK_MENU)
            Table().altDown = down;
    }
    _tagWindowRecord* rec = Find(msg->hwnd);
    if (!rec || !rec->wnd)
        return 0;
    // The test is made on dispatch, so input queued before the window was disabled is dropped too.
    // SendMessage has no such test.
    if (IsInputMessage(msg->message) && !rec->enabled)
        return 0;
    if (msg->message == WM_PAINT)
        BeginPaint(*rec);
    return CWindowWnd::WindowProc(rec->wnd, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// The position offered in WM_GETMINMAXINFO is relative to the display. With a display starting at
// x 1920 and a work area at x 1960 it is 40, and adding bounds.left below gives 1960 again.
void Maximize(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || rec->zoomed)
        return;
    RECT bounds, work;
    Backend::GetDisplayRects(rec->rect, &bounds, &work);
    MINMAXINFO mmi{};
    mmi.ptMaxPosition = POINT{work.left - bounds.left, work.top - bounds.top};
    mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The handler may have destroyed the window, which erases its record and leaves the old
    // pointer dangling.
    rec = Find(hWnd);
    if (!rec)
        return;
    // Both fields are set before SetWindowPos, which overwrites rect and reads zoomed to choose
    // between SIZE_MAXIMIZED and SIZE_RESTORED.
    rec->restoreRect = rec->rect;
    rec->zoomed = true;
    SetWindowPos(hWnd, nullptr, bounds.left + mmi.ptMaxPosition.x, bounds.top + mmi.ptMaxPosition.y,
                 mmi.ptMaxSize.x, mmi.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Undoes one state per call. A maximized window that was minimized comes back maximized, and only
// a second call returns it to restoreRect.
void Restore(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return;
    if (rec->iconic) {
        rec->iconic = false;
        MarkInvalid(*rec);
        Backend::RestoreNativeWindow(rec->native);
        SendMessage(hWnd, WM_SIZE, rec->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top));
        return;
    }
    if (!rec->zoomed)
        return;
    // Cleared first so that the WM_SIZE sent by SetWindowPos says SIZE_RESTORED.
    rec->zoomed = false;
    RECT r = rec->restoreRect;
    SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return 0;
    switch (uMsg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_ENDSESSION:
        if (wParam)
            DestroyWindow(hWnd);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SYSCOMMAND:
        // Win32 keeps the low four bits of a system command for its own use, so they are masked
        // off before comparing: 0xF032 becomes 0xF030.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            // A window that is already minimized gets no second WM_SIZE.
            if (!rec->iconic) {
                rec->iconic = true;
                Backend::MinimizeNativeWindow(rec->native);
                SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            return 0;
        case SC_MAXIMIZE:
            Maximize(hWnd);
            return 0;
        case SC_RESTORE:
            Restore(hWnd);
            return 0;
        case SC_CLOSE:
            // Goes through WM_CLOSE instead of destroying at once, so the window's own handler can
            // act on the request first.
            SendMessage(hWnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// ---- Windows -------------------------------------------------------------------------------------------

bool IsWindow(HWND hWnd)
{
    return Find(hWnd) != nullptr;
}

// Tears down in a fixed order: owned windows, WM_DESTROY while the handle still works, the queue
// and the record, the native window, then WM_NCDESTROY. Returns false for an unknown handle or one
// already being destroyed.
bool DestroyWindow(HWND hWnd)
{
    auto& s = Table();
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || rec->destroying)
        return false;
    // Set before any handler runs, so a nested DestroyWindow on the same handle returns false
    // instead of starting over. FindWindow and TakePaint also skip the window from here on.
    rec->destroying = true;
    // The handles are gathered first because each nested call erases from the map, which must not
    // happen under the loop that walks it.
    std::vector<HWND> owned;
    for (auto& [id, other] : s.records)
        if (other.owner == hWnd && !other.destroying)
            owned.push_back(HandleOf(id));
    for (HWND o : owned)
        DestroyWindow(o);
    if (rec->wnd)
        CWindowWnd::WindowProc(rec->wnd, hWnd, WM_DESTROY, 0, 0);
    // Looked up afresh after the handlers. If one of them called DetachObject, wnd is now null and
    // WM_NCDESTROY is not delivered to the departed object.
    rec = Find(hWnd);
    if (!rec)
        return true;
    s.queue.CloseWindow(hWnd);
    // Copied out because erasing the record ends the lifetime of everything rec points to.
    void* native = rec->native;
    CWindowWnd* wnd = rec->wnd;
    HWND owner = rec->owner;
    s.records.erase(IdOf(hWnd));
    if (s.focus == hWnd)
        s.focus = owner;
    Backend::DestroyNativeWindow(native);
    // Calls WindowProc directly: the record is gone, so SendMessage would find nothing and drop
    // the message.
    if (wnd)
        CWindowWnd::WindowProc(wnd, hWnd, WM_NCDESTROY, 0, 0);
    return true;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
// Maximizing and restoring go on to show a hidden window; minimizing does not.
bool ShowWindow(HWND hWnd, int nCmdShow)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    bool wasVisible = rec->visible;
    switch (nCmdShow) {
    case SW_HIDE:
        if (rec->visible) {
            rec->visible = false;
            Backend::ShowNativeWindow(rec->native, false);
            SendMessage(hWnd, WM_SHOWWINDOW, 0, 0);
        }
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SendMessage(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return wasVisible;
    case SW_MAXIMIZE:
        SendMessage(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case SW_RESTORE:
        SendMessage(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    default:
        break;
    }
    // The system command above runs window code that may destroy the window, so the record is
    // looked up again.
    rec = Find(hWnd);
    if (rec && !rec->visible) {
        rec->visible = true;
        // Starts the short grace period in which TakePaint may hold back the first paint for the
        // window's timers. Once a paint has been taken, showing the window again does not restart
        // it.
        if (!rec->painted)
            rec->shownAt = CMessageQueue::Clock::now();
        MarkInvalid(*rec);
        Backend::ShowNativeWindow(rec->native, true);
        if (nCmdShow != SW_SHOWNOACTIVATE) {
            Backend::RaiseNativeWindow(rec->native);
            Table().focus = hWnd;
        }
        SendMessage(hWnd, WM_SHOWWINDOW, 1, 0);
    }
    return wasVisible;
}

bool IsWindowVisible(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->visible;
}

bool EnableWindow(HWND hWnd, bool bEnable)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    bool wasDisabled = !rec->enabled;
    if (rec->enabled != bEnable) {
        rec->enabled = bEnable;
        SendMessage(hWnd, WM_ENABLE, bEnable ? 1 : 0, 0);
        // A session end is held back while a window is disabled, so enabling it posts the pending
        // WM_ENDSESSION. The new lookup covers a WM_ENABLE handler that destroyed the window.
        if (_tagWindowRecord* still = Find(hWnd))
            Table().SendEndSessionWhenEnabled(hWnd, *still);
    }
    return wasDisabled;
}

bool IsWindowEnabled(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->enabled;
}

bool IsZoomed(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->zoomed;
}

bool IsIconic(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->iconic;
}

bool GetWindowRect(HWND hWnd, RECT* rc)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rc)
        return false;
    *rc = rec->rect;
    return true;
}

// There is no separate frame: the client area has the full window size and starts at its top left
// corner, which is why the two conversions below only add or subtract that corner.
bool GetClientRect(HWND hWnd, RECT* rc)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rc)
        return false;
    *rc = RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
    return true;
}

bool ScreenToClient(HWND hWnd, POINT* pt)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !pt)
        return false;
    pt->x -= rec->rect.left;
    pt->y -= rec->rect.top;
    return true;
}

bool ClientToScreen(HWND hWnd, POINT* pt)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !pt)
        return false;
    pt->x += rec->rect.left;
    pt->y += rec->rect.top;
    return true;
}

// Updates the record first, then the native window, then sends WM_MOVE and WM_SIZE, so handlers
// already read the new rectangle. The insert-after window is ignored.
bool SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT uFlags)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    RECT r = rec->rect;
    if (!(uFlags & SWP_NOMOVE)) {
        // Moving keeps the size: a 400 by 300 window moved to (50, 60) becomes (50, 60, 450, 360).
        int w = r.right - r.left, h = r.bottom - r.top;
        r = RECT{x, y, x + w, y + h};
    }
    if (!(uFlags & SWP_NOSIZE)) {
        // Negative sizes become zero, so right and bottom never fall before left and top.
        r.right = r.left + (cx > 0 ? cx : 0);
        r.bottom = r.top + (cy > 0 ? cy : 0);
    }
    // Both comparisons need the old rectangle, so they come before the record is overwritten.
    bool moved = r.left != rec->rect.left || r.top != rec->rect.top;
    bool sized = (r.right - r.left) != (rec->rect.right - rec->rect.left) ||
                 (r.bottom - r.top) != (rec->rect.bottom - rec->rect.top);
    rec->rect = r;
    if (moved || sized)
        Backend::MoveNativeWindow(rec->native, r);
    if (sized)
        MarkInvalid(*rec);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (moved)
        SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    // The WM_MOVE handler, or one run by showing or hiding, may have destroyed the window. The
    // size comes from the local r, as rec may no longer be valid.
    if (sized && Find(hWnd))
        SendMessage(hWnd, WM_SIZE, IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(r.right - r.left, r.bottom - r.top));
    return true;
}

bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, bool)
{
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

long GetWindowLong(HWND hWnd, int nIndex)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return 0;
    if (nIndex == GWL_EXSTYLE)
        return static_cast<long>(rec->exStyle);
    if (nIndex != GWL_STYLE)
        return 0;
    // The four state bits are built from the record's flags on each call and not kept in style, so
    // they cannot disagree with the real state.
    DWORD style = rec->style & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    if (rec->visible)
        style |= WS_VISIBLE;
    if (!rec->enabled)
        style |= WS_DISABLED;
    if (rec->zoomed)
        style |= WS_MAXIMIZE;
    if (rec->iconic)
        style |= WS_MINIMIZE;
    return static_cast<long>(style);
}

// Only stores the value. State bits are stripped, so passing WS_VISIBLE or WS_DISABLED neither
// shows nor disables a window; ShowWindow and EnableWindow do that.
long SetWindowLong(HWND hWnd, int nIndex, long dwNewLong)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return 0;
    long old = GetWindowLong(hWnd, nIndex);
    if (nIndex == GWL_STYLE)
        rec->style = static_cast<DWORD>(dwNewLong) & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    else if (nIndex == GWL_EXSTYLE)
        rec->exStyle = static_cast<DWORD>(dwNewLong);
    return old;
}

HWND GetWindowOwner(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec ? rec->owner : nullptr;
}

bool SetWindowText(HWND hWnd, const std::wstring& text)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    rec->title = text;
    Backend::SetNativeTitle(rec->native, text);
    return true;
}

bool InvalidateRect(HWND hWnd, const RECT* rc, bool)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    // An empty rectangle must not reach MarkInvalid, whose union would stretch the dirty area:
    // (50, 50, 80, 80) joined with (0, 0, 0, 0) gives (0, 0, 80, 80). A null pointer means the
    // whole window.
    if (rc && IsRectEmpty(rc))
        return true;
    MarkInvalid(*rec, rc);
    return true;
}

bool UpdateWindow(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    // Paints at once, bypassing the queue. A hidden or minimized window keeps its mark, and
    // TakePaint serves it once it can be seen.
    if (rec->invalid && rec->visible && !rec->iconic)
        SendMessage(hWnd, WM_PAINT, 0, 0);
    return true;
}

bool RedrawWindow(HWND hWnd, const RECT* rcUpdate, HRGN, UINT flags)
{
    // Invalidating comes first so that RDW_UPDATENOW paints the new area in the same call.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hWnd, rcUpdate, false);
    if (flags & RDW_UPDATENOW)
        return UpdateWindow(hWnd);
    return IsWindow(hWnd);
}

bool SetForegroundWindow(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    Backend::RaiseNativeWindow(rec->native);
    Table().focus = hWnd;
    return true;
}

short GetKeyState(int nVirtKey)
{
    // Reflects the key messages dispatched so far, not the physical keyboard, and knows three keys
    // only; others read as up.
    const _tagWindowTable& s = Table();
    bool down = (nVirtKey == VK_SHIFT && s.shiftDown) || (nVirtKey == VK_CONTROL && s.controlDown) ||
                (nVirtKey == VK_MENU && s.altDown);
    // As a short, 0x8000 is negative, so callers can test either the sign or the high bit.
    return down ? static_cast<short>(0x8000) : 0;
}

std::wstring GetClipboardText()
{
    // Without a running backend, text is kept in the table, where SetClipboardText puts it, so
    // copy and paste still work within the toolkit.
    if (!Backend::IsInitialized())
        return Table().localClipboard;
    std::wstring text;
    return Backend::GetClipboardText(text) ? text : std::wstring();
}

bool SetClipboardText(const std::wstring& text)
{
    if (Backend::IsInitialized())
        return Backend::SetClipboardText(text);
    Table().localClipboard = text;
    return true;
}

bool SetCaretPos(HWND hWnd, int x, int y, int height)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    // The caret is passed as a rectangle one pixel wide: x 10, y 20 and height 16 give (10, 20,
    // 11, 36).
    Backend::SetTextInputRect(rec->native, RECT{x, y, x + 1, y + height});
    return true;
}

HWND GetFocus()
{
    // The stored handle may name a window that is gone, so it is checked on each call.
    return Find(Table().focus) ? Table().focus : nullptr;
}

// A null argument matches everything, and the first match in table order wins.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName)
{
    for (auto& [id, rec] : Table().records) {
        if (rec.destroying)
            continue;
        if (className && rec.className != className)
            continue;
        if (windowName && rec.title != windowName)
            continue;
        return HandleOf(id);
    }
    return nullptr;
}

// A monitor handle is its position in the table's list plus one, which keeps zero free for null.
// Equal bounds and work area reuse an entry; a changed display gets a new one, so older handles
// keep their meaning.
HMONITOR MonitorFromWindow(HWND hWnd, DWORD flags)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec && flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    RECT bounds, work;
    Backend::GetDisplayRects(rec ? rec->rect : RECT{}, &bounds, &work);
    auto& monitors = Table().monitors;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].first == bounds && monitors[i].second == work)
            return reinterpret_cast<HMONITOR>(i + 1);
    monitors.emplace_back(bounds, work);
    return reinterpret_cast<HMONITOR>(monitors.size());
}

bool GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* info)
{
    auto index = reinterpret_cast<std::uintptr_t>(hMonitor);
    auto& monitors = Table().monitors;
    if (!info || index == 0 || index > monitors.size())
        return false;
    info->rcMonitor = monitors[index - 1].first;
    info->rcWork = monitors[index - 1].second;
    info->dwFlags = index == 1 ? 1 : 0;
    return true;
}

bool DeleteObject(HBITMAP hBitmap)
{
    if (!hBitmap)
        return false;
    // Drops one reference; cairo frees the surface only when the last one goes.
    cairo_surface_destroy(hBitmap);
    return true;
}

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    // Built in a local so that dst may be a or b. Edges that merely touch do not intersect: (0, 0,
    // 10, 10) and (10, 0, 20, 10) give left 10 and right 10, which is empty.
    RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
           a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    if (r.right <= r.left || r.bottom <= r.top) {
        *dst = RECT{};
        return false;
    }
    *dst = r;
    return true;
}

} // namespace DuiLib
