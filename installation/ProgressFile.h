#pragma once
// What the product installer writes into its progress file: its progress in percent at the start of the
// first line. No files and no shared state here, so the reading can be fuzzed alone.
#include <cstddef>
#include <string>

// The installer writes one short line; a progress file larger than this is not read.
inline constexpr size_t kMaxProgressFileBytes = 4096;

// The leading decimal number of `line`, as the C function atof reads it (in the C locale); 0 when none.
// Thread-safe.
double ParseProgressPercent(const std::string& line);
// `value` brought into 0..100 for showing: NaN and negatives become 0, anything above 100 (infinity too) 100.
double ClampProgressPercent(double value);
// The clamped percent of the first line of the progress file's bytes `text` (the line as a 128-character
// line buffer receives it: at most 127 characters, up to and including the first line feed, ending at a NUL).
// False (percent untouched) when `text` is empty. Thread-safe.
bool ReadProgressText(const std::string& text, double& percent);
