// The speed and time-left texts of the download reports.
#include "acquisition/ProgressText.h"

#include <gtest/gtest.h>

TEST(AcquisitionProgressText, SpeedUnitsSwitchStrictlyAboveEachStep)
{
    // The step itself still belongs to the smaller unit: 1024 stays in bytes, while 1536 becomes
    // 1536 / 1024 = 1.50KB/s.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.00B/s"},          {1024.0, "1024.00B/s"},        {1536.0, "1.50KB/s"},
        {1048576.0, "1024.00KB/s"}, {1048576.5, "1.00MB/s"},       {1073741824.0, "1024.00MB/s"},
        {2147483648.0, "2.00G/s"},
    };
    for (const auto& [speed, text] : cases)
        EXPECT_EQ(FormatSpeed(speed), text) << speed;
}

TEST(AcquisitionProgressText, TimeLeftInHoursMinutesSeconds)
{
    EXPECT_EQ(FormatTimeLeft(10.0 * 1048576, 1048576.0), "00:00:10");
    EXPECT_EQ(FormatTimeLeft(100.0 * 3600, 1.0), "100:00:00");
    // The fraction is dropped, not rounded: 3725 s is 1 h, 2 min and 5 s.
    EXPECT_EQ(FormatTimeLeft(3725.9, 1.0), "01:02:05");
    // With no speed there is nothing to divide by, and the text is all zeros.
    EXPECT_EQ(FormatTimeLeft(12345.0, 0.0), "00:00:00");
}
