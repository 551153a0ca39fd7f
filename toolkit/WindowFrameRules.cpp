/*
 * Handles the frame messages of a skinned window: the area it covers when maximised, its rounded
 * region, and which of the maximise and restore buttons shows.
 */
#include "toolkit/WindowFrameRules.h"

#include "toolkit/UIControl.h"

namespace DuiLib {

void MaximizeToWorkArea(HWND hWnd, MINMAXINFO* info)
{
    MONITORINFO monitor;
    if (!info || !GetMonitorInfo(MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    RECT work = monitor.rcWork;
    // The monitor's rectangles are in desktop coordinates: on a monitor that starts at x = 1920, a
    // work area starting there moves to 0.
    OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
    info->ptMaxPosition = POINT{work.left, work.top};
    info->ptMaxSize = POINT{work.right, work.bottom};
}

void ApplyRoundCorners(HWND hWnd, CPaintManagerUI& manager)
{
    SIZE corner = manager.GetRoundCorner();
    RECT rc;
    if (IsIconic(hWnd) || (corner.cx == 0 && corner.cy == 0) || !GetWindowRect(hWnd, &rc))
        return;
    HRGN region = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner.cx, corner.cy);
    SetWindowRgn(hWnd, region, true);
    DeleteObject(region);
}

LRESULT SysCommandFollowingMaxButtons(HWND hWnd, CPaintManagerUI& manager, WPARAM wParam, LPARAM lParam)
{
    // Read before DefWindowProc, which changes the state itself. Comparing the two readings keeps
    // commands that leave the maximised state alone from touching the buttons' visibility.
    bool wasZoomed = IsZoomed(hWnd);
    LRESULT result = DefWindowProc(hWnd, WM_SYSCOMMAND, wParam, lParam);
    if (!IsWindow(hWnd))
        return result;
    bool zoomed = IsZoomed(hWnd);
    if (zoomed == wasZoomed)
        return result;
    if (CControlUI* maxButton = manager.FindControl(L"maxbtn"))
        maxButton->SetVisible(!zoomed);
    if (CControlUI* restoreButton = manager.FindControl(L"restorebtn"))
        restoreButton->SetVisible(zoomed);
    return result;
}

} // namespace DuiLib
