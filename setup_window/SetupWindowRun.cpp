/*
 * Creates, centres and shows the setup window, then pumps messages until its destruction posts the
 * quit message; the window object is held here and freed after the loop.
 */
#include "setup_window/SetupWindowRun.h"

#include "setup_window/MainWindow.h"
#include "window_common/WindowFrame.h"

#include <memory>

using namespace DuiLib;

void RunSetupWindow(CInstallPublic& context, CLanguageTable& languages)
{
    auto window = std::make_unique<CMainWindow>(context, languages);
    HWND hWnd = window->Create(nullptr, L"Online installation", kSetupDialogStyle, 0, 0, 0, 650, 520);
    if (!hWnd)
        return;
    window->CenterWindow();
    window->ShowWindow(true, true);
    RECT rc;
    // SWP_NOSIZE makes the two zero sizes count for nothing.
    if (GetWindowRect(hWnd, &rc))
        SetWindowPos(hWnd, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE);
    ::DuiLib::ShowWindow(hWnd, SW_SHOW);
    CPaintManagerUI::MessageLoop();
}
