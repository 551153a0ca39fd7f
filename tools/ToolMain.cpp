// restorix-tool: the companion command-line tool for publishers of this setup. It runs the engine commands
// itself and hands the window commands to restorix-tool-window beside it, so a download, a manifest or a
// signature never loads the window libraries.
#include "common/TextHelpers.h"
#include "platform/DescriptorLimit.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "tools/ToolCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindowProgram = "restorix-tool-window";

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: restorix-tool COMMAND [ARGS]\n\ncommands:\n");
    PrintCommandList(out, RegisteredCommandSummaries());
    PrintCommandList(out, WindowCommandSummaries());
}

bool IsWindowCommand(const char* name)
{
    for (const auto& c : WindowCommandSummaries())
        if (!std::strcmp(c.name, name))
            return true;
    return false;
}

// Replaces this process with restorix-tool-window from this program's own folder, with the same arguments;
// returns only when that fails (with the exit code to end with).
int RunInWindowProgram(int argc, char** argv)
{
    if (GetExecutablePath().empty())
        return ToolFail("cannot find this program's folder");
    std::string program = WideToUtf8(GetExecutableFolder()) + kWindowProgram;
    std::vector<std::string> args{program};
    args.insert(args.end(), argv + 1, argv + argc);
    std::string reason = ReplaceProcess(args);
    return ToolFail(std::string("the command '") + argv[1] + "' needs " + program + ", which cannot be started: " +
                    reason);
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
    if (int rc = 0; RunRegisteredCommand(argc, argv, rc))
        return rc;
    if (IsWindowCommand(argv[1]))
        return RunInWindowProgram(argc, argv);
    return ToolFail(std::string("unknown command '") + argv[1] + "' (see restorix-tool --help)", 2);
}
