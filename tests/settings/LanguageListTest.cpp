/*
 * Checks how CLanguageTable turns a language list into two maps: display name to language code,
 * and language code to installer language. Each parameterised case runs twice, once from bytes in
 * memory and once from a file written below a temporary folder, and both must give the same
 * complete maps. Two generated lists place their last line on either side of the reader's size
 * limit. The remaining tests cover what builds up over several reads into one table and the lookup
 * of a single code.
 */
#include "settings/LanguageTable.h"

#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

using Pairs = std::map<std::wstring, std::wstring>;

// Both maps are compared whole, so an entry too many fails a case just as a missing one does.
struct ListCase {
    const char* name;
    std::string bytes;
    Pairs displayNames;
    Pairs installerLanguages;
};

// A list whose line "Z=z\r\n" starts at byte `zStart`, so its CR LF ends at zStart + 5 bytes.
std::string ListWithLastLineAt(size_t zStart)
{
    // The first two lines take 12 + 5 = 17 bytes, "F=" 2 and the filler's CR LF 2, which leaves
    // zStart - 21 letters: 997 for a zStart of 1018. The expected values below repeat that 21. A
    // zStart under 21 would wrap around, as the arithmetic is unsigned.
    std::string text = "[Language]\r\nA=a\r\n";
    std::string filler = "F=";
    filler += std::string(zStart - text.size() - filler.size() - 2, 'f');
    return text + filler + "\r\nZ=z\r\n";
}

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class LanguageListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LanguageListTest, ParsesTheList)
{
    const ListCase& c = GetParam();
    CLanguageTable table;
    table.ParseLanguageList(c.bytes);
    EXPECT_EQ(table.GetDisplayNames(), c.displayNames);
    EXPECT_EQ(table.GetInstallerLanguages(), c.installerLanguages);

    // The file read gives the same result as the bytes.
    rsxtest::CTempFolder temp;
    rsxtest::WriteBytes(temp.Folder() + "skin_anima/Language.ini", c.bytes);
    // A fresh table is needed: entries add up over reads, so the first table would still hold the
    // right answer if the file read did nothing.
    CLanguageTable fromFile;
    fromFile.ReadLanguageList(temp.WFolder());
    EXPECT_EQ(fromFile.GetDisplayNames(), c.displayNames);
    EXPECT_EQ(fromFile.GetInstallerLanguages(), c.installerLanguages);
}

const std::string kBig1023 = ListWithLastLineAt(1018);  // "Z=z\r\n" ends on the 1,023rd byte
const std::string kBig1024 = ListWithLastLineAt(1019);  // its LF is the 1,024th byte

// A line splits at its first two usable equals signs and the rest stays whole: "C=c=see=more"
// gives the code "c" and the installer language "see=more". In "A==x" the second sign directly
// follows the first and counts as part of the code, "=x". For kBig1024 the limit cuts off only the
// last LF, yet the whole "Z=z" line is lost. The list with a NUL needs the s suffix, or the string
// would end there. "\xA7" and "ais" are separate literals because the escape would otherwise take
// in the "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageListTest,
    ::testing::Values(
        ListCase{"HeaderAndTwoLines", "[Language]\r\nDeutsch=de=german\r\nFran\xC3\xA7" "ais=fr=french\r\n",
                 {{L"Deutsch", L"de"}, {L"Fran\u00E7ais", L"fr"}},
                 {{L"de", L"german"}, {L"fr", L"french"}}},
        ListCase{"FirstLineDroppedWhateverItHolds", "Deutsch=de=german\r\nEnglish=en=english\r\n",
                 {{L"English", L"en"}}, {{L"en", L"english"}}},
        ListCase{"EmptyLineEndsTheList", "[L]\r\nA=a\r\n\r\nB=b\r\n", {{L"A", L"a"}}, {}},
        ListCase{"LastLineWithoutCrLfNotRead", "[L]\r\nA=a\r\nB=b=bee", {{L"A", L"a"}}, {}},
        ListCase{"LfAloneIsNoLineEnd", "[L]\nA=a\nB=b\n", {}, {}},
        ListCase{"NoLineEndAtAll", "[Language]", {}, {}},
        ListCase{"TwoAndThreeParts", "[L]\r\nA=a\r\nB=b=bee\r\nC=c=see=more\r\n",
                 {{L"A", L"a"}, {L"B", L"b"}, {L"C", L"c"}}, {{L"b", L"bee"}, {L"c", L"see=more"}}},
        ListCase{"DuplicateDisplayNameKeepsTheFirst", "[L]\r\nA=a=one\r\nA=b=two\r\n", {{L"A", L"a"}},
                 {{L"a", L"one"}, {L"b", L"two"}}},
        ListCase{"DuplicateCodeKeepsItsFirstInstallerLanguage", "[L]\r\nA=a=one\r\nB=a=two\r\n",
                 {{L"A", L"a"}, {L"B", L"a"}}, {{L"a", L"one"}}},
        ListCase{"LinesWithoutUsableEqualsSkipped", "[L]\r\nnoequals\r\n=x\r\nA=a\r\n", {{L"A", L"a"}}, {}},
        ListCase{"EqualsFirstInTheRestBelongsToTheCode", "[L]\r\nA==x\r\nB=\r\n", {{L"A", L"=x"}, {L"B", L""}},
                 {}},
        ListCase{"InvalidUtf8GivesEmptyTexts", "[L]\r\n\xFF\xFE=de=german\r\nA=\xC3(=x\r\n",
                 {{L"", L"de"}, {L"A", L""}}, {{L"de", L"german"}, {L"", L"x"}}},
        ListCase{"TextEndsAtTheFirstNul", "[L]\r\nA=a\r\n\0B=b\r\n"s, {{L"A", L"a"}}, {}},
        ListCase{"Utf16YieldsNothing", rsxtest::Utf16le(L"[L]\r\nA=a\r\n"), {}, {}},
        ListCase{"LastLineEndingOnByte1023IsRead", kBig1023,
                 {{L"A", L"a"}, {L"F", std::wstring(1018 - 21, L'f')}, {L"Z", L"z"}}, {}},
        ListCase{"LineCutAtByte1023IsNotRead", kBig1024,
                 {{L"A", L"a"}, {L"F", std::wstring(1019 - 21, L'f')}}, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Guards the arithmetic of ListWithLastLineAt: with other sizes the two boundary cases would no
// longer test the limit.
TEST(LanguageList, SizesOfTheBoundaryLists)
{
    EXPECT_EQ(kBig1023.size(), 1023u);
    EXPECT_EQ(kBig1024.size(), 1024u);
}

TEST(LanguageList, MissingOrEmptyFileLeavesTheMaps)
{
    rsxtest::CTempFolder temp;
    CLanguageTable table;
    table.ParseLanguageList("[L]\r\nA=a=x\r\n");
    // The first read finds no file and the second an empty one; neither may clear what was parsed
    // before.
    table.ReadLanguageList(temp.WFolder());
    rsxtest::WriteBytes(temp.Folder() + "skin_anima/Language.ini", "");
    table.ReadLanguageList(temp.WFolder());
    EXPECT_EQ(table.GetDisplayNames(), (Pairs{{L"A", L"a"}}));
    EXPECT_EQ(table.GetInstallerLanguages(), (Pairs{{L"a", L"x"}}));
}

TEST(LanguageList, MapsNeverShrink)
{
    CLanguageTable table;
    table.ParseLanguageList("[L]\r\nA=a=x\r\n");
    // "A" keeps its code "a" from the first list, but the rejected line still counts for the other
    // map: its pair "c" to "y" is added.
    table.ParseLanguageList("[L]\r\nB=b\r\nA=c=y\r\n");
    EXPECT_EQ(table.GetDisplayNames(), (Pairs{{L"A", L"a"}, {L"B", L"b"}}));
    EXPECT_EQ(table.GetInstallerLanguages(), (Pairs{{L"a", L"x"}, {L"c", L"y"}}));
}

TEST(LanguageList, InstallerLanguageOfListedAndUnlistedCodes)
{
    CLanguageTable table;
    table.ParseLanguageList("[L]\r\nDeutsch=de=german\r\nEnglish=en\r\n");
    EXPECT_EQ(table.GetInstallerLanguage("de"), L"german");
    // A code listed without an installer language and a code not listed at all both give an empty
    // text, so a caller cannot tell them apart by the result.
    EXPECT_EQ(table.GetInstallerLanguage("en"), L"");
    EXPECT_EQ(table.GetInstallerLanguage("fr"), L"");
    EXPECT_EQ(table.GetInstallerLanguage(""), L"");
}

} // namespace
