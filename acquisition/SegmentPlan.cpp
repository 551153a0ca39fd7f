/*
 * Cuts a file size into byte ranges and checks which file names leave room for the part and record
 * files that go with a download. A plan's unit and count come first, and the start and length of a
 * segment follow from them. The name limit rests on the same numbering, since the highest segment
 * number sets the longest suffix, so a change to how segments are counted must reach it too.
 */
#include "acquisition/SegmentPlan.h"

#include "acquisition/PartRecord.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <set>

_tagSegmentPlan PlanSegments(uint32_t size, unsigned processors)
{
    _tagSegmentPlan plan;
    if (size == 0)
        return plan;
    if (processors == 0)
        processors = 1;
    // The quotient is truncated, so a remainder becomes one more segment: 104857601 bytes on 8
    // processors give a unit of 13107200 and a count of 9.
    plan.unit = size <= kSingleSegmentLimit ? size : static_cast<uint32_t>(static_cast<double>(size) / processors);
    // More processors than bytes would truncate the unit to 0, and the division below would fail.
    if (plan.unit == 0)
        plan.unit = size;
    plan.count = size / plan.unit + (size % plan.unit ? 1 : 0);
    return plan;
}

uint32_t SegmentStart(const _tagSegmentPlan& plan, uint32_t index) { return index * plan.unit; }

uint32_t SegmentLength(const _tagSegmentPlan& plan, uint32_t size, uint32_t index)
{
    // `index` must be below the plan's count, or the unsigned subtraction wraps round. In a plan
    // of 104857601 bytes with unit 13107200, index 8 gets the 1 byte left.
    return std::min(plan.unit, size - index * plan.unit);
}

size_t MaxDownloadNameBytes(unsigned processors)
{
    constexpr size_t kFileSystemNameBytes = 255;
    // A file above the single-segment limit gets at most processors + 1 segments, numbered 0 to processors;
    // the part record's "_p" and its temporary "_t" are never longer than the shortest part suffix.
    size_t suffix = 1 + std::to_string(processors == 0 ? 1u : processors).size();
    // With 8 processors the longest suffix is "_8", leaving 253 bytes; with 16 it is "_16",
    // leaving 252.
    return kFileSystemNameBytes - suffix;
}

std::string DownloadNameFault(const std::wstring& name, unsigned processors)
{
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos ||
        name.find(L'\0') != std::wstring::npos)
        return "names no file";
    for (wchar_t c : name) {
        if (c == L' ' || c < 0x20 || c == 0x7f)
            return "its file name is not allowed: it holds a space, a tab, a line break or another control character";
    }
    if (name == kRunLockName)
        return std::string("its file name is not allowed: \"") + WideToUtf8(kRunLockName) +
               "\" is the lock file that a run holds in the Downloads folder";
    // Measured in UTF-8 bytes, not characters, so an accented letter counts more than once.
    size_t bytes = WideToUtf8(name).size();
    size_t limit = MaxDownloadNameBytes(processors);
    if (bytes > limit)
        return "its file name is " + std::to_string(bytes) + " bytes long; at most " + std::to_string(limit) +
               " leave room for the part files' \"_N\" within the file system's 255 bytes per name";
    return {};
}

bool IsUsableDownloadName(const std::wstring& name)
{
    return DownloadNameFault(name, GetLogicalProcessorCount()).empty();
}

std::wstring FindClashingDownloadName(const ManifestMap& manifest)
{
    std::set<std::wstring> names;
    for (const auto& entry : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(entry.first));
        if (!names.insert(name).second)
            return name;
    }
    // A second pass, because a name can be checked against the others only when the set is
    // complete.
    for (const std::wstring& name : names) {
        // The last underscore splits the name, so "a_b_0" is tested against "a_b" and not "a".
        size_t mark = name.rfind(L'_');
        if (mark == std::wstring::npos || mark == 0 || mark + 1 == name.size())
            continue;
        const std::wstring tail = name.substr(mark);
        // Digits of any value count, whatever the plan: "x_99" clashes with "x" even if "x" has
        // one segment.
        bool digits = name.find_first_not_of(L"0123456789", mark + 1) == std::wstring::npos;
        bool record = tail == kPartRecordSuffix || tail == kPartRecordTempSuffix;
        if ((digits || record) && names.count(name.substr(0, mark)))
            return name;
    }
    return {};
}
