// restorix-setup: the online setup program.
#include "app/ProcessShell.h"
#include "setup_window/SetupWindowRun.h"
#include "toolkit/UIManager.h"

int main()
{
    _tagRunHooks hooks;
    hooks.initToolkit = [](const std::wstring& skinFolder) {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        DuiLib::CPaintManagerUI::SetResourcePath(skinFolder);
    };
    hooks.runSetupWindow = [] { RunSetupWindow(); };
    return RunSetupProgram(hooks);
}
