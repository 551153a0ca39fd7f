// restorix-setup: the online setup program.
#include "anim_layout/AnimLayout.h"
#include "app/CarouselTestSettings.h"
#include "app/ProcessShell.h"
#include "common/TextHelpers.h"
#include "download_window/DownloadUI.h"
#include "download_window/DownloadWindowRun.h"
#include "platform/DescriptorLimit.h"
#include "platform/Folders.h"
#include "setup_window/SetupWindowRun.h"
#include "toolkit/ToolkitContext.h"
#include "toolkit/UIManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main()
{
    // Before any thread: a long manifest's transfers are not cut short by a low soft limit; started programs
    // get the original one back.
    RaiseDescriptorLimit();
    // RESTORIX_SKIN_DIR names another skin folder (a publisher's demo or review skin); without it the program
    // reads "skin_anima" beside the executable.
    if (const char* skin = std::getenv("RESTORIX_SKIN_DIR"); skin && *skin) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::absolute(skin, ec);
        if (ec || !std::filesystem::is_regular_file(folder / "Config.ini", ec)) {
            std::fprintf(stderr, "restorix-setup: RESTORIX_SKIN_DIR names no skin folder (no Config.ini in '%s')\n",
                         skin);
            return 1;
        }
        SetSkinFolderOverride(Utf8ToWide(folder.lexically_normal().string()));
    }
    // Without a display the windows could not be seen and the program would wait for ever.
    std::string noDisplay;
    if (!DuiLib::CPaintManagerUI::ConnectDisplay(&noDisplay)) {
        std::fprintf(stderr, "restorix-setup: %s\n", noDisplay.c_str());
        return 1;
    }
    ApplyCarouselTestSettings();
    // The windows, their messages and the control registry; it outlives every window and worker below.
    DuiLib::CToolkitContext toolkit;
    _tagRunHooks hooks;
    hooks.initToolkit = [&toolkit](const std::wstring& skinFolder) {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        DuiLib::CPaintManagerUI::SetResourcePath(skinFolder);
        RegisterDownloadWindowControls(toolkit.Controls());
        RegisterAnimLayout(toolkit.Controls());
    };
    hooks.runSetupWindow = [](CSetupRun& run) { RunSetupWindow(run.Context(), run.Languages()); };
    // The controller's threads post into the download window's object until the controller is gone: the run
    // keeps the window until then.
    hooks.runDownloadWindow = [](CSetupRun& run) {
        run.KeepDownloadWindow(RunDownloadWindow(run.Controller(), run.Settings(), run.Context()));
    };
    return RunSetupProgram(hooks);
}
