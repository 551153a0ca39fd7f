#pragma once
// The control classes that layouts may name: each is an element name, the rule by which a layout's spelling
// must match it, and a factory. A registry holds the toolkit's own controls from the start; the toolkit's
// context (ToolkitContext.h) owns the program's registry. Libraries above the toolkit register theirs into it
// through an explicit call at program start (RegisterDownloadWindowControls, RegisterAnimLayout): a
// registering static object in a static library is dropped by the linker when nothing else refers to its
// file.
#include "toolkit/UIControl.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DuiLib {

// How a layout's element name must match a registered name.
enum E_CLASS_NAME_RULE {
    CLASSNAME_EXACT,     // the same spelling, case included ("DownloadCtrl")
    CLASSNAME_ANY_CASE,  // the same letters in any case ("AnimLayout", "animlayout")
};

// Makes a new control, owned by the caller; never null.
using ControlFactory = std::function<std::unique_ptr<CControlUI>()>;

struct _tagControlClass {
    std::wstring name;
    E_CLASS_NAME_RULE rule = CLASSNAME_EXACT;
};

class CControlRegistry {
public:
    // A registry of the toolkit's own controls. Every operation is thread-safe.
    CControlRegistry();
    CControlRegistry(const CControlRegistry&) = delete;
    CControlRegistry& operator=(const CControlRegistry&) = delete;

    // Registers `factory` for `name`; a registration of the same spelling is replaced (registering twice
    // is harmless). Any thread; usually once at program start.
    void Register(const std::wstring& name, E_CLASS_NAME_RULE rule, ControlFactory factory);
    // The factory whose registration matches `element` under its own rule: a registration of exactly that
    // spelling first, else a CLASSNAME_ANY_CASE one. An empty function when none matches. A builder
    // callback uses this to make the registered control for a name it handles. Any thread.
    ControlFactory FactoryFor(const std::wstring& element) const;
    // A new control for `element` (see FactoryFor); null when no registration matches. Any thread.
    std::unique_ptr<CControlUI> Create(const std::wstring& element) const;
    // Every registered class, in registration order (for tools that list them).
    std::vector<_tagControlClass> Classes() const;

private:
    struct _tagRegistration {
        _tagControlClass cls;
        ControlFactory factory;
    };
    mutable std::mutex lock_;
    std::vector<_tagRegistration> registrations_;
};

// The factory of a default-constructible control class.
template <class TControl>
ControlFactory ControlFactoryOf()
{
    return [] { return std::unique_ptr<CControlUI>(std::make_unique<TControl>()); };
}

// Registers control class `TControl` under `name` in `registry`.
template <class TControl>
void RegisterControlClass(CControlRegistry& registry, const std::wstring& name, E_CLASS_NAME_RULE rule = CLASSNAME_EXACT)
{
    registry.Register(name, rule, ControlFactoryOf<TControl>());
}

} // namespace DuiLib
