// The segment plan: one segment up to 100 MiB, else one per logical processor plus the remainder.
#include "acquisition/SegmentPlan.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(AcquisitionSegmentPlan, HundredMebibytesIsOneSegment)
{
    // 104857600 bytes are exactly 100 MiB, the largest size that is not split however many
    // processors there are.
    _tagSegmentPlan plan = PlanSegments(104857600, 4);
    EXPECT_EQ(plan.unit, 104857600u);
    EXPECT_EQ(plan.count, 1u);
    EXPECT_EQ(SegmentLength(plan, 104857600, 0), 104857600u);
}

TEST(AcquisitionSegmentPlan, OneByteMoreSplitsPerProcessorWithARemainder)
{
    // 104857601 / 4 gives a unit of 26214400 with 1 byte over. The rest gets a segment of its own,
    // so four processors make five segments.
    const uint32_t size = 104857601;
    _tagSegmentPlan plan = PlanSegments(size, 4);
    EXPECT_EQ(plan.unit, 26214400u);
    ASSERT_EQ(plan.count, 5u);
    // Holds the end of the segments seen so far. Each start must equal it, so the plan can have
    // neither a gap nor an overlap, and the sum must come to the file size.
    uint64_t covered = 0;
    for (uint32_t i = 0; i < plan.count; ++i) {
        EXPECT_EQ(SegmentStart(plan, i), covered);
        covered += SegmentLength(plan, size, i);
    }
    EXPECT_EQ(SegmentLength(plan, size, 4), 1u);
    EXPECT_EQ(covered, size);
}

TEST(AcquisitionSegmentPlan, OneProcessorOrSmallFilesGiveOneSegment)
{
    // With one processor the unit is the whole file, so nothing is left over for a second segment.
    EXPECT_EQ(PlanSegments(104857601, 1).count, 1u);
    EXPECT_EQ(PlanSegments(1, 8).count, 1u);
    // An empty file has no segments at all, so callers cannot count on segment 0.
    EXPECT_EQ(PlanSegments(0, 8).count, 0u);
    _tagSegmentPlan largest = PlanSegments(4294967295u, 4);
    EXPECT_EQ(largest.unit, 1073741823u);
    EXPECT_EQ(largest.count, 5u);  // four whole units and a 3-byte rest
}

TEST(AcquisitionDownloadNames, NamesMustStayInsideTheDownloadsFolder)
{
    EXPECT_TRUE(IsUsableDownloadName(L"BrindlexRestorixSetup.run"));
    // Leading dots are fine in a longer name; only "." and "..", which mean folders, are refused.
    EXPECT_TRUE(IsUsableDownloadName(L"..run"));
    EXPECT_FALSE(IsUsableDownloadName(L""));
    EXPECT_FALSE(IsUsableDownloadName(L"."));
    EXPECT_FALSE(IsUsableDownloadName(L".."));
}

// The part files add "_" and the segment number to the name, and the file system takes 255 bytes per name.
TEST(AcquisitionDownloadNames, NamesLeaveRoomForThePartFileSuffix)
{
    struct _tagCase {
        unsigned processors;
        size_t bytes;  // of an ASCII name
        bool usable;
    };
    // With a remainder the last segment's number equals the processor count, so the suffix is "_8"
    // for 8, "_16" for 16 and "_128" for 128. That leaves 255 - 2 = 253, 255 - 3 = 252 and 255 - 4
    // = 251 bytes for the name. A count of 0 is treated like 1.
    const _tagCase cases[] = {
        {1, 253, true}, {1, 254, false}, {1, 255, false}, {0, 253, true},   {0, 254, false},
        {8, 253, true}, {8, 254, false}, {16, 252, true}, {16, 253, false}, {128, 251, true},
        {128, 252, false},
    };
    rsxtest::CTempFolder folder;
    for (const auto& c : cases) {
        // The four bytes taken off come back as ".run", so the name is exactly c.bytes long.
        std::wstring name(c.bytes - 4, L'a');
        name += L".run";
        std::string fault = DownloadNameFault(name, c.processors);
        EXPECT_EQ(fault.empty(), c.usable) << c.processors << " processors, " << c.bytes << " bytes: " << fault;
        if (!c.usable) {
            EXPECT_NE(fault.find(std::to_string(c.bytes) + " bytes"), std::string::npos) << fault;
        } else {
            // The last segment's part file of an accepted name can be made.
            unsigned last = c.processors == 0 ? 1 : c.processors;
            std::string part = folder.Folder() + std::string(name.begin(), name.end()) + "_" + std::to_string(last);
            // O_EXCL makes the call succeed only if it creates the file, so a success proves that
            // the file system accepted the full name.
            int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            EXPECT_GE(fd, 0) << part.size();
            if (fd >= 0)
                close(fd);
            // The rows for 0 and 1 processors lead to the same part name, and the second would
            // fail on O_EXCL if the file were still there.
            unlink(part.c_str());
        }
    }
    // Bytes count, not characters: 127 two-byte letters are 254 bytes.
    EXPECT_FALSE(DownloadNameFault(std::wstring(127, L'\u00e9'), 1).empty());
    // 126 letters are 252 bytes, and with the two-byte suffix 254, which fits.
    EXPECT_TRUE(DownloadNameFault(std::wstring(126, L'\u00e9'), 1).empty());
    EXPECT_EQ(DownloadNameFault(L"..", 4), "names no file");
    EXPECT_FALSE(IsUsableDownloadName(std::wstring(255, L'a')));
}

TEST(AcquisitionDownloadNames, AddressesThatWouldWriteOneFileClash)
{
    struct _tagCase {
        std::vector<std::string> addresses;
        std::wstring clash;
    };
    // The file name is what follows the last slash, without the query. Two addresses clash when
    // their names are equal, or when one name is the other plus "_" and digits (a part file), "_p"
    // (the record) or "_t" (its temporary name). The longer name is reported, whichever address
    // comes first. A bare "_", another letter or a difference in case is no clash, nor is "_p" on
    // its own.
    const _tagCase cases[] = {
        {{"https://h/a/x.run", "https://h/b/x.run"}, L"x.run"},
        {{"https://h/x.run?v=1", "https://h/x.run?v=2"}, L"x.run"},
        {{"https://h/x.run", "https://h/x.run_0"}, L"x.run_0"},
        {{"https://h/x.run", "https://h/x.run_12"}, L"x.run_12"},
        {{"https://h/x.run", "https://h/x.run_p"}, L"x.run_p"},
        {{"https://h/x.run_t", "https://h/x.run"}, L"x.run_t"},
        {{"https://h/x.run_p"}, L""},
        {{"https://h/x.run", "https://h/y.run", "https://h/x.run_"}, L""},
        {{"https://h/x.run", "https://h/x.run_a"}, L""},
        {{"https://h/x.run", "https://h/X.run"}, L""},
        {{"https://h/x.run"}, L""},
    };
    for (const auto& c : cases) {
        ManifestMap map;
        for (const auto& address : c.addresses)
            map.emplace(address, 1u);
        EXPECT_EQ(FindClashingDownloadName(map), c.clash) << c.addresses.front() << " " << c.addresses.back();
    }
}
