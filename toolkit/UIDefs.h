#pragma once
// Basic types, message numbers and window services of the toolkit, in the Win32 shapes the windows are
// written against. Every window lives on the user-interface thread (the thread that runs the message loop);
// only PostMessage and PostQuitMessage may be called from other threads.
#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPCTSTR = const wchar_t*;

// A window handle: an identifier that is never reused, so a stale handle simply names no window.
struct HWND__;
using HWND = HWND__*;
using HINSTANCE = void*;
using HMENU = void*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
// A paint device context is a Cairo context; bitmaps are Cairo image surfaces in premultiplied ARGB32
// (bytes blue, green, red, alpha; rows top to bottom, row length width × 4).
using HDC = cairo_t*;
using HBITMAP = cairo_surface_t*;
struct _tagRegion;
using HRGN = _tagRegion*;

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RECT&) const = default;
};
struct POINT {
    int x = 0, y = 0;
    bool operator==(const POINT&) const = default;
};
struct SIZE {
    int cx = 0, cy = 0;
    bool operator==(const SIZE&) const = default;
};
struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor, rcWork;
    DWORD dwFlags = 0;
};
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// Window messages (Win32 numbers).
enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
    WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ENDSESSION = 0x0016, WM_SHOWWINDOW = 0x0018,
    WM_GETMINMAXINFO = 0x0024, WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
    WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A, WM_MOUSELEAVE = 0x02A3,
    WM_USER = 0x0400,
};

// WM_ENDSESSION, wParam TRUE: the session ends. The program has been asked to stop (SIGTERM, SIGINT,
// Ctrl+C) or the desktop is logging out. The window system sends it once to every window: at once to the
// windows that take input, to a window disabled by a modal loop once that loop has ended and the window is
// enabled again (so an open modal dialog ends before its owner hears of it), and at creation to windows
// created afterwards. A window answers it on its own thread by ending as its own close button would,
// without asking the user anything: a modal dialog closes with the answer of its close button, a window
// that runs work stops that work cleanly (keeping what can be reused) and then closes, and the program
// then ends through its usual path. The default handling (DefWindowProc) destroys the window.

// WM_SYSCOMMAND codes.
enum : UINT { SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
              SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };
// WM_NCHITTEST results.
enum : LRESULT { HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2 };
// WM_SIZE kinds.
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// Virtual keys delivered with WM_KEYDOWN / WM_KEYUP.
enum : WPARAM { VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
                VK_DELETE = 0x2E, VK_F4 = 0x73 };
// WM_KEYDOWN's lParam has bit 30 (KF_REPEAT_BIT) set when the key was already down: a repeat of a held key.
inline constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30;
// Letter keys are their capital letter ('A' to 'Z'), digit keys their digit ('0' to '9').
// Modifier keys held during a key event (TEventUI::wKeyState).
enum : WORD { MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_ALT = 0x0020 };

// Window styles (GWL_STYLE); the toolkit draws every window without a system frame whatever the style.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
    WS_DLGFRAME = 0x00400000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
    WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
    WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU,
    WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    UI_WNDSTYLE_FRAME = WS_VISIBLE | WS_OVERLAPPEDWINDOW,
    UI_WNDSTYLE_DIALOG = WS_VISIBLE | WS_POPUPWINDOW | WS_CAPTION | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
};
enum : DWORD { WS_EX_TOOLWINDOW = 0x00000080, WS_EX_APPWINDOW = 0x00040000 };
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_SAVEBITS = 0x0800 };
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20 };

// SetWindowPos flags.
enum : UINT { SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
              SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080 };
// ShowWindow commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4,
             SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };
// RedrawWindow flags.
enum : UINT { RDW_INVALIDATE = 0x0001, RDW_UPDATENOW = 0x0100, RDW_ERASE = 0x0004 };
// Dialog results passed to Close and returned by ShowModal.
enum : UINT { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8 };
enum : DWORD { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };
// Text drawing styles (CRenderEngine::DrawText).
enum : UINT { DT_LEFT = 0x0000, DT_TOP = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_VCENTER = 0x0004,
              DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010, DT_SINGLELINE = 0x0020, DT_CALCRECT = 0x0400,
              DT_NOPREFIX = 0x0800, DT_END_ELLIPSIS = 0x8000 };

inline constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Signed coordinates packed into an LPARAM (screen coordinates may be negative).
inline constexpr int GET_X_LPARAM(LPARAM v) { return static_cast<std::int16_t>(v & 0xFFFF); }
inline constexpr int GET_Y_LPARAM(LPARAM v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }
inline constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo))) |
                               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
}

// ---- Messages -------------------------------------------------------------------------------------------
// Queues a message for `hWnd`; safe from any thread. False when the handle names no live window. A message
// to a window that is destroyed before it is dispatched is dropped.
bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Calls the window's handler at once (user-interface thread only); 0 for a handle that names no window.
LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) { return SendMessage(hWnd, uMsg, wParam, lParam); }
inline bool PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) { return PostMessage(hWnd, uMsg, wParam, lParam); }
// Queues WM_QUIT; the innermost running loop ends (a modal loop passes it on to the loop below it).
void PostQuitMessage(int exitCode);
// Waits for the next message (posted messages first, then due timers, then paints, then input); false
// when it is WM_QUIT. User-interface thread only.
bool GetMessage(MSG* msg);
// Hands the message to its window's handler. Input to a disabled window is dropped.
LRESULT DispatchMessage(const MSG* msg);
// The default handling: WM_CLOSE and WM_ENDSESSION destroy the window, WM_SYSCOMMAND minimises,
// maximises, restores or closes, WM_NCHITTEST answers HTCLIENT; everything else answers 0.
LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Starts or restarts timer `id` of the window; it posts WM_TIMER (wParam = id) every `elapse` ms until
// killed. Returns `id`, or 0 for a handle that names no window.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, void* unusedTimerProc = nullptr);
// Stops the timer; false when there was none.
bool KillTimer(HWND hWnd, UINT_PTR id);

// ---- Keyboard and clipboard ----------------------------------------------------------------------------
// The state of VK_SHIFT, VK_CONTROL or VK_MENU as of the input message being handled: the high bit (0x8000)
// is set while the key is down. It follows the key messages the windows receive; 0 for other keys.
short GetKeyState(int nVirtKey);
// The desktop's clipboard as text (empty when it holds none or cannot be read).
std::wstring GetClipboardText();
// Puts the text on the desktop's clipboard; false when the clipboard cannot be written.
bool SetClipboardText(const std::wstring& text);
// Tells the desktop's input method where the text caret of the window is (client coordinates, `height`
// pixels tall), so that its candidate window appears beside the text being typed.
bool SetCaretPos(HWND hWnd, int x, int y, int height);

// ---- Windows --------------------------------------------------------------------------------------------
bool IsWindow(HWND hWnd);
// Sends WM_DESTROY and WM_NCDESTROY (owned windows are destroyed first); false for a dead handle.
bool DestroyWindow(HWND hWnd);
bool ShowWindow(HWND hWnd, int nCmdShow);
bool IsWindowVisible(HWND hWnd);
// Enables or disables mouse and keyboard input of the window; returns whether it was disabled before.
bool EnableWindow(HWND hWnd, bool bEnable);
bool IsWindowEnabled(HWND hWnd);
bool IsZoomed(HWND hWnd);
bool IsIconic(HWND hWnd);
// Window rectangle in screen coordinates; false for a dead handle (the rectangle is left alone).
bool GetWindowRect(HWND hWnd, RECT* rc);
// Client rectangle: (0, 0, width, height).
bool GetClientRect(HWND hWnd, RECT* rc);
bool ScreenToClient(HWND hWnd, POINT* pt);
bool ClientToScreen(HWND hWnd, POINT* pt);
// Moves and/or resizes; sends WM_MOVE and WM_SIZE when they change. `hWndInsertAfter` is ignored.
bool SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, bool bRepaint = true);
long GetWindowLong(HWND hWnd, int nIndex);
long SetWindowLong(HWND hWnd, int nIndex, long dwNewLong);
HWND GetWindowOwner(HWND hWnd);
bool SetWindowText(HWND hWnd, const std::wstring& text);
// Paints the window now when `flags` holds RDW_UPDATENOW (after invalidating it with RDW_INVALIDATE).
bool RedrawWindow(HWND hWnd, const RECT* rcUpdate, HRGN hrgnUpdate, UINT flags);
bool InvalidateRect(HWND hWnd, const RECT* rc, bool bErase);
bool UpdateWindow(HWND hWnd);
bool SetForegroundWindow(HWND hWnd);
HWND GetFocus();
// The first live window whose class name (and title, when given) match; null when none.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);

HMONITOR MonitorFromWindow(HWND hWnd, DWORD flags);
bool GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* info);

// A rounded rectangle from (x1, y1) to (x2, y2) with corner ellipses of w × h; free with DeleteObject.
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
// Gives the window that shape (a copy is kept, so the caller still frees `hRgn`); null removes the shape.
// Pixels outside the shape are transparent and take no mouse input.
int SetWindowRgn(HWND hWnd, HRGN hRgn, bool bRedraw);
bool DeleteObject(HRGN hRgn);
bool DeleteObject(HBITMAP hBitmap);

// ---- Rectangle helpers ----------------------------------------------------------------------------------
inline bool PtInRect(const RECT* rc, POINT pt) { return pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom; }
inline bool IsRectEmpty(const RECT* rc) { return rc->right <= rc->left || rc->bottom <= rc->top; }
bool IntersectRect(RECT* dst, const RECT* a, const RECT* b);
inline void OffsetRect(RECT* rc, int dx, int dy) { rc->left += dx; rc->right += dx; rc->top += dy; rc->bottom += dy; }

} // namespace DuiLib
