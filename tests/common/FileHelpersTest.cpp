/*
 * Checks the file helpers against real files in a temporary folder: setting and reading write
 * times, matching a file by time and size, and telling files from folders. The fixture makes a
 * fresh folder for each test, and Make() fills it with files of a chosen size.
 */
#include "common/FileHelpers.h"

#include "tests/support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class FileHelpers : public testing::Test {
protected:
    std::wstring Make(const std::string& name, size_t size)
    {
        // The stream is a temporary, so the file is flushed and closed before its path is
        // returned.
        std::ofstream(temp.Folder() + name, std::ios::binary) << std::string(size, 'x');
        return temp.WFolder() + std::wstring(name.begin(), name.end());
    }
    rsxtest::CTempFolder temp;
};

TEST_F(FileHelpers, WriteTimeRoundTripsInWholeSeconds)
{
    std::wstring file = Make("f.run", 10);
    ASSERT_TRUE(SetFileWriteTime(file, 1700000000));
    EXPECT_EQ(GetFileWriteTime(file), 1700000000);
    EXPECT_EQ(GetFileWriteTime(temp.WFolder() + L"missing"), 0);
    EXPECT_FALSE(SetFileWriteTime(temp.WFolder() + L"missing", 1));
}

TEST_F(FileHelpers, FileMatchesNeedsExistingFileTimeAndSize)
{
    std::wstring file = Make("f.run", 10);
    ASSERT_TRUE(SetFileWriteTime(file, 1600000000));
    // The missing path is asked for with time 0, the value GetFileWriteTime gives for it, and the
    // folder with its own time and size, so a match on numbers alone is not enough.
    struct Case {
        std::wstring path;
        int64_t time;
        uint64_t size;
        bool expected;
    } cases[] = {
        {file, 1600000000, 10, true},
        {file, 1600000001, 10, false},
        {file, 1600000000, 11, false},
        {temp.WFolder() + L"missing", 0, 0, false},
        {temp.WFolder(), GetFileWriteTime(temp.WFolder()), static_cast<uint64_t>(GetFileSize(temp.WFolder())), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileMatches(c.path, c.time, c.size), c.expected) << testing::PrintToString(c.path);
}

TEST_F(FileHelpers, ExistenceAndRemoval)
{
    std::wstring file = Make("g", 1);
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(temp.WFolder()));
    EXPECT_TRUE(IsExistingFolder(temp.WFolder()));
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(IsExistingFile(file));
    EXPECT_TRUE(RemoveFile(file)) << "a file that is already gone counts as removed";
}

} // namespace
