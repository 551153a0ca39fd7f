/*
 * Reads a compiled gettext catalogue from memory into a hash map and works out which files may
 * hold the catalogue of a language code. Parse checks the header and table bounds first, then
 * copies each text, and gives up on the whole catalogue at the first bad entry, so a caller never
 * gets a partly filled one. CatalogueCandidates touches no file; it takes the code apart as a
 * locale name and lists paths from the most specific to the plain language.
 */
#include "settings/MessageCatalogue.h"

#include "common/TextHelpers.h"

#include <cstdint>

namespace {

// The magic number as read in little-endian order; the second value is the same four bytes
// reversed and marks a big-endian file.
constexpr uint32_t kMagic = 0x950412deu;
constexpr uint32_t kSwappedMagic = 0xde120495u;

// Relies on Utf8ToWide giving an empty text for invalid input, so an empty text has to be accepted
// separately.
bool IsValidUtf8(const std::string& text) { return text.empty() || !Utf8ToWide(text).empty(); }

// Changes ASCII letters alone and keeps the length, so a position found in the lowered text also
// fits the original, as HeaderCharset needs.
std::string Lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The character set the header's "Content-Type: ...; charset=NAME" names, lower case; empty when none.
std::string HeaderCharset(const std::string& header)
{
    size_t at = Lowered(header).find("charset=");
    if (at == std::string::npos)
        return {};
    // Steps over the 8 characters of "charset=".
    at += 8;
    size_t end = header.find_first_of(" ;\n\r\t", at);
    return Lowered(header.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

} // namespace

std::optional<CMessageCatalogue> CMessageCatalogue::Parse(const std::string& bytes)
{
    // Offsets and sizes are kept in 64 bits so that sums of 32-bit values from the file, such as
    // keys + count * 8, cannot wrap and slip past the bounds checks.
    const uint64_t size = bytes.size();
    // The header fields read below end with the word at offset 24, so 28 bytes must be there
    // before any of them is read.
    if (size < 28)
        return std::nullopt;
    // Builds the word byte by byte, independent of the machine's byte order and of alignment. It
    // checks no bounds; the caller must know that at + 3 lies inside `bytes`.
    auto raw = [&](uint64_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t magic = raw(0);
    const bool swapped = magic == kSwappedMagic;
    if (magic != kMagic && !swapped)
        return std::nullopt;
    auto word = [&](uint64_t at) {
        uint32_t v = raw(at);
        return swapped ? (v >> 24 | (v >> 8 & 0xff00u) | (v << 8 & 0xff0000u) | v << 24) : v;
    };
    const uint64_t count = word(8), keys = word(12), values = word(16), hashSize = word(20), hashAt = word(24);
    // Once both tables fit, each word() call in `text` below stays inside the bytes for an index
    // under `count`. The hash table is checked but not used, as lookups go through `texts_`.
    if (keys + count * 8 > size || values + count * 8 > size || hashAt + hashSize * 4 > size)
        return std::nullopt;
    // A text is its length and offset; the byte after it is a terminating zero, which the file must hold too.
    auto text = [&](uint64_t table, uint64_t index) -> std::optional<std::string> {
        uint64_t length = word(table + index * 8), at = word(table + index * 8 + 4);
        if (at + length + 1 > size)
            return std::nullopt;
        return bytes.substr(at, length);
    };
    CMessageCatalogue catalogue;
    for (uint64_t i = 0; i < count; ++i) {
        std::optional<std::string> key = text(keys, i), value = text(values, i);
        if (!key || !value)
            return std::nullopt;
        // The entry with the empty id is the catalogue's header. It is checked for its character
        // set and not stored; a header that names none is accepted.
        if (key->empty()) {
            std::string charset = HeaderCharset(*value);
            if (!charset.empty() && charset != "utf-8" && charset != "utf8" && charset != "ascii" &&
                charset != "us-ascii")
                return std::nullopt;
            continue;
        }
        // Plural entries hold their forms one after another, separated by a zero byte.
        std::string id = key->substr(0, key->find('\0'));
        std::string translation = value->substr(0, value->find('\0'));
        if (!IsValidUtf8(*key) || !IsValidUtf8(translation))
            return std::nullopt;
        // With a repeated id the first translation stays.
        catalogue.texts_.emplace(std::move(id), std::move(translation));
    }
    return catalogue;
}

const std::string* CMessageCatalogue::Find(const std::string& id) const
{
    auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : &it->second;
}

std::vector<std::string> CatalogueCandidates(const std::string& code, const std::string& folder)
{
    // The locale name "<language>[_<COUNTRY>][.<encoding>][@<variant>]" of the code with the encoding UTF-8.
    const size_t at = code.find('@');
    // The encoding belongs before the variant: "sr@latin" becomes "sr.UTF-8@latin".
    const std::string name =
        at == std::string::npos ? code + ".UTF-8" : code.substr(0, at) + ".UTF-8" + code.substr(at);
    // Always finds something, because ".UTF-8" was put into the name; name[end] below is therefore
    // a valid index.
    size_t end = name.find_first_of("-_@.");
    std::string language = Lowered(name.substr(0, end));
    if (language.empty() || language.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        return {};
    std::string country, encoding, variant;
    if (name[end] == '-' || name[end] == '_') {
        size_t next = name.find_first_of("@.", end + 1);
        country = name.substr(end + 1, next - end - 1);
        for (char& c : country) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        // A country part with anything but letters is dropped, and the code is then tried by its
        // language alone.
        if (country.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            country.clear();
        end = next;
    }
    if (end != std::string::npos && name[end] == '.') {
        size_t next = name.find('@', end + 1);
        // Runs up to the "@", so a code with its own encoding shows up here: "de.latin1" became
        // "de.latin1.UTF-8" and gives "latin1.utf-8", which is refused below.
        encoding = Lowered(name.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1));
        end = next;
    }
    if (end != std::string::npos && name[end] == '@')
        variant = Lowered(name.substr(end + 1));
    // Catalogue texts are shown as UTF-8: a code that brings an encoding of its own names no usable locale.
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8")
        return {};
    // For "sr_RS@latin" the order is "sr_RS@latin", "sr@latin", "sr_RS", "sr".
    std::vector<std::string> names;
    if (!variant.empty()) {
        if (!country.empty())
            names.push_back(language + "_" + country + "@" + variant);
        names.push_back(language + "@" + variant);
    }
    if (!country.empty())
        names.push_back(language + "_" + country);
    names.push_back(language);
    std::vector<std::string> files;
    // The folder uses the normalised name, the file the code as given: "de-at" leads to
    // "de_AT/LC_MESSAGES/de-at.mo".
    for (const std::string& each : names)
        files.push_back(folder + "/" + each + "/LC_MESSAGES/" + code + ".mo");
    return files;
}
