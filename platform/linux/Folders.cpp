/*
 * Works out the folders the program uses, from environment variables first and then from fixed or
 * system fallbacks. Lookups run on native strings and are converted to wide ones for the caller,
 * with a trailing slash except for GetProgramFolder. Failure shows as an empty string or false.
 * GetPrivateWorkFolder is the strict one, as it builds inside a folder shared with other users,
 * and GetRuntimeFolder falls back on it.
 */
#include "platform/Folders.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::wstring WithSlash(std::wstring folder)
{
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? std::string(value) : fallback;
}

bool IsUsableFolder(const std::string& path)
{
    struct stat st {};
    // Creating files in a folder takes both write and search permission.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string HomeNative()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    // Reached when HOME is unset or not absolute; the entry of the effective user is then used.
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a shell-quoted value that may start with "$HOME/".
std::string XdgDownloadDir(const std::string& home)
{
    std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        line = TrimWhitespace(line);
        const std::string key = "XDG_DOWNLOAD_DIR=";
        // Comment lines start with "#" and so never match. The first line that does match settles
        // the result, even if its value is rejected.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", the value "$HOME/Files" becomes "/home/u/Files".
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A value made only of slashes is refused, so the root folder never becomes the downloads
        // folder.
        if (!value.empty() && value.front() == '/' && value.find_first_not_of('/') != std::string::npos)
            return value;
        return {};
    }
    return {};
}

} // namespace

std::wstring GetExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    // readlink() adds no terminating zero, so the string is built from the returned length.
    return Utf8ToWide(std::string(buffer, static_cast<size_t>(n)));
}

std::wstring GetExecutableFolder()
{
    std::wstring path = GetExecutablePath();
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return L"./";
    return path.substr(0, slash + 1);
}

std::wstring GetHomeFolder()
{
    std::string home = HomeNative();
    return home.empty() ? std::wstring() : WithSlash(Utf8ToWide(home));
}

std::wstring GetUserDownloadsFolder()
{
    std::string home = HomeNative();
    if (home.empty())
        return {};
    std::string folder = XdgDownloadDir(home);
    if (folder.empty())
        folder = home + "/Downloads";
    std::wstring wide = WithSlash(Utf8ToWide(folder));
    // The folder is created if needed, but the outcome is not checked, so the returned path may
    // still not exist.
    CreateFolderChain(wide);
    return wide;
}

bool GetTempFolder(std::wstring& folder)
{
    std::string temp = EnvOr("TMPDIR", "/tmp");
    if (!IsUsableFolder(temp)) {
        if (!IsUsableFolder("/tmp"))
            return false;
        temp = "/tmp";
    }
    folder = WithSlash(Utf8ToWide(temp));
    return !folder.empty();
}

bool GetProgramFolder(std::wstring& folder)
{
    if (geteuid() == 0) {
        // Neither this path nor the one below is created here or ends in a slash.
        folder = L"/opt";
        return true;
    }
    std::string home = HomeNative();
    if (home.empty())
        return false;
    folder = Utf8ToWide(home + "/.local/opt");
    return !folder.empty();
}

bool GetPrivateWorkFolder(std::wstring& folder)
{
    std::wstring temp;
    if (!GetTempFolder(temp))
        return false;
    // The user id in the name keeps users who share the temporary folder apart.
    std::wstring mine = temp + L"restorix-setup-" + std::to_wstring(geteuid()) + L"/";
    std::string native = WideToUtf8(mine);
    // Without its trailing "/", so that lstat sees a link planted under this name instead of its target.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // An existing entry is accepted for now; the checks below decide whether it is ours.
    if (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // Anyone may have made this name first, so it must be a real folder owned by the effective
    // user before its mode is worth correcting.
    if (lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // A mode of 0755 leaves 055 under the mask and is tightened to 0700; 0700 leaves 0 and is
    // kept.
    if ((st.st_mode & 077) != 0 && chmod(native.c_str(), 0700) != 0)
        return false;
    folder = mine;
    return true;
}

std::wstring GetRuntimeFolder()
{
    std::string runtime = EnvOr("XDG_RUNTIME_DIR", "");
    if (IsUsableFolder(runtime))
        return WithSlash(Utf8ToWide(runtime));
    // Not the shared temporary folder itself: there another user could plant our names first.
    std::wstring mine;
    return GetPrivateWorkFolder(mine) ? mine : std::wstring();
}

namespace {

std::wstring& SkinFolderOverride()
{
    // Being local, the string is constructed on first use, so a call during static initialisation
    // also finds it ready.
    static std::wstring folder;
    return folder;
}

} // namespace

std::wstring SkinFolderBelow(const std::wstring& exeFolder)
{
    const std::wstring& chosen = SkinFolderOverride();
    // exeFolder must end in a slash, as the result of GetExecutableFolder does. The override
    // replaces the whole path, not just its last part.
    return chosen.empty() ? exeFolder + L"skin_anima/" : chosen;
}

void SetSkinFolderOverride(const std::wstring& folder)
{
    // An empty folder stays empty, which removes the override.
    SkinFolderOverride() = folder.empty() || folder.back() == L'/' ? folder : folder + L"/";
}
