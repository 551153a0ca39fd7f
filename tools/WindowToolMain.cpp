// restorix-tool-window: the commands of restorix-tool that open or draw windows. restorix-tool runs it for
// them, so users name them as "restorix-tool COMMAND"; it links the window libraries, restorix-tool does not.
#include "anim_layout/AnimLayout.h"
#include "download_window/DownloadUI.h"
#include "toolkit/ToolkitContext.h"
#include "tools/ToolCommand.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
        std::FILE* out = argc < 2 ? stderr : stdout;
        std::fprintf(out, "usage: restorix-tool COMMAND [ARGS]\n\nwindow commands:\n");
        PrintCommandList(out, RegisteredCommandSummaries());
        return argc < 2 ? 2 : 0;
    }
    // The build reads this list into restorix-tool: one line per command, name, usage and help split by tabs.
    if (!std::strcmp(argv[1], "--list-commands")) {
        for (const auto& c : RegisteredCommandSummaries())
            std::printf("%s\t%s\t%s\n", c.name, c.usage, c.help);
        return 0;
    }
    // The commands' windows and layouts live in this context; layouts build from its control registry, which
    // the windows' own controls join before any command runs.
    DuiLib::CToolkitContext toolkit;
    RegisterDownloadWindowControls(toolkit.Controls());
    RegisterAnimLayout(toolkit.Controls());
    if (int rc = 0; RunRegisteredCommand(argc, argv, rc))
        return rc;
    return ToolFail(std::string("unknown command '") + argv[1] + "' (see restorix-tool --help)", 2);
}
