#pragma once
// Attribute tables: the layout attributes an element takes, each name with the setter that applies it.
// Every control class has one; a class's table names its base class's table, so the attributes every
// control takes (CControlUI's) and those of every container are written once and inherited. The layout's
// <Window> and <Font> elements have one each (WindowAttributes, FontAttributes). The layout builder refuses an
// attribute that the element's table lacks, as it refuses an element the control registry lacks; check-skin
// builds each layout with that builder and so reports it too.
#include "toolkit/UIDefs.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// The attribute table of elements whose attributes are applied to a TTarget.
template <class TTarget>
class TAttributeTable {
public:
    // Applies an attribute's text to the target.
    using Setter = std::function<void(TTarget& target, const std::wstring& value)>;
    struct _tagEntry {
        std::wstring name;
        Setter setter;
    };
    // `base` (null for a root table) must outlive the table: tables are function-local statics.
    TAttributeTable(const TAttributeTable* base, std::vector<_tagEntry> entries) : m_base(base)
    {
        for (auto& entry : entries)
            m_own[std::move(entry.name)] = std::move(entry.setter);
    }
    TAttributeTable(const TAttributeTable&) = delete;
    TAttributeTable& operator=(const TAttributeTable&) = delete;

    // The setter of `name` (the exact spelling) from this table or the nearest base that has it; null when
    // none does. Any thread: a table does not change after it is made.
    const Setter* Find(const std::wstring& name) const
    {
        for (const TAttributeTable* table = this; table; table = table->m_base) {
            auto it = table->m_own.find(name);
            if (it != table->m_own.end())
                return &it->second;
        }
        return nullptr;
    }
    // Every name the table takes, its own and inherited, sorted.
    std::vector<std::wstring> Names() const
    {
        std::set<std::wstring> names;
        for (const TAttributeTable* table = this; table; table = table->m_base)
            for (const auto& [name, setter] : table->m_own)
                names.insert(name);
        return {names.begin(), names.end()};
    }

private:
    const TAttributeTable* m_base;
    std::map<std::wstring, Setter> m_own;
};

// The control classes' tables: a setter gets the control as a CControlUI.
using CAttributeTable = TAttributeTable<CControlUI>;
using AttributeSetter = CAttributeTable::Setter;

// An entry whose setter is written for control class TControl; the entry must sit in TControl's table (or
// that of a subclass), so the control it gets is a TControl.
template <class TControl, class FSet>
CAttributeTable::_tagEntry AttributeOf(const wchar_t* name, FSet set)
{
    return {name, [set](CControlUI& control, const std::wstring& value) { set(static_cast<TControl&>(control), value); }};
}

// The <Window> element's attributes: the window's size, caption, corners and default colours, set on its
// paint manager.
const TAttributeTable<CPaintManagerUI>& WindowAttributes();

// One <Font> element: an entry of the window's font table, with the defaults of an attribute left out.
struct _tagFontSpec {
    int id = 0;
    std::wstring name = L"DejaVu Sans";
    int size = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool isDefault = false;
};
// The <Font> element's attributes.
const TAttributeTable<_tagFontSpec>& FontAttributes();

} // namespace DuiLib
