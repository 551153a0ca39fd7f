/*
 * Keeps one installation lock for the whole process, together with the path it was taken for, and
 * guards both with a single mutex. Acquiring turns the outcome of the lock attempt into true, or
 * into false with a reason.
 */
#include "installation/InstallLock.h"

#include "common/FileHelpers.h"
#include "platform/FolderLock.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}

CFolderLock& Lock()
{
    static CFolderLock lock;
    return lock;
}

// The file the held lock belongs to; the work folder may change between runs in one process.
std::string& HeldFile()
{
    static std::string file;
    return file;
}

} // namespace

bool AcquireInstallLock(const std::wstring& workDir, std::string& reason)
{
    const std::string file = NativePath(workDir + kInstallLockName);
    std::lock_guard<std::mutex> guard(Guard());
    // A lock on another work folder goes first, so if the new attempt fails the process is left
    // holding neither.
    if (Lock().Held() && HeldFile() != file)
        Lock().Unlock();
    switch (Lock().TryLock(file)) {
    case FOLDER_LOCK_HELD:
        HeldFile() = file;
        return true;
    case FOLDER_LOCK_BUSY:
        reason = "an installer started by an earlier setup is still running (it holds " + file +
                 "); wait until it has ended, then try again";
        return false;
    case FOLDER_LOCK_UNAVAILABLE:
        break;
    }
    reason = "cannot make the installation lock " + file + ": " + std::strerror(Lock().ErrorNumber());
    return false;
}

void ReleaseInstallLock()
{
    std::lock_guard<std::mutex> guard(Guard());
    Lock().Unlock();
}

const CFolderLock* HeldInstallLock()
{
    // The guard covers the test alone: the returned pointer refers to the shared static object, so
    // a later release shows through it.
    std::lock_guard<std::mutex> guard(Guard());
    return Lock().Held() ? &Lock() : nullptr;
}
