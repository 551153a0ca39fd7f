#include "platform/KillProcess.h"

#include "common/TextHelpers.h"

#include <csignal>
#include <cstdlib>
#include <cwctype>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

// Lower case, without a trailing ".exe" (compared without regard to case).
std::wstring Comparable(const std::wstring& name)
{
    std::wstring lower;
    for (wchar_t c : name)
        lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    const std::wstring ext = L".exe";
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
        lower.resize(lower.size() - ext.size());
    return lower;
}

// The file name of the executable that process `pid` runs; empty when it cannot be read.
std::wstring ExecutableName(const std::string& pid)
{
    std::string link = "/proc/" + pid + "/exe";
    char buffer[4096];
    ssize_t length = readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    std::string target(buffer, static_cast<size_t>(length));
    // A program whose file was replaced while it runs (a reinstall) still counts under its name.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    size_t slash = target.rfind('/');
    return Utf8ToWide(slash == std::string::npos ? target : target.substr(slash + 1));
}

} // namespace

bool KillProcessByName(const std::wstring& name)
{
    const std::wstring wanted = Comparable(name);
    if (wanted.empty())
        return false;
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool result = false;
    while (dirent* entry = readdir(proc)) {
        std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::wstring exe = ExecutableName(pid);
        if (exe.empty() || Comparable(exe) != wanted)
            continue;
        result = kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGKILL) == 0;
        break;
    }
    closedir(proc);
    return result;
}
