/*
 * Checks how one section of an INI file is read into lines and how the raw bytes of a text file
 * become wide text. The parameterized test writes a case's bytes to a fresh temporary folder,
 * reads a section back by path and compares the lines in file order. The cases cover section
 * lookup, trimming, the buffer limit and the encodings. Two plain tests follow: one for paths that
 * give no file to read, and one that calls the decoder directly, without a file.
 */
#include "settings/ProfileSection.h"

#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

// The file is held as raw bytes, not text, so a case can choose its own encoding, byte-order mark
// and line ends.
struct SectionCase {
    const char* name;
    std::string file;
    std::wstring section;
    // Counted in wide characters, including one NUL after each line and one more at the end.
    // "abcd" and "efgh" need 5 + 5 + 1 = 11, so 11 holds both and 10 costs the second line its
    // last character.
    size_t capacity;
    Lines expected;
};

// GoogleTest finds this by argument type and prints just the name when a case fails, instead of a
// dump of the struct's bytes.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class ProfileSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ProfileSectionTest, ReadsTheLinesThatFit)
{
    const SectionCase& c = GetParam();
    rsxtest::CTempFolder temp;
    std::string path = temp.Folder() + "settings.ini";
    rsxtest::WriteBytes(path, c.file);
    EXPECT_EQ(ReadProfileSection(Utf8ToWide(path), c.section, c.capacity), c.expected);
}

const std::string kTwoSections = "[Config]\r\na=1\r\nb=2\r\n[Other]\r\nc=3\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSectionTest,
    ::testing::Values(
        SectionCase{"OneSectionOfTwo", kTwoSections, L"Config", 1024, {L"a=1", L"b=2"}},
        SectionCase{"LaterSection", kTwoSections, L"Other", 1024, {L"c=3"}},
        SectionCase{"NameWithoutRegardToCase", "[CONFIG]\r\na=1\r\n", L"Config", 1024, {L"a=1"}},
        SectionCase{"FirstOfTwoSameNamedSections", "[Config]\na=1\n[Config]\nb=2\n", L"Config", 1024, {L"a=1"}},
        SectionCase{"LinesTrimmedEmptyLinesLeftOut", "[Config]\n  a = 1 \t\n\n\t\nb=2\n", L"Config", 1024,
                    {L"a = 1", L"b=2"}},
        SectionCase{"CommentsArriveLikeAnyLine", "[Config]\n;note=x\nk=v\n", L"Config", 1024, {L";note=x", L"k=v"}},
        SectionCase{"LinesBeforeAnySectionIgnored", "a=0\n[Config]\nb=1\n", L"Config", 1024, {L"b=1"}},
        SectionCase{"LastLineWithoutLineEnd", "[Config]\na=1\nb=2", L"Config", 1024, {L"a=1", L"b=2"}},
        SectionCase{"MissingSection", kTwoSections, L"Download", 1024, {}},
        SectionCase{"EmptyFile", "", L"Config", 1024, {}},
        // "abcd\0efg\0\0" fills a buffer of 10: the second line arrives cut short, the third not at all.
        SectionCase{"CutToTheBuffer", "[Config]\nabcd\nefghij\nk\n", L"Config", 10, {L"abcd", L"efg"}},
        SectionCase{"ExactFit", "[Config]\nabcd\nefgh\n", L"Config", 11, {L"abcd", L"efgh"}},
        SectionCase{"OneShortOfFit", "[Config]\nabcd\nefgh\n", L"Config", 10, {L"abcd", L"efg"}},
        SectionCase{"Utf8WithBom", "\xEF\xBB\xBF[Config]\r\nname=R\xC3\xA9storix \xE6\x97\xA5\r\n", L"Config", 1024,
                    {L"name=R\u00E9storix \u65E5"}},
        SectionCase{"Utf16leWithBom", rsxtest::Utf16le(L"[Config]\r\nname=R\u00E9storix \U0001F600\r\n"), L"Config",
                    1024, {L"name=R\u00E9storix \U0001F600"}},
        SectionCase{"NotUtf8ReadsAsWindows1252", "[Config]\nlicense_link_http=https://h/l\xE9gal\nb=\x80\x9F\x81\n",
                    L"Config", 1024, {L"license_link_http=https://h/l\u00E9gal", L"b=\u20AC\u0178\u0081"}},
        SectionCase{"Utf8MarkThenNotUtf8", "\xEF\xBB\xBF[Config]\na=\xC3(\n", L"Config", 1024, {L"a=\u00C3("}}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

TEST(ProfileSection, MissingFileGivesNothing)
{
    rsxtest::CTempFolder temp;
    EXPECT_TRUE(ReadProfileSection(temp.WFolder() + L"absent.ini", L"Config", 1024).empty());
    // The folder itself is a path that exists but is not a file with lines; it has to give an
    // empty list too.
    EXPECT_TRUE(ReadProfileSection(temp.WFolder(), L"Config", 1024).empty());
}

TEST(ProfileSection, DecodesTextFiles)
{
    struct {
        // Inputs with NUL bytes are built with an explicit length, because a plain literal would
        // end at its first NUL. Splitting a literal after \xFE or \xD8 keeps a following "a" or
        // "b" from being read as another hex digit.
        std::string bytes;
        // Bytes that are not valid UTF-8 are expected as Windows-1252: 0x80 becomes U+20AC, while
        // 0x8D, which has no character there, comes through as U+008D.
        std::wstring text;
    } cases[] = {
        {"plain", L"plain"},
        {"\xEF\xBB\xBFwith bom", L"with bom"},
        {rsxtest::Utf16le(L"wide \u00FC \U00010348"), L"wide \u00FC \U00010348"},
        // A lone high surrogate becomes the replacement character; a dangling odd byte is dropped.
        {std::string("\xFF\xFE" "a\0\x00\xD8" "b\0", 8), L"a\uFFFDb"},
        {std::string("\xFF\xFE" "a\0b", 5), L"a"},
        {"bad \xFF utf-8", L"bad \u00FF utf-8"},
        {"\x80\x8A\x8D\x99\x9C\xA0\xFF", L"\u20AC\u0160\u008D\u2122\u0153\u00A0\u00FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.bytes;
}

} // namespace
