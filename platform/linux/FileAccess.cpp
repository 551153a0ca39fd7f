/*
 * Gives files a movable owner of one descriptor, with handle_ at -1 while nothing is open. Opening
 * first closes whatever was held, and the opens of existing files pass through OpenRegular, which
 * turns away links, folders and FIFOs. Reads, writes and truncation store the errno of a failure
 * in error_, so the cause outlives later system calls. Renaming and free space work on paths
 * alone.
 */
#include "platform/FileAccess.h"

#include "common/FileHelpers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// Opens `path` without following a symbolic link or waiting on a FIFO; -1 (errno set, ELOOP for a link and
// EISDIR for a folder included) when it is not a regular file.
int OpenRegular(const std::wstring& path, int flags, mode_t mode = 0)
{
    int fd = OpenNative(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat failed, info is still all zero, so the test for a folder is false and the
        // reason becomes EINVAL.
        int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after close(), which may itself change errno.
        errno = reason;
        return -1;
    }
    // Regular files never block; later reads and writes behave as if opened without it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes `count` bytes at the position of `to`; returns how many landed (fewer only with errno set).
size_t WriteAllTo(int to, const char* data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(to, data + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that returns 0 sets no errno, yet callers read errno after a short count, so
            // one is supplied.
            if (put == 0)
                errno = ENOSPC;
            break;
        }
        done += static_cast<size_t>(put);
    }
    return done;
}

} // namespace

CPlatformFile::~CPlatformFile() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
CPlatformFile::CPlatformFile(CPlatformFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(std::exchange(other.error_, 0))
{
}

CPlatformFile& CPlatformFile::operator=(CPlatformFile&& other) noexcept
{
    // Without this test, assigning an object to itself would close its own file.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, -1);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

bool CPlatformFile::OpenForReading(const std::wstring& path)
{
    Close();
    handle_ = OpenRegular(path, O_RDONLY);
    error_ = handle_ < 0 ? errno : 0;
    return handle_ >= 0;
}

bool CPlatformFile::OpenForReadWrite(const std::wstring& path)
{
    Close();
    handle_ = OpenRegular(path, O_RDWR);
    error_ = handle_ < 0 ? errno : 0;
    return handle_ >= 0;
}

bool CPlatformFile::OpenAtEnd(const std::wstring& path)
{
    Close();
    handle_ = OpenRegular(path, O_WRONLY);
    // This seeks once, to the end as it is now; unlike O_APPEND, later writes do not follow growth
    // caused by another writer.
    if (handle_ >= 0 && ::lseek(handle_, 0, SEEK_END) < 0)
        Close();
    error_ = handle_ < 0 ? errno : 0;
    return handle_ >= 0;
}

E_OPEN_FAULT CPlatformFile::OpenForAppending(const std::wstring& path)
{
    Close();
    // A missing file is created with mode 0666 less the umask, and O_APPEND moves every write to
    // the current end of the file.
    handle_ = OpenRegular(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    error_ = handle_ < 0 ? errno : 0;
    if (handle_ >= 0)
        return OPEN_OK;
    // ENXIO: a FIFO nobody reads; ELOOP: a symbolic link.
    return error_ == ELOOP || error_ == EISDIR || error_ == EINVAL || error_ == ENXIO || error_ == ENODEV
               ? OPEN_NOT_REGULAR
               : OPEN_FAILED;
}

// Reads from the current position, all or nothing: on failure bytes is left empty. The limit is
// inclusive. With maxBytes 4096, a file of 4096 bytes passes, while one of 4097 fails on the
// second read with EFBIG.
bool CPlatformFile::ReadToEnd(std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    char block[4096];
    for (;;) {
        ssize_t got = handle_ < 0 ? (errno = EBADF, -1) : ::read(handle_, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > maxBytes) {
            error_ = got < 0 ? errno : EFBIG;
            bytes.clear();
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(block, static_cast<size_t>(got));
    }
}

int64_t CPlatformFile::Size() const
{
    struct stat info {};
    if (handle_ < 0 || ::fstat(handle_, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool CPlatformFile::Truncate(uint64_t bytes)
{
    if (handle_ >= 0 && ::ftruncate(handle_, static_cast<off_t>(bytes)) == 0)
        return true;
    error_ = handle_ < 0 ? EBADF : errno;
    return false;
}

// Compares device and inode, so the answer turns false once the open file was renamed away or
// another took its place. lstat keeps a symbolic link at path from counting, even one that leads
// to this file.
bool CPlatformFile::IsAt(const std::wstring& path) const
{
    struct stat mine {}, there {};
    std::string native = NativePath(path);
    return handle_ >= 0 && !native.empty() && ::fstat(handle_, &mine) == 0 && ::lstat(native.c_str(), &there) == 0 &&
           S_ISREG(there.st_mode) && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool CPlatformFile::CreateNewPrivate(const std::wstring& path)
{
    Close();
    // O_EXCL makes the open fail if the name exists in any form, and the mode keeps other users
    // out from the moment of creation.
    handle_ = OpenNative(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    return handle_ >= 0;
}

// Copies the range to the current position of this file, then frees it in the source. The freeing
// comes only after the whole range was copied, so a failure on the way leaves the source complete,
// though part of the range may already be in this file.
bool CPlatformFile::AppendRangeAndFree(CPlatformFile& source, uint64_t offset, uint64_t count, std::string& buffer)
{
    if (handle_ < 0 || source.handle_ < 0) {
        error_ = EBADF;
        return false;
    }
    const off_t first = static_cast<off_t>(offset);
    off_t from = first;
    const off_t end = static_cast<off_t>(offset + count);
    bool direct = true;
    while (from < end) {
        if (direct) {
            // The call advances from itself, and the null offset makes it use and move the
            // destination's own position. The buffered path can therefore take over in the middle
            // of the range.
            ssize_t n = ::copy_file_range(source.handle_, &from, handle_, nullptr, static_cast<size_t>(end - from), 0);
            if (n > 0)
                continue;
            if (n == 0)
                break;
            if (errno == EINTR)
                continue;
            // Not offered between these files: go on from where the kernel stopped, through the buffer.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
                error_ = errno;
                return false;
            }
            // Both handles were checked above, so EBADF here can mean a destination opened with
            // O_APPEND, which copy_file_range refuses and write() accepts.
            direct = false;
        }
        // The buffer only ever grows, so a caller that passes the same one again saves
        // allocations.
        if (buffer.size() < static_cast<size_t>(end - from))
            buffer.resize(static_cast<size_t>(end - from));
        // pread leaves the source's own file position alone; from is the only record of progress.
        ssize_t got = ::pread(source.handle_, buffer.data(), static_cast<size_t>(end - from), from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (WriteAllTo(handle_, buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            error_ = errno;
            return false;
        }
        from += got;
    }
    // With offset 100, count 50 and a source of 120 bytes, from stops at 120 while end is 150.
    if (from != end) {
        error_ = EIO;  // the source ended before the range did
        return false;
    }
    // A file system that cannot free a range keeps the bytes: the copy is whole all the same.
    if (count > 0)
        ::fallocate(source.handle_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, static_cast<off_t>(count));
    return true;
}

size_t CPlatformFile::WriteSome(const char* data, size_t count)
{
    if (handle_ < 0) {
        error_ = EBADF;
        return 0;
    }
    size_t done = WriteAllTo(handle_, data, count);
    if (done < count)
        error_ = errno;
    return done;
}

bool CPlatformFile::Write(const std::string& bytes) { return WriteSome(bytes.data(), bytes.size()) == bytes.size(); }

bool CPlatformFile::Close()
{
    if (handle_ < 0)
        return true;
    // handle_ is cleared before the close, so whatever its result, a second Close or the
    // destructor does nothing.
    int fd = std::exchange(handle_, -1);
    // The descriptor is gone after close() even when it reports EINTR; retrying could close another one.
    if (::close(fd) == 0 || errno == EINTR)
        return true;
    error_ = errno;
    return false;
}

bool RenameFile(const std::wstring& from, const std::wstring& to)
{
    std::string source = NativePath(from), target = NativePath(to);
    // rename() replaces an existing target in one step and fails when the two paths lie on
    // different file systems.
    return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}

bool GetFreeSpace(const std::wstring& folder, uint64_t& bytes)
{
    std::string native = NativePath(folder);
    struct statvfs info {};
    if (native.empty() || ::statvfs(native.c_str(), &info) != 0)
        return false;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 give 4096000 bytes. The cast makes the product 64 bits wide.
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}
