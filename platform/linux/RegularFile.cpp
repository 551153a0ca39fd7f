/*
 * Reads a whole regular file into a string under a byte limit. The path is opened first and the
 * kind and size are checked on that same descriptor, so replacing the path in between cannot
 * change which file is read. The loop then reads to the real end of the file. Every failure return
 * goes through Fail, so the caller never gets partial content.
 */
#include "platform/RegularFile.h"

#include "common/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one open descriptor.
class CFd {
public:
    explicit CFd(int fd) : fd_(fd) {}
    ~CFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // Two copies would close the same descriptor number twice.
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

E_READ_FAULT Fail(E_READ_FAULT fault, const std::string& path, const std::string& reason, std::string& bytes,
                  std::string& error)
{
    bytes.clear();
    error = path + ": " + reason;
    return fault;
}

} // namespace

E_READ_FAULT ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    CFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Copied at once, because later calls may overwrite errno.
        int err = errno;
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        return Fail(err == ENOENT || err == ENOTDIR ? READ_MISSING : READ_FAILED, path, std::strerror(err), bytes,
                    error);
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return Fail(READ_FAILED, path, std::strerror(errno), bytes, error);
    if (!S_ISREG(st.st_mode))
        return Fail(READ_NOT_REGULAR, path, S_ISDIR(st.st_mode) ? "a folder, not a regular file" : "not a regular file",
                    bytes, error);
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return Fail(READ_TOO_LARGE, path, tooLarge, bytes, error);
    // The file may grow while it is read, so the bound holds for what is read, not only for what fstat said.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        // With maxBytes 10000 and a 5000-byte file, the full buffer grows to 9096, the next read
        // returns 0 and the text is cut back to 5000. A reported size of 0, as in /proc, is read
        // the same way.
        if (got == bytes.size()) {
            // The buffer may not grow past the limit, so one spare byte tells a file of exactly
            // maxBytes from a longer one.
            if (bytes.size() >= maxBytes) {
                char probe;
                ssize_t more = read(fd.Get(), &probe, 1);
                if (more > 0)
                    return Fail(READ_TOO_LARGE, path, tooLarge, bytes, error);
                if (more == 0)
                    break;
                if (errno == EINTR)
                    continue;
                return Fail(READ_FAILED, path, std::strerror(errno), bytes, error);
            }
            bytes.resize(std::min(maxBytes, bytes.size() + 4096));
        }
        ssize_t n = read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(READ_FAILED, path, std::strerror(errno), bytes, error);
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    error.clear();
    return READ_OK;
}

E_READ_FAULT ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    return ReadRegularFile(NativePath(path), maxBytes, bytes, error);
}
