/*
 * Switches the language through SwitchLanguage and checks its three effects: the active
 * translation, the retext callback and the installer language name. The catalogues and the
 * language list are prepared once for the suite, while the context, the language table and the
 * global locale are shared by the whole process. SetUp and TearDown therefore reset the installer
 * language, and TearDown the locale, so that each test starts in English.
 */
#include "install_context/LanguageSwitch.h"

#include "install_context/InstallPublic.h"
#include "settings/LanguageTable.h"
#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <locale>
#include <memory>

namespace {

// An executable folder whose skin has a German catalogue and a list that also names "zh" and a language
// without an installer name.
class SwitchLanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        exe_ = std::make_unique<rsxtest::CTempFolder>("rsx-switch");
        ASSERT_TRUE(rsxtest::CompileCatalogue(exe_->Folder() + "skin_anima/lang", "de",
                                              {{"Install Now", "Jetzt installieren"}}));
        ASSERT_TRUE(rsxtest::CompileCatalogue(exe_->Folder() + "skin_anima/lang", "zh",
                                              {{"Install Now", "\u7acb\u5373\u5b89\u88c5"}}));
        // Each line reads display name, code, installer name. Esperanto lacks the third part,
        // which gives the tests a listed code without an installer name.
        CLanguageTable::Instance()->ParseLanguageList(
            "[Language]\r\nDeutsch=de=german\r\n\u4e2d\u6587=zh=chinesesimplified\r\nEsperanto=eo\r\n");
    }
    static void TearDownTestSuite() { exe_.reset(); }
    void SetUp() override { CInstallPublic::Instance()->SetInstallerLanguage(L"english"); }
    void TearDown() override
    {
        // The locale is process-wide; left in German, it would spoil the test that expects
        // untranslated text from the start.
        std::locale::global(std::locale::classic());
        CInstallPublic::Instance()->SetInstallerLanguage(L"english");
    }

    bool Switch(const std::string& code)
    {
        return SwitchLanguage(*CInstallPublic::Instance(), *CLanguageTable::Instance(), code, exe_->WFolder(),
                              [this] { ++applied_; });
    }

    // Counts the retext calls. The framework builds a new fixture object for each test, so it
    // starts at zero every time.
    int applied_ = 0;
    static inline std::unique_ptr<rsxtest::CTempFolder> exe_;
};

TEST_F(SwitchLanguageTest, ListedCodeSelectsRetextsAndSetsTheInstallerLanguage)
{
    EXPECT_TRUE(Switch("de"));
    EXPECT_EQ(applied_, 1);
    EXPECT_EQ(Translate(L"Install Now"), L"Jetzt installieren");
    EXPECT_EQ(CInstallPublic::Instance()->GetInstallerLanguage(), L"german");
}

TEST_F(SwitchLanguageTest, ZhChangesNothing)
{
    // Starting from German makes "unchanged" distinguishable from a reset to the English defaults.
    ASSERT_TRUE(Switch("de"));
    EXPECT_FALSE(Switch("zh"));
    EXPECT_EQ(applied_, 1);
    // Neither its catalogue nor its installer name, although both exist.
    EXPECT_EQ(Translate(L"Install Now"), L"Jetzt installieren");
    EXPECT_EQ(CInstallPublic::Instance()->GetInstallerLanguage(), L"german");
}

TEST_F(SwitchLanguageTest, ZhFromTheStartKeepsEnglish)
{
    EXPECT_FALSE(Switch("zh"));
    EXPECT_EQ(applied_, 0);
    EXPECT_EQ(Translate(L"Install Now"), L"Install Now");
    EXPECT_EQ(CInstallPublic::Instance()->GetInstallerLanguage(), L"english");
}

TEST_F(SwitchLanguageTest, CodeWithoutInstallerNameKeepsThePreviousOne)
{
    ASSERT_TRUE(Switch("de"));
    // Listed without an installer name, not listed, and a code that only starts like "zh".
    for (const char* code : {"eo", "fr", "zh_CN"}) {
        SCOPED_TRACE(code);
        // A code without a catalogue still counts as a switch: the call succeeds and the texts are
        // applied again, now in English, while the installer language stays German.
        EXPECT_TRUE(Switch(code));
        EXPECT_EQ(Translate(L"Install Now"), L"Install Now");  // no catalogue: English
        EXPECT_EQ(CInstallPublic::Instance()->GetInstallerLanguage(), L"german");
    }
    // One call for the initial German switch plus three from the loop.
    EXPECT_EQ(applied_, 4);
}

TEST_F(SwitchLanguageTest, WithoutRetextFunction)
{
    // The retext function is optional; the switch succeeds and sets the installer language without
    // it.
    EXPECT_TRUE(
        SwitchLanguage(*CInstallPublic::Instance(), *CLanguageTable::Instance(), "de", exe_->WFolder(), nullptr));
    EXPECT_EQ(CInstallPublic::Instance()->GetInstallerLanguage(), L"german");
}

} // namespace
