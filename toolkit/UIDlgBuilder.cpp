// CDialogBuilder: layout files (toolkit/LAYOUT_FORMAT.md) into control trees.
#include "toolkit/UIDlgBuilder.h"

#include "common/TextHelpers.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UIControlRegistry.h"
#include "platform/RegularFile.h"

#include <pugixml.hpp>

#include <memory>

namespace DuiLib {

namespace {

std::wstring Wide(const char* text)
{
    return Utf8ToWide(text ? text : "");
}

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
        if (depth >= CDialogBuilder::kMaxNestingDepth) {
            m_error = "controls nested more than " + std::to_string(CDialogBuilder::kMaxNestingDepth) +
                      " levels deep at <" + std::string(node.name()) + ">";
            return nullptr;
        }
        std::wstring name = Wide(node.name());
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
        for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
            if (control->SetAttribute(Wide(attr.name()), Wide(attr.value())))
                continue;
            std::string fault = "unknown attribute " + std::string(attr.name()) + " of <" + node.name() + ">";
            if (!m_unknownAttributes) {
                m_error = fault;
                return nullptr;
            }
            std::string name = node.attribute("name").as_string();
            m_unknownAttributes->push_back(name.empty() ? fault : fault + " \"" + name + "\"");
        }
        return owner;
    }

private:
    const CControlRegistry& m_controls;
    IDialogBuilderCallback* m_callback;
    std::string& m_error;
    std::vector<std::string>* m_unknownAttributes;
};

void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* pm)
{
    for (pugi::xml_attribute attr = window.first_attribute(); attr; attr = attr.next_attribute()) {
        std::string name = attr.name();
        std::wstring value = Wide(attr.value());
        RECT rc = ParseRect(value);
        if (name == "size")
            pm->SetInitSize(rc.left, rc.top);
        else if (name == "caption")
            pm->SetCaptionRect(rc);
        else if (name == "roundcorner")
            pm->SetRoundCorner(rc.left, rc.top);
        else if (name == "mininfo")
            pm->SetMinInfo(rc.left, rc.top);
        else if (name == "defaultfontcolor")
            pm->SetDefaultFontColor(ParseColor(value));
        else if (name == "disabledfontcolor")
            pm->SetDefaultDisabledColor(ParseColor(value));
        else if (name == "focuscolor")
            pm->SetFocusRingColor(ParseColor(value));
    }
}

void AddFont(const pugi::xml_node& font, CPaintManagerUI* pm)
{
    pm->AddFont(font.attribute("id").as_int(0), Wide(font.attribute("name").as_string("DejaVu Sans")),
                font.attribute("size").as_int(12), font.attribute("bold").as_bool(false),
                font.attribute("underline").as_bool(false), font.attribute("italic").as_bool(false),
                font.attribute("default").as_bool(false));
}

bool IsSafeLayoutName(const std::wstring& name)
{
    return !name.empty() && name[0] != L'/' && name.find(L"..") == std::wstring::npos;
}

} // namespace

CControlUI* CDialogBuilder::Create(const std::wstring& xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent)
{
    m_sError.clear();
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    std::string source;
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
    if (!result) {
        m_sError = source + ": " + result.description() + " at offset " + std::to_string(result.offset);
        return nullptr;
    }
    pugi::xml_node top = doc.document_element();
    pugi::xml_node controlNode = top;
    if (std::string(top.name()) == "Window") {
        if (pManager)
            ApplyWindowAttributes(top, pManager);
        controlNode = pugi::xml_node();
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            std::string name = child.name();
            if (name == "Font") {
                if (pManager)
                    AddFont(child, pManager);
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
    CLayoutParser parser(m_controls, pCallback, m_sError, m_pUnknownAttributes);
    std::unique_ptr<CControlUI> root = parser.Parse(controlNode);
    if (!root) {
        m_sError = source + ": " + m_sError;
        return nullptr;
    }
    if (pParent) {
        auto* container = static_cast<CContainerUI*>(pParent->GetInterface(L"Container"));
        CControlUI* held = root.get();
        if (!container || !container->Add(std::move(root))) {
            m_sError = source + ": the parent cannot hold the layout";
            return nullptr;
        }
        return held;
    }
    return root.release();
}

} // namespace DuiLib
