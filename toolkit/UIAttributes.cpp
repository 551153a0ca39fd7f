// The attribute tables of the layout's <Window> and <Font> elements.
#include "toolkit/UIAttributes.h"

#include "common/TextHelpers.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIManager.h"

namespace DuiLib {
namespace {

// Font numbers and switches read as the layout format has always read them: a leading decimal number, and
// a switch that is on when its text starts with 1, t or y (either case).
int FontNumber(const std::wstring& value)
{
    return ParseLeadingInt(value).value_or(0);
}

bool FontSwitch(const std::wstring& value)
{
    return !value.empty() && std::wstring(L"1tTyY").find(value[0]) != std::wstring::npos;
}

} // namespace

const TAttributeTable<CPaintManagerUI>& WindowAttributes()
{
    using M = CPaintManagerUI;
    static const TAttributeTable<M> table(nullptr, {
        {L"size", [](M& m, const std::wstring& v) { RECT rc = ParseRect(v); m.SetInitSize(rc.left, rc.top); }},
        {L"caption", [](M& m, const std::wstring& v) { m.SetCaptionRect(ParseRect(v)); }},
        {L"roundcorner", [](M& m, const std::wstring& v) { RECT rc = ParseRect(v); m.SetRoundCorner(rc.left, rc.top); }},
        {L"mininfo", [](M& m, const std::wstring& v) { RECT rc = ParseRect(v); m.SetMinInfo(rc.left, rc.top); }},
        {L"defaultfontcolor", [](M& m, const std::wstring& v) { m.SetDefaultFontColor(ParseColor(v)); }},
        {L"disabledfontcolor", [](M& m, const std::wstring& v) { m.SetDefaultDisabledColor(ParseColor(v)); }},
        {L"focuscolor", [](M& m, const std::wstring& v) { m.SetFocusRingColor(ParseColor(v)); }},
    });
    return table;
}

const TAttributeTable<_tagFontSpec>& FontAttributes()
{
    using F = _tagFontSpec;
    static const TAttributeTable<F> table(nullptr, {
        {L"id", [](F& f, const std::wstring& v) { f.id = FontNumber(v); }},
        {L"name", [](F& f, const std::wstring& v) { f.name = v; }},
        {L"size", [](F& f, const std::wstring& v) { f.size = FontNumber(v); }},
        {L"bold", [](F& f, const std::wstring& v) { f.bold = FontSwitch(v); }},
        {L"underline", [](F& f, const std::wstring& v) { f.underline = FontSwitch(v); }},
        {L"italic", [](F& f, const std::wstring& v) { f.italic = FontSwitch(v); }},
        {L"default", [](F& f, const std::wstring& v) { f.isDefault = FontSwitch(v); }},
    });
    return table;
}

} // namespace DuiLib
