// The carousel's interval test setting takes plain decimal milliseconds from 50 to 8000 and nothing else.
#include "app/CarouselTestSettings.h"

#include <gtest/gtest.h>

namespace {

// The paired rows 49/50 and 8000/8001 pin both ends of the range as inclusive. "0050" must give
// 50: read as octal it would be 40 and fall below the range.
TEST(CarouselTestSettings, TheIntervalIsAPlainNumberWithinRangeAndAnythingElseIsIgnored)
{
    struct Row {
        const char* text;
        bool taken;
        unsigned ms;
    } rows[] = {
        {"50", true, 50},       {"2500", true, 2500},   {"8000", true, 8000},  {"0050", true, 50},
        {"49", false, 0},       {"8001", false, 0},     {"0", false, 0},       {"", false, 0},
        {nullptr, false, 0},    {"-100", false, 0},     {"+100", false, 0},    {" 100", false, 0},
        {"100 ", false, 0},     {"100ms", false, 0},    {"1e3", false, 0},     {"99999999999999999999999", false, 0},
    };
    for (const Row& row : rows) {
        // 12345 lies outside the accepted range, so a refused text that still wrote to ms would be
        // noticed below.
        unsigned ms = 12345;
        EXPECT_EQ(ParseCarouselIntervalMs(row.text, ms), row.taken) << (row.text ? row.text : "(null)");
        EXPECT_EQ(ms, row.taken ? row.ms : 12345u) << (row.text ? row.text : "(null)");
    }
}

} // namespace
