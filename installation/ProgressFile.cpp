#include "installation/ProgressFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

double ParseProgressPercent(const std::string& line)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale ? strtod_l(line.c_str(), nullptr, cLocale) : std::strtod(line.c_str(), nullptr);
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
