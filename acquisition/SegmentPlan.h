#pragma once
// How one file is cut into byte-range segments.
#include "acquisition/ManifestParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kSingleSegmentLimit = 104857600;  // 100 MiB: up to this size one segment
// The file in the Downloads folder whose lock one run holds; no download may take its name.
inline constexpr const wchar_t* kRunLockName = L".restorix-setup.lock";

struct _tagSegmentPlan {
    uint32_t unit = 0;   // bytes per segment (the last one may be shorter)
    uint32_t count = 0;  // number of segments; 0 for an empty file
};

// The plan for a file of `size` bytes on a machine with `processors` logical processors (0 counts as 1).
_tagSegmentPlan PlanSegments(uint32_t size, unsigned processors);
// Start and length of segment `index` of the plan.
uint32_t SegmentStart(const _tagSegmentPlan& plan, uint32_t index);
uint32_t SegmentLength(const _tagSegmentPlan& plan, uint32_t size, uint32_t index);
// The longest download name, in UTF-8 bytes, whose part files still fit the file system's limit of 255 bytes
// per name: the part files add "_" and the segment number, and a plan on `processors` logical processors
// (0 counts as 1) numbers its segments up to `processors`.
size_t MaxDownloadNameBytes(unsigned processors);
// Why `name` (taken from a download address) cannot name a file inside the Downloads folder, for people; empty
// when it can: no name at all, a space, tab, line break or other control character, the run's lock file, or
// too long for its part files. `processors` as for MaxDownloadNameBytes.
std::string DownloadNameFault(const std::wstring& name, unsigned processors);
// True when `name` can name a file inside the Downloads folder on this machine (DownloadNameFault with this
// machine's logical processor count finds nothing).
bool IsUsableDownloadName(const std::wstring& name);
// A file name that two addresses of `manifest` would both write in the Downloads folder, empty when there is
// none: two addresses with the same file name, or one whose name is another's part file ("x.run" and
// "x.run_0") or part record ("x.run_p", "x.run_t"). Such a manifest cannot be downloaded: the files would overwrite each other's parts.
std::wstring FindClashingDownloadName(const ManifestMap& manifest);
