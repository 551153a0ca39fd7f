// The record beside a file's part files: written whole for this user alone, read back as written, and never
// read or written through a link.
#include "acquisition/PartRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

_tagPartRecord SampleRecord()
{
    _tagPartRecord record;
    record.address = "https://127.0.0.1/download/x.run?v=2";
    record.size = 300000000;
    record.time = 1700000000;
    record.plan = PlanSegments(record.size, 4);
    return record;
}

} // namespace

TEST(AcquisitionPartRecord, ReadsBackWhatWasWrittenForThisUserAlone)
{
    rsxtest::CTempFolder folder;
    const std::wstring target = folder.WFolder() + L"x.run";
    ASSERT_TRUE(WritePartRecord(target, SampleRecord()));
    _tagPartRecord read;
    ASSERT_TRUE(ReadPartRecord(target, read));
    EXPECT_TRUE(read == SampleRecord());
    struct stat info {};
    ASSERT_EQ(stat((folder.Folder() + "x.run_p").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(folder.Folder() + "x.run_t"));

    // A record cut short or of another format is no record.
    rsxtest::WriteFile(folder.Folder() + "x.run_p", "restorix-parts 1\nhttps://h/x.run\n300\n");
    EXPECT_FALSE(ReadPartRecord(target, read));
    EXPECT_TRUE(RemovePartRecord(target));
    EXPECT_FALSE(ReadPartRecord(target, read));
}

TEST(AcquisitionPartRecord, LinksAreNeitherReadNorWrittenThrough)
{
    rsxtest::CTempFolder folder;
    const std::wstring target = folder.WFolder() + L"x.run";
    const std::string elsewhere = folder.Folder() + "elsewhere";
    ASSERT_TRUE(WritePartRecord(folder.WFolder() + L"other.run", SampleRecord()));
    fs::rename(folder.Folder() + "other.run_p", elsewhere);

    fs::create_symlink(elsewhere, folder.Folder() + "x.run_p");
    _tagPartRecord read;
    EXPECT_FALSE(ReadPartRecord(target, read));

    // A link planted at the temporary name is replaced, and the file it points to keeps its bytes.
    const std::string before = rsxtest::ReadFile(elsewhere);
    fs::create_symlink(elsewhere, folder.Folder() + "x.run_t");
    _tagPartRecord changed = SampleRecord();
    changed.time += 1;
    ASSERT_TRUE(WritePartRecord(target, changed));
    EXPECT_EQ(rsxtest::ReadFile(elsewhere), before);
    EXPECT_FALSE(fs::is_symlink(folder.Folder() + "x.run_p"));
    ASSERT_TRUE(ReadPartRecord(target, read));
    EXPECT_TRUE(read == changed);
}

TEST(AcquisitionPartRecord, NumbersOutsideTheirFieldAreRefused)
{
    const std::string head = "restorix-parts 1\nhttps://h/x.run\n";
    struct {
        const char* numbers;  // size, time, unit, count
        bool taken;
    } rows[] = {
        {"4294967295\n9223372036854775807\n4294967295\n4294967295\n", true},
        {"4294967296\n1\n1\n1\n", false},
        {"1\n9223372036854775808\n1\n1\n", false},
        // Twenty digits whose value wraps around 2^64 to a small number.
        {"1\n18446744073709551617\n1\n1\n", false},
        {"1\n-1\n1\n1\n", false},
        {"1\n+1\n1\n1\n", false},
        {"1\n1 \n1\n1\n", false},
    };
    for (const auto& row : rows) {
        _tagPartRecord record;
        EXPECT_EQ(ParsePartRecord(head + row.numbers, record), row.taken) << row.numbers;
    }
}
