/*
 * Converts between wide text and UTF-8, trims white space and reads leading numbers. The wide and
 * narrow forms of trimming and number reading share one template each, so both follow the same
 * rules. The converters work strictly: a single bad character or byte discards the whole result,
 * and a caller that must tell this from an empty input has to look at the input.
 */
#include "common/TextHelpers.h"

#include <climits>

namespace {

bool IsSpace(unsigned ch)
{
    return ch == ' ' || ch == '\f' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\v';
}

template <typename Str>
Str Trim(const Str& text)
{
    size_t first = 0;
    size_t last = text.size();
    // A narrow byte from 0x80 up matches no space here, whether char is signed or not, so UTF-8
    // sequences at the ends stay whole.
    while (first < last && IsSpace(static_cast<unsigned>(text[first])))
        ++first;
    while (last > first && IsSpace(static_cast<unsigned>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

template <typename Char>
std::optional<int> LeadingInt(std::basic_string_view<Char> text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(static_cast<unsigned>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-')))
        negative = text[i++] == Char('-');
    long long value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i, ++digits) {
        value = value * 10 + (text[i] - Char('0'));
        // Stops one above INT_MAX, so that "-2147483648" still gets through, and leaves the loop
        // long before a long run of digits could overflow `value`.
        if (value > 1LL + INT_MAX)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    value = negative ? -value : value;
    // Catches what the loop let through for the negative case: "2147483648" without a minus sign
    // ends here.
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::optional<int> ParseLeadingInt(std::wstring_view text)
{
    return LeadingInt(text);
}

std::optional<int> ParseLeadingInt(std::string_view text)
{
    return LeadingInt(text);
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // Made unsigned, so a negative wchar_t becomes a huge value and fails the range test
        // below.
        auto cp = static_cast<uint32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return {};
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t cp = *p;
        int extra = 0;
        uint32_t min = 0;
        if (cp < 0x80) {
            extra = 0;
        } else if ((cp & 0xE0) == 0xC0) {
            // `min` is the smallest value that needs this length. C0 80 decodes to 0, which is
            // below 0x80, and is refused further down as overlong.
            extra = 1, cp &= 0x1F, min = 0x80;
        } else if ((cp & 0xF0) == 0xE0) {
            extra = 2, cp &= 0x0F, min = 0x800;
        } else if ((cp & 0xF8) == 0xF0) {
            extra = 3, cp &= 0x07, min = 0x10000;
        } else {
            // A continuation byte where a sequence should start, or a byte from F8 up.
            return {};
        }
        // The sequence needs extra + 1 bytes. With E2 82 at the end of the text, 2 <= 2 refuses it
        // before p[2] is read.
        if (end - p <= extra)
            return {};
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return {};
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return {};
        out += static_cast<wchar_t>(cp);
        p += extra + 1;
    }
    return out;
}

std::wstring TrimWhitespace(const std::wstring& text) { return Trim(text); }
std::string TrimWhitespace(const std::string& text) { return Trim(text); }
