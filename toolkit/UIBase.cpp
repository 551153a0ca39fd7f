// CWindowWnd: creation, modal loops, closing and the final message.
#include "toolkit/UIBase.h"

#include "toolkit/ToolkitContext.h"
#include "toolkit/UIManager.h"
#include "toolkit/WindowSystem.h"
#include "toolkit/backend/SdlBackend.h"

#include <atomic>

namespace DuiLib {

namespace {
// Ties a C++ window object to a native window handle and keeps the two lifetimes in step. Create
// registers the object with WindowSystem, and messages then come back through WindowProc to the
// virtual HandleMessage. m_hWnd is set from just before WM_CREATE until WM_NCDESTROY has been
// handled, and the other methods test it with IsWindow or pass it on. Close only posts WM_CLOSE;
// ShowModal picks the result out of that message in its own loop.
std::atomic<int> g_liveWindowObjects{0};
} // namespace

CWindowWnd::CWindowWnd()
{
    ++g_liveWindowObjects;
}

int CWindowWnd::LiveObjects()
{
    return g_liveWindowObjects.load();
}

// By now the subclass part is gone, so a message sent to this object could no longer reach the
// subclass's HandleMessage; hence the detaching.
CWindowWnd::~CWindowWnd()
{
    --g_liveWindowObjects;
    // An object that goes away before its window: the window is destroyed without calling back into it.
    if (m_hWnd && IsWindow(m_hWnd))
        WindowSystem::DetachObject(m_hWnd);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU)
{
    // One live window per object; once that window is destroyed, Create may be called again.
    if (m_hWnd && IsWindow(m_hWnd))
        return nullptr;
    LPCTSTR cls = GetWindowClassName();
    // Set before any message is sent, so a WM_CREATE handler can already use Toolkit().
    m_pToolkit = &CToolkitContext::Current();
    RECT rc{x, y, x + (cx > 0 ? cx : 0), y + (cy > 0 ? cy : 0)};
    HWND hWnd = WindowSystem::RegisterWindow(this, hwndParent, cls ? cls : L"", pstrName ? pstrName : L"",
                                             dwStyle, dwExStyle, rc);
    if (!WindowSystem::CreateNative(hWnd))
        return nullptr;
    // SendMessage and the default HandleMessage both work on m_hWnd, so it must be set before
    // WM_CREATE goes out.
    m_hWnd = hWnd;
    if (SendMessage(WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hWnd);
        m_hWnd = nullptr;
        return nullptr;
    }
    // The WM_CREATE handler may itself have destroyed the window.
    if (!IsWindow(hWnd))
        return nullptr;
    RECT client;
    GetClientRect(hWnd, &client);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    if ((dwStyle & WS_VISIBLE) && IsWindow(hWnd))
        ::DuiLib::ShowWindow(hWnd, SW_SHOW);
    return IsWindow(hWnd) ? hWnd : nullptr;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu)
{
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus)
{
    if (!IsWindow(m_hWnd))
        return;
    ::DuiLib::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal()
{
    // A local copy, because WindowProc clears m_hWnd while the loop is still dispatching.
    HWND hWnd = m_hWnd;
    if (!IsWindow(hWnd))
        return IDCANCEL;
    HWND owner = GetWindowOwner(hWnd);
    // An owner that was already disabled, for example by another dialog, must stay disabled
    // afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    ::DuiLib::ShowWindow(hWnd, SW_SHOWNORMAL);
    if (owner)
        EnableWindow(owner, false);
    UINT result = IDCANCEL;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (IsWindow(hWnd)) {
        if (!GetMessage(&msg)) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        // The code is read before the dispatch, which may destroy the window and end the loop.
        if (msg.message == WM_CLOSE && msg.hwnd == hWnd) {
            result = static_cast<UINT>(msg.wParam);
            // The owner takes input again before the dialog goes, so the dialog's destruction cannot leave
            // the whole program without an enabled window.
            if (owner && ownerWasEnabled)
                EnableWindow(owner, true);
        }
        DispatchMessage(&msg);
    }
    // Covers the ways out without a WM_CLOSE: a quit, or a window destroyed directly. The owner
    // may be gone by then too.
    if (owner && ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, true);
        SetForegroundWindow(owner);
    }
    // This loop consumed the quit, so it is posted again with the same code for the loop outside.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return result;
}

void CWindowWnd::Close(UINT nRet)
{
    if (IsWindow(m_hWnd))
        ::DuiLib::PostMessage(m_hWnd, WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow()
{
    if (!IsWindow(m_hWnd))
        return;
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    RECT area;
    HWND owner = GetWindowOwner(m_hWnd);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO info;
        GetMonitorInfo(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        area = info.rcWork;
    }
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // With an owner from 100 to 900 and a window 300 wide, x = 100 + (800 - 300) / 2 = 350.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT)
{
    // The desktop takes the program's icon from its desktop entry; windows carry none of their own.
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
    RECT rc;
    if (!GetWindowRect(m_hWnd, &rc))
        return;
    // A negative length keeps the current one: (400, -1) on a 300 by 200 window gives 400 by 200.
    if (cx < 0)
        cx = rc.right - rc.left;
    if (cy < 0)
        cy = rc.bottom - rc.top;
    SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DuiLib::SendMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DuiLib::PostMessage(m_hWnd, uMsg, wParam, lParam) ? 1 : 0;
}

LRESULT CWindowWnd::WindowProc(CWindowWnd* pThis, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!pThis)
        return 0;
    if (uMsg == WM_NCDESTROY) {
        LRESULT r = pThis->HandleMessage(uMsg, wParam, lParam);
        // Cleared only after HandleMessage, whose default passes m_hWnd on, and before
        // OnFinalMessage, which gets the old handle as its argument.
        pThis->m_hWnd = nullptr;
        pThis->OnFinalMessage(hWnd);
        return r;
    }
    return pThis->HandleMessage(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND)
{
}

} // namespace DuiLib
