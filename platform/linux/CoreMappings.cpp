/*
 * Turns what the kernel shows under /proc into the list of mappings for a core file.
 * ReadProcessMappings cuts maps or smaps text into lines in the caller's buffer, and ParseMapsLine
 * takes a mapping line apart. CProcessMemory reads memory and page states through two descriptors
 * that it holds for its lifetime. ChooseDumpSizes runs last: it combines the parsed flags and
 * names with the page states, and relies on the mappings still being in address order.
 */
#include "platform/linux/CoreFileParts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads digits up to the first other character and leaves p there, so "1f-" gives 31 with p at the
// dash. False when there is no digit at all. Beyond 16 digits the upper bits are lost.
bool ParseHex(const char*& p, const char* end, uint64_t& value)
{
    const char* begin = p;
    value = 0;
    for (; p < end; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return p != begin;
}

bool ParseDecimal(const char*& p, const char* end, uint64_t& value)
{
    const char* begin = p;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    return p != begin;
}

bool Expect(const char*& p, const char* end, char c)
{
    if (p >= end || *p != c)
        return false;
    ++p;
    return true;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// VmFlags lists two-letter flags separated by spaces.
bool HasVmFlag(const char* flags, size_t length, const char* flag)
{
    // A match must be bounded by a space or the end of the text on both sides, so a pair of
    // letters inside something longer does not count.
    for (size_t i = 0; i + 2 <= length; ++i)
        if (flags[i] == flag[0] && flags[i + 1] == flag[1] && (i == 0 || flags[i - 1] == ' ') &&
            (i + 2 == length || flags[i + 2] == ' '))
            return true;
    return false;
}

// Returns an empty string for a nameless mapping, so prefix tests need no null check.
const char* PathOf(const _tagCoreMapping& m, const char* pool)
{
    return m.pathOffset == _tagCoreMapping::kNoPath ? "" : pool + m.pathOffset;
}

// Returns how much was read before the end or the first error; callers compare that with the size
// they asked for. Reading at explicit offsets leaves no file position to keep track of.
size_t ReadFull(int fd, void* buffer, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Memory that has no backing file or whose file is shared memory rather than a real file.
bool IsSharedAnonymous(const _tagCoreMapping& m, const char* path)
{
    // Shared anonymous memory appears as /dev/zero, System V segments as /SYSV and memfd files as
    // /memfd:, so despite the leading slash there is no file on disk to fetch the contents from
    // later.
    return m.inode == 0 || !(m.flags & kMapFileBacked) || StartsWith(path, "/dev/zero") ||
           StartsWith(path, "/SYSV") || StartsWith(path, "/memfd:");
}

} // namespace

// For example "7f00-8f00 r-xp 1000 08:01 42 /lib/x" gives start 0x7f00, end 0x8f00, read and exec
// flags, offset 0x1000, device 0x800001 and inode 42. The path points into the line, so it must be
// copied before the line buffer changes.
bool ParseMapsLine(const char* line, size_t length, _tagMapsLine& out)
{
    out = {};
    const char* p = line;
    const char* end = line + length;
    uint64_t major = 0, minor = 0;
    // The check for five remaining characters covers the four permission letters read by index
    // below and the space after them.
    if (!ParseHex(p, end, out.start) || !Expect(p, end, '-') || !ParseHex(p, end, out.end) ||
        !Expect(p, end, ' ') || end - p < 5 || out.end < out.start)
        return false;
    if (p[0] == 'r')
        out.flags |= kMapRead;
    if (p[1] == 'w')
        out.flags |= kMapWrite;
    if (p[2] == 'x')
        out.flags |= kMapExec;
    if (p[3] == 's')
        out.flags |= kMapShared;
    p += 4;
    if (!Expect(p, end, ' ') || !ParseHex(p, end, out.offset) || !Expect(p, end, ' ') || !ParseHex(p, end, major) ||
        !Expect(p, end, ':') || !ParseHex(p, end, minor) || !Expect(p, end, ' ') ||
        !ParseDecimal(p, end, out.inode))
        return false;
    out.device = static_cast<uint32_t>(major << 20 | (minor & 0xFFFFF));
    // The kernel pads the path column with spaces. Only leading ones are dropped; the name itself
    // may contain some.
    while (p < end && *p == ' ')
        ++p;
    out.path = p;
    out.pathLength = static_cast<size_t>(end - p);
    if (out.pathLength > 0 && *p == '/')
        out.flags |= kMapFileBacked;
    return true;
}

size_t ReadProcessMappings(int fd, char* lineBuffer, size_t lineCapacity, _tagCoreMapping* out, size_t capacity,
                           char* pathPool, size_t poolSize)
{
    size_t count = 0;
    size_t used = 0;       // bytes in lineBuffer
    size_t poolUsed = 0;
    bool discarding = false; // dropping the tail of an overlong line
    uint32_t lastPath = _tagCoreMapping::kNoPath;
    size_t lastPathLength = 0;
    bool atEnd = false;
    while (count < capacity) {
        char* newline = static_cast<char*>(std::memchr(lineBuffer, '\n', used));
        // More input is read only while the buffer has no complete line and has room left. Then
        // the search starts over.
        if (!newline && !atEnd && used < lineCapacity) {
            ssize_t n = read(fd, lineBuffer + used, lineCapacity - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                atEnd = true;
            else
                used += static_cast<size_t>(n);
            continue;
        }
        size_t lineLength = newline ? static_cast<size_t>(newline - lineBuffer) : used;
        // Nothing is left at the end of the input. A last line without a newline still has a
        // length and is handled first.
        if (lineLength == 0 && !newline)
            break;
        if (!discarding) {
            _tagMapsLine line;
            // In smaps this line follows the mapping it describes, so it applies to the entry
            // added last. Plain maps has no such lines, and the flag stays unset.
            if (count > 0 && lineLength > 8 && std::memcmp(lineBuffer, "VmFlags:", 8) == 0) {
                const char* flags = lineBuffer + 8;
                if (HasVmFlag(flags, lineLength - 8, "dd") || HasVmFlag(flags, lineLength - 8, "io"))
                    out[count - 1].flags |= kMapDontDump;
            } else if (ParseMapsLine(lineBuffer, lineLength, line)) {
                // Other smaps detail lines, such as "Size:", fail the parse, so they add no entry.
                _tagCoreMapping& m = out[count++];
                m = {};
                m.start = line.start;
                m.end = line.end;
                m.offset = line.offset;
                m.inode = line.inode;
                m.device = line.device;
                m.flags = line.flags;
                m.pathOffset = _tagCoreMapping::kNoPath;
                if (line.pathLength > 0) {
                    // Mappings of one file usually follow each other, so comparing with the name
                    // stored last is enough to share most names and save pool space. A name that
                    // does not fit is dropped, while the mapping itself is kept.
                    if (lastPath != _tagCoreMapping::kNoPath && lastPathLength == line.pathLength &&
                        std::memcmp(pathPool + lastPath, line.path, line.pathLength) == 0) {
                        m.pathOffset = lastPath;
                    } else if (poolUsed + line.pathLength + 1 <= poolSize) {
                        std::memcpy(pathPool + poolUsed, line.path, line.pathLength);
                        pathPool[poolUsed + line.pathLength] = '\0';
                        m.pathOffset = static_cast<uint32_t>(poolUsed);
                        lastPath = m.pathOffset;
                        lastPathLength = line.pathLength;
                        poolUsed += line.pathLength + 1;
                    }
                }
            }
        }
        // A full buffer without a newline is an overlong line: keep its start, skip the rest.
        discarding = !newline && !atEnd;
        size_t consumed = newline ? lineLength + 1 : used;
        // Moves the unread remainder to the front: with 100 bytes buffered and the newline at
        // index 59, 60 are consumed and 40 move.
        std::memmove(lineBuffer, lineBuffer + consumed, used - consumed);
        used -= consumed;
    }
    return count;
}

CProcessMemory::CProcessMemory()
{
    // A failed open leaves a negative descriptor, which the methods test before use; the dump then
    // goes on with less knowledge.
    memFd_ = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    pagemapFd_ = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
}

CProcessMemory::~CProcessMemory()
{
    if (memFd_ >= 0)
        close(memFd_);
    if (pagemapFd_ >= 0)
        close(pagemapFd_);
}

// Subtracting the size from the limit, instead of adding it to the address, keeps the check itself
// from overflowing.
size_t CProcessMemory::Read(uint64_t address, void* buffer, size_t size) const
{
    // Offsets are signed: addresses in the upper half ([vsyscall]) cannot be read this way.
    if (memFd_ < 0 || address > static_cast<uint64_t>(INT64_MAX) - size)
        return 0;
    return ReadFull(memFd_, buffer, size, address);
}

int CProcessMemory::HasPrivatePages(uint64_t start, uint64_t end, uint64_t pageSize, void* scratch,
                                    size_t scratchSize) const
{
    // Bit 61 marks a page that belongs to a file or to shared memory. A present page without it is
    // a private copy; a swapped-out page is counted as private too.
    constexpr uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFilePage = 1ull << 61;
    if (pagemapFd_ < 0 || pageSize == 0 || scratchSize < sizeof(uint64_t))
        return -1;
    auto* entries = static_cast<uint64_t*>(scratch);
    size_t perRead = scratchSize / sizeof(uint64_t);
    // Pagemap holds one 8-byte entry per page, indexed by page number: address 0x7000 with
    // 4096-byte pages is page 7, at byte 56.
    for (uint64_t page = start / pageSize, last = end / pageSize; page < last;) {
        size_t want = static_cast<size_t>(last - page < perRead ? last - page : perRead);
        size_t got = ReadFull(pagemapFd_, entries, want * sizeof(uint64_t), page * sizeof(uint64_t));
        // A partial answer counts as unreadable, because the missing entries might be private
        // pages.
        if (got != want * sizeof(uint64_t))
            return -1;
        for (size_t i = 0; i < want; ++i) {
            uint64_t e = entries[i];
            if (((e & kPresent) && !(e & kFilePage)) || (e & kSwapped))
                return 1;
        }
        page += want;
    }
    return 0;
}

bool CProcessMemory::FindAbsentPages(uint64_t start, size_t count, uint64_t pageSize, uint64_t* scratch,
                                     bool* absent) const
{
    constexpr uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
    if (pagemapFd_ < 0 || pageSize == 0)
        return false;
    size_t bytes = count * sizeof(uint64_t);
    // Both scratch and absent must have room for count entries; WriteSegment limits count to the
    // pages of one chunk.
    if (ReadFull(pagemapFd_, scratch, bytes, start / pageSize * sizeof(uint64_t)) != bytes)
        return false;
    for (size_t i = 0; i < count; ++i)
        absent[i] = !(scratch[i] & (kPresent | kSwapped));
    return true;
}

void ChooseDumpSizes(_tagCoreMapping* mappings, size_t count, const char* pathPool, const CProcessMemory& memory,
                     uint64_t pageSize, void* scratch, size_t scratchSize)
{
    for (size_t i = 0; i < count; ++i) {
        _tagCoreMapping& m = mappings[i];
        const char* path = PathOf(m, pathPool);
        m.inCore = false;
        m.dumpSize = 0;
        if (!(m.flags & kMapRead) || StartsWith(path, "[vvar") || StartsWith(path, "[vsyscall]"))
            continue;
        // Reading device memory can have side effects or block.
        if ((m.flags & kMapFileBacked) && StartsWith(path, "/dev/") && !StartsWith(path, "/dev/zero"))
            continue;
        // From here on the mapping gets a segment even if its dump size stays 0, so the core still
        // records its address range.
        m.inCore = true;
        uint64_t size = m.end - m.start;
        if (m.flags & kMapDontDump) {
            m.dumpSize = 0;
        } else if (!(m.flags & kMapFileBacked)) {
            m.dumpSize = size;
        } else if (m.flags & kMapShared) {
            // The contents of a real shared file can be read from that file, written pages
            // included.
            m.dumpSize = IsSharedAnonymous(m, path) ? size : 0;
        } else if ((m.flags & kMapWrite) || StartsWith(path, "/memfd:")) {
            // A writable private mapping is taken whole, without asking pagemap which pages were
            // changed.
            m.dumpSize = size;
        } else {
            // Read-only now does not mean unchanged: the memory may have been written before it
            // was protected. One private page is enough to dump the whole mapping.
            int modified = memory.HasPrivatePages(m.start, m.end, pageSize, scratch, scratchSize);
            if (modified < 0) {
                // Without pagemap: a read-only part right before the writable part of the same file is the
                // relocated data that the loader write-protected after relocating it.
                const _tagCoreMapping* next = i + 1 < count ? &mappings[i + 1] : nullptr;
                modified = next && next->start == m.end && next->inode == m.inode && next->device == m.device &&
                           (next->flags & kMapWrite) && !(next->flags & kMapShared);
            }
            // The header page lets a debugger identify the mapped binary. It is looked for only in
            // a mapping that starts at file offset 0; if the read or the comparison fails, the
            // dump size stays 0.
            unsigned char magic[4] = {};
            if (modified)
                m.dumpSize = size;
            else if (m.offset == 0 && memory.Read(m.start, magic, 4) == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0)
                m.dumpSize = pageSize < size ? pageSize : size;
        }
    }
}
