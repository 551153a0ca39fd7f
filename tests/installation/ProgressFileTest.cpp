// The installer's progress figure is read as the C library's strtod reads it in the C locale, whatever locale
// the program runs in.
#include "installation/ProgressFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

namespace {

double CLibraryReading(const std::string& text)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// The same bits, a zero's sign included; a NaN matches a NaN of the same sign (payloads aside).
::testing::AssertionResult ReadsAsTheCLibrary(const std::string& text)
{
    double expected = CLibraryReading(text);
    double got = ParseProgressPercent(text);
    bool same = std::isnan(expected) ? std::isnan(got) && std::signbit(got) == std::signbit(expected)
                                     : std::memcmp(&expected, &got, sizeof got) == 0;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" reads " << got << ", the C library reads " << expected;
}

TEST(ProgressFileFigure, ReadsEveryTextAsTheCLibraryDoesInTheCLocale)
{
    const char* rows[] = {
        // white space, signs and no number at all
        "42.5\n", "  7 percent\n50\n", "\t\v\f\r\n 12", "+5", "-5", "+-5", "-+5", "--5", "++5", "+", "-", "", " ",
        ".", "-.", "abc", "-abc", "e5", "-e5",
        // decimals and exponents, partial exponents left unread
        ".5", "5.", "-.5e1", "1e", "1e+", "1e-", "-1e-x", "1e2", "1E2x", "1.5e-3x", "0", "-0", "000.000", "00012",
        "1,5", "1 5", "0.1000000000000000055511151231257827", "9007199254740993", "2.2250738585072011e-308",
        // beyond double's range, both ways, and the smallest numbers it holds
        "1e999", "-1e999", "1e-999", "-1e-999", "4e-320", "2e-324", "2.5e-324", "3e-324", "1e308", "1.8e308",
        "1.7976931348623157e308", "1.7976931348623159e308", "0.000000000000000000000000000001e-300",
        "123456789012345678901234567890e280", "0.0000e99999", "0e99999", "-0e-99999", "1e99999999999999999999999",
        "1e-99999999999999999999999", "0.00000000000000000000000000000000000000000000000001e-280",
        // hexadecimal, and what only looks like it
        "0x10", "0X1p4", "-0x1.8p1", "0x.8", "0x.", "-0x.p1", "0x", "-0x", "0xg", "0x-1", "0x+1", "0xinf", "0x1p",
        "0x1p-", "0x1p-1074", "0x1p-1075", "0x1p-1080", "0x1p1023", "0x1p1024", "-0x1p99999", "0x0.0001p-99999",
        "0x1e3", "0x000.00001p1050", "0x1000p-1090",
        // infinities and NaNs
        "inf", "-INF", "Infinity", "infinit", "nan", "-NaN", "nan(123)", "nan(", "nanx", "in", "na", "-inf\n",
        // no digits of other scripts
        "\xd9\xa1", "\xef\xbc\x95",
    };
    for (const char* row : rows)
        EXPECT_TRUE(ReadsAsTheCLibrary(row));
    EXPECT_TRUE(ReadsAsTheCLibrary(std::string("5\0" "7", 3))) << "the text ends at a NUL";

    // Random texts over the characters that matter, and random numbers near both ends of the range. The seed
    // is fixed, so a failure repeats.
    std::mt19937 random(20261218);
    const std::string alphabet = "0123456789.eEpPxX+- \tinfINFatyAY()";
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        std::string text(1 + random() % 14, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        if (!ReadsAsTheCLibrary(text))
            ADD_FAILURE() << ReadsAsTheCLibrary(text).message(), ++failures;
    }
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        std::string text = random() % 2 ? "" : "-";
        size_t digits = 1 + random() % 25;
        size_t point = random() % (digits + 1);
        for (size_t d = 0; d < digits; ++d)
            text += (d == point ? "." : "") + std::string(1, static_cast<char>('0' + random() % 10));
        text += "e" + std::to_string(static_cast<int>(random() % 800) - 400);
        if (!ReadsAsTheCLibrary(text))
            ADD_FAILURE() << ReadsAsTheCLibrary(text).message(), ++failures;
    }
}

// A locale whose decimal mark is a comma changes nothing: the installer writes its figure with a point.
TEST(ProgressFileFigure, ADecimalCommaLocaleChangesNothing)
{
    rsxtest::CTempFolder folder;
    std::string build = "localedef -i de_DE -f UTF-8 '" + folder.Folder() + "de_DE.UTF-8' >/dev/null 2>&1";
    if (folder.Path().empty() || std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    setenv("LOCPATH", folder.Path().c_str(), 1);
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    double commaByTheLocale = std::strtod("42,5", nullptr);
    double point = ParseProgressPercent("42.5");
    double comma = ParseProgressPercent("42,5");
    double percent = 0;
    bool read = ReadProgressText("42.75 done\n", percent);
    std::setlocale(LC_NUMERIC, before.c_str());
    unsetenv("LOCPATH");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(commaByTheLocale, 42.5) << "the locale reads a decimal comma";
    EXPECT_EQ(point, 42.5);
    EXPECT_EQ(comma, 42.0);
    EXPECT_TRUE(read);
    EXPECT_EQ(percent, 42.75);
}

} // namespace
