/*
 * Turns raw transfer figures into short display texts for speed and remaining time, keeping no
 * state between calls.
 */
#include "acquisition/ProgressText.h"

#include <cstdio>

std::string FormatSpeed(double bytesPerSecond)
{
    double value = bytesPerSecond;
    const char* unit = "B";
    // Tested from the largest unit down with strict comparisons: 1536 gives "1.50KB/s", while
    // exactly 1024 stays "1024.00B/s".
    if (bytesPerSecond > 1073741824.0) {
        unit = "G";
        value = bytesPerSecond / 1073741824.0;
    } else if (bytesPerSecond > 1048576.0) {
        unit = "MB";
        value = bytesPerSecond / 1048576.0;
    } else if (bytesPerSecond > 1024.0) {
        unit = "KB";
        value = bytesPerSecond / 1024.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s/s", value, unit);
    return text;
}

std::string FormatTimeLeft(double bytesLeft, double bytesPerSecond)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (bytesPerSecond != 0.0) {
        double t = bytesLeft / bytesPerSecond;
        // For 7384 bytes at 2 per second, t is 3692: 1 hour leaves 92, 1 minute leaves 32, giving
        // "01:01:32".
        hours = static_cast<int>(t / 3600);
        t -= hours * 3600.0;
        minutes = static_cast<int>(t / 60);
        t -= minutes * 60.0;
        seconds = static_cast<int>(t);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}
