#include "anim_layout/AnimLayout.h"

#include "toolkit/UIControlRegistry.h"

namespace DuiLib {

std::wstring AnimLayout::GetClass() const
{
    return L"AnimLayoutUI";
}

void* AnimLayout::GetInterface(const std::wstring& name)
{
    return name == L"AnimLayout" ? this : CVerticalLayoutUI::GetInterface(name);
}

bool AnimLayout::StartEffect()
{
    // Transitions are not played yet: the new picture is painted at once.
    Invalidate();
    return false;
}

} // namespace DuiLib

void RegisterAnimLayout()
{
    DuiLib::RegisterControlClass<DuiLib::AnimLayout>(L"AnimLayout", DuiLib::CLASSNAME_ANY_CASE);
}
