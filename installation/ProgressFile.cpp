#include "installation/ProgressFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The white space the C library skips before a number in the C locale.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int64_t Saturated(int64_t value) { return std::clamp<int64_t>(value, -(int64_t(1) << 40), int64_t(1) << 40); }

// For a number in [first, last) that std::from_chars found beyond the range of double: whether it lies above
// it (its magnitude is at least 1) rather than below. The digits come without a sign, decimal with an 'e'
// exponent or hexadecimal (the "0x" left off) with a 'p' exponent in powers of two.
bool LiesAboveTheRange(const char* first, const char* last, bool hex)
{
    // The power of the base at the first non-zero digit; out of range, its sign with the exponent's decides.
    int64_t lead = 0;
    int64_t placesAfterPoint = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = first;
    for (; p < last && (IsHexDigit(*p) || *p == '.') && (hex || (*p != 'e' && *p != 'E')); ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint)
            placesAfterPoint = Saturated(placesAfterPoint + 1);
        if (!seenNonZero && *p != '0') {
            seenNonZero = true;
            lead = afterPoint ? -placesAfterPoint : 0;
        } else if (seenNonZero && !afterPoint) {
            lead = Saturated(lead + 1);
        }
    }
    int64_t exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        bool negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+'))
            ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p)
            exponent = Saturated(exponent * 10 + (*p - '0'));
        if (negative)
            exponent = -exponent;
    }
    return Saturated(lead * (hex ? 4 : 1) + exponent) >= 0;
}

} // namespace

double ParseProgressPercent(const std::string& line)
{
    // Read as the C library's strtod reads it in the C locale, without asking for any locale: white space,
    // a sign, then a decimal or "0x" hexadecimal number, an infinity or a NaN; the longest such start counts.
    const char* p = line.c_str();
    const char* end = p + std::strlen(p);
    while (p < end && IsCSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    bool hex = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (IsHexDigit(p[2]) || p[2] == '.');
    if (hex)
        p += 2;
    // std::from_chars takes a minus sign of its own, which a second sign must not give.
    if (p == end || *p == '-' || *p == '+')
        return 0.0;
    double value = 0.0;
    auto [last, fault] = std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // No number at all reads as 0; after "0x" the 0 before the x is the number read, sign and all.
    if (fault == std::errc::invalid_argument && !hex)
        return 0.0;
    if (fault == std::errc::invalid_argument)
        value = 0.0;
    else if (fault == std::errc::result_out_of_range)
        value = LiesAboveTheRange(p, last, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

double ClampProgressPercent(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 100 ? 100 : value;
}

bool ReadProgressText(const std::string& text, double& percent)
{
    if (text.empty())
        return false;
    constexpr size_t kLineBufferChars = 128;
    size_t end = std::min(text.size(), kLineBufferChars - 1);
    size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos && lineFeed + 1 < end)
        end = lineFeed + 1;
    std::string line = text.substr(0, end);
    line = line.substr(0, line.find('\0'));
    percent = ClampProgressPercent(ParseProgressPercent(line));
    return true;
}
