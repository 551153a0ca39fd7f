#pragma once
// Internal: what the paint manager and the window classes need of the window system beyond the public
// Win32-shaped services.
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
// Forgets the object of a window whose object goes away before the window (its messages are dropped).
void DetachObject(HWND hWnd);
CWindowWnd* GetObject(HWND hWnd);
void SetPainter(HWND hWnd, CPaintManagerUI* painter);
CPaintManagerUI* GetPainter(HWND hWnd);
// The window's region (false when it has none).
bool GetRegion(HWND hWnd, _tagRegion* region);
// Shows a painted picture in the window.
void Present(HWND hWnd, cairo_surface_t* surface);
// Clears the window's pending-paint mark.
void Validate(HWND hWnd);
// Queues an input message as if it came from the backend (tests).
bool PostInput(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void SetIdleHook(std::function<void()> hook);
// Takes the next message, waiting at most `waitMs` for one; false when none came.
bool PeekMessageWait(MSG* msg, int waitMs);
// Records a WM_QUIT that a test loop took off the queue; TakeQuit answers whether one came since the last call.
void NoteQuit(int code);
bool TakeQuit(int* code);
// Whether the pixel at a client point lies inside the window's region (true without region).
bool InsideRegion(const _tagRegion& region, int x, int y);

} // namespace WindowSystem
} // namespace DuiLib
