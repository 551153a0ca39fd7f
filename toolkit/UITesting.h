#pragma once
// Support for tests and review tools: input injected through the same path as real input, window capture,
// and a hook that runs whenever a message loop (also a modal one) has nothing to do.
#include "toolkit/UIDefs.h"

#include <functional>
#include <string>

namespace DuiLib {

class CControlUI;

namespace UITesting {

// Queues a mouse move, left button down and left button up at the client point (x, y).
bool InjectClick(HWND hWnd, int x, int y);
// Queues a click at the centre of the control's rectangle (in its window). False when the control has no
// window or is not visible.
bool ClickControl(CControlUI* pControl);
bool InjectMouseMove(HWND hWnd, int x, int y);
bool InjectMouseWheel(HWND hWnd, int x, int y, int delta);
// Queues WM_KEYDOWN and WM_KEYUP of a virtual key (VK_*), inside key downs and ups of the modifiers
// (MK_SHIFT, MK_CONTROL, MK_ALT) held with it.
bool InjectKey(HWND hWnd, WPARAM vk, WORD modifiers = 0);
// Queues WM_CHAR for every character of the text.
bool InjectText(HWND hWnd, const std::wstring& text);
// Ends the session as SIGTERM or a logout does: every window gets WM_ENDSESSION (see UIDefs.h).
void EndSession();
// Lets windows created from now on live again, so that one test process can end the session in several
// tests. A real session never resumes.
void ResumeSession();
// The next `count` native windows fail to be made, as when the display refuses them; 0 ends it.
void FailNativeCreations(int count);
// How many window objects (CWindowWnd) exist now.
int LiveWindowObjects();
// What the desktop is told when it asks whether a press at the screen point starts a caption drag
// (HTCAPTION) or belongs to the window (HTCLIENT).
LRESULT NativeHitTest(HWND hWnd, int screenX, int screenY);
// Paints the window now and writes its picture (client size, transparent outside the window's region)
// to a PNG file; false when the window is dead or the file cannot be written.
bool CaptureWindow(HWND hWnd, const std::string& pngPath);
// The pixel (0xAARRGGBB, not premultiplied) of the window's current picture at the client point; 0 when
// outside or dead.
DWORD GetPixel(HWND hWnd, int x, int y);
// Called with every picture a window shows (premultiplied ARGB32 of the client size, owned by the window's
// paint manager and valid during the call only), right after it is shown. An empty function removes it.
void SetPresentHook(std::function<void(HWND hWnd, HBITMAP picture)> hook);
// Called by every message loop when no message is waiting, before it sleeps; the hook may post messages
// or inject input. An empty function removes the hook.
void SetIdleHook(std::function<void()> hook);
// Runs message loops until `done` returns true (checked whenever the queue is empty) or `maxIdleRounds`
// idle rounds have passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int maxIdleRounds = 2000);
// Whether PumpUntil or CPaintManagerUI::ProcessPendingMessages took a WM_QUIT off the queue since the last
// call (its exit code in `code`).
bool TakeQuit(int* code = nullptr);

} // namespace UITesting
} // namespace DuiLib
