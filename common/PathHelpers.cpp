/*
 * Takes paths and URLs apart by searching their text for the last slash, and creates chains of
 * folders on disk. The text functions share no state and never touch the file system, so a path
 * need not exist to be cut. Folder creation converts the path to its native narrow form first and
 * then works from the root side down, since a folder can be made only inside one that exists.
 */
#include "common/PathHelpers.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace {

template <typename Str>
Str NameAfterLastSlash(const Str& text, typename Str::value_type slash)
{
    using Ch = typename Str::value_type;
    size_t start = text.rfind(slash);
    start = start == Str::npos ? 0 : start + 1;
    const Ch stops[] = {Ch('?'), Ch('&'), Ch(0)};
    // This overload reads the set as a C string, so the closing zero ends the set and is not
    // itself a stop. For "a/b.exe?x=1" start is 2 and stop is 7, which gives "b.exe".
    size_t stop = text.find_first_of(stops, start);
    if (stop == Str::npos)
        stop = text.size();
    return text.substr(start, std::min<size_t>(stop - start, 255));
}

} // namespace

std::wstring TrimTrailing(const std::wstring& path, wchar_t separator)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == separator)
        --end;
    return path.substr(0, end);
}

bool LastComponentEquals(const std::wstring& path, const std::wstring& name)
{
    size_t slash = path.rfind(kPathSeparator);
    if (slash == std::wstring::npos || slash + 1 == path.size())
        return false;
    return path.compare(slash + 1, std::wstring::npos, name) == 0;
}

std::wstring ParentFolder(const std::wstring& path)
{
    size_t slash = path.rfind(kPathSeparator);
    if (slash == std::wstring::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

std::wstring FileNameFromPath(const std::wstring& path) { return NameAfterLastSlash(path, L'/'); }
std::wstring FileNameFromUrl(const std::wstring& url) { return NameAfterLastSlash(url, L'/'); }
std::string FileNameFromUrl(const std::string& url) { return NameAfterLastSlash(url, '/'); }

bool CreateFolderChain(const std::wstring& path)
{
    std::string native = NativePath(path);
    if (native.empty() || native.find_first_not_of('/') == std::string::npos || native.size() >= PATH_MAX)
        return false;
    // Walk every prefix that ends before a "/" (and the whole path), skipping the root itself.
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos != native.size() && native[pos] != '/')
            continue;
        // Skips the empty component between doubled slashes: "/a//b" creates "/a" and then
        // "/a//b", with nothing tried for "/a/".
        if (native[pos - 1] == '/')
            continue;
        std::string prefix = native.substr(0, pos);
        std::error_code error;
        // The answer is false without an error for a folder that is already there, so existing
        // folders keep their permissions and the walk goes on.
        if (std::filesystem::create_directory(prefix, error)) {
            // Readable by everyone, writable by the user alone, whatever the creation mask allows beyond that.
            std::filesystem::permissions(prefix,
                                         std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove, error);
        }
        if (error)
            return false;
    }
    return IsExistingFolder(path);
}
