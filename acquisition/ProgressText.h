#pragma once
// The texts of the download reports.
#include <string>

// Speed in bytes per second as "%.2f%s/s" with the units B, KB, MB and G (strictly above 1024, 2^20, 2^30).
std::string FormatSpeed(double bytesPerSecond);
// Time left for `bytesLeft` at `bytesPerSecond` as "%02d:%02d:%02d"; "00:00:00" when the speed is 0.
std::string FormatTimeLeft(double bytesLeft, double bytesPerSecond);
