#pragma once
// Internal: the window table of the user-interface thread, one record per window with its place, state,
// owner, region, native window and paint manager. The toolkit's context (ToolkitContext.h) owns it with the
// message queue its windows' messages go to. WindowTable.cpp turns the backend's events into queued
// messages; WindowServices.cpp (the Win32-shaped services) and WindowRegions.cpp (window regions) work on the
// records of the current context's table.
#include "toolkit/MessageQueue.h"
#include "toolkit/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace DuiLib {
namespace WindowTable {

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
    // `queue` must outlive the table.
    explicit _tagWindowTable(CMessageQueue& queue) : queue(queue) {}
    _tagWindowTable(const _tagWindowTable&) = delete;
    _tagWindowTable& operator=(const _tagWindowTable&) = delete;

    // The record of a live window; null for a handle that names none.
    _tagWindowRecord* Find(HWND hWnd);
    // Once the session ends, every window hears of it once, as soon as it takes input.
    void SendEndSessionWhenEnabled(HWND hWnd, _tagWindowRecord& rec);

    // Where the windows' messages and timers go.
    CMessageQueue& queue;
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
    // How many of the next native window creations fail (tests).
    int failNativeCreations = 0;
    // Called with every picture a window shows (tests, review tools).
    std::function<void(HWND, cairo_surface_t*)> presentHook;
};

// The current toolkit context's table, which the services work on; user-interface thread only.
_tagWindowTable& Table();
std::uintptr_t IdOf(HWND hWnd);
HWND HandleOf(std::uintptr_t id);
// Table().Find(hWnd).
_tagWindowRecord* Find(HWND hWnd);
// Adds a rectangle (null: the whole client area) to the window's area to repaint.
void MarkInvalid(_tagWindowRecord& rec, const RECT* rc = nullptr);
// A WM_PAINT is about to be handled: it repaints the area collected so far (all of it when the paint was
// not asked for by an invalidation).
void BeginPaint(_tagWindowRecord& rec);
// Keyboard and mouse messages (a disabled window drops them).
bool IsInputMessage(UINT msg);

} // namespace WindowTable
} // namespace DuiLib
