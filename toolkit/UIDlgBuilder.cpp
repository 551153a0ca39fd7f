// CDialogBuilder: layout files (toolkit/LAYOUT_FORMAT.md) into control trees.
#include "toolkit/UIDlgBuilder.h"

#include "common/TextHelpers.h"
#include "toolkit/UIAttributes.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UIControlRegistry.h"
#include "toolkit/UIManager.h"
#include "platform/RegularFile.h"

#include <pugixml.hpp>

#include <memory>

namespace DuiLib {

namespace {

// Converts pugixml's UTF-8 names and values for the wide-character attribute tables and control
// lookup; a null pointer becomes an empty string.
std::wstring Wide(const char* text)
{
    return Utf8ToWide(text ? text : "");
}

// Applies the element's attributes through its table to `target` (null: only checks them). An attribute the
// table lacks fails the build, or is listed in `unknown` when a check tool collects them.
template <class TTarget>
bool ApplyAttributes(const pugi::xml_node& node, const TAttributeTable<TTarget>& table, TTarget* target,
                     std::string& error, std::vector<std::string>* unknown)
{
    // Setters run in document order. Without a sink the first unknown attribute ends the loop, and
    // the ones before it have already been applied to the target.
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        if (const auto* set = table.Find(Wide(attr.name()))) {
            if (target)
                (*set)(*target, Wide(attr.value()));
            continue;
        }
        std::string fault = "unknown attribute " + std::string(attr.name()) + " of <" + node.name() + ">";
        if (!unknown) {
            error = fault;
            return false;
        }
        // The element's own name attribute is added so that entries for several elements of one
        // type can be told apart. The loop then goes on, so a single pass lists every unknown
        // attribute of the element.
        std::string name = node.attribute("name").as_string();
        unknown->push_back(name.empty() ? fault : fault + " \"" + name + "\"");
    }
    return true;
}

// Builds one control and, by recursion, its subtree. Each level owns its control through a
// unique_ptr until the parent's Add takes it, so a null return at some depth releases what was
// built on the way up. The error text is written by the level that fails, straight into the
// builder's string, and the levels above pass the null on without touching it.
class CLayoutParser {
public:
    CLayoutParser(const CControlRegistry& controls, IDialogBuilderCallback* callback, std::string& error,
                  std::vector<std::string>* unknownAttributes)
        : m_controls(controls), m_callback(callback), m_error(error), m_unknownAttributes(unknownAttributes)
    {
    }

    // `depth` counts the controls above `node`; the parse is recursive, so a hostile layout nested without
    // end would otherwise overflow the stack here and in every walk of the tree after it.
    std::unique_ptr<CControlUI> Parse(const pugi::xml_node& node, int depth = 0)
    {
        // The root is parsed at depth 0 and counts as level 1. With the limit of 128, a control at
        // depth 127 (level 128) still builds, and one at depth 128 is refused before it is
        // created.
        if (depth >= CDialogBuilder::kMaxNestingDepth) {
            m_error = "controls nested more than " + std::to_string(CDialogBuilder::kMaxNestingDepth) +
                      " levels deep at <" + std::string(node.name()) + ">";
            return nullptr;
        }
        std::wstring name = Wide(node.name());
        // The callback hands over a raw pointer, which is owned from here on so that the early
        // returns below release it.
        std::unique_ptr<CControlUI> owner(m_callback ? m_callback->CreateControl(name.c_str()) : nullptr);
        if (!owner)
            owner = m_controls.Create(name);
        if (!owner) {
            m_error = "unknown element <" + std::string(node.name()) + ">";
            return nullptr;
        }
        CControlUI* control = owner.get();
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // Asked only once a child element turns up, so a control that is no container may
            // still hold comments or text nodes. The cast from void* relies on GetInterface
            // returning a CContainerUI pointer for this name.
            auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"));
            if (!container) {
                m_error = "<" + std::string(node.name()) + "> cannot hold <" + child.name() + ">";
                return nullptr;
            }
            std::unique_ptr<CControlUI> item = Parse(child, depth + 1);
            if (!item)
                return nullptr;
            if (!container->Add(std::move(item))) {
                m_error = "<" + std::string(node.name()) + "> does not take <" + child.name() + ">";
                return nullptr;
            }
        }
        // Attributes come after the children, so a setter that works on child controls finds them
        // in place.
        if (!ApplyAttributes(node, control->GetAttributes(), control, m_error, m_unknownAttributes))
            return nullptr;
        return owner;
    }

private:
    const CControlRegistry& m_controls;
    IDialogBuilderCallback* m_callback;
    std::string& m_error;
    std::vector<std::string>* m_unknownAttributes;
};

// Refuses an empty name, a leading slash and two dots in a row wherever they stand, so a name such
// as "a..b.xml" is refused too.
bool IsSafeLayoutName(const std::wstring& name)
{
    return !name.empty() && name[0] != L'/' && name.find(L"..") == std::wstring::npos;
}

} // namespace

std::unique_ptr<CControlUI> CDialogBuilder::Create(const std::wstring& xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                                   CPaintManagerUI* pManager)
{
    m_sError.clear();
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    std::string source;
    // Only the very first character decides: layout text that begins with a space or a line break
    // is taken for a file name.
    if (!xml.empty() && xml[0] == L'<') {
        source = "layout text";
        std::string text = WideToUtf8(xml);
        result = doc.load_buffer(text.data(), text.size());
    } else {
        if (!IsSafeLayoutName(xml)) {
            m_sError = "layout name '" + WideToUtf8(xml) + "' leaves the skin folder";
            return nullptr;
        }
        source = WideToUtf8(CPaintManagerUI::GetResourcePath() + xml);
        std::string text;
        std::string readError;
        if (ReadRegularFile(source, kMaxLayoutBytes, text, readError) != READ_OK) {
            m_sError = readError;
            return nullptr;
        }
        result = doc.load_buffer(text.data(), text.size());
    }
    // pugixml also reports a document without an element as an error, so an empty file ends here
    // and `top` below is a real element.
    if (!result) {
        m_sError = source + ": " + result.description() + " at offset " + std::to_string(result.offset);
        return nullptr;
    }
    pugi::xml_node top = doc.document_element();
    pugi::xml_node controlNode = top;
    if (std::string(top.name()) == "Window") {
        // A null manager is passed on as a null target: the Window attributes are then checked but
        // not applied.
        if (!ApplyAttributes(top, WindowAttributes(), pManager, m_sError, m_pUnknownAttributes)) {
            m_sError = source + ": " + m_sError;
            return nullptr;
        }
        // Cleared so that a null node means "no control found yet"; otherwise it would still be
        // the Window element itself.
        controlNode = pugi::xml_node();
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            std::string name = child.name();
            // Fonts may stand before or after the root control. Either way they reach the manager
            // before the parser creates the first control, and they stay there if the tree then
            // fails to build.
            if (name == "Font") {
                _tagFontSpec font;
                if (!ApplyAttributes(child, FontAttributes(), &font, m_sError, m_pUnknownAttributes)) {
                    m_sError = source + ": " + m_sError;
                    return nullptr;
                }
                if (pManager)
                    pManager->AddFont(font.id, font.name, font.size, font.bold, font.underline, font.italic,
                                      font.isDefault);
            } else if (!controlNode) {
                controlNode = child;
            } else {
                m_sError = source + ": more than one root control in <Window>";
                return nullptr;
            }
        }
        if (!controlNode) {
            m_sError = source + ": <Window> holds no control";
            return nullptr;
        }
    }
    // The parser writes into m_sError by reference, so its message is there to be prefixed with
    // the source when it returns null.
    CLayoutParser parser(m_controls, pCallback, m_sError, m_pUnknownAttributes);
    std::unique_ptr<CControlUI> root = parser.Parse(controlNode);
    if (!root) {
        m_sError = source + ": " + m_sError;
        return nullptr;
    }
    return root;
}

CControlUI* CDialogBuilder::CreateInto(CContainerUI& parent, const std::wstring& xml, IDialogBuilderCallback* pCallback)
{
    std::unique_ptr<CControlUI> root = Create(xml, nullptr, pCallback);
    if (!root)
        return nullptr;
    // The move below empties `root`, so the address is kept for the caller. It is a borrowed
    // pointer: the parent owns the control.
    CControlUI* held = root.get();
    if (!parent.Add(std::move(root))) {
        m_sError = "the parent cannot hold the layout";
        return nullptr;
    }
    return held;
}

} // namespace DuiLib
