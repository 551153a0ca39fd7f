// The core writer's reading of /proc/self/maps and its choice of what memory goes into the dump.
#include "platform/linux/CoreFileParts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// One line of input with the fields expected from it. For an invalid line the fields after `valid`
// are not compared.
struct _tagMapsCase {
    const char* line;
    bool valid;
    uint64_t start, end, offset, inode;
    uint32_t flags;
    const char* path;
};

TEST(CoreMappingsTest, ParsesMapsLines)
{
    // In these cases the file-backed flag goes with a nonzero inode, not with having a name:
    // "[stack]" has a name but inode 0 and gets no such flag. An "s" in the fourth permission
    // place gives the shared flag, a "p" gives none.
    const uint32_t r = kMapRead, w = kMapWrite, x = kMapExec, s = kMapShared, f = kMapFileBacked;
    const _tagMapsCase cases[] = {
        {"55d0c5a00000-55d0c5a02000 r--p 00000000 08:01 1234567                    /usr/bin/foo", true,
         0x55d0c5a00000, 0x55d0c5a02000, 0, 1234567, r | f, "/usr/bin/foo"},
        {"7f0000001000-7f0000003000 rw-p 00000000 00:00 0", true, 0x7f0000001000, 0x7f0000003000, 0, 0, r | w, ""},
        {"7ffd0000-7ffe0000 rw-p 00000000 00:00 0                          [stack]", true, 0x7ffd0000, 0x7ffe0000, 0,
         0, r | w, "[stack]"},
        {"1000-2000 r-xs 0001f000 fd:02 42 /opt/a dir/lib with spaces.so (deleted)", true, 0x1000, 0x2000, 0x1f000,
         42, r | x | s | f, "/opt/a dir/lib with spaces.so (deleted)"},
        {"1000-2000 ---p 00000000 00:00 0", true, 0x1000, 0x2000, 0, 0, 0, ""},
        {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]", true, 0xffffffffff600000,
         0xffffffffff601000, 0, 0, x, "[vsyscall]"},
        {"", false, 0, 0, 0, 0, 0, ""},
        {"1000-2000", false, 0, 0, 0, 0, 0, ""},
        {"2000-1000 r--p 00000000 00:00 0", false, 0, 0, 0, 0, 0, ""},
        {"1000-2000 r--p 00000000 08:01", false, 0, 0, 0, 0, 0, ""},
        {"zz-2000 r--p 00000000 08:01 5 /x", false, 0, 0, 0, 0, 0, ""},
    };
    for (const _tagMapsCase& c : cases) {
        SCOPED_TRACE(c.line);
        _tagMapsLine line;
        // The length is passed along because the parser works on a piece of a buffer. A wrong
        // verdict ends the test here, before fields that may not be filled are compared.
        ASSERT_EQ(ParseMapsLine(c.line, std::strlen(c.line), line), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.end, c.end);
        EXPECT_EQ(line.offset, c.offset);
        EXPECT_EQ(line.inode, c.inode);
        EXPECT_EQ(line.flags, c.flags);
        // The path comes as a pointer and a length, so it is rebuilt from both and not read as a
        // terminated string.
        EXPECT_EQ(std::string(line.path, line.pathLength), c.path);
    }
}

// Feeds `text` through a pipe, so reads arrive in pieces as from /proc.
std::vector<std::pair<_tagCoreMapping, std::string>> ReadMaps(const std::string& text, size_t lineCapacity,
                                                              size_t capacity = 64, size_t poolSize = 4096)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Nothing reads until the whole text is written, so the text must fit in the pipe's buffer; a
    // larger one would block here for good.
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The reader sees the end of input only once the write end is closed.
    close(fds[1]);
    std::vector<char> line(lineCapacity), pool(poolSize);
    std::vector<_tagCoreMapping> mappings(capacity);
    size_t n = ReadProcessMappings(fds[0], line.data(), line.size(), mappings.data(), capacity, pool.data(),
                                   pool.size());
    close(fds[0]);
    std::vector<std::pair<_tagCoreMapping, std::string>> result;
    for (size_t i = 0; i < n; ++i) {
        const _tagCoreMapping& m = mappings[i];
        // Names live in the shared pool as terminated strings and a mapping holds just an offset.
        // kNoPath has to be tested first, as it is no position in the pool.
        result.emplace_back(m, m.pathOffset == _tagCoreMapping::kNoPath ? "" : pool.data() + m.pathOffset);
    }
    return result;
}

TEST(CoreMappingsTest, ReadsEveryLineWhateverItsLength)
{
    std::string longPath = "/" + std::string(300, 'p');
    // Six lines go in and five mappings come out, because the garbage line is skipped without
    // stopping the reader. The last line counts although no newline ends it.
    std::string text = "1000-2000 r--p 00000000 08:01 7 /lib/a.so\n"
                       "2000-3000 r-xp 00001000 08:01 7 /lib/a.so\n"
                       "3000-4000 rw-p 00000000 00:00 0 \n"
                       "garbage line\n"
                       "4000-5000 r--p 00000000 08:01 9 " + longPath + "\n"
                       "5000-6000 rw-p 00000000 00:00 0 [heap]"; // no final newline
    auto maps = ReadMaps(text, 128);
    ASSERT_EQ(maps.size(), 5u);
    EXPECT_EQ(maps[0].second, "/lib/a.so");
    EXPECT_EQ(maps[1].second, "/lib/a.so");
    EXPECT_EQ(maps[0].first.pathOffset, maps[1].first.pathOffset) << "a repeated name is stored once";
    EXPECT_EQ(maps[2].second, "");
    // The overlong line keeps what fits of its name and does not swallow the next line.
    EXPECT_EQ(maps[3].first.start, 0x4000u);
    // The text before the name, "4000-5000 r--p 00000000 08:01 9 ", takes 32 characters, which
    // leaves 96 of the 128-byte line buffer for the path.
    EXPECT_EQ(maps[3].second, longPath.substr(0, 128 - 32));
    EXPECT_EQ(maps[4].first.start, 0x5000u);
    EXPECT_EQ(maps[4].second, "[heap]");
}

TEST(CoreMappingsTest, ReadsDontDumpMarksFromSmaps)
{
    // In smaps the attribute lines follow the mapping they belong to, so a "dd" in VmFlags marks
    // the mapping read last. "Add_mapping" starts with hex digits and "ddx" starts with "dd";
    // neither may be mistaken for an address or for the mark.
    std::string text = "1000-2000 rw-p 00000000 00:00 0 \n"
                       "Size:                  4 kB\n"
                       "AnonHugePages:         0 kB\n"
                       "VmFlags: rd wr mr mw me dd ac \n"
                       "2000-3000 rw-s 00000000 00:05 3 /dev/mem\n"
                       "VmFlags: rd wr sh mr mw me ms io pf dd\n"
                       "3000-4000 rw-p 00000000 00:00 0 \n"
                       "Add_mapping:           0 kB\n"
                       "VmFlags: rd wr mr mw me ddx ac\n";
    auto maps = ReadMaps(text, 256);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_TRUE(maps[0].first.flags & kMapDontDump);
    EXPECT_TRUE(maps[1].first.flags & kMapDontDump);
    EXPECT_FALSE(maps[2].first.flags & kMapDontDump);
    EXPECT_EQ(maps[1].second, "/dev/mem");
}

TEST(CoreMappingsTest, StopsAtCapacityAndKeepsMappingsWhoseNameDoesNotFit)
{
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += std::to_string(i + 1) + "000-" + std::to_string(i + 2) + "000 r--p 00000000 08:01 5 /lib/n" +
                std::to_string(i) + ".so\n";
    // Room for four mappings ends the reading at four of the ten lines.
    EXPECT_EQ(ReadMaps(text, 256, 4).size(), 4u);
    // "/lib/n0.so" takes 11 bytes with its terminator, so a pool of 20 bytes has no room for a
    // second name. The mappings themselves must all still be there.
    auto maps = ReadMaps(text, 256, 64, 20);
    ASSERT_EQ(maps.size(), 10u);
    EXPECT_EQ(maps[0].second, "/lib/n0.so");
    EXPECT_EQ(maps[9].first.pathOffset, _tagCoreMapping::kNoPath);
    // The flag survives the loss of the name, so later choices can still tell file memory from
    // anonymous memory.
    EXPECT_TRUE(maps[9].first.flags & kMapFileBacked);
}

// Builds a mapping by hand, without parsing. The inode defaults to 1 for files; anonymous and
// kernel mappings pass 0.
_tagCoreMapping Mapping(uint64_t start, uint64_t end, uint32_t flags, uint32_t pathOffset, uint64_t inode = 1)
{
    _tagCoreMapping m{};
    m.start = start;
    m.end = end;
    m.flags = flags;
    m.pathOffset = pathOffset;
    m.inode = inode;
    return m;
}

TEST(CoreMappingsTest, ChoosesWhatMemoryGoesIntoTheDump)
{
    const char pool[] = "[vvar]\0/dev/dri/card0\0/usr/share/data.bin\0/memfd:shm (deleted)\0[heap]";
    // Offsets of the names in the pool, counting the terminators: "[vvar]" takes 6 + 1 bytes, so
    // the device starts at 7, and its 14 + 1 bytes put the data file at 22. Changing a name moves
    // all the offsets after it.
    const uint32_t vvar = 0, device = 7, data = 22, memfd = 42, heap = 63, none = _tagCoreMapping::kNoPath;
    const uint32_t r = kMapRead, w = kMapWrite, s = kMapShared, f = kMapFileBacked;
    std::vector<_tagCoreMapping> maps = {
        Mapping(0x10000, 0x12000, r | w, heap, 0),      // heap: all
        Mapping(0x20000, 0x21000, r, vvar, 0),          // [vvar]: left out
        Mapping(0x30000, 0x32000, r | w | s | f, device), // device memory: left out
        Mapping(0x40000, 0x42000, w, none, 0),          // unreadable: left out
        Mapping(0x50000, 0x52000, r | s | f, data),     // shared file: segment, no contents
        Mapping(0x60000, 0x62000, r | w | s | f, memfd), // shared memory file: all
        Mapping(0x70000, 0x72000, r | w | f, data),     // private written file data: all
        Mapping(0x80000, 0x82000, r | w | kMapDontDump, none, 0), // kept out of dumps: segment, no contents
    };
    std::vector<uint64_t> scratch(512);
    CProcessMemory memory;
    // The scratch size is given in bytes: 512 entries of 8 bytes make 4096.
    ChooseDumpSizes(maps.data(), maps.size(), pool, memory, 4096, scratch.data(), scratch.size() * 8);
    // Two results are checked for each mapping. inCore says whether it gets a segment at all, and
    // dumpSize how many of its bytes are written. The shared data file is true with 0, so the dump
    // lists its address range without contents, while [vvar] is false and does not appear.
    const bool inCore[] = {true, false, false, false, true, true, true, true};
    const uint64_t dumped[] = {0x2000, 0, 0, 0, 0, 0x2000, 0x2000, 0};
    for (size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(maps[i].inCore, inCore[i]);
        EXPECT_EQ(maps[i].dumpSize, dumped[i]);
    }
}

// A read-only private file mapping goes in whole once a page of it was copied on write (relocated data that
// the loader write-protected afterwards); untouched, only an ELF header page would be copied.
TEST(CoreMappingsTest, ReadOnlyFileMappingIsDumpedOnceModified)
{
    // The test depends on pagemap to tell copied pages from file pages, so it is skipped where
    // that cannot be opened.
    int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        GTEST_SKIP() << "no /proc/self/pagemap here";
    close(pagemap);
    rsxtest::CTempFolder folder;
    std::string path = folder.Folder() + "data.bin";
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Two pages are needed so that a dump of the header page alone differs in size from a dump of
    // the whole mapping.
    std::vector<char> contents(2 * page, 'x');
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    std::memcpy(contents.data(), "\x7f" "ELF", 4);
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    void* untouched = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, fd, 0);
    void* written = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    // The mappings keep the file alive by themselves, so the descriptor is no longer needed.
    close(fd);
    ASSERT_NE(untouched, MAP_FAILED);
    ASSERT_NE(written, MAP_FAILED);
    // The volatile read really loads the page, so the test shows that a page merely being present
    // does not count as modified.
    static_cast<volatile char*>(untouched)[page]; // a file page, present but not private
    // Writing to a private mapping gives this process its own copy of the page. The file and the
    // other mapping stay as they were.
    static_cast<char*>(written)[page] = 'y';
    // Taking write access away again makes both mappings look the same by their permissions, as
    // the equal flags below reflect; what differs is the copied page.
    ASSERT_EQ(mprotect(written, 2 * page, PROT_READ), 0);

    const char pool[] = "/data.bin";
    std::vector<_tagCoreMapping> maps = {
        Mapping(reinterpret_cast<uintptr_t>(untouched), reinterpret_cast<uintptr_t>(untouched) + 2 * page,
                kMapRead | kMapFileBacked, 0),
        Mapping(reinterpret_cast<uintptr_t>(written), reinterpret_cast<uintptr_t>(written) + 2 * page,
                kMapRead | kMapFileBacked, 0),
    };
    std::vector<uint64_t> scratch(512);
    CProcessMemory memory;
    ASSERT_TRUE(memory.IsOpen());
    // Real addresses are used here because the choice depends on the state of this process's own
    // pages. The untouched mapping gives one page, the written one both.
    ChooseDumpSizes(maps.data(), maps.size(), pool, memory, page, scratch.data(), scratch.size() * 8);
    EXPECT_EQ(maps[0].dumpSize, page) << "an unmodified ELF file mapping gives its header page";
    EXPECT_EQ(maps[1].dumpSize, 2 * page);
    munmap(untouched, 2 * page);
    munmap(written, 2 * page);
}

} // namespace
