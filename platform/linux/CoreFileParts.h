#pragma once
// Building blocks of the ELF core writer. Everything here runs inside a fatal-signal handler: no allocation,
// no stdio, no locks; buffers come from the caller.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/procfs.h>
#include <sys/ucontext.h>

// Mapping permission and kind bits of `_tagCoreMapping::flags`.
enum E_CORE_MAPPING_FLAGS : uint32_t {
    kMapRead = 1,
    kMapWrite = 2,
    kMapExec = 4,
    kMapShared = 8,
    kMapFileBacked = 16, // the maps line names a file (its path starts with "/")
    kMapDontDump = 32,   // marked MADV_DONTDUMP, or device memory (VmFlags "dd" or "io" in smaps)
};

// One line of /proc/self/maps, pointing into the line it was parsed from.
struct _tagMapsLine {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    uint64_t inode = 0;
    uint32_t device = 0; // major << 20 | minor
    uint32_t flags = 0;
    const char* path = nullptr; // not NUL-terminated; empty for anonymous memory
    size_t pathLength = 0;
};

// One mapping of the process as the core file records it. Trivial on purpose: a static array of these needs
// no start-up code and stays untouched until a crash.
struct _tagCoreMapping {
    static constexpr uint32_t kNoPath = 0xFFFFFFFFu;
    uint64_t start;
    uint64_t end;
    uint64_t offset;
    uint64_t inode;
    uint64_t dumpSize; // bytes of memory from `start` copied into the file
    uint32_t device;
    uint32_t flags;
    uint32_t pathOffset; // NUL-terminated name in the caller's path pool, or kNoPath
    bool inCore;         // gets a PT_LOAD segment
};

// Parses one maps line (without its newline). False when the line is malformed.
bool ParseMapsLine(const char* line, size_t length, _tagMapsLine& out);

// Reads the mappings from the open maps or smaps file `fd` into `out` (at most `capacity`, the rest is
// dropped) and their names into `pathPool`; from smaps also whether a mapping must stay out of dumps.
// `lineBuffer` holds one line at a time. Returns the number of mappings read.
size_t ReadProcessMappings(int fd, char* lineBuffer, size_t lineCapacity, _tagCoreMapping* out, size_t capacity,
                           char* pathPool, size_t poolSize);

// Reads this process's memory through /proc/self/mem, so unmapped or unreadable pages fail the read instead
// of faulting, and tells private (copied-on-write) pages from file pages through /proc/self/pagemap.
class CProcessMemory {
public:
    CProcessMemory();
    ~CProcessMemory();
    CProcessMemory(const CProcessMemory&) = delete;
    CProcessMemory& operator=(const CProcessMemory&) = delete;
    bool IsOpen() const { return memFd_ >= 0; }
    // Copies up to `size` bytes at `address`; returns the number of bytes read before the first failure.
    size_t Read(uint64_t address, void* buffer, size_t size) const;
    // 1 when a page of [start, end) holds private data, 0 when none does, -1 when pagemap is unreadable.
    // `scratch` (`scratchSize` bytes) holds pagemap entries while they are scanned.
    int HasPrivatePages(uint64_t start, uint64_t end, uint64_t pageSize, void* scratch, size_t scratchSize) const;
    // Sets `absent[i]` for each of the `count` pages from `start` that is neither in memory nor swapped out;
    // in private anonymous memory such a page was never written and reads as zeros. False when pagemap is
    // unreadable.
    bool FindAbsentPages(uint64_t start, size_t count, uint64_t pageSize, uint64_t* scratch, bool* absent) const;

private:
    int memFd_ = -1;
    int pagemapFd_ = -1;
};

// Decides for every mapping whether it gets a segment and how much of its memory goes into the file: all of
// anonymous, private-written and shared-anonymous memory; only the ELF header page of unmodified file
// mappings (their contents come from the files); nothing of unreadable, device and [vvar] mappings, nor of
// memory the process asked to keep out of dumps.
void ChooseDumpSizes(_tagCoreMapping* mappings, size_t count, const char* pathPool, const CProcessMemory& memory,
                     uint64_t pageSize, void* scratch, size_t scratchSize);

// The ELF machine of this build's architecture, 0 when the core writer does not support it.
uint16_t CoreElfMachine();
// Fills the faulting thread's status record: signal, ids, blocked and pending signals and the registers from
// the handler's `context`.
void FillThreadStatus(prstatus_t& status, int signal, const siginfo_t* info, const ucontext_t* context);
// The faulting thread's floating-point registers in NT_FPREGSET layout: sets `data` and returns the size,
// 0 when the context holds none for this architecture.
size_t ThreadFpRegisters(const ucontext_t* context, const void*& data);

// Buffered sequential output into the core file; skipped ranges become holes, so memory that reads as zeros
// costs no disk blocks. Errors stick: once a write fails every later call does nothing and Finish is false.
class CCoreWriter {
public:
    // Writes to `fd` through the caller's `buffer` of `capacity` bytes.
    CCoreWriter(int fd, char* buffer, size_t capacity) : fd_(fd), buffer_(buffer), capacity_(capacity) {}
    void Write(const void* data, size_t size);
    // Leaves `size` bytes that read as zeros.
    void Skip(uint64_t size);
    void PadTo(uint64_t offset);
    uint64_t Position() const { return position_; }
    // Writes what is buffered and gives the file its full length (a trailing hole included). False when any
    // write failed.
    bool Finish();

private:
    void Seek();
    void Flush();

    int fd_;
    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
    bool seekPending_ = false;
};
