/*
 * Checks that selecting a gettext catalogue makes Translate return its texts, and that a selection
 * that fails brings back the English ids. German and Japanese catalogues are compiled once with
 * msgfmt into a folder the whole suite shares. A test selects a code through the table and then
 * calls Translate, which takes no table and so depends on state outside it; the global locale is
 * therefore reset after each test. The failure tests add files under codes of their own and leave
 * the German and Japanese ones untouched.
 */
#include "settings/LanguageTable.h"

#include "tests/settings/TestFiles.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <locale>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace {

// Used both as the id in the compiled catalogue and, widened, as the text to translate. The two
// must match byte for byte, tags included, or the lookup finds nothing.
const std::string kCaution = "<f 1><c #7C7C7C>CAUTION: NEVER.<n>DATA LOSS!!!</c></f>";

class TranslateTest : public ::testing::Test {
protected:
    // Runs once for the suite, because each compilation starts a msgfmt process. The tests must
    // not alter these two catalogues, since later tests select them again.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<rsxtest::CTempFolder>("rsx-catalogue");
        std::string lang = folder_->Folder() + "lang";
        ASSERT_TRUE(rsxtest::CompileCatalogue(lang, "de",
                                              {{"Install Now", "Jetzt installieren"},
                                               {"Later", ""},  // untranslated: msgfmt leaves it out
                                               {"Quit \"setup\"", "Setup \"beenden\""},
                                               {kCaution, "<f 1><c #7C7C7C>ACHTUNG: NIE.<n>DATENVERLUST!!!</c></f>"}}));
        ASSERT_TRUE(rsxtest::CompileCatalogue(lang, "ja", {{"Install Now", "\u4eca\u3059\u3050\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb"}}));
    }
    // Destroys the folder object while the test program is still running, not during the
    // destruction of static objects.
    static void TearDownTestSuite() { folder_.reset(); }
    // Without this, a catalogue selected by one test could still translate in the next, and the
    // test that expects plain ids without a selection would depend on the order of the tests.
    void TearDown() override { std::locale::global(std::locale::classic()); }

    static std::wstring Lang() { return folder_->WFolder() + L"lang"; }

    // GoogleTest builds a new fixture object per test, so the table is fresh each time, while the
    // static folder is shared.
    CLanguageTable table_;
    static inline std::unique_ptr<rsxtest::CTempFolder> folder_;
};

TEST_F(TranslateTest, WithoutSelectionEveryIdIsShownAsItIs)
{
    for (const wchar_t* id : {L"Install Now", L"", L"\u00dcber", L"<f 1>x</f>"})
        EXPECT_EQ(Translate(id), id);
}

TEST_F(TranslateTest, SelectedCatalogueTranslatesAndFallsBackToEnglish)
{
    table_.SelectCatalog("de", Lang());
    // The empty id is a special case: gettext keeps the catalogue's header under it, so a plain
    // lookup would show header fields instead of an empty text.
    struct {
        std::wstring id;
        std::wstring text;
    } cases[] = {
        {L"Install Now", L"Jetzt installieren"},
        {L"Quit \"setup\"", L"Setup \"beenden\""},
        {Utf8ToWide(kCaution), L"<f 1><c #7C7C7C>ACHTUNG: NIE.<n>DATENVERLUST!!!</c></f>"},
        {L"Later", L"Later"},               // entry without a translation
        {L"Retry", L"Retry"},               // no entry
        {L"install now", L"install now"},   // ids compare exactly
        {L"\u00dcber", L"\u00dcber"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.id), c.text) << WideToUtf8(c.id);
}

TEST_F(TranslateTest, NewSelectionReplacesTheCatalogue)
{
    table_.SelectCatalog("de", Lang());
    table_.SelectCatalog("ja", Lang());
    EXPECT_EQ(Translate(L"Install Now"), L"\u4eca\u3059\u3050\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb");
    // Only the German catalogue has this text. Getting the id back shows that German is no longer
    // consulted once Japanese is selected.
    EXPECT_EQ(Translate(L"Quit \"setup\""), L"Quit \"setup\"");

    // A code without a catalogue brings back the English texts.
    table_.SelectCatalog("fr", Lang());
    EXPECT_EQ(Translate(L"Install Now"), L"Install Now");
}

TEST_F(TranslateTest, EmptyCodeKeepsTheCurrentCatalogue)
{
    table_.SelectCatalog("de", Lang());
    // An empty code means no change, unlike an unknown code such as "fr" in the test above, which
    // drops the current catalogue.
    table_.SelectCatalog("", Lang());
    EXPECT_EQ(Translate(L"Install Now"), L"Jetzt installieren");
}

TEST_F(TranslateTest, MissingFolderFallsBackToEnglish)
{
    table_.SelectCatalog("de", folder_->WFolder() + L"nowhere");
    EXPECT_EQ(Translate(L"Install Now"), L"Install Now");
}

TEST_F(TranslateTest, UnreadableCatalogueSelectsNone)
{
    std::string lang = folder_->Folder() + "lang";
    // The file itself compiles without error and lies in the folder named after its code, so the
    // code alone is the reason to select nothing.
    ASSERT_TRUE(rsxtest::CompileCatalogue(lang, "de.latin1", {{"Install Now", "Jetzt installieren"}}));
    // Source for the damaged copies. The first 40 bytes keep the 28-byte header but not the tables
    // it points to. Bytes 8 to 11 hold the entry count; replaced, they read 0x0FFFFFFF, about 268
    // million entries, for which a table alone would take some 2 GiB.
    std::string valid = rsxtest::ReadBytes(lang + "/de/LC_MESSAGES/de.mo");
    struct {
        const char* code;
        std::string mo;  // empty: leave the compiled catalogue
    } cases[] = {
        {"de.latin1", ""},                                  // a code that names no locale
        {"bad", "not a catalogue at all"},                  // no catalogue header
        {"cut", valid.substr(0, 40)},                       // tables beyond the end of the file
        {"huge", valid.substr(0, 8) + "\xff\xff\xff\x0f" + valid.substr(12)},  // absurd entry count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (!c.mo.empty())
            rsxtest::WriteBytes(lang + "/" + c.code + "/LC_MESSAGES/" + c.code + ".mo", c.mo);
        // German is selected again before each bad code. Otherwise the English text could be left
        // over from the previous failure and would prove nothing.
        table_.SelectCatalog("de", Lang());
        ASSERT_EQ(Translate(L"Install Now"), L"Jetzt installieren");
        table_.SelectCatalog(c.code, Lang());
        EXPECT_EQ(Translate(L"Install Now"), L"Install Now");
    }
}

// A catalogue is a skin file: something other than a regular file of a catalogue's size under its name is
// no catalogue, and selecting it neither blocks nor reads without end.
TEST_F(TranslateTest, CataloguesThatAreNoRegularFilesSelectNone)
{
    std::string lang = folder_->Folder() + "lang";
    struct _tagCase {
        const char* code;
        // Creates the odd file at the path where the catalogue would be.
        std::function<void(const std::string&)> plant;
    };
    // The first three are taken from the shared table by index, so these codes have to follow its
    // order.
    std::vector<_tagCase> cases = {
        {"fifo", rsxtest::kNonRegularFiles[0].plant},
        {"zero", rsxtest::kNonRegularFiles[1].plant},
        {"dir", rsxtest::kNonRegularFiles[2].plant},
        {"big",
         [](const std::string& p) {
             // resize_file needs an existing file, so an empty one is made first and then grown to
             // one byte over the limit, without building that many bytes in memory.
             rsxtest::WriteBytes(p, "");
             std::filesystem::resize_file(p, CLanguageTable::kMaxCatalogBytes + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string folder = lang + "/" + c.code + "/LC_MESSAGES";
        // The folders are made here so that a plant function only has to create the last part of
        // the path.
        std::filesystem::create_directories(folder);
        c.plant(folder + "/" + c.code + ".mo");
        table_.SelectCatalog("de", Lang());
        ASSERT_EQ(Translate(L"Install Now"), L"Jetzt installieren");
        table_.SelectCatalog(c.code, Lang());
        EXPECT_EQ(Translate(L"Install Now"), L"Install Now");
    }
}

TEST(CatalogFolder, IsLangInsideTheSkin)
{
    EXPECT_EQ(CatalogFolder(L"/opt/setup/"), L"/opt/setup/skin_anima/lang");
}

} // namespace
