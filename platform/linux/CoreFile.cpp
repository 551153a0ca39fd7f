/*
 * Writes an ELF core dump of the running process from inside a fatal-signal handler. WriteCoreFile
 * admits one writer at a time and opens the file; WriteCore reads the mappings, has their dump
 * sizes chosen, and computes the whole layout before the first write: ELF header, program headers,
 * notes, then page-aligned memory. The output is sequential and headers are not revisited, so the
 * size computations must match to the byte what the writing functions produce later. The large
 * buffers are static and shared, which is why the g_writing flag has to be held throughout.
 */
#include "platform/CrashDump.h"
#include "platform/linux/CoreFileParts.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxMappings = 8192;
constexpr size_t kMaxAuxv = 8192;
// Must stay a multiple of every accepted page size, so that each chunk of a segment starts on a
// page boundary. WriteCore accepts powers of two from kMinPageSize up to this value.
constexpr size_t kChunkSize = 256 * 1024;
constexpr size_t kMinPageSize = 4096;

// Working memory of the one core being written. Static, because the writer may not allocate; untouched
// pages cost nothing until a crash.
struct _tagCoreScratch {
    _tagCoreMapping mappings[kMaxMappings];
    char paths[512 * 1024];
    char line[32 * 1024];
    unsigned char auxv[kMaxAuxv];
    alignas(16) unsigned char chunk[kChunkSize];
    // One entry per page of a chunk at the smallest page size: 256 KiB / 4096 = 64. Larger pages
    // use fewer entries.
    uint64_t pagemap[kChunkSize / kMinPageSize];
    bool absent[kChunkSize / kMinPageSize];
    char output[64 * 1024];
};
_tagCoreScratch g_scratch;
// Held while g_scratch is in use; a second crash during the dump must not overwrite the buffers.
std::atomic<bool> g_writing{false};

// Rounds up to a multiple: with alignment 4, 5 becomes 8 and 8 stays 8. The alignment must not be
// zero.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Returns the bytes read, 0 when the file cannot be opened. Content beyond the capacity is cut
// off, and no NUL is appended. The loop is needed because one read may return less than the file
// holds.
size_t ReadSmallFile(const char* path, void* buffer, size_t capacity)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < capacity) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, capacity - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done;
}

// The vector is a series of 16-byte type and value pairs ended by AT_NULL. A missing type gives 0,
// which WriteCore's page size check then replaces with the default.
uint64_t AuxvValue(const unsigned char* auxv, size_t size, uint64_t type)
{
    for (size_t at = 0; at + 16 <= size; at += 16) {
        uint64_t entry[2];
        std::memcpy(entry, auxv + at, sizeof entry);
        if (entry[0] == type)
            return entry[1];
        if (entry[0] == AT_NULL)
            break;
    }
    return 0;
}

constexpr char kNoteName[] = "CORE";

// Header, name and data, the latter two padded to 4 bytes: a 5-byte record takes 12 + 8 + 8 = 28
// bytes. WriteNote has to emit the same amount, or the offsets in the program headers are off.
uint64_t NoteSize(uint64_t descSize)
{
    return sizeof(Elf64_Nhdr) + AlignUp(sizeof kNoteName, 4) + AlignUp(descSize, 4);
}

void WriteNoteHeader(CCoreWriter& out, uint32_t type, uint64_t descSize)
{
    Elf64_Nhdr header{};
    // The recorded sizes exclude the padding; readers round them up themselves. The name counts
    // its NUL, so it is 5 bytes here and takes up 8.
    header.n_namesz = sizeof kNoteName;
    header.n_descsz = static_cast<Elf64_Word>(descSize);
    header.n_type = type;
    out.Write(&header, sizeof header);
    char name[8] = {};
    std::memcpy(name, kNoteName, sizeof kNoteName);
    out.Write(name, AlignUp(sizeof kNoteName, 4));
}

void WritePadding(CCoreWriter& out, uint64_t size)
{
    static const char zeros[8] = {};
    out.Write(zeros, AlignUp(size, 4) - size);
}

void WriteNote(CCoreWriter& out, uint32_t type, const void* desc, uint64_t size)
{
    WriteNoteHeader(out, type, size);
    out.Write(desc, size);
    WritePadding(out, size);
}

void FillProcessInfo(prpsinfo_t& info)
{
    info.pr_state = 0;
    info.pr_sname = 'R';
    info.pr_uid = getuid();
    info.pr_gid = getgid();
    info.pr_pid = getpid();
    info.pr_ppid = getppid();
    info.pr_pgrp = getpgrp();
    info.pr_sid = getsid(0);
    // Reading one byte less than the field holds keeps the final NUL of the zeroed record that the
    // caller passes in.
    size_t n = ReadSmallFile("/proc/self/comm", info.pr_fname, sizeof info.pr_fname - 1);
    for (size_t i = 0; i < n; ++i)
        if (info.pr_fname[i] == '\n')
            info.pr_fname[i] = '\0';
    // The last byte read is left alone, since it is normally the NUL that ends the last argument:
    // "a\0b\0" becomes "a b".
    n = ReadSmallFile("/proc/self/cmdline", info.pr_psargs, sizeof info.pr_psargs - 1);
    // Arguments are NUL-separated; the record holds them as one line.
    for (size_t i = 0; n > 0 && i < n - 1; ++i)
        if (info.pr_psargs[i] == '\0')
            info.pr_psargs[i] = ' ';
}

// A file mapping can lack a name when the path pool was full. Sizing, counting and both passes of
// the file note use this one test, so that they agree on which mappings are listed.
bool HasFileName(const _tagCoreMapping& m)
{
    return (m.flags & kMapFileBacked) && m.pathOffset != _tagCoreMapping::kNoPath;
}

// NT_FILE: a count and the page size, then start, end and page offset of each file mapping, then the names.
uint64_t FileNoteSize(const _tagCoreMapping* mappings, size_t count, const char* paths)
{
    uint64_t size = 2 * sizeof(uint64_t);
    for (size_t i = 0; i < count; ++i)
        if (HasFileName(mappings[i]))
            size += 3 * sizeof(uint64_t) + std::strlen(paths + mappings[i].pathOffset) + 1;
    return size;
}

void WriteFileNote(CCoreWriter& out, const _tagCoreMapping* mappings, size_t count, const char* paths,
                   uint64_t pageSize, uint64_t size)
{
    WriteNoteHeader(out, NT_FILE, size);
    uint64_t files = 0;
    for (size_t i = 0; i < count; ++i)
        files += HasFileName(mappings[i]);
    uint64_t head[2] = {files, pageSize};
    out.Write(head, sizeof head);
    for (size_t i = 0; i < count; ++i) {
        if (!HasFileName(mappings[i]))
            continue;
        // The offset is stored in units of the page size given in the head: 8192 with 4096-byte
        // pages is 2.
        uint64_t entry[3] = {mappings[i].start, mappings[i].end, mappings[i].offset / pageSize};
        out.Write(entry, sizeof entry);
    }
    // Names carry no index; a reader matches them to the entries by order, so this pass must visit
    // the mappings as the one above did.
    for (size_t i = 0; i < count; ++i)
        if (HasFileName(mappings[i]))
            out.Write(paths + mappings[i].pathOffset, std::strlen(paths + mappings[i].pathOffset) + 1);
    WritePadding(out, size);
}

bool IsZero(const unsigned char* data, size_t size)
{
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        any |= word;
    }
    for (; i < size; ++i)
        any |= data[i];
    return any == 0;
}

// Private anonymous memory, where a page the process never wrote is known to be zeros without reading it.
bool IsPrivateAnonymous(const _tagCoreMapping& m, const char* paths)
{
    // A page missing from this process's page table may still hold data in a file or in shared
    // memory. The vdso looks anonymous, but the kernel supplies its contents.
    if (m.flags & (kMapShared | kMapFileBacked))
        return false;
    return m.pathOffset == _tagCoreMapping::kNoPath || std::strncmp(paths + m.pathOffset, "[vdso]", 6) != 0;
}

// Copies one segment's memory; pages that read as zeros or cannot be read are left as holes.
void WriteSegment(CCoreWriter& out, const CProcessMemory& memory, const _tagCoreMapping& m, const char* paths,
                  uint64_t pageSize)
{
    unsigned char* chunk = g_scratch.chunk;
    bool* absent = g_scratch.absent;
    const bool skipAbsent = IsPrivateAnonymous(m, paths);
    for (uint64_t done = 0; done < m.dumpSize;) {
        size_t size = static_cast<size_t>(m.dumpSize - done < kChunkSize ? m.dumpSize - done : kChunkSize);
        size_t pages = static_cast<size_t>((size + pageSize - 1) / pageSize);
        bool known = skipAbsent && memory.FindAbsentPages(m.start + done, pages, pageSize, g_scratch.pagemap, absent);
        size_t absentPages = 0;
        for (size_t i = 0; known && i < pages; ++i)
            absentPages += absent[i];
        // A large untouched reservation is passed over in whole chunks, without reading it.
        if (known && absentPages == pages) {
            out.Skip(size);
            done += size;
            continue;
        }
        // One read usually covers the chunk. If it falls short, the pages are read one by one
        // below, so a single unreadable page among 64 does not lose the other 63.
        bool whole = memory.Read(m.start + done, chunk, size) == size;
        for (size_t page = 0; page < size; page += pageSize) {
            size_t length = static_cast<size_t>(size - page < pageSize ? size - page : pageSize);
            if (known && absent[page / pageSize]) {
                // Skipping advances the position just as writing does, so later data stays at the
                // offsets the program headers promise.
                out.Skip(length);
                continue;
            }
            bool readable = whole || memory.Read(m.start + done + page, chunk + page, length) == length;
            if (readable && !IsZero(chunk + page, length))
                out.Write(chunk + page, length);
            else
                out.Skip(length);
        }
        done += size;
    }
}

bool WriteCore(int fd, int signal, const siginfo_t* info, const ucontext_t* context)
{
    _tagCoreScratch& s = g_scratch;
    size_t auxvSize = ReadSmallFile("/proc/self/auxv", s.auxv, sizeof s.auxv);
    uint64_t pageSize = AuxvValue(s.auxv, auxvSize, AT_PAGESZ);
    // The page size is used as divisor and alignment and sets how many scratch entries a chunk
    // needs, so a missing or odd value falls back to 4096.
    if (pageSize < kMinPageSize || (pageSize & (pageSize - 1)) != 0 || pageSize > kChunkSize)
        pageSize = kMinPageSize;

    size_t count = 0;
    // smaps also tells which memory the process marked as not to be dumped.
    int mapsFd = open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (mapsFd < 0)
        mapsFd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (mapsFd >= 0) {
        count = ReadProcessMappings(mapsFd, s.line, sizeof s.line, s.mappings, kMaxMappings, s.paths, sizeof s.paths);
        close(mapsFd);
    }
    CProcessMemory memory;
    // The chunk buffer serves as scratch here; segment data goes into it only later.
    ChooseDumpSizes(s.mappings, count, s.paths, memory, pageSize, s.chunk, sizeof s.chunk);

    prstatus_t status{};
    FillThreadStatus(status, signal, info, context);
    const void* fpRegisters = nullptr;
    size_t fpSize = ThreadFpRegisters(context, fpRegisters);
    status.pr_fpvalid = fpSize > 0;
    prpsinfo_t process{};
    FillProcessInfo(process);
    siginfo_t signalInfo{};
    if (info)
        signalInfo = *info;
    else
        signalInfo.si_signo = signal;

    size_t segments = 0;
    for (size_t i = 0; i < count; ++i)
        segments += s.mappings[i].inCore;
    uint64_t fileNoteSize = FileNoteSize(s.mappings, count, s.paths);
    // Must list the same notes that are written below, including the floating-point one under the
    // same condition.
    uint64_t notesSize = NoteSize(sizeof status) + NoteSize(sizeof process) + NoteSize(sizeof signalInfo) +
                         NoteSize(auxvSize) + NoteSize(fileNoteSize) + (fpSize ? NoteSize(fpSize) : 0);
    // The extra program header is the PT_NOTE one: two segments give 64 + 3 * 56 = 232.
    uint64_t notesOffset = sizeof(Elf64_Ehdr) + (segments + 1) * sizeof(Elf64_Phdr);
    uint64_t dataOffset = AlignUp(notesOffset + notesSize, pageSize);

    CCoreWriter out(fd, s.output, sizeof s.output);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = CoreElfMachine();
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    // The field has 16 bits; kMaxMappings keeps the count at 8193 or less.
    header.e_phnum = static_cast<Elf64_Half>(segments + 1);
    out.Write(&header, sizeof header);

    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = notesOffset;
    note.p_filesz = notesSize;
    out.Write(&note, sizeof note);
    uint64_t offset = dataOffset;
    for (size_t i = 0; i < count; ++i) {
        const _tagCoreMapping& m = s.mappings[i];
        if (!m.inCore)
            continue;
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_flags = ((m.flags & kMapRead) ? PF_R : 0) | ((m.flags & kMapWrite) ? PF_W : 0) |
                       ((m.flags & kMapExec) ? PF_X : 0);
        load.p_offset = offset;
        load.p_vaddr = m.start;
        // May be smaller than the memory size, even 0: the segment then records the address range
        // while the core holds just its beginning or nothing.
        load.p_filesz = m.dumpSize;
        load.p_memsz = m.end - m.start;
        load.p_align = pageSize;
        out.Write(&load, sizeof load);
        // Mirrors the padding after each segment in the copy loop below; both must round the same
        // way.
        offset += AlignUp(m.dumpSize, pageSize);
    }

    // gdb ties the registers that follow a status note to that note's thread.
    WriteNote(out, NT_PRSTATUS, &status, sizeof status);
    WriteNote(out, NT_PRPSINFO, &process, sizeof process);
    WriteNote(out, NT_SIGINFO, &signalInfo, sizeof signalInfo);
    WriteNote(out, NT_AUXV, s.auxv, auxvSize);
    WriteFileNote(out, s.mappings, count, s.paths, pageSize, fileNoteSize);
    if (fpSize)
        WriteNote(out, NT_FPREGSET, fpRegisters, fpSize);

    out.PadTo(dataOffset);
    for (size_t i = 0; i < count; ++i) {
        if (!s.mappings[i].inCore)
            continue;
        WriteSegment(out, memory, s.mappings[i], s.paths, pageSize);
        out.PadTo(AlignUp(out.Position(), pageSize));
    }
    return out.Finish();
}

} // namespace

bool WriteCoreFile(const char* path, int signal, const void* siginfo, const void* ucontext)
{
    if (!path || !*path || !ucontext || CoreElfMachine() == 0)
        return false;
    // Fails at once instead of waiting: if the writer itself crashes, the nested handler would
    // wait for its own thread forever.
    if (g_writing.exchange(true))
        return false;
    // The dump holds all of the process's memory: only the owner may read it, and a planted link must not
    // redirect it.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = false;
    if (fd >= 0) {
        // The mode given to open applies only to a newly created file; an existing one would keep
        // its wider permissions.
        fchmod(fd, 0600);
        ok = WriteCore(fd, signal, static_cast<const siginfo_t*>(siginfo), static_cast<const ucontext_t*>(ucontext));
        // The close comes first in the expression so that it runs even after a failed write; it
        // can also report a late write error.
        ok = close(fd) == 0 && ok;
    }
    g_writing.store(false);
    return ok;
}
