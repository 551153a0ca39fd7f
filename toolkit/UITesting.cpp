// Test support: injected input, captures, idle hooks.
#include "toolkit/UITesting.h"

#include "toolkit/UIBase.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIManager.h"
#include "toolkit/WindowSystem.h"

#include <cairo.h>

namespace DuiLib::UITesting {

bool InjectClick(HWND hWnd, int x, int y)
{
    LPARAM at = MAKELPARAM(x, y);
    // A refused post ends the chain, so no button message follows a lost move; messages queued
    // before it stay queued.
    return WindowSystem::PostInput(hWnd, WM_MOUSEMOVE, 0, at) && WindowSystem::PostInput(hWnd, WM_LBUTTONDOWN, 1, at) &&
           WindowSystem::PostInput(hWnd, WM_LBUTTONUP, 0, at);
}

bool ClickControl(CControlUI* pControl)
{
    if (!pControl || !pControl->GetManager() || !pControl->IsVisible())
        return false;
    CPaintManagerUI* pm = pControl->GetManager();
    HWND hWnd = pm->GetPaintWindow();
    if (!hWnd)
        return false;
    // Layout is brought up to date before GetPos is read, so that the click lands in the control's
    // current rectangle; left 10 and right 31 give x = 20.
    pm->UpdateLayout();
    const RECT& rc = pControl->GetPos();
    return InjectClick(hWnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

bool InjectMouseMove(HWND hWnd, int x, int y)
{
    return WindowSystem::PostInput(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

bool InjectMouseWheel(HWND hWnd, int x, int y, int delta)
{
    // The signed delta travels in the high word: -120 becomes 0xFF88 and the parameter 0xFF880000.
    // The cast through WORD keeps sign bits out of the upper half of a wider WPARAM.
    return WindowSystem::PostInput(hWnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)) << 16,
                                   MAKELPARAM(x, y));
}

bool InjectKey(HWND hWnd, WPARAM vk, WORD modifiers)
{
    // Modifiers go down and come up in table order: Control and Shift with VK_TAB give Control
    // down, Shift down, Tab down, Tab up, Control up, Shift up.
    const std::pair<WORD, WPARAM> held[] = {{MK_CONTROL, VK_CONTROL}, {MK_ALT, VK_MENU}, {MK_SHIFT, VK_SHIFT}};
    bool ok = true;
    for (const auto& [bit, key] : held)
        if (modifiers & bit)
            ok = ok && WindowSystem::PostInput(hWnd, WM_KEYDOWN, key, 0);
    ok = ok && WindowSystem::PostInput(hWnd, WM_KEYDOWN, vk, 0) && WindowSystem::PostInput(hWnd, WM_KEYUP, vk, 0);
    for (const auto& [bit, key] : held)
        if (modifiers & bit)
            ok = ok && WindowSystem::PostInput(hWnd, WM_KEYUP, key, 0);
    return ok;
}

bool InjectText(HWND hWnd, const std::wstring& text)
{
    for (wchar_t ch : text)
        if (!WindowSystem::PostInput(hWnd, WM_CHAR, static_cast<WPARAM>(ch), 0))
            return false;
    return true;
}

void EndSession()
{
    WindowSystem::EndSession();
}

void FailNativeCreations(int count)
{
    WindowSystem::FailNativeCreations(count);
}

int LiveWindowObjects()
{
    return CWindowWnd::LiveObjects();
}

void ResumeSession()
{
    WindowSystem::ResumeSession();
}

LRESULT NativeHitTest(HWND hWnd, int screenX, int screenY)
{
    return WindowSystem::NativeHitTest(hWnd, screenX, screenY);
}

bool CaptureWindow(HWND hWnd, const std::string& pngPath)
{
    CPaintManagerUI* pm = WindowSystem::GetPainter(hWnd);
    return pm && pm->SaveToPng(pngPath);
}

DWORD GetPixel(HWND hWnd, int x, int y)
{
    CPaintManagerUI* pm = WindowSystem::GetPainter(hWnd);
    cairo_surface_t* picture = pm ? pm->PaintNow() : nullptr;
    if (!picture || x < 0 || y < 0 || x >= cairo_image_surface_get_width(picture) ||
        y >= cairo_image_surface_get_height(picture))
        return 0;
    // Cairo may pad its rows, so the row start is found in bytes through the stride, not from the
    // width.
    const BYTE* row = cairo_image_surface_get_data(picture) + y * cairo_image_surface_get_stride(picture);
    DWORD p = reinterpret_cast<const DWORD*>(row)[x];
    DWORD a = p >> 24;
    // A fully transparent pixel has no colour to recover, and the division below needs a nonzero
    // alpha.
    if (a == 0)
        return 0;
    // Undoes the premultiplication, rounding to nearest: a stored 64 under alpha 128 gives (16320
    // + 64) / 128 = 128.
    auto un = [a](DWORD c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void SetPresentHook(std::function<void(HWND hWnd, HBITMAP picture)> hook)
{
    WindowSystem::SetPresentHook(std::move(hook));
}

void SetIdleHook(std::function<void()> hook)
{
    WindowSystem::SetIdleHook(std::move(hook));
}

bool PumpUntil(const std::function<bool()>& done, int maxIdleRounds)
{
    int rounds = 0;
    for (;;) {
        if (done())
            return true;
        MSG msg;
        // Looks are made without waiting until the first idle round. Messages do not reset the
        // count, so maxIdleRounds limits the idle rounds of the whole call.
        if (WindowSystem::PeekMessageWait(&msg, rounds == 0 ? 0 : 5)) {
            // A quit is recorded for TakeQuit instead of being dispatched, and the loop goes on
            // until done() holds or the idle rounds run out.
            if (msg.message == WM_QUIT)
                WindowSystem::NoteQuit(static_cast<int>(msg.wParam));
            else
                DispatchMessage(&msg);
            continue;
        }
        // With maxIdleRounds 0 the first empty look ends the loop. done() is asked afresh because
        // its answer may have changed during the look.
        if (++rounds > maxIdleRounds)
            return done();
    }
}

bool TakeQuit(int* code)
{
    return WindowSystem::TakeQuit(code);
}

} // namespace DuiLib::UITesting
