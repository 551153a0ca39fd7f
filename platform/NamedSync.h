#pragma once
// Named shared memory, events and a mutex shared between a process and the programs it starts, in place of
// the Windows session-local named objects. Each object is an anonymous memory file: it lives exactly as long
// as some process holds it (a descriptor or a mapping) and vanishes with its last holder, also when holders
// crash; nothing of it is left in the file system.
//
// There is no global namespace. A name reaches only this process (its table of held objects) and the programs
// it starts through StartProcess, which inherit the descriptors of the objects alive at that moment; any other
// process, of this user or not, cannot open the objects. A child made by fork alone shares the table's copy.
//
// Create() makes a new object and refuses a name this process holds (as a creator or an opener); names of
// other processes never collide, so callers take names of their own (UniqueObjectName) all the same.
// Open() attaches to an object this process holds, else to one handed to it by the program that started it.
// Close() lets go of this holder's share; the object ends with its last holder. Thread-safe for different
// objects; one object is used by one thread at a time. Objects are moved by nobody: no copying.
#include <cstddef>
#include <string>

// The name scoped to the user and the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), e.g.
// "/TheSectionName.1000.3fa2c81d"; the memory file of an object carries it (for diagnostics and tests).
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

    // Creates a zero-filled section of `size` bytes (its size fixed for good) and maps it whole.
    // False (and nothing held) when this process holds the name already, `size` is 0, or it cannot be made.
    bool Create(const std::wstring& name, size_t size);
    // Maps an existing section whole: one this process holds, else one its starter handed over. False when
    // there is none such or it cannot be mapped.
    bool Open(const std::wstring& name);
    // Unmaps; the section ends with its last holder in any process.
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

    // Creates the event not signalled. False when this process holds the name already or it cannot be made.
    bool Create(const std::wstring& name);
    // Attaches to an existing event this process holds or its starter handed over. False when there is none.
    bool Open(const std::wstring& name);
    // Lets go of it; the event ends with its last holder.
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

    // Creates the mutex, not owned. False when this process holds the name already or it cannot be made.
    bool Create(const std::wstring& name);
    // Attaches to an existing mutex this process holds or its starter handed over. False when there is none.
    bool Open(const std::wstring& name);
    // Lets go of it (not of a hold: Unlock first); the mutex ends with its last holder.
    void Close();
    bool IsOpen() const { return section_.View() != nullptr; }
    // Waits without limit; true when held (also after taking over from a dead owner), false when not open.
    bool Lock();
    void Unlock();

private:
    CNamedSection section_;
};
