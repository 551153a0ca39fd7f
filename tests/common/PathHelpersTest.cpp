/*
 * Checks the path helpers: the pure text functions that trim, compare and split paths and URLs,
 * and the one that creates a chain of folders on disk. The text tests are tables of input and
 * expected result, while the folder tests work in a temporary folder.
 */
#include "common/PathHelpers.h"

#include "common/FileHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(PathHelpers, TrimTrailing)
{
    // All trailing separators go, not just one, so the root "/" becomes empty.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/opt/", L"/opt"},
        {L"/opt///", L"/opt"},
        {L"/opt", L"/opt"},
        {L"/", L""},
        {L"C:\\Program Files\\", L"C:\\Program Files\\"},  // "\" is an ordinary character here
        {L"", L""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimTrailing(in, L'/'), out) << testing::PrintToString(in);
}

TEST(PathHelpers, LastComponentEquals)
{
    // "/" with an empty name is still no match: a path that ends in "/" has no last component to
    // compare.
    struct Case {
        std::wstring path, name;
        bool expected;
    } cases[] = {
        {L"/opt/Brindlex Restorix", L"Brindlex Restorix", true},
        {L"/opt/brindlex restorix", L"Brindlex Restorix", false},  // exact match only
        {L"/opt/Brindlex Restorix/", L"Brindlex Restorix", false},  // last "/" is the last character
        {L"Brindlex Restorix", L"Brindlex Restorix", false},        // no "/" at all
        {L"/", L"", false},
        {L"/a\\Brindlex Restorix", L"Brindlex Restorix", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastComponentEquals(c.path, c.name), c.expected) << testing::PrintToString(c.path);
}

TEST(PathHelpers, ParentFolder)
{
    // The cut is at the last "/", so "/opt/" gives "/opt" and not the root. A path with no "/", or
    // with only the leading one, has an empty parent.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/opt/Brindlex Restorix/Brindlex Restorix", L"/opt/Brindlex Restorix"},
        {L"/opt", L""},  // the only "/" is the first character
        {L"relative/file", L"relative"},
        {L"file", L""},
        {L"/opt/", L"/opt"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ParentFolder(in), out) << testing::PrintToString(in);
}

TEST(PathHelpers, FileNameFromUrlAndPath)
{
    // The name starts after the last "/" of the whole URL and ends at the first "?" or "&" behind
    // it. In "file.run?x=1/2" the last "/" is in the query, which leaves "2". Names are cut to 255
    // characters, so 300 become 255.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h.example/download/rsx8/BrindlexRestorixSetup.run", "BrindlexRestorixSetup.run"},
        {"https://h.example/a/file.run?x=1/2", "2"},  // the last "/" wins, even inside the query
        {"https://h.example/a/file.run&token", "file.run"},
        {"https://h.example/a/", ""},
        {"noslash?q", "noslash"},
        {"https://h.example/" + std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(FileNameFromUrl(url), name) << url;
        // The wide overload must agree with the narrow one; copying character by character is
        // enough because the URLs here are ASCII.
        EXPECT_EQ(FileNameFromUrl(std::wstring(url.begin(), url.end())), std::wstring(name.begin(), name.end())) << url;
    }
    EXPECT_EQ(FileNameFromPath(L"/home/u/Downloads/x.run"), L"x.run");
}

TEST(PathHelpers, CreateFolderChainCreatesEveryMissingFolder)
{
    rsxtest::CTempFolder temp;
    std::wstring deep = temp.WFolder() + L"a/b c/d/";
    ASSERT_TRUE(CreateFolderChain(deep));
    // Asked without the trailing "/" that the chain was created with; the blank in "b c" is part
    // of the folder name.
    EXPECT_TRUE(IsExistingFolder(temp.WFolder() + L"a/b c/d"));
    EXPECT_TRUE(CreateFolderChain(deep)) << "an existing chain is fine";
}

TEST(PathHelpers, CreateFolderChainRefusals)
{
    rsxtest::CTempFolder temp;
    // An empty path and paths of nothing but "/" name no folder to create, so they are refused
    // rather than counted as existing.
    EXPECT_FALSE(CreateFolderChain(L""));
    EXPECT_FALSE(CreateFolderChain(L"/"));
    EXPECT_FALSE(CreateFolderChain(L"///"));
    // One single name of 5000 characters, far more than common file systems take.
    EXPECT_FALSE(CreateFolderChain(temp.WFolder() + std::wstring(5000, L'x')));

    // A file in the way stops the chain.
    std::string blocker = temp.Folder() + "file";
    FILE* f = fopen(blocker.c_str(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    EXPECT_FALSE(CreateFolderChain(temp.WFolder() + L"file/sub"));
}

} // namespace
