#pragma once
// Internal: what the paint manager and the window classes need of the window system beyond the public
// Win32-shaped services. The window table and these internals are in WindowTable.cpp (the regions in
// WindowRegions.cpp), the Win32-shaped services in WindowServices.cpp, the message queue, its timers and the
// loops in MessageQueue.cpp.
#include "toolkit/UIDefs.h"

#include <functional>
#include <string>

namespace DuiLib {

class CWindowWnd;
class CPaintManagerUI;

struct _tagRegion {
    RECT rc;
    int ellipseWidth = 0;
    int ellipseHeight = 0;
};

namespace WindowSystem {

// Registers a new window for `wnd` (not yet native); returns its handle.
HWND RegisterWindow(CWindowWnd* wnd, HWND owner, const std::wstring& className, const std::wstring& title,
                    DWORD style, DWORD exStyle, const RECT& rc);
// Creates the native window of a registered handle; false on failure.
bool CreateNative(HWND hWnd);
// The next `count` CreateNative calls fail (tests).
void FailNativeCreations(int count);
// Forgets the object of a window whose object goes away before the window (its messages are dropped).
void DetachObject(HWND hWnd);
CWindowWnd* GetObject(HWND hWnd);
void SetPainter(HWND hWnd, CPaintManagerUI* painter);
CPaintManagerUI* GetPainter(HWND hWnd);
// The window's region (false when it has none).
bool GetRegion(HWND hWnd, _tagRegion* region);
// Shows a painted picture in the window.
void Present(HWND hWnd, cairo_surface_t* surface);
// The window's own picture memory, for painting straight into it (Backend::WindowPixels); null when the window
// has no native window or its memory does not fit.
BYTE* WindowPixels(HWND hWnd, int width, int height, int* stride);
// Called with every picture a window shows, right after it is shown; empty removes it (tests, review tools).
void SetPresentHook(std::function<void(HWND, cairo_surface_t*)> hook);
// While a WM_PAINT is handled: true with the client rectangle it repaints when the paint was asked for by
// invalidating rectangles only (InvalidateRect, RedrawWindow with a rectangle); false when it repaints the
// whole window or the handle names no window.
bool GetPaintRect(HWND hWnd, RECT* rc);
// Clears the window's pending-paint mark.
void Validate(HWND hWnd);
// Whether the pixel at a client point lies inside the window's region (true without region).
bool InsideRegion(const _tagRegion& region, int x, int y);
// The session ends (the backend's quit event): WM_ENDSESSION goes to every window as UIDefs.h describes.
void EndSession();
// Windows created from now on are not told that the session ends (tests only).
void ResumeSession();
// What the native window's hit test is answered (HTCAPTION starts a drag by the desktop) at a screen point.
LRESULT NativeHitTest(HWND hWnd, int screenX, int screenY);
// A WM_PAINT for the first visible window whose picture is out of date; false when every one is current.
bool TakePaint(MSG* msg);
// Turns the native windows' pending events into queued messages (and window moves into their records).
void PollNativeEvents();
// How long a loop may sleep before it polls the native windows again, in milliseconds.
int NativePollIntervalMs();

// In MessageQueue.cpp:
// Queues an input message as if it came from the backend (tests).
bool PostInput(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Called by every loop when no message is waiting; empty removes it.
void SetIdleHook(std::function<void()> hook);
// One round for loops that must not block: takes a message when one is waiting (or arrives within
// `waitMs`); false when none did.
bool PeekMessageWait(MSG* msg, int waitMs);
// Records a WM_QUIT that a test loop took off the queue; TakeQuit answers whether one came since the last call.
void NoteQuit(int code);
bool TakeQuit(int* code);

} // namespace WindowSystem
} // namespace DuiLib
