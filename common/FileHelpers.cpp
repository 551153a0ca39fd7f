#include "common/FileHelpers.h"

#include "common/TextHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StatPath(const std::wstring& path, struct stat& st)
{
    std::string native = NativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

} // namespace

std::string NativePath(const std::wstring& path) { return WideToUtf8(path); }

bool IsExistingFile(const std::wstring& path)
{
    struct stat st {};
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool IsExistingFolder(const std::wstring& path)
{
    struct stat st {};
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsWritableFolder(const std::wstring& path)
{
    if (!IsExistingFolder(path))
        return false;
    std::string probe = NativePath(path) + "/.write-probe-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

int64_t GetFileWriteTime(const std::wstring& path)
{
    struct stat st {};
    return StatPath(path, st) ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

bool SetFileWriteTime(const std::wstring& path, int64_t seconds)
{
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
}

int64_t GetFileSize(const std::wstring& path)
{
    struct stat st {};
    return StatPath(path, st) ? static_cast<int64_t>(st.st_size) : -1;
}

bool RemoveFile(const std::wstring& path)
{
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    return ::unlink(native.c_str()) == 0 || errno == ENOENT;
}

bool FileMatches(const std::wstring& path, int64_t time, uint64_t size)
{
    struct stat st {};
    if (!StatPath(path, st) || S_ISDIR(st.st_mode))
        return false;
    return static_cast<int64_t>(st.st_mtim.tv_sec) == time && static_cast<uint64_t>(st.st_size) == size;
}
