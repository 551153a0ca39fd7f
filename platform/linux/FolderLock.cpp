/*
 * Holds an exclusive flock on a lock file for as long as its descriptor stays open. Taking the
 * lock never waits, and releasing it leaves the file in place.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CFolderLock::~CFolderLock() { Unlock(); }

E_FOLDER_LOCK CFolderLock::TryLock(const std::string& lockFile)
{
    // When a lock is already held, lockFile is not looked at.
    if (fd_ >= 0)
        return FOLDER_LOCK_HELD;
    error_ = 0;
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = errno;
        return FOLDER_LOCK_UNAVAILABLE;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int reason = errno;
        ::close(fd);
        // Another holder is an expected outcome, so error_ stays 0.
        if (reason == EWOULDBLOCK)
            return FOLDER_LOCK_BUSY;
        error_ = reason;
        return FOLDER_LOCK_UNAVAILABLE;
    }
    fd_ = fd;
    return FOLDER_LOCK_HELD;
}

void CFolderLock::Unlock()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
