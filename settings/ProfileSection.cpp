/*
 * Reads one named section of an INI file as trimmed lines, whatever encoding the file was saved
 * in. ReadProfileSection loads the bytes, DecodeTextFile turns them into wide text with the
 * encoding that DetectTextEncoding finds, and the lines of the first matching section are then cut
 * to the caller's capacity. Lines come back unparsed: splitting at "=" and handling comments is
 * left to the caller.
 */
#include "settings/ProfileSection.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/RegularFile.h"

#include <fstream>
#include <sstream>

namespace {

// Folds the ASCII letters alone, so the result does not depend on the locale; other characters
// must match exactly.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x += 32;
        if (y >= L'A' && y <= L'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Windows-1252 for the bytes 0x80-0x9F; the unassigned ones stay the control characters of their value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::wstring DecodeWindows1252(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        // Outside 0x80-0x9F a byte is its own code point: 0xE4 becomes U+00E4, while 0x80 becomes
        // U+20AC through the table.
        out += b >= 0x80 && b <= 0x9F ? static_cast<wchar_t>(kWindows1252High[b - 0x80]) : static_cast<wchar_t>(b);
    }
    return out;
}

bool HasUtf16Mark(const std::string& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

bool HasUtf8Mark(const std::string& bytes) { return bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0; }

} // namespace

// The UTF-16 mark is looked for first, then the text is tested as UTF-8, and what fails is taken
// as Windows-1252, in which any byte can be decoded. A UTF-8 mark does not settle it: an invalid
// body behind one still gives TEXT_WINDOWS_1252.
E_TEXT_ENCODING DetectTextEncoding(const std::string& bytes)
{
    if (HasUtf16Mark(bytes))
        return TEXT_UTF16LE;
    std::string body = HasUtf8Mark(bytes) ? bytes.substr(3) : bytes;
    // The converter gives the empty text for invalid UTF-8, and only then for a text that is not empty.
    if (!body.empty() && Utf8ToWide(body).empty())
        return TEXT_WINDOWS_1252;
    return HasUtf8Mark(bytes) ? TEXT_UTF8_BOM : TEXT_UTF8;
}

std::wstring DecodeTextFile(const std::string& bytes)
{
    E_TEXT_ENCODING encoding = DetectTextEncoding(bytes);
    // The mark is removed here as well, or its three bytes would appear as characters at the start
    // of the first line.
    if (encoding == TEXT_WINDOWS_1252)
        return DecodeWindows1252(HasUtf8Mark(bytes) ? bytes.substr(3) : bytes);
    if (encoding == TEXT_UTF16LE) {
        std::wstring out;
        // Starts behind the two-byte mark; an odd byte at the end is ignored.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                uint32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600. The result needs a wchar_t of 32 bits.
                    out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    // Skips the low half; the loop's own step skips the high half.
                    i += 2;
                    continue;
                }
            }
            // A half without its partner becomes U+FFFD, the replacement character.
            if (unit >= 0xD800 && unit <= 0xDFFF)
                unit = 0xFFFD;
            out += static_cast<wchar_t>(unit);
        }
        return out;
    }
    if (encoding == TEXT_UTF8_BOM)
        return Utf8ToWide(bytes.substr(3));
    return Utf8ToWide(bytes);
}

std::vector<std::wstring> ReadProfileSection(const std::wstring& path, const std::wstring& section, size_t capacity,
                                             std::string* readError)
{
    std::string raw;
    std::string error;
    if (ReadRegularFile(path, kMaxProfileFileBytes, raw, error) != READ_OK) {
        if (readError)
            *readError = error;
        return {};
    }
    // Keeps capacity - 2 below from wrapping round, as the type is unsigned. `readError` stays
    // untouched here, since the file itself could be read.
    if (capacity < 2)
        return {};
    std::wstring text = DecodeTextFile(raw);

    std::vector<std::wstring> lines;
    bool inSection = false;
    bool seenSection = false;
    std::wistringstream stream(text);
    std::wstring line;
    while (std::getline(stream, line)) {
        line = TrimWhitespace(line);
        if (line.empty())
            continue;
        if (line.front() == L'[') {
            size_t close = line.find(L']');
            // A header without its "]" is accepted, with the rest of the line as the name.
            std::wstring name = close == std::wstring::npos ? line.substr(1) : line.substr(1, close - 1);
            // Any header ends the section being read, so a later section of the same name adds
            // nothing.
            if (inSection)
                break;
            if (!seenSection && EqualsNoCase(TrimWhitespace(name), section)) {
                inSection = seenSection = true;
            }
            continue;
        }
        // Comment lines inside the section are handed on too and use up capacity like the others.
        if (inSection)
            lines.push_back(line);
    }

    // Fit the lines into the caller's buffer the way the system function does.
    size_t used = 0;
    const size_t room = capacity - 2;
    std::vector<std::wstring> arrived;
    for (auto& l : lines) {
        // Each line costs its length plus one. With capacity 10, "a=1" uses 4; "bb=22" would need
        // 6 more, over the limit of 9, so it is cut to 8 - 4 = 4 characters, "bb=2", and the rest
        // is dropped.
        if (used + l.size() + 1 <= capacity - 1) {
            used += l.size() + 1;
            arrived.push_back(std::move(l));
            continue;
        }
        if (used < room)
            arrived.push_back(l.substr(0, room - used));
        break;
    }
    return arrived;
}
