// Attribute tables.
#include "toolkit/UIAttributes.h"

#include <set>

namespace DuiLib {

CAttributeTable::CAttributeTable(const CAttributeTable* base, std::vector<_tagEntry> entries) : m_base(base)
{
    for (auto& entry : entries)
        m_own[std::move(entry.name)] = std::move(entry.setter);
}

const AttributeSetter* CAttributeTable::Find(const std::wstring& name) const
{
    for (const CAttributeTable* table = this; table; table = table->m_base) {
        auto it = table->m_own.find(name);
        if (it != table->m_own.end())
            return &it->second;
    }
    return nullptr;
}

std::vector<std::wstring> CAttributeTable::Names() const
{
    std::set<std::wstring> names;
    for (const CAttributeTable* table = this; table; table = table->m_base)
        for (const auto& [name, setter] : table->m_own)
            names.insert(name);
    return {names.begin(), names.end()};
}

} // namespace DuiLib
