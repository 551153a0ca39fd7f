/*
 * Checks the text helpers: conversion between UTF-8 and wide text, trimming of blanks, and reading
 * a number at the start of a text. Each test runs a table of cases, and the trimming and number
 * tests also cover the narrow overloads.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

TEST(TextHelpers, Utf8AndWideRoundTrip)
{
    // The literal after \xA7 is split because the hex escape would otherwise swallow the "a" of
    // "ais". The four-byte case expects U+1F600 in a single wchar_t, so wide text is one unit per
    // code point here.
    const Utf8Case cases[] = {
        {"empty", "", L""},
        {"ascii", "Install Now", L"Install Now"},
        {"two-byte", "Fran\xC3\xA7" "ais", L"Fran\u00E7ais"},
        {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        {"four-byte", "\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"embedded nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
    }
}

TEST(TextHelpers, InvalidInputGivesEmptyText)
{
    // One bad sequence empties the whole result: "abc\x80" does not keep its valid "abc".
    const char* invalidUtf8[] = {
        "\xC3",              // cut short
        "abc\x80",           // stray continuation byte
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
    };
    for (const char* bytes : invalidUtf8)
        EXPECT_EQ(Utf8ToWide(bytes), L"") << testing::PrintToString(std::string(bytes));

    // The same limits hold in the other direction: a lone surrogate and the first value past
    // U+10FFFF have no UTF-8 form.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "");
}

TEST(TextHelpers, TrimWhitespace)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L""},
        {L" \f\n\r\t\v", L""},
        {L"\t /opt/Brindlex Restorix \r\n", L"/opt/Brindlex Restorix"},
        {L"a b", L"a b"},
        {L"\u00A0x\u00A0", L"\u00A0x\u00A0"},  // only the six ASCII blanks count
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimWhitespace(in), out);
    EXPECT_EQ(TrimWhitespace(std::string(" key=value\r\n")), "key=value");
}

TEST(TextHelpers, ParseLeadingIntTakesTheNumberAtTheStartAndNeverThrows)
{
    // Blanks may come before the sign but not between sign and digits, so "  -7" is read and " +
    // 1" is not. Values outside int give no number instead of a clamped one. The lowest int is
    // written as a subtraction because 2147483648 does not fit in an int.
    const std::pair<std::wstring, std::optional<int>> cases[] = {
        {L"42", 42},           {L"  -7", -7},          {L"+3", 3},
        {L"12px", 12},         {L"3,4", 3},            {L"0", 0},
        {L"", std::nullopt},   {L"x1", std::nullopt},  {L"-", std::nullopt},
        {L" + 1", std::nullopt},
        {L"2147483647", 2147483647},                   {L"-2147483648", -2147483647 - 1},
        {L"2147483648", std::nullopt},                 {L"-2147483649", std::nullopt},
        {L"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseLeadingInt(text), value) << WideToUtf8(text);
        EXPECT_EQ(ParseLeadingInt(WideToUtf8(text)), value) << WideToUtf8(text);
    }
}

} // namespace
