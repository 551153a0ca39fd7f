/*
 * Keeps a small text record on disk beside a download's part files. Writing turns the struct into
 * text, puts it in a temporary file and renames that into place; reading runs the other way and
 * hands over the fields once the whole text has parsed. The formatter and the parser share the
 * header and the order of the lines, so they must change together. A write that fails also deletes
 * the earlier record.
 */
#include "acquisition/PartRecord.h"

#include "common/FileHelpers.h"
#include "platform/FileAccess.h"

#include <charconv>
#include <sstream>

namespace {

constexpr const char* kRecordHeader = "restorix-parts 1";
constexpr size_t kMaxRecordBytes = 65536;

// Plain decimal digits only (no sign, no blank), within `limit`; from_chars refuses what overflows.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& value)
{
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    // Requiring `stop == end` refuses trailing characters: "12x" parses as 12 but stops at the x,
    // and a line ending in a carriage return fails the same way.
    return fault == std::errc() && stop == end && value <= limit;
}

} // namespace

std::wstring PartRecordPath(const std::wstring& target) { return target + kPartRecordSuffix; }

bool ReadPartRecord(const std::wstring& target, _tagPartRecord& record)
{
    CPlatformFile file;
    std::string bytes;
    return file.OpenForReading(PartRecordPath(target)) && file.ReadToEnd(bytes, kMaxRecordBytes) &&
           ParsePartRecord(bytes, record);
}

std::string FormatPartRecord(const _tagPartRecord& record)
{
    // A negative time would come out with a minus sign, which ParseNumber refuses, so
    // WritePartRecord turns it away before it gets here.
    return std::string(kRecordHeader) + "\n" + record.address + "\n" + std::to_string(record.size) + "\n" +
           std::to_string(record.time) + "\n" + std::to_string(record.plan.unit) + "\n" +
           std::to_string(record.plan.count) + "\n";
}

bool ParsePartRecord(const std::string& bytes, _tagPartRecord& record)
{
    std::istringstream lines(bytes);
    std::string header, address, size, time, unit, count;
    // The `||` chain runs left to right, which is what ties each line to its field. Text after the
    // sixth line is not looked at.
    if (!std::getline(lines, header) || header != kRecordHeader || !std::getline(lines, address) ||
        !std::getline(lines, size) || !std::getline(lines, time) || !std::getline(lines, unit) ||
        !std::getline(lines, count) || address.empty())
        return false;
    uint64_t values[4] = {};
    const std::string* texts[4] = {&size, &time, &unit, &count};
    // In the order of `texts`. These limits make the narrowing casts below lossless: a size of
    // 4294967296 is refused instead of wrapping to 0.
    const uint64_t limits[4] = {UINT32_MAX, INT64_MAX, UINT32_MAX, UINT32_MAX};
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(*texts[i], limits[i], values[i]))
            return false;
    }
    record.address = address;
    record.size = static_cast<uint32_t>(values[0]);
    record.time = static_cast<int64_t>(values[1]);
    record.plan.unit = static_cast<uint32_t>(values[2]);
    record.plan.count = static_cast<uint32_t>(values[3]);
    return true;
}

bool WritePartRecord(const std::wstring& target, const _tagPartRecord& record)
{
    const std::wstring temp = target + kPartRecordTempSuffix;
    // A line break inside the address would push the later fields onto the wrong lines.
    if (record.address.find_first_of("\r\n") != std::string::npos || record.time < 0) {
        RemovePartRecord(target);
        return false;
    }
    std::string text = FormatPartRecord(record);
    // Whatever stands at the temporary name (a link included) is removed, never written through.
    RemoveFile(temp);
    CPlatformFile out;
    bool written = out.CreateNewPrivate(temp) && out.Write(text);
    // Close comes first in the condition so that it runs even after a failed write, and its own
    // failure counts as one. The rename is reached only when everything before it succeeded.
    if (!out.Close() || !written || !RenameFile(temp, PartRecordPath(target))) {
        RemoveFile(temp);
        RemovePartRecord(target);
        return false;
    }
    return true;
}

bool RemovePartRecord(const std::wstring& target)
{
    RemoveFile(target + kPartRecordTempSuffix);
    const std::wstring path = PartRecordPath(target);
    return RemoveFile(path) && !IsExistingFile(path);
}

void RemovePartFiles(const std::wstring& target, uint32_t count)
{
    // A count of 3 removes "_0", "_1" and "_2"; higher numbers left by a larger plan stay, so the
    // count must be that of the plan that made the files.
    for (uint32_t i = 0; i < count; ++i)
        RemoveFile(target + L"_" + std::to_wstring(i));
}
