// The part-file merger: byte-exact joins, the single-part rename and what a failure leaves behind.
#include "acquisition/FStream.h"
#include "common/FileHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each byte becomes one wide character with no UTF-8 decoding, so the result names the same file
// only when the path is plain ASCII.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class AcquisitionMerge : public ::testing::Test {
protected:
    // The merger is one instance for the whole process. Dropping it after each test keeps its
    // receiver and last fault from reaching the next one.
    void TearDown() override { CFStream::DestroyInstance(); }

    // Turns the callback interface into a plain call: the receiver fulfils a promise and the
    // caller blocks on its future. A promise can be fulfilled only once, so the receiver must be
    // called exactly once per merge; if it is never called, the test hangs here.
    MergedFiles RunMerge(const std::multimap<std::wstring, std::wstring>& parts)
    {
        std::promise<MergedFiles> done;
        CFStream::Instance()->Merge(parts, [&](const MergedFiles& files) { done.set_value(files); });
        auto result = done.get_future().get();
        // The receiver holds `done` by reference, so the merge has to be over before this function
        // returns. Waiting also lets a test look at the files and at GetLastFault() once nothing
        // is changing them.
        CFStream::Instance()->WaitMerge();
        return result;
    }

    // Destroyed with the fixture object, which happens after TearDown has dropped the merger.
    rsxtest::CTempFolder dir_;
};

} // namespace

TEST_F(AcquisitionMerge, JoinsPartsInSegmentOrderAndRemovesThem)
{
    std::string target = dir_.Folder() + "big.run";
    // Three different letters and three very different lengths (3000000, 6 and 70000 bytes) make a
    // swapped, shortened or doubled part show up in the comparison of the whole file.
    std::string a(3000000, 'a'), b = "middle", c(70000, 'c');
    rsxtest::WriteFile(target + "_0", a);
    rsxtest::WriteFile(target + "_1", b);
    rsxtest::WriteFile(target + "_2", c);
    rsxtest::WriteFile(target, "old content that must go");
    std::multimap<std::wstring, std::wstring> parts;
    // A multimap keeps entries with equal keys in the order of insertion, so the order of these
    // calls is the segment order the merger sees.
    for (int i = 0; i < 3; ++i)
        parts.emplace(W(target), W(target + "_" + std::to_string(i)));
    MergedFiles result = RunMerge(parts);
    EXPECT_EQ(rsxtest::ReadFile(target), a + b + c);
    // The result has the target as its key and the path of the last part as its value, not the
    // path of the joined file.
    EXPECT_EQ(result.at(W(target)), W(target + "_2"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(IsExistingFile(W(target + "_" + std::to_string(i))));
}

TEST_F(AcquisitionMerge, OnePartIsRenamedNotCopied)
{
    std::string target = dir_.Folder() + "small.run";
    rsxtest::WriteFile(target + "_0", "payload");
    // A file already stands at the target, so the rename also has to replace it.
    rsxtest::WriteFile(target, "stale");
    struct stat before {};
    ASSERT_EQ(stat((target + "_0").c_str(), &before), 0);
    MergedFiles result = RunMerge({{W(target), W(target + "_0")}});
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // A rename keeps the inode while a copy would make a new one, so equal inode numbers prove
    // that the data was not copied.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(rsxtest::ReadFile(target), "payload");
    EXPECT_EQ(result.size(), 1u);
}

TEST_F(AcquisitionMerge, MissingPartEndsTheMergeAndKeepsLaterParts)
{
    std::string first = dir_.Folder() + "a.run";
    std::string second = dir_.Folder() + "b.run";
    rsxtest::WriteFile(first + "_0", "x");
    rsxtest::WriteFile(first + "_2", "z");  // _1 is missing
    rsxtest::WriteFile(second + "_0", "1");
    rsxtest::WriteFile(second + "_1", "2");
    // The multimap orders targets by path, so a.run is merged before b.run. Part _0 of a.run is
    // there, _1 is not, and the merge stops at that gap: a.run_2 and both parts of b.run must be
    // left as they were.
    std::multimap<std::wstring, std::wstring> parts{{W(first), W(first + "_0")},
                                                    {W(first), W(first + "_1")},
                                                    {W(first), W(first + "_2")},
                                                    {W(second), W(second + "_0")},
                                                    {W(second), W(second + "_1")}};
    MergedFiles result = RunMerge(parts);
    ASSERT_EQ(result.size(), 1u);  // the failing target is reported, the next one never started
    EXPECT_TRUE(result.count(W(first)));
    EXPECT_TRUE(IsExistingFile(W(first + "_2")));
    EXPECT_TRUE(IsExistingFile(W(second + "_0")));
}

TEST_F(AcquisitionMerge, OnlyTheLatestReceiverHearsAMerge)
{
    std::string target = dir_.Folder() + "c.run";
    rsxtest::WriteFile(target + "_0", "one");
    // A plain int is enough: set_value() comes after the increment and get() waits for it, so the
    // count is visible here whichever thread ran the receiver.
    int firstCalls = 0;
    std::promise<void> firstDone;
    CFStream::Instance()->Merge({{W(target), W(target + "_0")}}, [&](const MergedFiles&) {
        ++firstCalls;
        firstDone.set_value();
    });
    firstDone.get_future().get();
    // The first merge renamed this part to the target, so it has to be written again before the
    // second merge.
    rsxtest::WriteFile(target + "_0", "two");
    // RunMerge passes a receiver of its own, which takes the place of the first. Were the first
    // still called, the count would reach 2.
    RunMerge({{W(target), W(target + "_0")}});
    EXPECT_EQ(firstCalls, 1);
}

TEST_F(AcquisitionMerge, MergeOutOfSpaceLeavesNoPartialTarget)
{
    // Two 400 KiB parts on a 1 MiB file system: the first becomes the target by a rename, the second's copy
    // finds no room left.
    rsxtest::CSmallTmpfs disk(dir_.Folder() + "small", 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    std::string target = dir_.Folder() + "small/x.run";
    rsxtest::WriteFile(target + "_0", std::string(400 * 1024, 'a'));
    rsxtest::WriteFile(target + "_1", std::string(400 * 1024, 'b'));
    // The filler brings the use to 400 + 400 + 150 = 950 of 1024 KiB. At most 74 KiB are free when
    // the second part's turn comes, while the rename of the first part needs no room for data.
    rsxtest::WriteFile(dir_.Folder() + "small/filler", std::string(150 * 1024, 'f'));
    std::multimap<std::wstring, std::wstring> parts{{W(target), W(target + "_0")}, {W(target), W(target + "_1")}};
    MergedFiles result = RunMerge(parts);
    EXPECT_EQ(result.count(W(target)), 1u) << "a failed target is still reported";
    EXPECT_FALSE(IsExistingFile(W(target))) << "no partial target is left to be stamped and taken from the cache";
    // The part whose copy failed must survive, even though the target it was being added to is
    // removed.
    EXPECT_TRUE(IsExistingFile(W(target + "_1")));
}

// A part file replaced by a link is never followed: its target fails, nothing is renamed into place, the file
// the link points to keeps its bytes.
TEST_F(AcquisitionMerge, PartThatIsALinkFailsItsTargetAndIsNotFollowed)
{
    struct _tagRow {
        const char* what;
        int parts;
        int linked;  // which part is a link
    };
    // One part takes the rename alone, and two parts add the copying step, so a link is met in
    // both: as the file to be renamed (rows one and two) and as the file to be read (row three).
    const _tagRow rows[] = {{"the only part", 1, 0}, {"the first of two", 2, 0}, {"the second of two", 2, 1}};
    for (const _tagRow& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows share one folder, so the two numbers go into the name to keep their files
        // apart: linked10.run, linked20.run and linked21.run.
        std::string target = dir_.Folder() + "linked" + std::to_string(row.parts) + std::to_string(row.linked) + ".run";
        std::string outside = target + ".elsewhere";
        rsxtest::WriteFile(outside, "someone else's file");
        std::multimap<std::wstring, std::wstring> parts;
        for (int i = 0; i < row.parts; ++i) {
            std::string part = target + "_" + std::to_string(i);
            if (i == row.linked)
                ASSERT_EQ(symlink(outside.c_str(), part.c_str()), 0);
            else
                rsxtest::WriteFile(part, "segment " + std::to_string(i));
            parts.emplace(W(target), W(part));
        }
        MergedFiles result = RunMerge(parts);
        EXPECT_EQ(result.count(W(target)), 1u);
        struct stat info {};
        // lstat looks at the name itself. With stat, a link moved to the target would be judged by
        // the file it points to, and a dangling one would pass for nothing at all.
        EXPECT_NE(lstat(target.c_str(), &info), 0) << "nothing stands at the target";
        EXPECT_EQ(rsxtest::ReadFile(outside), "someone else's file");
        EXPECT_NE(CFStream::Instance()->GetLastFault().error, 0);
    }
}

// The later parts move into the first one's file step by step and are freed as they go: two 6 MiB parts join
// on a file system of 17 MiB, which could not also hold a whole copy of the second part.
TEST_F(AcquisitionMerge, JoiningNeedsLittleMoreRoomThanTheFile)
{
    rsxtest::CSmallTmpfs disk(dir_.Folder() + "tight", 17 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    std::string target = dir_.Folder() + "tight/x.run";
    std::string a(6 << 20, 'a'), b(6 << 20, 'b');
    // Each 4 KiB page of the second part starts with its page number modulo 256, so neighbouring
    // pages differ and a block that lands in the wrong place is noticed. The numbers start again
    // after 256 pages, that is every 1 MiB.
    for (size_t i = 0; i < b.size(); i += 4096)
        b[i] = static_cast<char>(i / 4096);
    rsxtest::WriteFile(target + "_0", a);
    rsxtest::WriteFile(target + "_1", b);
    MergedFiles result = RunMerge({{W(target), W(target + "_0")}, {W(target), W(target + "_1")}});
    // Zero means that no fault was recorded. It is checked ahead of the contents so that a lack of
    // room is reported as such.
    EXPECT_EQ(CFStream::Instance()->GetLastFault().error, 0);
    EXPECT_EQ(rsxtest::ReadFile(target), a + b);
    EXPECT_FALSE(IsExistingFile(W(target + "_1")));
}
