// The window table: the records of the user-interface thread's windows, the window system's internals on
// them, and the translation of the backend's events into queued messages.
#include "toolkit/WindowTable.h"

#include "toolkit/ToolkitContext.h"
#include "toolkit/UIBase.h"
#include "toolkit/UIManager.h"
#include "toolkit/backend/SdlBackend.h"

#include <cairo.h>

#include <algorithm>

namespace DuiLib {
namespace WindowTable {

_tagWindowRecord* _tagWindowTable::Find(HWND hWnd)
{
    auto it = records.find(IdOf(hWnd));
    return it == records.end() ? nullptr : &it->second;
}

void _tagWindowTable::SendEndSessionWhenEnabled(HWND hWnd, _tagWindowRecord& rec)
{
    if (!sessionEnding || rec.endSessionSent || !rec.enabled || rec.destroying)
        return;
    rec.endSessionSent = true;
    queue.Post(hWnd, WM_ENDSESSION, 1, 0);
}

_tagWindowTable& Table()
{
    return CToolkitContext::Current().Windows();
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
    return Table().Find(hWnd);
}

void MarkInvalid(_tagWindowRecord& rec, const RECT* rc)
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

} // namespace WindowTable

using namespace WindowTable;

namespace {

// How long after a window is shown its first paint may wait for the window's own timers: one frame of a 60 Hz
// screen.
constexpr auto kFirstFrameGrace = std::chrono::milliseconds(16);

// Backend events: window moves and state changes update the record; the rest joins the queue.
void OnBackendEvent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd && msg == WM_ENDSESSION) {
        WindowSystem::EndSession();
        return;
    }
    _tagWindowTable& table = Table();
    _tagWindowRecord* rec = table.Find(hWnd);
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
    table.queue.Post(hWnd, msg, wParam, lParam);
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
    s.queue.OpenWindow(HandleOf(id));
    s.SendEndSessionWhenEnabled(HandleOf(id), rec);
    return HandleOf(id);
}

void FailNativeCreations(int count)
{
    Table().failNativeCreations = count;
}

bool CreateNative(HWND hWnd)
{
    _tagWindowTable& table = Table();
    _tagWindowRecord* rec = table.Find(hWnd);
    if (!rec)
        return false;
    Backend::SetHitTestHandler(HitTest);
    _tagWindowRecord* owner = table.Find(rec->owner);
    if (table.failNativeCreations > 0)
        --table.failNativeCreations;
    else
        rec->native = Backend::CreateNativeWindow(hWnd, rec->title, rec->rect, owner ? owner->native : nullptr);
    if (rec->native)
        return true;
    table.queue.CloseWindow(hWnd);
    table.records.erase(IdOf(hWnd));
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

void Present(HWND hWnd, cairo_surface_t* surface)
{
    _tagWindowTable& table = Table();
    _tagWindowRecord* rec = table.Find(hWnd);
    if (!rec || !rec->native || !surface || !rec->visible)
        return;
    cairo_surface_flush(surface);
    Backend::Present(rec->native, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
    if (table.presentHook)
        table.presentHook(hWnd, surface);
}

BYTE* WindowPixels(HWND hWnd, int width, int height, int* stride)
{
    _tagWindowRecord* rec = Find(hWnd);
    return rec && rec->native ? Backend::WindowPixels(rec->native, width, height, stride) : nullptr;
}

void SetPresentHook(std::function<void(HWND, cairo_surface_t*)> hook)
{
    Table().presentHook = std::move(hook);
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
    _tagWindowTable& table = Table();
    table.sessionEnding = true;
    for (auto& [id, rec] : table.records)
        table.SendEndSessionWhenEnabled(HandleOf(id), rec);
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
    _tagWindowTable& table = Table();
    for (auto& [id, rec] : table.records) {
        if (rec.invalid && rec.visible && !rec.iconic && !rec.destroying && rec.wnd) {
            // A window that sets a short timer while it is made (to finish its layout once it is laid out)
            // would otherwise show a first frame that the timer changes a few milliseconds later. Its first
            // paint waits for such timers, at most kFirstFrameGrace after the window was shown.
            const auto deadline = rec.shownAt + kFirstFrameGrace;
            if (!rec.painted && CMessageQueue::Clock::now() < deadline &&
                table.queue.HasTimerDueBefore(HandleOf(id), deadline)) {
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


} // namespace WindowSystem

} // namespace DuiLib
