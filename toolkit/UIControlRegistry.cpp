// The registry of control classes, and the toolkit's own registrations.
#include "toolkit/UIControlRegistry.h"

#include "toolkit/UIButton.h"
#include "toolkit/UICombo.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UIEdit.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIProgress.h"

#include <algorithm>

namespace DuiLib {
namespace {

// Element names are ASCII; folding ASCII letters alone keeps the comparison independent of the locale.
bool EqualAnyCase(const std::wstring& a, const std::wstring& b)
{
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    // The lengths must be compared first, because this form of std::equal reads as many characters
    // from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) {
               return fold(x) == fold(y);
           });
}

} // namespace

// The built-in names are all exact, so "button" does not find "Button". No lock is needed, as no
// other thread can hold the object yet.
CControlRegistry::CControlRegistry()
    : registrations_{
          {{L"Control", CLASSNAME_EXACT}, ControlFactoryOf<CControlUI>()},
          {{L"Container", CLASSNAME_EXACT}, ControlFactoryOf<CContainerUI>()},
          {{L"VerticalLayout", CLASSNAME_EXACT}, ControlFactoryOf<CVerticalLayoutUI>()},
          {{L"HorizontalLayout", CLASSNAME_EXACT}, ControlFactoryOf<CHorizontalLayoutUI>()},
          {{L"Label", CLASSNAME_EXACT}, ControlFactoryOf<CLabelUI>()},
          {{L"Text", CLASSNAME_EXACT}, ControlFactoryOf<CTextUI>()},
          {{L"Button", CLASSNAME_EXACT}, ControlFactoryOf<CButtonUI>()},
          {{L"Option", CLASSNAME_EXACT}, ControlFactoryOf<COptionUI>()},
          {{L"CheckBox", CLASSNAME_EXACT}, ControlFactoryOf<CCheckBoxUI>()},
          {{L"Combo", CLASSNAME_EXACT}, ControlFactoryOf<CComboUI>()},
          {{L"ListLabelElement", CLASSNAME_EXACT}, ControlFactoryOf<CListLabelElementUI>()},
          {{L"Edit", CLASSNAME_EXACT}, ControlFactoryOf<CEditUI>()},
          {{L"Progress", CLASSNAME_EXACT}, ControlFactoryOf<CProgressUI>()},
      }
{
}

void CControlRegistry::Register(const std::wstring& name, E_CLASS_NAME_RULE rule, ControlFactory factory)
{
    // An empty name or factory is dropped silently, so every stored factory can be called.
    if (name.empty() || !factory)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& registration : registrations_) {
        // Compared by exact spelling whatever the rule, so "AnimLayout" and "animlayout" can both
        // be registered. A replacement keeps its place in the order.
        if (registration.cls.name == name) {
            registration = {{name, rule}, std::move(factory)};
            return;
        }
    }
    registrations_.push_back({{name, rule}, std::move(factory)});
}

ControlFactory CControlRegistry::FactoryFor(const std::wstring& element) const
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& registration : registrations_)
        if (registration.cls.name == element)
            return registration.factory;
    // A separate second pass lets an exact spelling win even when it was registered after a
    // matching any-case name. Among several any-case matches, the earliest registered wins.
    for (const auto& registration : registrations_)
        if (registration.cls.rule == CLASSNAME_ANY_CASE && EqualAnyCase(registration.cls.name, element))
            return registration.factory;
    return {};
}

std::unique_ptr<CControlUI> CControlRegistry::Create(const std::wstring& element) const
{
    // FactoryFor returns a copy and releases the lock before the factory runs, so a control's
    // constructor may use the registry itself without deadlocking on the non-recursive mutex.
    ControlFactory factory = FactoryFor(element);
    return factory ? factory() : nullptr;
}

std::vector<_tagControlClass> CControlRegistry::Classes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // The caller gets a copied snapshot, which later registrations do not change.
    std::vector<_tagControlClass> classes;
    for (const auto& registration : registrations_)
        classes.push_back(registration.cls);
    return classes;
}

} // namespace DuiLib
