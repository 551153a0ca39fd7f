#include "acquisition/SegmentPlan.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"

#include <algorithm>
#include <set>

_tagSegmentPlan PlanSegments(uint32_t size, unsigned processors)
{
    _tagSegmentPlan plan;
    if (size == 0)
        return plan;
    if (processors == 0)
        processors = 1;
    plan.unit = size <= kSingleSegmentLimit ? size : static_cast<uint32_t>(static_cast<double>(size) / processors);
    if (plan.unit == 0)
        plan.unit = size;
    plan.count = size / plan.unit + (size % plan.unit ? 1 : 0);
    return plan;
}

uint32_t SegmentStart(const _tagSegmentPlan& plan, uint32_t index) { return index * plan.unit; }

uint32_t SegmentLength(const _tagSegmentPlan& plan, uint32_t size, uint32_t index)
{
    return std::min(plan.unit, size - index * plan.unit);
}

bool IsUsableDownloadName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

std::wstring FindClashingDownloadName(const ManifestMap& manifest)
{
    std::set<std::wstring> names;
    for (const auto& entry : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(entry.first));
        if (!names.insert(name).second)
            return name;
    }
    for (const std::wstring& name : names) {
        size_t mark = name.rfind(L'_');
        if (mark == std::wstring::npos || mark == 0 || mark + 1 == name.size())
            continue;
        bool digits = name.find_first_not_of(L"0123456789", mark + 1) == std::wstring::npos;
        if (digits && names.count(name.substr(0, mark)))
            return name;
    }
    return {};
}
