/*
 * Asks the user for a folder, first through the desktop portal and, only if that is unavailable,
 * through zenity or kdialog. The helper program runs as a child whose standard output is read
 * through a pipe, with idle called between polls so the caller can keep working. Its answer is
 * accepted only as a single absolute path.
 */
#include "platform/FolderPicker.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/FindProgram.h"
#include "platform/linux/ChildSpawn.h"
#include "platform/linux/PortalFolderPicker.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the picker with its standard output on a pipe and collects that output until the picker ends.
// False when it cannot be started or does not end with exit code 0 (zenity and kdialog report a cancel so).
bool RunAndCapture(const std::vector<std::string>& args, std::string& output, const std::function<void()>& idle)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    _tagChildSpawn spawn;
    spawn.argv = args;
    spawn.stdio[0].kind = _tagChildStdio::DEV_NULL;
    spawn.stdio[1] = {_tagChildStdio::FROM_FD, fds[1]};
    spawn.stdio[2].kind = _tagChildStdio::DEV_NULL;
    pid_t pid = SpawnChild(spawn);
    // The parent must drop its copy of the write end, or read() would never report the end of
    // output after the picker exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 50 ms timeout lets idle run regularly while the user is still choosing.
        int ready = poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                // Output past the limit is read but dropped, so the child cannot block on a full
                // pipe.
                if (output.size() < 65536)
                    output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || errno != EINTR)
                break;
        }
        if (idle)
            idle();
    }
    close(fds[0]);
    int status = 0;
    // Waiting also reaps the child, which would otherwise remain as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::vector<std::string> FolderPickerArguments(const std::string& program, const std::string& title,
                                               const std::string& startFolder)
{
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is the name;
    // "/usr/bin/zenity" gives "zenity".
    std::string name = program.substr(program.rfind('/') + 1);
    if (name == "zenity") {
        std::vector<std::string> args{program, "--file-selection", "--directory", "--title=" + title};
        // The trailing slash makes zenity open inside the folder instead of selecting it in its
        // parent.
        if (!startFolder.empty())
            args.push_back("--filename=" + startFolder + (startFolder.back() == '/' ? "" : "/"));
        return args;
    }
    if (name == "kdialog") {
        // kdialog takes the start folder as a plain argument; it is always absolute, so never reads as an option.
        return {program, "--title", title, "--getexistingdirectory", startFolder.empty() ? "/" : startFolder};
    }
    return {};
}

bool IsFolderPickerAvailable()
{
    if (IsPortalFolderPickerAvailable())
        return true;
    // These names must match the ones PickFolder tries, or the two would disagree on whether a
    // picker exists.
    for (const char* name : {"zenity", "kdialog"})
        if (!FindProgramInPath(name).empty())
            return true;
    return false;
}

bool PickFolder(const std::wstring& title, const std::wstring& startFolder, std::wstring& chosen,
                const std::function<void()>& idle)
{
    // A start folder that is missing or relative is dropped, and the picker then opens at its own
    // default.
    std::string start = IsExistingFolder(startFolder) && !startFolder.empty() && startFolder[0] == L'/'
                            ? WideToUtf8(startFolder)
                            : std::string();
    std::string picked;
    switch (PickFolderThroughPortal(WideToUtf8(title), start, picked, idle)) {
    case E_PORTAL_ANSWER::Chosen:
        chosen = Utf8ToWide(picked);
        return !chosen.empty();
    // A cancel is a final answer; going on to the programs would ask the user a second time.
    case E_PORTAL_ANSWER::Cancelled:
        return false;
    case E_PORTAL_ANSWER::Unavailable:
        break;
    }
    for (const char* name : {"zenity", "kdialog"}) {
        std::string program = FindProgramInPath(name);
        if (program.empty())
            continue;
        std::string output;
        // The first program found decides: a cancel or failure here does not lead to the next one.
        if (!RunAndCapture(FolderPickerArguments(program, WideToUtf8(title), start), output, idle))
            return false;
        // The programs end the path with a newline. Only trailing ones are removed, so an inner
        // newline still reaches the check below.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        std::wstring folder = Utf8ToWide(output);
        if (folder.empty() || folder[0] != L'/' || folder.find(L'\n') != std::wstring::npos)
            return false;
        chosen = folder;
        return true;
    }
    return false;
}
