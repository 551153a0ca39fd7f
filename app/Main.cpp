// restorix-setup: the online setup program.
#include "acquisition/MsgManager.h"
#include "anim_layout/AnimLayout.h"
#include "app/ProcessShell.h"
#include "download_window/DownloadUI.h"
#include "setup_window/SetupWindowRun.h"
#include "toolkit/UIManager.h"

#include <cstdio>
#include <string>

int main()
{
    // Without a display the windows could not be seen and the program would wait for ever.
    std::string noDisplay;
    if (!DuiLib::CPaintManagerUI::ConnectDisplay(&noDisplay)) {
        std::fprintf(stderr, "restorix-setup: %s\n", noDisplay.c_str());
        return 1;
    }
    _tagRunHooks hooks;
    hooks.initToolkit = [](const std::wstring& skinFolder) {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        DuiLib::CPaintManagerUI::SetResourcePath(skinFolder);
        RegisterDownloadWindowControls();
        RegisterAnimLayout();
    };
    hooks.runSetupWindow = [] { RunSetupWindow(); };
    hooks.destroyWorkers = [] { DestroyPipelineWorkers(); };
    return RunSetupProgram(hooks);
}
