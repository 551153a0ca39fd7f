// libFuzzer target: the progress-file reading takes any bytes planted at the progress file's name, and reads
// the figure as the C library's strtod does in the C locale.
#include "installation/ProgressFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    double percent = -1;
    bool read = ReadProgressText(text, percent);
    if (read != !text.empty())
        __builtin_trap();
    // What is shown is always a number from 0 to 100.
    if (read && (std::isnan(percent) || percent < 0 || percent > 100))
        __builtin_trap();
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    double expected = strtod_l(text.c_str(), nullptr, cLocale);
    double got = ParseProgressPercent(text);
    bool same = std::isnan(expected) ? std::isnan(got) && std::signbit(got) == std::signbit(expected)
                                     : std::memcmp(&expected, &got, sizeof got) == 0;
    if (!same)
        __builtin_trap();
    return 0;
}
