// The skin's catalogues and language list as they ship: every catalogue translates every text the program
// shows, and the list names exactly the languages that have one.
#include "settings/LanguageTable.h"
#include "settings/MessageIds.h"

#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <locale>
#include <set>

namespace {


// The .po sources, Language.ini and Config.ini are read from the source tree, but the .mo files
// come from the build tree, so the skin must have been built before these tests run.
const std::string kSkinSource = rsxtest::SourceDir() + "/skin_anima";
const std::string kSkinBuilt = rsxtest::BinaryDir() + "/bin/skin_anima";

// The entries of a compiled GNU catalogue (little-endian), header entry left out. Empty when unreadable.
std::map<std::string, std::string> ReadMo(const std::string& path)
{
    std::string mo = rsxtest::ReadBytes(path);
    // Reads a 32-bit number at a byte offset. memcpy allows offsets that are not aligned, and a
    // read past the end gives 0, so an empty or missing file fails the magic number check below
    // instead of reading out of bounds.
    auto word = [&mo](size_t at) -> uint32_t {
        uint32_t v = 0;
        if (at + 4 <= mo.size())
            std::memcpy(&v, mo.data() + at, 4);
        return v;
    };
    // A string table has 8 bytes per entry: the length, then the offset of the text. Entry 2 of a
    // table at 28 is therefore read at 44 and 48.
    auto text = [&](size_t table, uint32_t i) {
        uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
        // The sum is made in size_t, so a large offset and length cannot wrap around in 32 bits
        // and pass the check. A text outside the file becomes an empty string.
        return offset + static_cast<size_t>(length) <= mo.size() ? mo.substr(offset, length) : std::string();
    };
    std::map<std::string, std::string> entries;
    if (word(0) != 0x950412deu)
        return entries;
    // The word at 8 is the number of entries; those at 12 and 16 locate the tables of ids and
    // translations. The same index in both tables belongs to one message, and the header is the
    // entry with the empty id.
    for (uint32_t i = 0, n = word(8); i < n; ++i) {
        std::string id = text(word(12), i);
        if (!id.empty())
            entries[id] = text(word(16), i);
    }
    return entries;
}

std::vector<std::string> ShippedCodes()
{
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(kSkinSource + "/po"))
        if (entry.path().extension() == ".po")
            codes.push_back(entry.path().stem().string());
    // Directory iteration has no defined order; sorting makes runs and their failure output
    // repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

TEST(ShippedCatalogues, CoverTheRequiredLanguages)
{
    std::vector<std::string> codes = ShippedCodes();
    for (const char* code : {"de", "fr", "es", "it", "pt", "nl", "pl", "ru", "ja", "ko", "tr"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    // "zh" never selects a catalogue, so one would never be shown.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "zh"), codes.end());
    // Adding or removing a message id means changing this number, and the next test then wants the
    // same change in each shipped catalogue.
    EXPECT_EQ(kMessageIds.size(), 47u);
}

TEST(ShippedCatalogues, TranslateEveryMessageIdAndKeepTheMarkup)
{
    for (const std::string& code : ShippedCodes()) {
        SCOPED_TRACE(code);
        auto entries = ReadMo(kSkinBuilt + "/lang/" + code + "/LC_MESSAGES/" + code + ".mo");
        // Together with the lookups below, equal counts also rule out leftover entries for texts
        // that are no longer in the id list.
        EXPECT_EQ(entries.size(), kMessageIds.size());
        for (std::string id : kMessageIds) {
            auto it = entries.find(id);
            // Fatal, because the iterator is dereferenced right after this.
            ASSERT_NE(it, entries.end()) << "missing: " << id;
            EXPECT_FALSE(Utf8ToWide(it->second).empty()) << "empty or not UTF-8: " << id;
            // The product name has to stay untranslated wherever the English text contains it.
            if (id.find("Brindlex Restorix") != std::string::npos) {
                EXPECT_NE(it->second.find("Brindlex Restorix"), std::string::npos) << it->second;
            }
        }
        // The one message with markup: the warning's caution.
        const char* cautionId = *std::find_if(kMessageIds.begin(), kMessageIds.end(),
                                              [](const char* id) { return std::string(id).rfind("<f ", 0) == 0; });
        const std::string& caution = entries[cautionId];
        const std::string head = "<f 1><c #7C7C7C>", tail = "</c></f>";
        // Must hold before the lengths are subtracted below: with 16 characters of head and 8 of
        // tail, a shorter text would make the unsigned inner length wrap around.
        ASSERT_GT(caution.size(), head.size() + tail.size());
        EXPECT_EQ(caution.substr(0, head.size()), head);
        EXPECT_EQ(caution.substr(caution.size() - tail.size()), tail);
        std::string inner = caution.substr(head.size(), caution.size() - head.size() - tail.size());
        size_t br = inner.find("<n>");
        ASSERT_NE(br, std::string::npos);
        // Takes out one "<n>" (3 characters). A second line break or any other tag leaves an angle
        // bracket behind, which the next check reports.
        inner.erase(br, 3);
        EXPECT_EQ(inner.find_first_of("<>"), std::string::npos) << caution;
    }
}

TEST(ShippedCatalogues, LoadThroughTheLanguageTable)
{
    // One table serves all the codes in turn, so each selection also has to replace the one before
    // it.
    CLanguageTable table;
    for (const std::string& code : ShippedCodes()) {
        SCOPED_TRACE(code);
        auto entries = ReadMo(kSkinBuilt + "/lang/" + code + "/LC_MESSAGES/" + code + ".mo");
        table.SelectCatalog(code, Utf8ToWide(kSkinBuilt + "/lang"));
        // Translate takes no table, so the selection reaches it through shared state. Its result
        // is compared with what ReadMo finds in the same file, a reader independent of the
        // program's own.
        for (std::string id : kMessageIds)
            EXPECT_EQ(WideToUtf8(Translate(Utf8ToWide(id))), entries[id]);
    }
    // Later tests in this process then start from the classic locale again.
    std::locale::global(std::locale::classic());
}

TEST(ShippedLanguageList, ListsEveryCatalogueInItsByteForm)
{
    std::string bytes = rsxtest::ReadBytes(kSkinSource + "/Language.ini");
    EXPECT_LE(bytes.size(), 1023u);
    EXPECT_FALSE(Utf8ToWide(bytes).empty());
    // Fatal, since size() - 2 would wrap around for a shorter text.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
    // No blank lines, which the line count at the end of this test also depends on.
    EXPECT_EQ(bytes.find("\r\n\r\n"), std::string::npos);

    CLanguageTable table;
    table.ParseLanguageList(bytes);
    std::set<std::string> listed;
    // The map is keyed by display name, so two lines with the same name would collapse into one
    // entry and show up in the final count.
    for (const auto& [name, code] : table.GetDisplayNames()) {
        listed.insert(WideToUtf8(code));
        EXPECT_FALSE(table.GetInstallerLanguage(WideToUtf8(code)).empty()) << WideToUtf8(code);
    }
    EXPECT_EQ(table.GetInstallerLanguage("en"), L"english");
    EXPECT_EQ(table.GetInstallerLanguage("de"), L"german");
    EXPECT_EQ(table.GetDisplayNames().at(L"Fran\u00e7ais"), L"fr");
    std::vector<std::string> codes = ShippedCodes();
    std::set<std::string> expected(codes.begin(), codes.end());
    // English needs no catalogue, as its texts are the message ids themselves, yet it must be
    // offered in the list.
    expected.insert("en");
    EXPECT_EQ(listed, expected);
    // Every non-empty line after the header is an entry.
    size_t lines = std::count(bytes.begin(), bytes.end(), '\n');
    // A header and three languages make 4 line feeds and 3 names. A line the parser skipped or a
    // repeated name makes the numbers differ.
    EXPECT_EQ(table.GetDisplayNames().size(), lines - 1);
}

TEST(ShippedConfig, IsUtf8WithCrLf)
{
    std::string bytes = rsxtest::ReadBytes(kSkinSource + "/Config.ini");
    // An empty result stands for an empty file as well as for bytes that are not valid UTF-8.
    EXPECT_FALSE(Utf8ToWide(bytes).empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
}

} // namespace
