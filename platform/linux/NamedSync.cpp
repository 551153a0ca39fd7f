#include "platform/NamedSync.h"

#include "common/TextHelpers.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cwchar>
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

CNamedSection::~CNamedSection() { Close(); }

bool CNamedSection::Create(const std::wstring& name, size_t size)
{
    Close();
    if (size == 0)
        return false;
    std::string scoped = ScopedObjectName(name);
    int fd = shm_open(scoped.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    void* view = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED) {
        shm_unlink(scoped.c_str());
        return false;
    }
    name_ = scoped;
    view_ = static_cast<unsigned char*>(view);
    size_ = size;
    owner_ = true;
    return true;
}

bool CNamedSection::Open(const std::wstring& name)
{
    Close();
    std::string scoped = ScopedObjectName(name);
    int fd = shm_open(scoped.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return false;
    name_ = scoped;
    view_ = static_cast<unsigned char*>(view);
    size_ = static_cast<size_t>(st.st_size);
    owner_ = false;
    return true;
}

void CNamedSection::Close()
{
    if (view_)
        munmap(view_, size_);
    if (owner_)
        shm_unlink(name_.c_str());
    view_ = nullptr;
    size_ = 0;
    owner_ = false;
    name_.clear();
}

CNamedEvent::~CNamedEvent() { Close(); }

bool CNamedEvent::Create(const std::wstring& name)
{
    Close();
    std::string scoped = ScopedObjectName(name);
    sem_t* sem = sem_open(scoped.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (sem == SEM_FAILED)
        return false;
    name_ = scoped;
    sem_ = sem;
    owner_ = true;
    return true;
}

bool CNamedEvent::Open(const std::wstring& name)
{
    Close();
    std::string scoped = ScopedObjectName(name);
    sem_t* sem = sem_open(scoped.c_str(), 0);
    if (sem == SEM_FAILED)
        return false;
    name_ = scoped;
    sem_ = sem;
    owner_ = false;
    return true;
}

void CNamedEvent::Close()
{
    if (sem_)
        sem_close(AsSem(sem_));
    if (owner_)
        sem_unlink(name_.c_str());
    sem_ = nullptr;
    owner_ = false;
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
    // The mutex lives in the shared memory; only its creator's unlink ends it for everybody.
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
