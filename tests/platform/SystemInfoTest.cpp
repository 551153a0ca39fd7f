/*
 * Checks the language taken from the locale variables and the basic processor facts. LC_ALL wins
 * over LC_MESSAGES, which wins over LANG, and an empty variable counts as unset. "C" and "POSIX"
 * give "en", while a malformed name such as "de-DE" gives an empty string.
 */
#include "platform/SystemInfo.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, UserLanguageFromLocaleVariables)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
        {"ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "ja"},
        {"", "", "pt_BR", "pt"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {"C", nullptr, "de_DE.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "de-DE", ""},
        {nullptr, nullptr, "sr@latin", "sr"},
        {nullptr, nullptr, "fil_PH", "fil"},
    };
    for (const auto& c : cases) {
        rsxtest::CScopedEnv env;
        auto set = [&](const char* name, const char* v) {
            // A null pointer removes the variable, so a locale set where the tests run cannot
            // affect the case; "" keeps it set but empty.
            env.Set(name, v ? std::optional<std::string>(v) : std::nullopt);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(GetUserLocaleLanguage(), c.expected) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(SystemInfo, ProcessorsAndArchitecture)
{
    EXPECT_GE(GetLogicalProcessorCount(), 1u);
    EXPECT_EQ(IsNative64BitSystem(), sizeof(void*) == 8) << "tests build natively";
}

} // namespace
