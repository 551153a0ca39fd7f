// The core file writer's buffering and holes.
#include "platform/linux/CoreFileParts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(CoreWriterTest, WritesThroughASmallBufferAndLeavesHolesForSkippedRanges)
{
    rsxtest::CTempFolder folder;
    std::string path = folder.Folder() + "core";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Smaller than the 29-byte header, so a single Write has to pass through or around the buffer
    // and still keep the bytes in order.
    char buffer[7];
    CCoreWriter out(fd, buffer, sizeof buffer);
    out.Write("header-longer-than-the-buffer", 29);
    out.Skip(3);
    out.Skip(4 << 20);
    out.Write("tail", 4);
    // Leaves 5 bytes of padding with no write after them, so Finish has to bring the file to its
    // full length.
    out.PadTo(out.Position() + 5);
    out.PadTo(10); // already past: nothing happens
    uint64_t end = out.Position();
    EXPECT_TRUE(out.Finish());
    close(fd);

    EXPECT_EQ(end, 29u + 3 + (4u << 20) + 4 + 5);
    std::string data = rsxtest::ReadFile(path);
    ASSERT_EQ(data.size(), end) << "a trailing hole still counts in the length";
    EXPECT_EQ(data.substr(0, 29), "header-longer-than-the-buffer");
    // The first nonzero byte after the header must be the "t" of "tail", at 29 + 3 + 4194304 =
    // 4194336, so both skipped ranges read as zeros.
    EXPECT_EQ(data.find_first_not_of('\0', 29), 29u + 3 + (4u << 20));
    EXPECT_EQ(data.substr(29 + 3 + (4 << 20), 4), "tail");
    EXPECT_EQ(data.find_first_not_of('\0', data.size() - 5), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // st_blocks counts units of 512 bytes. The file is over 4 MiB long but must occupy less than 1
    // MiB.
    EXPECT_LT(info.st_blocks * 512, 1 << 20) << "skipped ranges take no disk space";
}

TEST(CoreWriterTest, AFailedWriteMakesFinishFail)
{
    rsxtest::CTempFolder folder;
    std::string path = folder.Folder() + "core";
    // Opened for reading only, so every write to it fails.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    char buffer[16];
    CCoreWriter out(fd, buffer, sizeof buffer);
    // 23 bytes do not fit in the 16-byte buffer, so the failure happens before Finish. The writer
    // has to remember it through the later Skip and Write calls, which report nothing here.
    out.Write("more than sixteen bytes", 23);
    out.Skip(100);
    out.Write("x", 1);
    EXPECT_FALSE(out.Finish());
    close(fd);
}

} // namespace
