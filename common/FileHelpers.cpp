/*
 * Answers questions about files and folders given as wide paths, and changes their times or
 * removes them, through std::filesystem. A path is first turned into UTF-8 by NativePath, and an
 * empty result counts as failure. The queries go through StatusOf, which follows links, while
 * RemoveFile looks at the link itself. The filesystem calls take an error_code, so their failures
 * come back as false, 0 or -1.
 */
#include "common/FileHelpers.h"

#include "common/TextHelpers.h"

#include <chrono>
#include <fstream>
#include <random>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The status of what `path` names (links followed); false when it cannot be examined.
bool StatusOf(const std::wstring& path, fs::file_status& status)
{
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    std::error_code error;
    status = fs::status(native, error);
    return !error && fs::exists(status);
}

// The last-write time in whole seconds (rounded down, as the system's own seconds field is).
bool WriteSeconds(const std::string& native, int64_t& seconds)
{
    std::error_code error;
    fs::file_time_type stamp = fs::last_write_time(native, error);
    if (error)
        return false;
    auto wall = fs::file_time_type::clock::to_sys(stamp);
    // Floor rounds towards the past even before 1970, where a plain cast would round towards zero:
    // 1.9 s gives 1, and -0.5 s gives -1, not 0.
    seconds = std::chrono::floor<std::chrono::seconds>(wall).time_since_epoch().count();
    return true;
}

} // namespace

std::string NativePath(const std::wstring& path) { return WideToUtf8(path); }

bool IsExistingFile(const std::wstring& path)
{
    fs::file_status status;
    return StatusOf(path, status) && !fs::is_directory(status);
}

bool IsExistingFolder(const std::wstring& path)
{
    fs::file_status status;
    return StatusOf(path, status) && fs::is_directory(status);
}

bool IsWritableFolder(const std::wstring& path)
{
    if (!IsExistingFolder(path))
        return false;
    // Only writing a file shows it: permissions, read-only mounts and access rules all have their say.
    std::random_device random;
    fs::path probe = fs::path(NativePath(path)) / (".write-probe-" + std::to_string(random()));
    std::error_code ec;
    // Looks at the link itself, so even a dangling link with this name counts as taken; opening
    // the probe would otherwise create or truncate the link's target.
    if (fs::exists(fs::symlink_status(probe, ec)))
        return false;
    // The stream is a temporary, closed at the end of this statement and so before the removal
    // below. Opening it is the whole test; no bytes are written.
    bool written = static_cast<bool>(std::ofstream(probe, std::ios::binary | std::ios::out));
    fs::remove(probe, ec);
    return written;
}

int64_t GetFileWriteTime(const std::wstring& path)
{
    int64_t seconds = 0;
    fs::file_status status;
    // Folders are let through here, unlike in GetFileSize.
    if (!StatusOf(path, status) || !WriteSeconds(NativePath(path), seconds))
        return 0;
    return seconds;
}

bool SetFileWriteTime(const std::wstring& path, int64_t seconds)
{
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    std::chrono::sys_seconds wall{std::chrono::seconds(seconds)};
    std::error_code error;
    fs::last_write_time(native, fs::file_time_type::clock::from_sys(wall), error);
    return !error;
}

int64_t GetFileSize(const std::wstring& path)
{
    fs::file_status status;
    if (!StatusOf(path, status) || fs::is_directory(status))
        return -1;
    std::error_code error;
    uintmax_t size = fs::file_size(NativePath(path), error);
    return error ? -1 : static_cast<int64_t>(size);
}

bool RemoveFile(const std::wstring& path)
{
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    std::error_code error;
    // A folder is not a file: it stays, as the system's file removal would leave it.
    fs::file_status status = fs::symlink_status(native, error);
    if (error)
        return error == std::errc::no_such_file_or_directory;
    // A link to a folder is not a directory here, so it passes, and the removal takes the link and
    // leaves the folder.
    if (fs::is_directory(status))
        return false;
    fs::remove(native, error);
    return !error;
}

bool FileMatches(const std::wstring& path, int64_t time, uint64_t size)
{
    fs::file_status status;
    if (!StatusOf(path, status) || fs::is_directory(status))
        return false;
    int64_t seconds = 0;
    std::error_code error;
    uintmax_t bytes = fs::file_size(NativePath(path), error);
    // WriteSeconds must come before the comparison, as it fills `seconds`. Fractions are dropped:
    // a file stamped 100.9 s matches a `time` of 100.
    return !error && WriteSeconds(NativePath(path), seconds) && seconds == time && bytes == size;
}
