/*
 * Claims a name for the current user by locking a file in the runtime folder, and can map that
 * file as shared memory. Opening returns true only when the lock is already held elsewhere; false
 * covers both a new claim, which fills `out`, and a failure, which leaves it at its defaults. The
 * claim lasts until CloseNamedObject closes the descriptor.
 */
#include "platform/SingleInstance.h"

#include "common/TextHelpers.h"
#include "platform/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenOrCreateNamedObject(const std::wstring& name, size_t size, _tagNamedObject& out)
{
    out = {};
    std::wstring folder = GetRuntimeFolder();
    if (folder.empty())
        return false;
    std::string path = WideToUtf8(folder + name + L"-" + std::to_wstring(geteuid()) + L".lock");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    // Only our own regular file counts: a FIFO or a file another user left there claims nothing.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    // The lock belongs to this open call, so a second open in the same process is refused as well.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK;
    }
    void* view = nullptr;
    // Without a view the claim still stands; only the shared memory is absent.
    if (size > 0 && ftruncate(fd, static_cast<off_t>(size)) == 0) {
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED)
            view = nullptr;
    }
    out.handle = fd;
    out.view = view;
    out.size = view ? size : 0;
    return false;
}

void CloseNamedObject(_tagNamedObject& object)
{
    if (object.view)
        munmap(object.view, object.size);
    if (object.handle >= 0)
        close(object.handle);
    object = {};
}
