/*
 * Opens the download window at the context's position and blocks in the message loop, so the
 * caller receives the frame only after that loop has ended.
 */
#include "download_window/DownloadWindowRun.h"

#include "install_context/InstallPublic.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIManager.h"

using namespace DuiLib;

std::unique_ptr<CDownloadFrame> RunDownloadWindow(CMsgManager& controller, CDownloadSettings& settings,
                                                  CInstallPublic& context)
{
    auto frame = std::make_unique<CDownloadFrame>(controller, settings, context);
    HWND hWnd = frame->Create(nullptr, L"Online Download", kSetupDialogStyle, 0, 0, 0, 650, 520);
    if (!hWnd)
        return nullptr;
    const _tagWindowPos pos = context.GetWindowPos();
    // SWP_NOSIZE makes the two zero sizes ignored, keeping 650 x 520.
    SetWindowPos(hWnd, nullptr, pos.left, pos.top, 0, 0, SWP_NOSIZE);
    ::DuiLib::ShowWindow(hWnd, SW_SHOW);
    CPaintManagerUI::MessageLoop();
    return frame;
}
