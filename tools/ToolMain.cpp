// restorix-tool: the companion command-line tool for publishers of this setup.
#include "anim_layout/AnimLayout.h"
#include "download_window/DownloadUI.h"
#include "platform/DescriptorLimit.h"
#include "tools/ToolCommand.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <iostream>

std::vector<_tagToolCommand>& CToolCommands::All()
{
    static std::vector<_tagToolCommand> commands;
    return commands;
}

int ToolFail(const std::string& message, int code)
{
    std::cerr << "restorix-tool: " << message << '\n';
    return code;
}

namespace {

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: restorix-tool COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& c : CToolCommands::All())
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.help);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread: many files at once are not cut short by a low soft limit; started programs get the
    // original one back.
    RaiseDescriptorLimit();
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Layouts build from the control registry: the windows' own controls join it before any command runs.
    RegisterDownloadWindowControls();
    RegisterAnimLayout();
    for (const auto& c : CToolCommands::All()) {
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        curl_global_init(CURL_GLOBAL_ALL);
        int rc = c.run(std::vector<std::string>(argv + 2, argv + argc));
        curl_global_cleanup();
        return rc;
    }
    return ToolFail(std::string("unknown command '") + argv[1] + "' (see restorix-tool --help)", 2);
}
