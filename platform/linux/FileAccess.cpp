#include "platform/FileAccess.h"

#include "common/FileHelpers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

int OpenNative(const std::wstring& path, int flags, mode_t mode = 0)
{
    std::string native = NativePath(path);
    if (native.empty())
        return -1;
    int fd;
    do {
        fd = ::open(native.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool CopyThroughBuffer(int from, int to, std::string& buffer, size_t bufferBytes)
{
    if (bufferBytes == 0)
        bufferBytes = 1;
    if (buffer.size() < bufferBytes)
        buffer.resize(bufferBytes);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

CPlatformFile::~CPlatformFile() { Close(); }

CPlatformFile::CPlatformFile(CPlatformFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

CPlatformFile& CPlatformFile::operator=(CPlatformFile&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool CPlatformFile::OpenForReading(const std::wstring& path)
{
    Close();
    handle_ = OpenNative(path, O_RDONLY);
    return handle_ >= 0;
}

bool CPlatformFile::OpenAtEnd(const std::wstring& path)
{
    Close();
    handle_ = OpenNative(path, O_WRONLY);
    if (handle_ >= 0 && ::lseek(handle_, 0, SEEK_END) < 0)
        Close();
    return handle_ >= 0;
}

bool CPlatformFile::CreateNewPrivate(const std::wstring& path)
{
    Close();
    handle_ = OpenNative(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    return handle_ >= 0;
}

bool CPlatformFile::AppendFrom(CPlatformFile& source, std::string& buffer, size_t bufferBytes)
{
    if (handle_ < 0 || source.handle_ < 0)
        return false;
    for (;;) {
        ssize_t n = ::copy_file_range(source.handle_, nullptr, handle_, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Not offered between these files: go on from where the kernel stopped, through the buffer.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            return CopyThroughBuffer(source.handle_, handle_, buffer, bufferBytes);
        return false;
    }
}

bool CPlatformFile::Write(const std::string& bytes)
{
    if (handle_ < 0)
        return false;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t put = ::write(handle_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool CPlatformFile::Close()
{
    if (handle_ < 0)
        return true;
    int fd = std::exchange(handle_, -1);
    // The descriptor is gone after close() even when it reports EINTR; retrying could close another one.
    return ::close(fd) == 0 || errno == EINTR;
}

bool RenameFile(const std::wstring& from, const std::wstring& to)
{
    std::string source = NativePath(from), target = NativePath(to);
    return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}
