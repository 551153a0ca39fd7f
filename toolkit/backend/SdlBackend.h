#pragma once
// The only door to SDL: native borderless windows, presenting a window's picture, the display's bounds and
// the translation of SDL's events into toolkit window messages. Nothing here keeps toolkit state.
#include "toolkit/UIDefs.h"

#include <functional>
#include <string>

namespace DuiLib::Backend {

// Starts SDL's video subsystem once, on a display a person can see (X11, Wayland, KMS); false with a
// one-line reason in `whyNot` when there is none. SDL's screenless drivers (offscreen, dummy) are taken
// only when SDL_VIDEODRIVER names them: SDL_VIDEODRIVER=offscreen runs everything without a display.
bool Initialize(std::string* whyNot = nullptr);
bool IsInitialized();
// Creates a hidden borderless window; null on failure. The window reports its events for `hWnd`. With an
// owner (a native window of this layer) the window is the owner's dialog for the desktop: transient for
// it and modal, kept above it by the window manager, and without a task-bar entry of its own.
void* CreateNativeWindow(HWND hWnd, const std::wstring& title, const RECT& rc, void* owner = nullptr);
void DestroyNativeWindow(void* native);
void ShowNativeWindow(void* native, bool show);
void MoveNativeWindow(void* native, const RECT& rc);
void SetNativeTitle(void* native, const std::wstring& title);
void MinimizeNativeWindow(void* native);
void RestoreNativeWindow(void* native);
void RaiseNativeWindow(void* native);
// Copies a premultiplied ARGB32 picture to the window and shows it; a picture painted straight into the
// window's own memory (WindowPixels) is only shown.
void Present(void* native, const BYTE* pixels, int width, int height, int stride);
// The window's own picture memory when it has the given size and holds 32-bit pixels in the painter's order
// (blue, green, red, then alpha or unused), with its row length in `stride`: a painter may paint straight into
// it instead of keeping a picture of its own. Null otherwise. The memory lasts until the window changes size
// or is destroyed; ask again before every paint.
BYTE* WindowPixels(void* native, int width, int height, int* stride);
// Gives the window the shape of the mask (one byte per pixel, non-zero = inside); null removes it. False
// when the platform cannot shape this window (it then stays rectangular).
bool SetNativeShape(void* native, const BYTE* mask, int width, int height);
// Bounds and usable (work) area of the display that holds most of `rc` (the first display when none).
void GetDisplayRects(const RECT& rc, RECT* bounds, RECT* work);

// The desktop's clipboard text; false when it holds none or cannot be read.
bool GetClipboardText(std::wstring& text);
bool SetClipboardText(const std::wstring& text);
// Where the input method shows its candidates: the caret's rectangle in the window's client coordinates.
void SetTextInputRect(void* native, const RECT& rc);

// Moves every pending SDL event to `sink` as (window, message, wParam, lParam). Messages: mouse and key
// messages in client coordinates, WM_CHAR, WM_MOUSELEAVE, WM_SYSCOMMAND/SC_CLOSE (close request, Alt+F4),
// WM_MOVE with the new screen position, WM_PAINT (exposed), WM_SIZE with SIZE_MINIMIZED / SIZE_RESTORED;
// and, for no window (null), WM_ENDSESSION when the program is asked to stop (SIGTERM, SIGINT) or the
// desktop ends the session.
using EventSink = std::function<void(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)>;
void PollEvents(const EventSink& sink);
// Answers SDL's hit test (caption dragging): `handler` returns WM_NCHITTEST's result for a screen point.
using HitTestHandler = std::function<LRESULT(HWND hWnd, int screenX, int screenY)>;
void SetHitTestHandler(HitTestHandler handler);

} // namespace DuiLib::Backend
