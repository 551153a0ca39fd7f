#pragma once
// Named shared memory, events and a mutex shared between the processes of one user's session, in place of
// the Windows session-local named objects. A name is scoped to the user and to the runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder), so two users' objects of the same name never meet and a child
// process started with the same environment finds the objects its parent created.
//
// Create() makes a new object and refuses a name that is taken: an object of another creator (alive, or left
// behind by a crashed run) is never removed or reused, so callers that may meet others take names of their own
// (UniqueObjectName). The creator unlinks its objects when it closes them, and only its own.
// Open() attaches to an object another process created. Objects are moved by nobody: no copying.
#include <cstddef>
#include <string>

// The system name of a named object (for diagnostics and tests), e.g. "/TheSectionName.1000.3fa2c81d".
std::string ScopedObjectName(const std::wstring& name);
// `stem` followed by "_", this process's id and a random part: a name no other object of this or another
// process holds (to the odds of a 64-bit random number). Thread-safe.
std::wstring UniqueObjectName(const std::wstring& stem);

class CNamedSection {
public:
    CNamedSection() = default;
    ~CNamedSection();
    CNamedSection(const CNamedSection&) = delete;
    CNamedSection& operator=(const CNamedSection&) = delete;

    // Creates a zero-filled section of `size` bytes readable and writable by this user only, and maps it whole.
    // False (and nothing held) when the name is taken or it cannot be created or mapped.
    bool Create(const std::wstring& name, size_t size);
    // Maps an existing section whole. False when there is none or it cannot be mapped.
    bool Open(const std::wstring& name);
    // Unmaps; the creator also removes the name.
    void Close();
    // The mapped view, null when none; Size() is 0 then.
    unsigned char* View() const { return view_; }
    size_t Size() const { return size_; }

private:
    std::string name_;
    unsigned char* view_ = nullptr;
    size_t size_ = 0;
};

enum E_WAIT_RESULT { WAIT_RESULT_SIGNALED, WAIT_RESULT_TIMEOUT, WAIT_RESULT_FAILED };

// An automatic-reset event: Set() signals it; a Wait() that returns it signalled resets it, so several Set()
// calls before one Wait() count once.
class CNamedEvent {
public:
    CNamedEvent() = default;
    ~CNamedEvent();
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // Creates the event not signalled. False when the name is taken or it cannot be created.
    bool Create(const std::wstring& name);
    // Attaches to an existing event. False when there is none.
    bool Open(const std::wstring& name);
    void Close();
    bool IsOpen() const { return sem_ != nullptr; }
    // False when the event is not open.
    bool Set();
    // Waits at most `timeoutMs` milliseconds (negative: without limit).
    E_WAIT_RESULT Wait(int timeoutMs);

private:
    std::string name_;
    void* sem_ = nullptr;
};

// A mutex shared between processes. When its owner dies holding it, the next Lock() takes it over and
// succeeds (the mutex counts as abandoned, not as broken).
class CNamedMutex {
public:
    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Creates the mutex, not owned. False when the name is taken or it cannot be created.
    bool Create(const std::wstring& name);
    // Attaches to an existing mutex. False when there is none.
    bool Open(const std::wstring& name);
    void Close();
    bool IsOpen() const { return section_.View() != nullptr; }
    // Waits without limit; true when held (also after taking over from a dead owner), false when not open.
    bool Lock();
    void Unlock();

private:
    CNamedSection section_;
};
