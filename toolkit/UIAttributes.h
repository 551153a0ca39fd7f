#pragma once
// Attribute tables: the layout attributes a control class takes, each name with the setter that applies it.
// A class's table names its base class's table, so the attributes every control takes (CControlUI's) and
// those of every container are written once and inherited. The layout builder refuses an attribute that the
// element's table lacks, as it refuses an element the control registry lacks; check-skin builds each layout
// with that builder and so reports it too.
#include "toolkit/UIDefs.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace DuiLib {

class CControlUI;

// Applies an attribute's text to a control of the class (or a subclass) whose table holds it.
using AttributeSetter = std::function<void(CControlUI& control, const std::wstring& value)>;

class CAttributeTable {
public:
    struct _tagEntry {
        std::wstring name;
        AttributeSetter setter;
    };
    // `base` (null for the root class) must outlive the table: tables are function-local statics.
    CAttributeTable(const CAttributeTable* base, std::vector<_tagEntry> entries);
    CAttributeTable(const CAttributeTable&) = delete;
    CAttributeTable& operator=(const CAttributeTable&) = delete;

    // The setter of `name` (the exact spelling) from this table or the nearest base that has it; null when
    // none does. Any thread: a table does not change after it is made.
    const AttributeSetter* Find(const std::wstring& name) const;
    // Every name the table takes, its own and inherited, sorted.
    std::vector<std::wstring> Names() const;

private:
    const CAttributeTable* m_base;
    std::map<std::wstring, AttributeSetter> m_own;
};

// An entry whose setter is written for control class TControl; the entry must sit in TControl's table (or
// that of a subclass), so the control it gets is a TControl.
template <class TControl, class FSet>
CAttributeTable::_tagEntry AttributeOf(const wchar_t* name, FSet set)
{
    return {name, [set](CControlUI& control, const std::wstring& value) { set(static_cast<TControl&>(control), value); }};
}

} // namespace DuiLib
