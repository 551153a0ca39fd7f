// libFuzzer target: the progress-file reading takes any bytes planted at the progress file's name.
#include "installation/ProgressFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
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
    return 0;
}
