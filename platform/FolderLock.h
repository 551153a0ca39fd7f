#pragma once
// An advisory lock on a folder, held through a lock file inside it: one holder at a time among the processes
// that ask for it. The kernel drops the lock when its holder ends, so a killed run never locks the next out.
#include <string>

enum E_FOLDER_LOCK {
    FOLDER_LOCK_HELD,         // this object holds the lock
    FOLDER_LOCK_BUSY,         // another holder has it; nothing is held
    FOLDER_LOCK_UNAVAILABLE,  // the lock file cannot be made or opened (a read-only or missing folder)
};

class CFolderLock {
public:
    CFolderLock() = default;
    // Releases the lock when held (the lock file stays, so that no second holder can slip in on a new file).
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // Tries, without waiting, to take the lock of the lock file `lockFile` (UTF-8 path; made when missing, never
    // followed when it is a symbolic link). A lock this object already holds is kept and FOLDER_LOCK_HELD given.
    // On FOLDER_LOCK_UNAVAILABLE, ErrorNumber() tells the system's reason. Call from one thread at a time.
    E_FOLDER_LOCK TryLock(const std::string& lockFile);
    void Unlock();
    bool Held() const { return fd_ >= 0; }
    // The lock file's descriptor while held, else -1; StartProcess hands it to a child that shares the lock.
    int NativeHandle() const { return fd_; }
    int ErrorNumber() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};
