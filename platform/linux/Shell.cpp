/*
 * Opens an absolute path or a web link. An executable regular file is started directly; other
 * existing paths and http or https links go to xdg-open, and anything else is refused. Both routes
 * end in StartUnwaited, so true means that a process was started, not that the target was shown.
 */
#include "platform/Shell.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/ChildReaper.h"
#include "platform/FindProgram.h"
#include "platform/Process.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsWebLink(const std::wstring& target)
{
    std::wstring lower;
    for (wchar_t c : target.substr(0, 8))
        lower.push_back(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    return StartsWith(lower, L"http://") || StartsWith(lower, L"https://");
}

// The started process belongs to nobody who waits for it; the reaper collects it.
bool StartUnwaited(const _tagProcessStart& start)
{
    int pid = StartProcess(start);
    if (pid <= 0)
        return false;
    ReapWhenEnded(pid);
    return true;
}

} // namespace

bool ShellOpen(const std::wstring& target, const std::wstring& workingFolder)
{
    if (target.empty())
        return false;
    std::string native = WideToUtf8(target);
    if (native.empty())
        return false;
    if (target[0] == L'/') {
        struct stat st {};
        if (stat(native.c_str(), &st) != 0)
            return false;
        // Folders usually carry the execute bit too, so without the regular file test they would
        // be started instead of opened.
        if (S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0) {
            _tagProcessStart start;
            start.argv = {native};
            // Without a given folder the program runs in its own one, or in "/" when no parent
            // results.
            std::wstring folder = workingFolder.empty() ? ParentFolder(target) : workingFolder;
            start.workingFolder = folder.empty() ? std::string("/") : WideToUtf8(folder);
            start.hidden = false;
            return StartUnwaited(start);
        }
    } else if (!IsWebLink(target)) {
        return false;
    }
    std::string opener = FindProgramInPath("xdg-open");
    if (opener.empty())
        return false;
    _tagProcessStart start;
    start.argv = {opener, native};
    return StartUnwaited(start);
}
