// The catalogue reader on catalogues built byte by byte (either byte order, plural and context entries,
// character sets, damaged tables), and where a language code's catalogue is looked for.
#include "settings/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Overwrites four bytes in place, so `out` must already reach at + 4. The value 28 becomes 00 00
// 00 1c in big-endian order and 1c 00 00 00 otherwise.
void PutWord(std::string& out, size_t at, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A compiled catalogue of `entries` in the given byte order, without a hash table.
std::string Catalogue(const Entries& entries, bool bigEndian = false)
{
    // Offsets of the parts: seven header words (28 bytes), a table of ids, a table of
    // translations, then the texts. A table row is 8 bytes, length and offset. Two entries give
    // keys = 28, values = 44 and texts = 60.
    const size_t count = entries.size(), keys = 28, values = keys + 8 * count, texts = values + 8 * count;
    // The words not set below, the format revision at 4 and the hash table size at 20, stay zero.
    std::string out(texts, '\0');
    // The magic number is written in the catalogue's own byte order, which is how a reader
    // recognises that order.
    PutWord(out, 0, 0x950412deu, bigEndian);
    PutWord(out, 8, static_cast<uint32_t>(count), bigEndian);
    PutWord(out, 12, static_cast<uint32_t>(keys), bigEndian);
    PutWord(out, 16, static_cast<uint32_t>(values), bigEndian);
    PutWord(out, 24, static_cast<uint32_t>(texts), bigEndian);
    for (size_t i = 0; i < count; ++i) {
        for (auto [table, text] : {std::pair{keys, &entries[i].first}, {values, &entries[i].second}}) {
            PutWord(out, table + 8 * i, static_cast<uint32_t>(text->size()), bigEndian);
            // The offset is the size of `out` before the text is appended, so this must come
            // before the appending. The length in the row leaves out the closing NUL.
            PutWord(out, table + 8 * i + 4, static_cast<uint32_t>(out.size()), bigEndian);
            out += *text;
            out += '\0';
        }
    }
    return out;
}

const std::string kHeader = "Content-Type: text/plain; charset=UTF-8\n";

TEST(MessageCatalogue, FindsTranslationsInEitherByteOrder)
{
    // Ids stand in ascending byte order, as the format asks of its table. The plural entry needs
    // explicit lengths (6 + 1 + 7 = 14), since a plain literal would end at the inner NUL; \x04
    // separates a context from its id. Literals are split after \x96 and \x9c because the
    // following "f" or "b" would be read as another hex digit.
    const Entries entries = {{"", kHeader},
                             {"Install Now", "Jetzt installieren"},
                             {"file", "Datei"},
                             {std::string("folder\0folders", 14), std::string("Ordner\0Ordner", 13)},
                             {"menu\x04Open", "\xc3\x96" "ffnen"},
                             {"\xc3\x9c" "ber", "\xc3\x9c" "ber uns"}};
    for (bool bigEndian : {false, true}) {
        // The bytes are a temporary that is gone when Find runs, so the catalogue has to keep what
        // it needs itself.
        std::optional<CMessageCatalogue> catalogue = CMessageCatalogue::Parse(Catalogue(entries, bigEndian));
        ASSERT_TRUE(catalogue) << bigEndian;
        struct {
            std::string id;
            const char* text;  // null: no entry
        } cases[] = {
            {"Install Now", "Jetzt installieren"},
            {"file", "Datei"},
            {"folder", "Ordner"},     // a plural entry by its singular, first form
            {"folders", nullptr},
            {"Open", nullptr},        // only with its context
            {"\xc3\x9c" "ber", "\xc3\x9c" "ber uns"},
            {"", nullptr},            // the header is no message
            {"install now", nullptr},
        };
        for (const auto& c : cases) {
            const std::string* text = catalogue->Find(c.id);
            if (c.text)
                EXPECT_TRUE(text && *text == c.text) << c.id << (bigEndian ? " (big-endian)" : "");
            else
                EXPECT_EQ(text, nullptr) << c.id << (bigEndian ? " (big-endian)" : "");
        }
    }
}

TEST(MessageCatalogue, RefusesWhatIsNoUsableCatalogue)
{
    const std::string good = Catalogue({{"", kHeader}, {"Later", "Sp\xc3\xa4ter"}});
    ASSERT_TRUE(CMessageCatalogue::Parse(good));
    std::string textOutside = good, hashOutside = good;
    // 28 is the start of the id table, 8 skips the header entry's row and 4 the length, so byte 40
    // holds the offset of "Later".
    PutWord(textOutside, 28 + 8 + 4, 0xfffffff0u, false);  // the second id's offset
    // Four slots of four bytes would begin exactly where the file ends, so the table lies wholly
    // outside although its offset equals the file size.
    PutWord(hashOutside, 20, 4, false);                    // a hash table of 4 slots at the end of the file
    PutWord(hashOutside, 24, static_cast<uint32_t>(good.size()), false);
    struct {
        const char* name;
        std::string bytes;
        bool usable;
    } cases[] = {
        {"lower-case charset", Catalogue({{"", "Content-Type: text/plain; charset=utf-8\n"}, {"a", "b"}}), true},
        {"ASCII", Catalogue({{"", "Content-Type: text/plain; charset=ASCII\n"}, {"a", "b"}}), true},
        {"no header", Catalogue({{"a", "b"}}), true},
        {"Latin-1", Catalogue({{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}, {"Later", "Sp\xe4ter"}}), false},
        {"invalid UTF-8", Catalogue({{"", kHeader}, {"Later", "Sp\xe4ter"}}), false},
        {"invalid UTF-8 id", Catalogue({{"", kHeader}, {"Sp\xe4ter", "Later"}}), false},
        {"text outside", textOutside, false},
        {"hash table outside", hashOutside, false},
        {"cut", good.substr(0, 40), false},
        {"no magic", "not a catalogue at all, but long enough", false},
        {"empty", "", false},
    };
    // The cut at 40 bytes keeps the header but ends inside the id table, which runs to 44. The
    // text without a magic number is longer than the 28-byte header, so its length alone does not
    // rule it out.
    for (const auto& c : cases)
        EXPECT_EQ(CMessageCatalogue::Parse(c.bytes).has_value(), c.usable) << c.name;
}

// Folder names are normalised: language in lower case, "-" as "_", territory in upper case,
// modifier in lower case. With both a territory and a modifier, the territory is dropped first, so
// "sr@latin" comes before "sr_RS".
TEST(CatalogueCandidates, FollowTheLocaleNameFromSpecificToPlain)
{
    struct {
        std::string code;
        std::vector<std::string> names;  // the folder names below "/lang", in order
    } cases[] = {
        {"de", {"de"}},
        {"pt_BR", {"pt_BR", "pt"}},
        {"pt-br", {"pt_BR", "pt"}},
        {"DE", {"de"}},
        {"sr@latin", {"sr@latin", "sr"}},
        {"sr_RS@Latin", {"sr_RS@latin", "sr@latin", "sr_RS", "sr"}},
        {"de.latin1", {}},  // an encoding of its own
        {"de.UTF-8", {}},
        {"1x", {}},         // no language
        {"_DE", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back("/lang/" + name + "/LC_MESSAGES/" + c.code + ".mo");
        EXPECT_EQ(CatalogueCandidates(c.code, "/lang"), expected) << c.code;
    }
}

} // namespace
