// The window records: one per window of the user-interface thread, with its place, state, owner, region,
// native window and paint manager; the Win32-shaped window services on top of them and of the SDL backend;
// and the translation of the backend's events into queued messages.
#include "toolkit/WindowSystem.h"

#include "toolkit/MessageQueue.h"
#include "toolkit/UIBase.h"
#include "toolkit/UIManager.h"
#include "toolkit/backend/SdlBackend.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <vector>

namespace DuiLib {
namespace {

// How long after a window is shown its first paint may wait for the window's own timers: one frame of a 60 Hz
// screen.
constexpr auto kFirstFrameGrace = std::chrono::milliseconds(16);

struct _tagWindowRecord {
    CWindowWnd* wnd = nullptr;
    HWND owner = nullptr;
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect;
    RECT restoreRect;
    bool visible = false;
    bool enabled = true;
    bool zoomed = false;
    bool iconic = false;
    bool destroying = false;
    bool invalid = true;
    // The area to repaint while `invalid`: all of the client area, or the union of the rectangles invalidated.
    bool dirtyAll = true;
    RECT dirty;
    // The area the WM_PAINT being handled repaints (GetPaintRect).
    bool paintAll = true;
    RECT paintRect;
    bool hasRegion = false;
    bool endSessionSent = false;
    // Until the first paint: when the window was shown. Its first frame waits for the window's own timers
    // that come due within kFirstFrameGrace of that moment (see TakePaint).
    bool painted = false;
    bool prepared = false;
    CMessageQueue::Clock::time_point shownAt{};
    _tagRegion region;
    void* native = nullptr;
    CPaintManagerUI* painter = nullptr;
};

// The records belong to the user-interface thread; posting threads reach only the message queue.
struct _tagWindowTable {
    std::map<std::uintptr_t, _tagWindowRecord> records;
    std::uintptr_t nextId = 1;
    HWND focus = nullptr;
    bool sessionEnding = false;
    std::vector<std::pair<RECT, RECT>> monitors;
    bool shiftDown = false;
    bool controlDown = false;
    bool altDown = false;
    // The clipboard of a process without a display (review tools, tests under no driver).
    std::wstring localClipboard;
};

_tagWindowTable& Table()
{
    static _tagWindowTable table;
    return table;
}

std::uintptr_t IdOf(HWND hWnd)
{
    return reinterpret_cast<std::uintptr_t>(hWnd);
}

HWND HandleOf(std::uintptr_t id)
{
    return reinterpret_cast<HWND>(id);
}

_tagWindowRecord* Find(HWND hWnd)
{
    auto& windows = Table().records;
    auto it = windows.find(IdOf(hWnd));
    return it == windows.end() ? nullptr : &it->second;
}

// Adds a rectangle (null: the whole client area) to the window's area to repaint.
void MarkInvalid(_tagWindowRecord& rec, const RECT* rc = nullptr)
{
    if (!rc) {
        rec.dirtyAll = true;
    } else if (!rec.invalid) {
        rec.dirtyAll = false;
        rec.dirty = *rc;
    } else if (!rec.dirtyAll) {
        rec.dirty = RECT{std::min(rec.dirty.left, rc->left), std::min(rec.dirty.top, rc->top),
                         std::max(rec.dirty.right, rc->right), std::max(rec.dirty.bottom, rc->bottom)};
    }
    rec.invalid = true;
}

// A WM_PAINT is about to be handled: it repaints the area collected so far (all of it when the paint was
// not asked for by an invalidation).
void BeginPaint(_tagWindowRecord& rec)
{
    rec.paintAll = !rec.invalid || rec.dirtyAll;
    rec.paintRect = rec.dirty;
    rec.invalid = false;
    rec.dirtyAll = true;
}

bool IsInputMessage(UINT msg)
{
    return (msg >= WM_KEYDOWN && msg <= 0x0109) || (msg >= WM_MOUSEMOVE && msg <= 0x020E) || msg == WM_MOUSELEAVE;
}

// Once the session ends, every window hears of it once, as soon as it takes input.
void SendEndSessionWhenEnabled(HWND hWnd, _tagWindowRecord& rec)
{
    if (!Table().sessionEnding || rec.endSessionSent || !rec.enabled || rec.destroying)
        return;
    rec.endSessionSent = true;
    CMessageQueue::Instance().Post(hWnd, WM_ENDSESSION, 1, 0);
}

// Backend events: window moves and state changes update the record; the rest joins the queue.
void OnBackendEvent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd && msg == WM_ENDSESSION) {
        WindowSystem::EndSession();
        return;
    }
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return;
    // A window disabled by a modal loop takes no input, and the desktop's close request is input: closing
    // the owner would pull its open dialog (and the loop's caller) away underneath it.
    if (msg == WM_SYSCOMMAND && !rec->enabled)
        return;
    if (msg == WM_MOVE) {
        int w = rec->rect.right - rec->rect.left, h = rec->rect.bottom - rec->rect.top;
        rec->rect.left = GET_X_LPARAM(lParam);
        rec->rect.top = GET_Y_LPARAM(lParam);
        rec->rect.right = rec->rect.left + w;
        rec->rect.bottom = rec->rect.top + h;
    } else if (msg == WM_PAINT) {
        MarkInvalid(*rec);
        return;
    } else if (msg == WM_SIZE) {
        rec->iconic = wParam == SIZE_MINIMIZED;
        if (!rec->iconic)
            MarkInvalid(*rec);
        lParam = MAKELPARAM(rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top);
    }
    CMessageQueue::Instance().Post(hWnd, msg, wParam, lParam);
}

LRESULT HitTest(HWND hWnd, int x, int y)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->enabled)
        return HTCLIENT;
    // An open drop-down list holds the mouse as a captured list would: the press belongs to it (it picks an
    // item, or closes the list), never to a caption drag of whatever lies under or beside it.
    if (rec->painter && rec->painter->GetPopup())
        return HTCLIENT;
    return SendMessage(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
}

} // namespace

// ---- WindowSystem internals ----------------------------------------------------------------------------

namespace WindowSystem {

HWND RegisterWindow(CWindowWnd* wnd, HWND owner, const std::wstring& className, const std::wstring& title,
                    DWORD style, DWORD exStyle, const RECT& rc)
{
    auto& s = Table();
    std::uintptr_t id = s.nextId++;
    _tagWindowRecord& rec = s.records[id];
    rec.wnd = wnd;
    rec.owner = Find(owner) ? owner : nullptr;
    rec.className = className;
    rec.title = title;
    rec.style = style & ~WS_VISIBLE;
    rec.exStyle = exStyle;
    rec.rect = rc;
    rec.restoreRect = rc;
    CMessageQueue::Instance().OpenWindow(HandleOf(id));
    SendEndSessionWhenEnabled(HandleOf(id), rec);
    return HandleOf(id);
}

namespace {
int g_failNativeCreations = 0;
} // namespace

void FailNativeCreations(int count)
{
    g_failNativeCreations = count;
}

bool CreateNative(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    Backend::SetHitTestHandler(HitTest);
    _tagWindowRecord* owner = Find(rec->owner);
    if (g_failNativeCreations > 0)
        --g_failNativeCreations;
    else
        rec->native = Backend::CreateNativeWindow(hWnd, rec->title, rec->rect, owner ? owner->native : nullptr);
    if (rec->native)
        return true;
    CMessageQueue::Instance().CloseWindow(hWnd);
    Table().records.erase(IdOf(hWnd));
    return false;
}

void DetachObject(HWND hWnd)
{
    if (_tagWindowRecord* rec = Find(hWnd)) {
        rec->wnd = nullptr;
        rec->painter = nullptr;
        DestroyWindow(hWnd);
    }
}

CWindowWnd* GetObject(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec ? rec->wnd : nullptr;
}

void SetPainter(HWND hWnd, CPaintManagerUI* painter)
{
    if (_tagWindowRecord* rec = Find(hWnd))
        rec->painter = painter;
}

CPaintManagerUI* GetPainter(HWND hWnd)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec ? rec->painter : nullptr;
}

bool GetRegion(HWND hWnd, _tagRegion* region)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->hasRegion)
        return false;
    *region = rec->region;
    return true;
}

namespace {
std::function<void(HWND, cairo_surface_t*)>& PresentHook()
{
    static std::function<void(HWND, cairo_surface_t*)> hook;
    return hook;
}
} // namespace

void Present(HWND hWnd, cairo_surface_t* surface)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->native || !surface || !rec->visible)
        return;
    cairo_surface_flush(surface);
    Backend::Present(rec->native, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
    if (PresentHook())
        PresentHook()(hWnd, surface);
}

BYTE* WindowPixels(HWND hWnd, int width, int height, int* stride)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->native ? Backend::WindowPixels(rec->native, width, height, stride) : nullptr;
}

void SetPresentHook(std::function<void(HWND, cairo_surface_t*)> hook)
{
    PresentHook() = std::move(hook);
}

bool GetPaintRect(HWND hWnd, RECT* rc)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || rec->paintAll)
        return false;
    *rc = rec->paintRect;
    return true;
}

void Validate(HWND hWnd)
{
    if (_tagWindowRecord* rec = Find(hWnd))
        rec->invalid = false;
}

void EndSession()
{
    Table().sessionEnding = true;
    for (auto& [id, rec] : Table().records)
        SendEndSessionWhenEnabled(HandleOf(id), rec);
}

void ResumeSession()
{
    Table().sessionEnding = false;
}

LRESULT NativeHitTest(HWND hWnd, int screenX, int screenY)
{
    return HitTest(hWnd, screenX, screenY);
}

bool TakePaint(MSG* msg)
{
    for (auto& [id, rec] : Table().records) {
        if (rec.invalid && rec.visible && !rec.iconic && !rec.destroying && rec.wnd) {
            // A window that sets a short timer while it is made (to finish its layout once it is laid out)
            // would otherwise show a first frame that the timer changes a few milliseconds later. Its first
            // paint waits for such timers, at most kFirstFrameGrace after the window was shown.
            const auto deadline = rec.shownAt + kFirstFrameGrace;
            if (!rec.painted && CMessageQueue::Clock::now() < deadline &&
                CMessageQueue::Instance().HasTimerDueBefore(HandleOf(id), deadline)) {
                // The wait is used to draw the frame once without showing it: its pictures are decoded and
                // its fonts loaded by then, so the timer's own work and the frame after it come quickly.
                if (!rec.prepared && rec.painter) {
                    rec.prepared = true;
                    rec.painter->PaintNow();
                }
                continue;
            }
            rec.painted = true;
            *msg = MSG{};
            msg->hwnd = HandleOf(id);
            msg->message = WM_PAINT;
            msg->time = CMessageQueue::TickCount();
            return true;
        }
    }
    return false;
}

void PollNativeEvents()
{
    Backend::PollEvents(OnBackendEvent);
}

int NativePollIntervalMs()
{
    // One frame of a 60 Hz screen: input waits at most that long, and an idle window (a download running, the
    // carousel between two slides) costs under 1 % of a core. Each poll of the native windows costs about
    // 0.1 ms on X, so polling every 8 ms cost 1.4 %. Posted messages and due timers wake the loop at once.
    return Backend::IsInitialized() ? 16 : 50;
}

bool InsideRegion(const _tagRegion& region, int x, int y)
{
    // The region covers [left, right - 1) × [top, bottom - 1), as a Win32 round-rectangle region does.
    const RECT& r = region.rc;
    if (x < r.left || y < r.top || x >= r.right - 1 || y >= r.bottom - 1)
        return false;
    double rx = region.ellipseWidth / 2.0, ry = region.ellipseHeight / 2.0;
    if (rx <= 0 || ry <= 0)
        return true;
    double px = x + 0.5, py = y + 0.5;
    double cx = px < r.left + rx ? r.left + rx : (px > r.right - 1 - rx ? r.right - 1 - rx : px);
    double cy = py < r.top + ry ? r.top + ry : (py > r.bottom - 1 - ry ? r.bottom - 1 - ry : py);
    double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace WindowSystem

// ---- Messages ------------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->wnd)
        return 0;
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
    if (IsInputMessage(msg->message) && !rec->enabled)
        return 0;
    if (msg->message == WM_PAINT)
        BeginPaint(*rec);
    return CWindowWnd::WindowProc(rec->wnd, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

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
    rec = Find(hWnd);
    if (!rec)
        return;
    rec->restoreRect = rec->rect;
    rec->zoomed = true;
    SetWindowPos(hWnd, nullptr, bounds.left + mmi.ptMaxPosition.x, bounds.top + mmi.ptMaxPosition.y,
                 mmi.ptMaxSize.x, mmi.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE);
}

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
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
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

bool DestroyWindow(HWND hWnd)
{
    auto& s = Table();
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || rec->destroying)
        return false;
    rec->destroying = true;
    std::vector<HWND> owned;
    for (auto& [id, other] : s.records)
        if (other.owner == hWnd && !other.destroying)
            owned.push_back(HandleOf(id));
    for (HWND o : owned)
        DestroyWindow(o);
    if (rec->wnd)
        CWindowWnd::WindowProc(rec->wnd, hWnd, WM_DESTROY, 0, 0);
    rec = Find(hWnd);
    if (!rec)
        return true;
    CMessageQueue::Instance().CloseWindow(hWnd);
    void* native = rec->native;
    CWindowWnd* wnd = rec->wnd;
    HWND owner = rec->owner;
    s.records.erase(IdOf(hWnd));
    if (s.focus == hWnd)
        s.focus = owner;
    Backend::DestroyNativeWindow(native);
    if (wnd)
        CWindowWnd::WindowProc(wnd, hWnd, WM_NCDESTROY, 0, 0);
    return true;
}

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
    rec = Find(hWnd);
    if (rec && !rec->visible) {
        rec->visible = true;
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
        if (_tagWindowRecord* still = Find(hWnd))
            SendEndSessionWhenEnabled(hWnd, *still);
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

bool SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT uFlags)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return false;
    RECT r = rec->rect;
    if (!(uFlags & SWP_NOMOVE)) {
        int w = r.right - r.left, h = r.bottom - r.top;
        r = RECT{x, y, x + w, y + h};
    }
    if (!(uFlags & SWP_NOSIZE)) {
        r.right = r.left + (cx > 0 ? cx : 0);
        r.bottom = r.top + (cy > 0 ? cy : 0);
    }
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
    if (rec->invalid && rec->visible && !rec->iconic)
        SendMessage(hWnd, WM_PAINT, 0, 0);
    return true;
}

bool RedrawWindow(HWND hWnd, const RECT* rcUpdate, HRGN, UINT flags)
{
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
    const _tagWindowTable& s = Table();
    bool down = (nVirtKey == VK_SHIFT && s.shiftDown) || (nVirtKey == VK_CONTROL && s.controlDown) ||
                (nVirtKey == VK_MENU && s.altDown);
    return down ? static_cast<short>(0x8000) : 0;
}

std::wstring GetClipboardText()
{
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
    Backend::SetTextInputRect(rec->native, RECT{x, y, x + 1, y + height});
    return true;
}

HWND GetFocus()
{
    return Find(Table().focus) ? Table().focus : nullptr;
}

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

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    auto* region = new _tagRegion;
    region->rc = RECT{x1, y1, x2, y2};
    region->ellipseWidth = w;
    region->ellipseHeight = h;
    return region;
}

namespace {

// The window-sized mask of `region`, one byte per pixel (1 inside). A round rectangle is convex, so each row is
// inside on one run, found from both ends with the pixel test itself instead of testing every pixel.
std::vector<BYTE> RegionMask(const _tagRegion& region, int width, int height)
{
    std::vector<BYTE> mask(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        int left = 0;
        while (left < width && !WindowSystem::InsideRegion(region, left, y))
            ++left;
        int right = width;
        while (right > left && !WindowSystem::InsideRegion(region, right - 1, y))
            --right;
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * width + left, right - left, BYTE(1));
    }
    return mask;
}

} // namespace

int SetWindowRgn(HWND hWnd, HRGN hRgn, bool bRedraw)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return 0;
    rec->hasRegion = hRgn != nullptr;
    if (hRgn)
        rec->region = *hRgn;
    int w = rec->rect.right - rec->rect.left, h = rec->rect.bottom - rec->rect.top;
    if (hRgn && w > 0 && h > 0) {
        std::vector<BYTE> mask = RegionMask(*hRgn, w, h);
        Backend::SetNativeShape(rec->native, mask.data(), w, h);
    }
    if (bRedraw)
        MarkInvalid(*rec);
    return 1;
}

bool DeleteObject(HRGN hRgn)
{
    delete hRgn;
    return hRgn != nullptr;
}

bool DeleteObject(HBITMAP hBitmap)
{
    if (!hBitmap)
        return false;
    cairo_surface_destroy(hBitmap);
    return true;
}

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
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
