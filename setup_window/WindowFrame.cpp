#include "setup_window/WindowFrame.h"

#include "toolkit/UIControl.h"
#include "toolkit/UIRender.h"

#include <algorithm>

using namespace DuiLib;

const std::vector<std::wstring> kWindowExemptClasses = {L"ButtonUI", L"OptionUI", L"TextUI",
                                                        L"CheckBoxUI", L"ComboUI", L"EditUI"};
const std::vector<std::wstring> kDialogExemptClasses = {L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI",
                                                        L"EditUI"};

LRESULT FrameHitTest(HWND hWnd, CPaintManagerUI& manager, LPARAM lParam, const std::vector<std::wstring>& exemptClasses)
{
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    if (!ScreenToClient(hWnd, &pt) || !GetClientRect(hWnd, &client))
        return HTCLIENT;
    RECT caption = manager.GetCaptionRect();
    bool inCaption = pt.x > client.left + caption.left && pt.x < client.right - caption.right &&
                     pt.y > caption.top && pt.y < client.bottom;
    if (!inCaption)
        return HTCLIENT;
    CControlUI* control = manager.FindControl(pt);
    if (!control)
        return HTCLIENT;
    std::wstring cls = control->GetClass();
    bool exempt = std::find(exemptClasses.begin(), exemptClasses.end(), cls) != exemptClasses.end();
    return exempt ? HTCLIENT : HTCAPTION;
}

void FrameMinMaxInfo(HWND hWnd, MINMAXINFO* info)
{
    if (!info)
        return;
    MONITORINFO monitor;
    if (!GetMonitorInfo(MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    RECT work = monitor.rcWork;
    OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
    info->ptMaxPosition = POINT{work.left, work.top};
    info->ptMaxSize = POINT{work.right, work.bottom};
}

void FrameSyncMaxButtons(CPaintManagerUI& manager, bool wasZoomed, bool isZoomed)
{
    if (wasZoomed == isZoomed)
        return;
    CControlUI* maxButton = manager.FindControl(L"maxbtn");
    CControlUI* restoreButton = manager.FindControl(L"restorebtn");
    if (maxButton)
        maxButton->SetVisible(!isZoomed);
    if (restoreButton)
        restoreButton->SetVisible(isZoomed);
}

void FrameRoundRegion(HWND hWnd, CPaintManagerUI& manager)
{
    if (IsIconic(hWnd))
        return;
    SIZE corner = manager.GetRoundCorner();
    if (corner.cx == 0 && corner.cy == 0)
        return;
    RECT rc;
    if (!GetWindowRect(hWnd, &rc))
        return;
    HRGN region = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner.cx, corner.cy);
    SetWindowRgn(hWnd, region, true);
    DeleteObject(region);
}

SIZE MeasureText(HDC hDC, CPaintManagerUI* manager, const std::wstring& text, int font)
{
    if (!manager || text.empty())
        return SIZE{0, 0};
    return CRenderEngine::GetTextSize(hDC ? hDC : manager->GetPaintDC(), manager, text, font);
}

void FrameDropCaption(HWND hWnd)
{
    auto style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
    style = (style & ~static_cast<DWORD>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetWindowLong(hWnd, GWL_STYLE, static_cast<long>(style));
}

void FrameFitToLayout(HWND hWnd, CPaintManagerUI& manager)
{
    SIZE size = manager.GetInitSize();
    RECT client;
    if (size.cx <= 0 || size.cy <= 0 || !GetClientRect(hWnd, &client))
        return;
    if (client.right - client.left == size.cx && client.bottom - client.top == size.cy)
        return;
    RECT rc;
    GetWindowRect(hWnd, &rc);
    SetWindowPos(hWnd, nullptr, rc.left, rc.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}
