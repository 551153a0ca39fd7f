#include "platform/NamedSync.h"

#include "common/TextHelpers.h"
#include "platform/Folders.h"
#include "platform/linux/NamedObjectHandover.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <dirent.h>
#include <map>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t Fnv1a(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

sem_t* AsSem(void* p) { return static_cast<sem_t*>(p); }

// The objects this process holds, by their descriptor's name: each is a memory file that lives as long as some
// process holds a descriptor or a mapping of it, so nothing of it outlives its last holder.
struct _tagHeldObject {
    int fd = -1;
    int holders = 0;
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, _tagHeldObject>& Registry()
{
    static auto* held = new std::map<std::string, _tagHeldObject>;  // outlives static destructors
    return *held;
}

constexpr size_t kMaxMemoryFileName = 249;

// The name of the memory file behind `name`; the kind keeps a section and an event of one name apart.
std::string MemoryFileName(const char* kind, const std::wstring& name)
{
    return std::string("rsx-") + kind + ":" + ScopedObjectName(name).substr(1);
}

// An inherited descriptor of the memory file `fileName`, made close-on-exec (it goes no further than this
// process unless handed on); -1 when none was handed to this process. Called with the registry locked.
int AdoptInherited(const std::string& fileName)
{
    const std::string wanted = "/memfd:" + fileName + " (deleted)";
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    const int scanning = dirfd(folder);
    int found = -1;
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == scanning)
            continue;
        char link[512];
        std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
            continue;
        if (wanted.compare(0, std::string::npos, link, static_cast<size_t>(length)) == 0) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(folder);
    if (found >= 0 && fcntl(found, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return found;
}

// Makes a zero-filled memory file of `size` bytes, registers it and maps it whole. Null when this process
// already holds `fileName` or it cannot be made.
void* CreateShared(const std::string& fileName, size_t size)
{
    if (size == 0 || fileName.size() > kMaxMemoryFileName)
        return nullptr;
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (Registry().count(fileName))
        return nullptr;
    int fd = memfd_create(fileName.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* view = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
        // A peer can neither shrink the file under another's mapping nor grow it.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (view == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    Registry()[fileName] = _tagHeldObject{fd, 1};
    return view;
}

// Maps the memory file `fileName` whole: one this process holds, else one handed to it by its starter.
void* OpenShared(const std::string& fileName, size_t& size)
{
    size = 0;
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto held = Registry().find(fileName);
    int fd = held != Registry().end() ? held->second.fd : AdoptInherited(fileName);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        if (held == Registry().end())
            close(fd);
        return nullptr;
    }
    if (held == Registry().end())
        Registry()[fileName] = _tagHeldObject{fd, 1};
    else
        ++held->second.holders;
    size = static_cast<size_t>(st.st_size);
    return view;
}

// Unmaps a view of `fileName`; the last holder in this process closes the descriptor.
void ReleaseShared(const std::string& fileName, void* view, size_t size)
{
    munmap(view, size);
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto held = Registry().find(fileName);
    if (held != Registry().end() && --held->second.holders <= 0) {
        close(held->second.fd);
        Registry().erase(held);
    }
}

} // namespace

std::string ScopedObjectName(const std::wstring& name)
{
    // "/" may not occur inside a POSIX object name.
    std::string base = WideToUtf8(name);
    for (char& c : base)
        if (c == '/')
            c = '_';
    char scope[40];
    std::snprintf(scope, sizeof(scope), ".%u.%08x", static_cast<unsigned>(geteuid()),
                  Fnv1a(WideToUtf8(GetRuntimeFolder())));
    return "/" + base + scope;
}

std::wstring UniqueObjectName(const std::wstring& stem)
{
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    uint64_t part = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        part = random();
    }
    wchar_t text[48];
    std::swprintf(text, sizeof text / sizeof text[0], L"_%d_%016llx", static_cast<int>(getpid()),
                  static_cast<unsigned long long>(part));
    return stem + text;
}

CNamedObjectHandover::CNamedObjectHandover() : hold_(RegistryLock())
{
    for (const auto& [name, held] : Registry())
        descriptors_.push_back(held.fd);
}

CNamedSection::~CNamedSection() { Close(); }

bool CNamedSection::Create(const std::wstring& name, size_t size)
{
    Close();
    std::string fileName = MemoryFileName("section", name);
    void* view = CreateShared(fileName, size);
    if (!view)
        return false;
    name_ = fileName;
    view_ = static_cast<unsigned char*>(view);
    size_ = size;
    return true;
}

bool CNamedSection::Open(const std::wstring& name)
{
    Close();
    std::string fileName = MemoryFileName("section", name);
    size_t size = 0;
    void* view = OpenShared(fileName, size);
    if (!view)
        return false;
    name_ = fileName;
    view_ = static_cast<unsigned char*>(view);
    size_ = size;
    return true;
}

void CNamedSection::Close()
{
    if (view_)
        ReleaseShared(name_, view_, size_);
    view_ = nullptr;
    size_ = 0;
    name_.clear();
}

CNamedEvent::~CNamedEvent() { Close(); }

bool CNamedEvent::Create(const std::wstring& name)
{
    Close();
    std::string fileName = MemoryFileName("event", name);
    void* view = CreateShared(fileName, sizeof(sem_t));
    if (!view)
        return false;
    if (sem_init(AsSem(view), 1, 0) != 0) {
        ReleaseShared(fileName, view, sizeof(sem_t));
        return false;
    }
    name_ = fileName;
    sem_ = view;
    return true;
}

bool CNamedEvent::Open(const std::wstring& name)
{
    Close();
    std::string fileName = MemoryFileName("event", name);
    size_t size = 0;
    void* view = OpenShared(fileName, size);
    if (!view)
        return false;
    if (size != sizeof(sem_t)) {
        ReleaseShared(fileName, view, size);
        return false;
    }
    name_ = fileName;
    sem_ = view;
    return true;
}

void CNamedEvent::Close()
{
    // The semaphore lives in the shared memory file; it ends with the file's last holder.
    if (sem_)
        ReleaseShared(name_, sem_, sizeof(sem_t));
    sem_ = nullptr;
    name_.clear();
}

bool CNamedEvent::Set()
{
    if (!sem_)
        return false;
    int value = 0;
    // An event already signalled stays signalled once; the waiter drains extra counts anyway.
    if (sem_getvalue(AsSem(sem_), &value) == 0 && value > 0)
        return true;
    return sem_post(AsSem(sem_)) == 0;
}

E_WAIT_RESULT CNamedEvent::Wait(int timeoutMs)
{
    if (!sem_)
        return WAIT_RESULT_FAILED;
    int rc;
    if (timeoutMs < 0) {
        do
            rc = sem_wait(AsSem(sem_));
        while (rc != 0 && errno == EINTR);
    } else {
        timespec deadline {};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        do
            rc = sem_clockwait(AsSem(sem_), CLOCK_MONOTONIC, &deadline);
        while (rc != 0 && errno == EINTR);
    }
    if (rc != 0)
        return errno == ETIMEDOUT ? WAIT_RESULT_TIMEOUT : WAIT_RESULT_FAILED;
    // Automatic reset: signals that piled up before this wait count as this one.
    while (sem_trywait(AsSem(sem_)) == 0) {
    }
    return WAIT_RESULT_SIGNALED;
}

CNamedMutex::~CNamedMutex() { Close(); }

bool CNamedMutex::Create(const std::wstring& name)
{
    Close();
    if (!section_.Create(name, sizeof(pthread_mutex_t)))
        return false;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(section_.View()), &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        section_.Close();
        return false;
    }
    return true;
}

bool CNamedMutex::Open(const std::wstring& name)
{
    Close();
    if (!section_.Open(name))
        return false;
    if (section_.Size() < sizeof(pthread_mutex_t)) {
        section_.Close();
        return false;
    }
    return true;
}

void CNamedMutex::Close()
{
    // The mutex lives in the shared memory file; it ends with the file's last holder.
    section_.Close();
}

bool CNamedMutex::Lock()
{
    if (!section_.View())
        return false;
    auto* mutex = reinterpret_cast<pthread_mutex_t*>(section_.View());
    int rc = pthread_mutex_lock(mutex);
    if (rc == EOWNERDEAD) {
        // Abandoned by a dead owner: take it over, as an abandoned wait does.
        pthread_mutex_consistent(mutex);
        return true;
    }
    return rc == 0;
}

void CNamedMutex::Unlock()
{
    if (section_.View())
        pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(section_.View()));
}
