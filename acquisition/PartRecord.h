#pragma once
// The record kept beside a file's part files: what they belong to (the address, the server's size and
// modification time, the segment plan), so that a later run resumes them only while all of it still holds.
#include "acquisition/SegmentPlan.h"

#include <cstdint>
#include <string>

// The record of the file `x` is `x_p`; it is written through `x_t`. Both names end like no part file ("_N"),
// and no download may take either of them for another entry's file (FindClashingDownloadName).
inline constexpr const wchar_t* kPartRecordSuffix = L"_p";
inline constexpr const wchar_t* kPartRecordTempSuffix = L"_t";

struct _tagPartRecord {
    std::string address;  // UTF-8, as the manifest gives it
    uint32_t size = 0;    // the server's size of the whole file
    int64_t time = -1;    // the server's modification time, seconds since the epoch
    _tagSegmentPlan plan;
    bool operator==(const _tagPartRecord& other) const
    {
        return address == other.address && size == other.size && time == other.time &&
               plan.unit == other.plan.unit && plan.count == other.plan.count;
    }
};

// The path of the record of the file `target`.
std::wstring PartRecordPath(const std::wstring& target);
// Reads the record of `target`. False when there is none, it is no regular file (a link is not followed) or it
// does not parse. Runs on any thread; touches only the record.
bool ReadPartRecord(const std::wstring& target, _tagPartRecord& record);
// The record's text: a header line, then the address, size, time, segment unit and segment count, one a line.
std::string FormatPartRecord(const _tagPartRecord& record);
// Reads a record's text as FormatPartRecord writes it. False (`record` untouched) for anything else: another
// header, a missing line, an empty address, or a number that is not plain decimal digits within its field's range.
bool ParsePartRecord(const std::string& bytes, _tagPartRecord& record);
// Writes the record of `target` for this user alone (mode 0600) through a temporary file renamed over the old
// record, so a reader finds the old record or the new one whole. Links are never followed. False when it
// cannot be written; the old record is then gone.
bool WritePartRecord(const std::wstring& target, const _tagPartRecord& record);
// Deletes the record of `target` (and a temporary one left by an interrupted write). False when one stays.
bool RemovePartRecord(const std::wstring& target);
// Deletes the part files of `target` that a plan of `count` segments names ("_0" to "_count-1").
void RemovePartFiles(const std::wstring& target, uint32_t count);
