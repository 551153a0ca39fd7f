/*
 * Turns text into a JSON string literal in one pass over its bytes. At each position
 * Utf8SequenceAt decides the path: a longer well-formed sequence is copied whole, a single ASCII
 * byte is escaped where JSON demands it, and a byte that starts no valid sequence is escaped by
 * its value and reported to the caller. Wide text is converted to UTF-8 first and takes the same
 * path.
 */
#include "tools/Json.h"

#include "common/TextHelpers.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `pos` (1 to 4), 0 when the byte there starts none:
// overlong forms, surrogates and values beyond U+10FFFF are not well-formed.
size_t Utf8SequenceAt(const std::string& text, size_t pos)
{
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = at(pos);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte's range is narrowed for certain lead bytes: E0 80 would begin an
        // overlong form, ED A0 a surrogate, F0 80 an overlong form and F4 90 a value beyond
        // U+10FFFF.
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first, as it keeps the reads of the following bytes inside the
    // text.
    if (pos + length > text.size() || at(pos + 1) < low || at(pos + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (at(pos + i) < 0x80 || at(pos + i) > 0xBF)
            return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof(buf), "\\u%04x", c);
    out += buf;
}

} // namespace

std::string JsonString(const std::string& text, bool* rawBytes)
{
    std::string out = "\"";
    for (size_t pos = 0; pos < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        size_t length = Utf8SequenceAt(text, pos);
        if (length == 0) {
            AppendEscape(out, c);
            if (rawBytes)
                *rawBytes = true;
            ++pos;
            continue;
        }
        if (length > 1) {
            out.append(text, pos, length);
            pos += length;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
                AppendEscape(out, c);
            else
                out += static_cast<char>(c);
        }
        ++pos;
    }
    return out + "\"";
}

std::string JsonString(const std::wstring& text) { return JsonString(WideToUtf8(text)); }
