/*
 * Checks how a command line is split into arguments and how a value is escaped so that it can sit
 * inside quotes. A table pairs raw texts with the expected arguments. The second test joins both
 * functions: it escapes a value, embeds it in a line and expects the splitter to give it back
 * unchanged.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct _tagSplitCase {
    const wchar_t* text;
    // When true, the first token is read as a program name, where a backslash does not escape a
    // quote: prog\"x y gives prog\"x and y.
    bool programFirst;
    std::vector<std::wstring> args;
};

TEST(CommandLine, SplitsByWindowsRules)
{
    const _tagSplitCase cases[] = {
        {L"", false, {}},
        {L"   \t ", false, {}},
        {L"a b\tc", false, {L"a", L"b", L"c"}},
        {L"/DIR=\"/opt/Brindlex Restorix\" /LANG=english", false, {L"/DIR=/opt/Brindlex Restorix", L"/LANG=english"}},
        {L"\"a b\"c d", false, {L"a bc", L"d"}},
        {L"a\\\\b", false, {L"a\\\\b"}},                       // backslashes not before a quote stay
        {L"a\\\"b", false, {L"a\"b"}},                         // \" is a literal quote
        {L"a\\\\\"b c\"", false, {L"a\\b c"}},                 // \\" is one backslash, then a quoted run
        {L"a\\\\\\\"b", false, {L"a\\\"b"}},                   // \\\" is a backslash and a quote
        {L"\"a\"\"b\"", false, {L"a\"b"}},                     // two quotes inside a quoted run
        {L"\"\"", false, {L""}},                               // an empty quoted argument
        {L"\"unterminated arg", false, {L"unterminated arg"}},
        {L"\"/home/u/My Files\\x\" /q", true, {L"/home/u/My Files\\x", L"/q"}},  // no escapes in the program
        {L"\"/p/a b\" /q /verysilent /norestart /pipe TheSectionName", true,
         {L"/p/a b", L"/q", L"/verysilent", L"/norestart", L"/pipe", L"TheSectionName"}},
        {L"prog\\\"x y", true, {L"prog\\\"x", L"y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text, c.programFirst), c.args) << "text: " << c.text;
}

TEST(CommandLine, EscapedArgumentComesBackWhole)
{
    for (const std::wstring arg : {L"/opt/Brindlex Restorix", L"", L"a\"b", L"ends with\\", L"x\\\"y", L"\\\\", L"q\"\" \"",
                                   L"/tmp/x\" /SUPPRESSMSGBOXES \"y"}) {
        // The trailing /next exposes a value that swallows its closing quote, as one ending in a
        // backslash could: there would be one argument instead of two.
        std::wstring text = L"/DIR=\"" + EscapeQuotedArgument(arg) + L"\" /next";
        auto args = SplitCommandLine(text);
        ASSERT_EQ(args.size(), 2u) << text;
        EXPECT_EQ(args[0], L"/DIR=" + arg);
        EXPECT_EQ(args[1], L"/next");
    }
    EXPECT_EQ(EscapeQuotedArgument(L"/opt/Brindlex Restorix"), L"/opt/Brindlex Restorix");
}

} // namespace
