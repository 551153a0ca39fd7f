/*
 * Checks a skin folder against what the program expects of it and gathers the findings as pairs of
 * file and message. Layouts are read twice, once as plain XML to inspect names and attributes and
 * once through the toolkit's builder to prove that they build. Images, settings, the language list
 * and the catalogues follow. The catalogues read on the way are kept and used last, when the texts
 * are laid out in each language and measured against their boxes. A fault is recorded and the
 * check moves on, so one run reports as much as it can.
 */
#include "setup_window/SkinCheck.h"

#include "common/TextHelpers.h"
#include "setup_window/CatalogCheck.h"
#include "platform/RegularFile.h"
#include "settings/DownloadSection.h"
#include "settings/LanguageTable.h"
#include "settings/MessageIds.h"
#include "settings/ProfileSection.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIManager.h"
#include "toolkit/UIRender.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// What a control has to be for the program's use of it. KindMatches ties each kind to the XML
// element names that satisfy it.
enum E_CONTROL_KIND { KIND_BUTTON, KIND_CLICKABLE, KIND_CHECKBOX, KIND_EDIT, KIND_COMBO, KIND_LABEL, KIND_LAYOUT, KIND_ANY };

struct _tagNamedControl {
    const char* name;
    E_CONTROL_KIND kind;
    // A missing control is a finding just when this is set; an optional one is still checked for
    // its kind and message id if the layout has it.
    bool required;
    bool retexted;  // its text comes from its user data
};

// What the program relies on in one layout file. A layout without a rule is still parsed, built
// and searched for bad images and fonts.
struct _tagLayoutRule {
    const char* file;
    std::vector<_tagNamedControl> controls;
    std::vector<int> fonts;  // font ids the program itself uses with this layout
};

// The dialogs share one frame and differ in their two answer buttons. `withMessage` decides
// whether the message label must exist; if it is there anyway, it is checked like the others.
std::vector<_tagNamedControl> DialogControls(const char* first, const char* second, bool withMessage)
{
    return {{"TipTitle", KIND_LABEL, true, true},      {"TipstextTitle", KIND_LABEL, true, true},
            {"Tipstext", KIND_LABEL, withMessage, true}, {first, KIND_BUTTON, true, true},
            {second, KIND_BUTTON, true, true},           {"closebtn", KIND_BUTTON, true, false},
            {"msg_img", KIND_ANY, true, false}};
}

// Built on the first call and kept for the rest of the run, so the pointers RuleFor hands out stay
// valid.
const std::vector<_tagLayoutRule>& LayoutRules()
{
    static const std::vector<_tagLayoutRule> rules = {
        {"MainUI.xml",
         {{"InstallNow", KIND_BUTTON, true, true},
          {"closebtn", KIND_BUTTON, true, false},
          {"minbtn", KIND_BUTTON, true, false},
          {"maxbtn", KIND_BUTTON, false, false},
          {"restorebtn", KIND_BUTTON, false, false},
          {"filepathedit", KIND_EDIT, true, false},
          {"filepathbtn", KIND_BUTTON, true, false},
          {"CustomInstall", KIND_CLICKABLE, true, true},
          {"customHorizeontalLayout", KIND_LAYOUT, true, false},
          {"VerticalLayout_background", KIND_LAYOUT, true, false},
          {"chkOption", KIND_CHECKBOX, true, false},
          {"chkExperience", KIND_CHECKBOX, true, false},
          {"LicenseTps", KIND_LABEL, true, true},
          {"LicenseAnd", KIND_LABEL, true, true},
          {"LicenseClick", KIND_CLICKABLE, true, true},
          {"PrivacyClick", KIND_CLICKABLE, true, true},
          {"Languagecombo", KIND_COMBO, true, false},
          {"Language", KIND_LABEL, true, true},
          {"InstallationPath", KIND_LABEL, true, true},
          {"Experience", KIND_LABEL, true, true}},
         {6, 7}},
        {"QuitUI.xml", DialogControls("Quitbtn", "Cancelbtn", true), {}},
        {"CloseUI.xml", DialogControls("Quitbtn", "Cancelbtn", false), {}},
        {"WarnUI.xml", DialogControls("Yesbtn", "Nobtn", true), {1}},
        {"InstallCheckUI.xml", DialogControls("Quitbtn", "Cancelbtn", true), {}},
        {"DownloadUI.xml",
         {{"DownloadCtrl", KIND_ANY, true, false},
          {"AnimLayout", KIND_ANY, false, false},
          {"VerticalLayout_background", KIND_LAYOUT, false, false},
          {"Title", KIND_ANY, false, false},
          {"HorzontalLayout_Download_Nomal", KIND_LAYOUT, false, false},
          {"HorzontalLayout_Download_Offline", KIND_LAYOUT, false, false},
          {"HorzontalLayout_Install_Error", KIND_LAYOUT, false, false},
          {"Download_Page_Nomal", KIND_LAYOUT, false, false},
          {"Download_Page_Offline", KIND_LAYOUT, false, false},
          {"Download_Page_Over", KIND_LAYOUT, false, false},
          {"Download_Page_Error", KIND_LAYOUT, false, false},
          {"Download_PageAnima_Title", KIND_LABEL, false, false},
          {"Download_PageAnima_Text", KIND_LABEL, false, false},
          {"minbtn", KIND_BUTTON, false, false},
          {"closebtn", KIND_BUTTON, false, false},
          {"DownloadLable", KIND_LABEL, false, true},
          {"Download_PageNomal_Title", KIND_LABEL, false, true},
          {"Download_PageNomal_Text", KIND_LABEL, false, true},
          {"Download_PageOffline_Title", KIND_LABEL, false, true},
          {"Download_PageOffline_Text", KIND_LABEL, false, true},
          {"Download_PageOver_Title", KIND_LABEL, false, true},
          {"Download_PageOver_Text", KIND_LABEL, false, true},
          {"Download_PageError_Title", KIND_LABEL, false, true},
          {"Download_PageError_Text", KIND_LABEL, false, true},
          {"DownloadNow", KIND_BUTTON, false, true},
          {"StartNow", KIND_BUTTON, false, true},
          {"Offlinedownload", KIND_BUTTON, false, true},
          {"Restartdownload", KIND_BUTTON, false, true},
          {"RestartInstall", KIND_BUTTON, false, true},
          {"OfflinedownloadInstall", KIND_BUTTON, false, true}},
         {13, 14}},
    };
    return rules;
}

// Images the program sets by itself.
const char* const kProgramImages[] = {"Main.png",         "Main_Big.png",     "inquiry.png",      "Sigh.png",
                                     "NetFaild.png",     "Download.png",     "InstallFaild.png", "Download_Pic1.png",
                                     "Download_Pic2.png", "Download_Pic3.png", "Download_Pic4.png"};

// Compares exact, case-sensitive element names as written in the XML, not the classes the toolkit
// builds from them.
bool KindMatches(E_CONTROL_KIND kind, const std::string& element)
{
    switch (kind) {
    case KIND_BUTTON: return element == "Button";
    case KIND_CLICKABLE: return element == "Button" || element == "Option";
    case KIND_CHECKBOX: return element == "CheckBox";
    case KIND_EDIT: return element == "Edit";
    case KIND_COMBO: return element == "Combo";
    case KIND_LABEL: return element == "Label" || element == "Text";
    case KIND_LAYOUT: return element == "Container" || element == "VerticalLayout" || element == "HorizontalLayout";
    case KIND_ANY: return true;
    }
    return false;
}

const char* KindName(E_CONTROL_KIND kind)
{
    switch (kind) {
    case KIND_BUTTON: return "a Button";
    case KIND_CLICKABLE: return "a Button or Option";
    case KIND_CHECKBOX: return "a CheckBox";
    case KIND_EDIT: return "an Edit";
    case KIND_COMBO: return "a Combo";
    case KIND_LABEL: return "a Label or Text";
    case KIND_LAYOUT: return "a Container, VerticalLayout or HorizontalLayout";
    case KIND_ANY: return "a control";
    }
    return "?";
}

// The file named by an image string: "file='X' …" or a bare "X".
std::string ImageFile(const std::string& image)
{
    // "file='a.png' corner='1,1'" gives a.png, and so does a bare "a.png". A string with an equals
    // sign but no file part, or with an unclosed quote, gives an empty name, which CheckImage
    // reports.
    size_t pos = image.find("file='");
    if (pos == std::string::npos)
        return image.find('=') == std::string::npos ? TrimWhitespace(image) : std::string();
    size_t end = image.find('\'', pos + 6);
    return end == std::string::npos ? std::string() : image.substr(pos + 6, end - pos - 6);
}

// Font ids named by "<f N>" markup in a text.
std::vector<int> MarkupFonts(const std::string& text)
{
    std::vector<int> ids;
    for (size_t pos = text.find("<f "); pos != std::string::npos; pos = text.find("<f ", pos + 3)) {
        size_t end = text.find('>', pos);
        if (end == std::string::npos)
            break;
        // For "<f 6>" the tag starts at 0 and ends at 4, which leaves the one character "6". A tag
        // without a leading number counts as font -1000.
        ids.push_back(ParseLeadingInt(std::string_view(text).substr(pos + 3, end - pos - 3)).value_or(-1000));
    }
    return ids;
}

bool FontFamilyInstalled(const std::string& family)
{
    // Answers are remembered by family, as layouts tend to name the same few fonts again and
    // again.
    static std::map<std::string, bool> known;
    auto it = known.find(family);
    if (it != known.end())
        return it->second;
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // FcFontList lists the installed fonts that match the pattern, whereas a match request would
    // offer the nearest substitute and so hide a missing family. An empty list means not
    // installed.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    known[family] = found;
    return found;
}

// Carries one check from start to end: the steps share the findings, the set of images already
// seen and the catalogues read. `controls` is held by reference and has to outlive the checker.
class CSkinChecker {
public:
    CSkinChecker(const fs::path& skin, const DuiLib::CControlRegistry& controls) : skin_(skin), controls_(controls) {}

    std::vector<_tagSkinFinding> Run()
    {
        std::error_code ec;
        if (!fs::is_directory(skin_, ec)) {
            Add("", "the skin folder does not exist");
            return findings_;
        }
        // Sets the toolkit's shared resource folder, from which the builders below load layouts by
        // bare file name. It stays set after the check.
        DuiLib::CPaintManagerUI::SetResourcePath(Utf8ToWide(skin_.string()));
        // A sorted set makes the order of findings independent of the order in which the folder
        // lists its files.
        std::set<std::string> layouts;
        // Not only regular files: a FIFO or a device under a layout's name is a finding of its own.
        for (const auto& entry : fs::directory_iterator(skin_, ec))
            if (entry.path().extension() == ".xml")
                layouts.insert(entry.path().filename().string());
        for (const auto& rule : LayoutRules())
            if (!layouts.count(rule.file))
                Add(rule.file, "the layout is missing");
        for (const auto& file : layouts)
            CheckLayout(file);
        // The layouts come first, so an image that a layout also names is reported under that
        // layout and not under "(program)".
        for (const char* image : kProgramImages)
            CheckImage("(program)", image);
        CheckServerHost();
        CheckLanguageList();
        // Has to run before CheckTextFit, which lays the texts out with the catalogues stored
        // here.
        CheckCatalogues();
        CheckTextFit();
        return findings_;
    }

private:
    void Add(const std::string& file, const std::string& message) { findings_.push_back({file, message}); }

    // Null for a layout the program has no expectations of.
    const _tagLayoutRule* RuleFor(const std::string& file) const
    {
        for (const auto& rule : LayoutRules())
            if (file == rule.file)
                return &rule;
        return nullptr;
    }

    void CheckImage(const std::string& file, const std::string& image)
    {
        std::string name = ImageFile(image);
        if (name.empty()) {
            Add(file, "image string \"" + image + "\" names no file");
            return;
        }
        // An image is examined once, however many controls use it; a fault appears under the first
        // file that names it.
        if (!checkedImages_.insert(name).second)
            return;
        fs::path path = skin_ / name;
        // Tested before the file is opened. Joining an absolute name to a path yields the absolute
        // name alone, so a leading slash would leave the skin folder just as ".." can.
        if (name[0] == '/' || name.find("..") != std::string::npos) {
            Add(file, "image \"" + name + "\" lies outside the skin folder");
            return;
        }
        std::string error;
        std::string pictureFault;
        E_READ_FAULT fault = READ_OK;
        // The picture is decoded merely to see that it can be, and released at once. No surface
        // together with READ_OK means the bytes were read but do not make a usable picture, which
        // `pictureFault` describes.
        cairo_surface_t* surface = DuiLib::CPaintManagerUI::LoadPngFile(path.string(), error, &fault, &pictureFault);
        if (surface)
            cairo_surface_destroy(surface);
        else if (fault == READ_MISSING)
            Add(file, "image \"" + name + "\" does not exist");
        else if (fault == READ_OK)
            Add(file, "image \"" + name + "\" is " + pictureFault);
        else
            Add(file, "image \"" + name + "\" cannot be read: " + error);
    }

    // The program reads the settings file whatever it holds, and downloads from the built-in server when the
    // server host it names cannot be used.
    void CheckServerHost()
    {
        _tagDownloadSection section = ReadDownloadSection(Utf8ToWide((skin_ / "Config.ini").string()));
        // Completes either message with the host that would be used in place of the faulty one:
        // the section's own value if it has one, else the built-in default.
        std::string instead = std::string("; the program would download from ") +
                              (section.serverHost.empty() ? kDefaultServerHost : section.serverHost.c_str());
        if (!section.readError.empty())
            Add("Config.ini", "the settings file cannot be read: " + section.readError + instead);
        else if (!section.hostFault.empty())
            Add("Config.ini", section.hostFault + instead);
    }

    void CheckLanguageList()
    {
        std::string bytes;
        std::string error;
        // The size limit is the one the section reader has, so a list too large for it is refused
        // here too.
        E_READ_FAULT fault = ReadRegularFile((skin_ / "Language.ini").string(), kMaxProfileFileBytes, bytes, error);
        if (fault == READ_MISSING)
            Add("Language.ini", "the file is missing, so the setup window offers no language");
        else if (fault != READ_OK)
            Add("Language.ini", "the language list cannot be read: " + error);
        else
            for (const std::string& message : CLanguageTable::LanguageListFaults(bytes))
                Add("Language.ini", message);
    }

    void CheckLayout(const std::string& file)
    {
        std::string text;
        std::string error;
        // Uses the builder's own size limit, so a layout does not pass here and then prove too
        // large to build.
        if (ReadRegularFile((skin_ / file).string(), DuiLib::CDialogBuilder::kMaxLayoutBytes, text, error) != READ_OK) {
            Add(file, "the layout cannot be read: " + error);
            return;
        }
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
        if (!parsed) {
            Add(file, std::string("the layout does not parse: ") + parsed.description());
            return;
        }
        pugi::xml_node top = doc.document_element();
        // Decides how the rest is checked: a top element other than Window marks a sub-layout,
        // which is built without a paint manager and spared the font checks on its controls.
        bool window = std::string(top.name()) == "Window";

        // A window layout builds with a paint manager; a sub-layout builds on its own.
        DuiLib::CPaintManagerUI manager;
        // No window handle is given; the manager serves just to build and hold the controls.
        manager.Init(nullptr);
        DuiLib::CDialogBuilder builder(controls_);
        std::vector<std::string> unknownAttributes;
        // The builder writes its complaints into this vector during Create, so the vector has to
        // exist until that call is done.
        builder.CollectUnknownAttributes(&unknownAttributes);
        std::unique_ptr<DuiLib::CControlUI> root = builder.Create(Utf8ToWide(file), nullptr, nullptr, window ? &manager : nullptr);
        if (!root) {
            Add(file, "the layout does not build: " + builder.GetLastErrorText());
            return;
        }
        // The program refuses these layouts; the rest of the layout is still checked.
        for (const std::string& fault : unknownAttributes)
            Add(file, fault);
        // The manager takes over the control tree. A sub-layout's tree stays with `root` and is
        // freed when this method ends.
        if (window)
            manager.AttachDialog(std::move(root));
        // The ids defined by this layout's Font elements. References in attributes, in markup and
        // in the program's rule are compared with this set.
        std::set<int> fontIds;
        for (pugi::xml_node font : top.children("Font")) {
            fontIds.insert(font.attribute("id").as_int(-1000));
            std::string family = font.attribute("name").as_string();
            if (family.empty() || !FontFamilyInstalled(family))
                Add(file, "font family \"" + family + "\" is not installed");
        }
        std::map<std::string, pugi::xml_node> named;
        // A Window element is no control, so the walk begins with its children. The top element of
        // a sub-layout is itself a control and is checked before its children.
        if (window)
            WalkControls(file, top, true, fontIds, named);
        else
            CheckControl(file, top, false, fontIds, named), WalkControls(file, top, false, fontIds, named);

        const _tagLayoutRule* rule = RuleFor(file);
        if (!rule)
            return;
        // Fonts the code asks for by number appear in no attribute, so the walk above cannot miss
        // them; for MainUI.xml they are 6 and 7.
        for (int id : rule->fonts)
            if (!fontIds.count(id))
                Add(file, "font " + std::to_string(id) + " is missing from the font table");
        for (const auto& control : rule->controls) {
            auto it = named.find(control.name);
            if (it == named.end()) {
                if (control.required)
                    Add(file, std::string("control \"") + control.name + "\" is missing");
                continue;
            }
            std::string element = it->second.name();
            if (!KindMatches(control.kind, element))
                Add(file, std::string("control \"") + control.name + "\" is a " + element + ", expected " +
                              KindName(control.kind));
            // Without an id in its user data the program would have nothing to look up when it
            // sets this control's text.
            if (control.retexted && std::string(it->second.attribute("userdata").as_string()).empty())
                Add(file, std::string("control \"") + control.name + "\" has no message id in its userdata");
        }
    }

    // Visits the tree depth first, a parent before its children, and fills `named` on the way.
    // Font elements are passed over, as they describe the table and not controls.
    void WalkControls(const std::string& file, pugi::xml_node node, bool window, const std::set<int>& fontIds,
                      std::map<std::string, pugi::xml_node>& named)
    {
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element || std::string(child.name()) == "Font")
                continue;
            CheckControl(file, child, window, fontIds, named);
            WalkControls(file, child, window, fontIds, named);
        }
    }

    void CheckControl(const std::string& file, pugi::xml_node control, bool window, const std::set<int>& fontIds,
                      std::map<std::string, pugi::xml_node>& named)
    {
        std::string element = control.name();
        std::string name = control.attribute("name").as_string();
        // When a name occurs twice, the first element in document order is the one held against
        // the rule.
        if (!name.empty() && !named.count(name))
            named[name] = control;
        std::string where = name.empty() ? element : "\"" + name + "\"";
        for (pugi::xml_attribute attr : control.attributes()) {
            std::string key = attr.name();
            std::string value = attr.as_string();
            // Matches attribute names that end in "image", such as "bkimage". The length is tested
            // first because size() - 5 would wrap around for a shorter name.
            if (key.size() >= 5 && key.compare(key.size() - 5, 5, "image") == 0 && !value.empty())
                CheckImage(file, value);
            // A value that is no number reads as -1000 and is then looked up in the font table
            // like any other id.
            if (window && (key == "font" || key == "itemfont") && !fontIds.count(attr.as_int(-1000)))
                Add(file, where + " names font " + value + ", which the font table lacks");
            if (window && (key == "text" || key == "userdata"))
                for (int id : MarkupFonts(value))
                    if (!fontIds.count(id))
                        Add(file, where + " names font " + std::to_string(id) + " in its markup, which the font table lacks");
        }
        std::string userdata = control.attribute("userdata").as_string();
        std::string text = control.attribute("text").as_string();
        // These two are exempt from the message id tests: list items carry a language code as user
        // data, and an edit holds what the user types.
        if (element == "ListLabelElement" || element == "Edit")
            return;
        // The user data must equal a known id character for character, since the id is the key of
        // the lookup.
        if (!userdata.empty() && std::find_if(kMessageIds.begin(), kMessageIds.end(), [&](const char* id) {
                                     return userdata == id;
                                 }) == kMessageIds.end())
            Add(file, where + " has user data \"" + userdata + "\", which is no message id");
        // Figures and placeholders ("0%") need no translation; words do.
        bool words = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
        // Bytes from 0x80 up belong to non-ASCII characters in UTF-8 and count as words too, so a
        // text in another script is not taken for a figure.
        if (words && userdata.empty())
            Add(file, where + " shows a text without a message id in its userdata");
    }

    // An empty translation counts as missing, for CheckTextFitIn falls back to the message id in
    // both cases. Entries beyond the program's own ids are not reported.
    void CheckCatalogue(const std::string& file, const std::map<std::string, std::string>& entries)
    {
        for (const char* id : kMessageIds) {
            auto it = entries.find(id);
            if (it == entries.end() || it->second.empty())
                Add(file, std::string("no translation of \"") + id + "\"");
        }
    }

    void CheckCatalogues()
    {
        std::error_code ec;
        std::set<fs::path> files;
        if (fs::is_directory(skin_ / "po", ec))
            for (const auto& entry : fs::directory_iterator(skin_ / "po", ec))
                if (entry.path().extension() == ".po")
                    files.insert(entry.path());
        // The compiled catalogues are sought at any depth below lang, the sources just in po
        // itself.
        if (fs::is_directory(skin_ / "lang", ec))
            for (const auto& entry : fs::recursive_directory_iterator(skin_ / "lang", ec))
                if (entry.path().extension() == ".mo")
                    files.insert(entry.path());
        for (const auto& path : files) {
            std::string relative = fs::relative(path, skin_, ec).string();
            std::map<std::string, std::string> entries;
            std::string error;
            bool ok = path.extension() == ".po" ? ReadPoCatalog(path.string(), entries, error)
                                                : ReadMoCatalog(path.string(), entries, error);
            // A catalogue that fails is dropped whole, so its partly filled map never reaches the
            // text measurement.
            if (!ok) {
                Add(relative, error);
                continue;
            }
            CheckCatalogue(relative, entries);
            // The sources are what the publisher edits: a compiled catalogue stands in only for a language
            // without one.
            std::string code = path.stem().string();
            // The file's stem is the language code, "de" for po/de.po. The sorted paths bring lang
            // before po, so a compiled catalogue is stored first and then replaced by a source
            // with the same stem.
            if (path.extension() == ".po" || !languages_.count(code))
                languages_[code] = std::move(entries);
        }
    }

    // Every text the program sets from a message id must fit its control's box in every language: laid out
    // as the control lays it out (wrapped where it wraps), without the ellipsis that would hide the rest.
    void CheckTextFit()
    {
        // Works on a copy so that the added entry does not end up among the catalogues read.
        // emplace leaves an existing "en" as it is; otherwise the empty map makes each text fall
        // back to its id.
        std::map<std::string, std::map<std::string, std::string>> languages = languages_;
        languages.emplace("en", std::map<std::string, std::string>{});  // the message ids themselves
        for (const auto& rule : LayoutRules()) {
            std::error_code ec;
            // Run has already reported a missing layout and CheckLayout an unreadable one, so this
            // pass goes by in silence.
            if (!fs::is_regular_file(skin_ / rule.file, ec))
                continue;
            DuiLib::CPaintManagerUI manager;
            manager.Init(nullptr);
            DuiLib::CDialogBuilder builder(controls_);
            std::vector<std::string> reportedByCheckLayout;
            // Collected a second time and left unused, as CheckLayout has reported the same
            // attributes.
            builder.CollectUnknownAttributes(&reportedByCheckLayout);
            std::unique_ptr<DuiLib::CControlUI> root = builder.Create(Utf8ToWide(rule.file), nullptr, nullptr, &manager);
            if (!root)
                continue;
            manager.AttachDialog(std::move(root));
            // Panels the window shows later (the custom-install panel grows the window by its height) are
            // laid out as they will be shown.
            std::vector<DuiLib::CControlUI*> hidden;
            // Gathers the outermost hidden controls, those whose parent is visible. The callback
            // answers null so that the search goes on through the tree instead of stopping at a
            // match, and the panels are shown after the walk, not during it.
            manager.GetRoot()->FindControl(
                [&hidden](DuiLib::CControlUI* c, void*) -> DuiLib::CControlUI* {
                    if (!c->IsVisible() && c->GetParent() && c->GetParent()->IsVisible())
                        hidden.push_back(c);
                    return nullptr;
                },
                nullptr, DuiLib::UIFIND_ALL);
            DuiLib::SIZE size = manager.GetInitSize();
            for (DuiLib::CControlUI* panel : hidden) {
                panel->SetVisible(true);
                // A hidden panel with a fixed height of 120 makes a window of 520 count as 640, so
                // that the controls around it keep their room.
                size.cy += panel->GetFixedHeight();
            }
            manager.SetInitSize(size.cx, size.cy);
            // The same control tree serves the languages one after another; CheckTextFitIn sets
            // the texts anew each time.
            for (const auto& [code, entries] : languages)
                CheckTextFitIn(rule.file, manager, code, entries);
        }
    }

    void CheckTextFitIn(const std::string& file, DuiLib::CPaintManagerUI& manager, const std::string& code,
                        const std::map<std::string, std::string>& entries)
    {
        std::vector<DuiLib::CLabelUI*> texts;
        manager.GetRoot()->FindControl(
            [&texts](DuiLib::CControlUI* c, void*) -> DuiLib::CControlUI* {
                auto* label = static_cast<DuiLib::CLabelUI*>(c->GetInterface(L"Label"));
                // List items are left out because their user data is a language code and not a
                // message id.
                if (label && !c->GetUserData().empty() && !c->GetInterface(L"ListLabelElement"))
                    texts.push_back(label);
                return nullptr;
            },
            nullptr, DuiLib::UIFIND_ALL);
        for (DuiLib::CLabelUI* label : texts) {
            std::string id = WideToUtf8(label->GetUserData());
            auto it = entries.find(id);
            label->SetText(Utf8ToWide(it == entries.end() || it->second.empty() ? id : it->second));
        }
        // The layout is computed after the last text has been set, since positions may depend on
        // the texts. Measuring earlier would compare with the boxes of the previous language.
        manager.NeedUpdate();
        manager.UpdateLayout();
        bool licenseLine = manager.FindControl(L"LicenseTps") != nullptr;
        // The same function the setup window calls, so the pieces lie here as they will at run
        // time. It has to come before the boxes are read.
        if (licenseLine)
            LayoutLicenseLine(manager);
        for (DuiLib::CLabelUI* label : texts) {
            if (!label->IsVisible())
                continue;
            std::string name = WideToUtf8(label->GetName());
            DuiLib::RECT box = label->GetPos();
            DuiLib::RECT pad = label->GetTextPadding();
            // The room left for the text: the control's box less its padding on the four sides.
            DuiLib::RECT rc{box.left + pad.left, box.top + pad.top, box.right - pad.right, box.bottom - pad.bottom};
            // DT_CALCRECT makes the draw call measure instead of paint. The ellipsis flag is taken
            // out because a shortened text would seem to fit.
            DuiLib::UINT style = (label->GetTextStyle() & ~DuiLib::DT_END_ELLIPSIS) | DuiLib::DT_CALCRECT;
            // Starts as the available box, because a wrapping text needs the width to break its
            // lines; the call then changes it to the extent of the text.
            DuiLib::RECT need = rc;
            if (label->IsShowHtml())
                DuiLib::CRenderEngine::DrawHtmlText(manager.GetPaintDC(), &manager, need, label->GetText(), 0,
                                                    label->GetFont(), style);
            else
                DuiLib::CRenderEngine::DrawText(manager.GetPaintDC(), &manager, need, label->GetText(), 0,
                                                label->GetFont(), style);
            // A text 112 wide in a box of 100 gives 12; zero or less means it fits. Width and
            // height are judged apart, so one text can lead to two findings.
            int wider = (need.right - need.left) - (rc.right - rc.left);
            int taller = (need.bottom - need.top) - (rc.bottom - rc.top);
            if (wider > 0)
                Add(file, "language " + code + ": the text of \"" + name + "\" is " + std::to_string(wider) +
                              " px wider than its box");
            if (taller > 0)
                Add(file, "language " + code + ": the text of \"" + name + "\" is " + std::to_string(taller) +
                              " px taller than its box");
        }
        if (!licenseLine)
            return;
        // The licence line is placed piece after piece at run time; it has to end inside the window, as far
        // from its right edge as its check box is from the left one.
        DuiLib::CControlUI* last = manager.FindControl(L"PrivacyClick");
        DuiLib::CControlUI* box = manager.FindControl(L"chkOption");
        if (!last || !box)
            return;
        // In a window 650 wide with the check box at 20, the line may run to 630. If its last
        // piece ends at 642, it is reported as 12 too wide.
        int limit = manager.GetInitSize().cx - box->GetPos().left;
        int beyond = last->GetPos().right - limit;
        if (beyond > 0)
            Add(file, "language " + code + ": the licence line is " + std::to_string(beyond) +
                          " px wider than the window leaves it");
    }

    fs::path skin_;
    const DuiLib::CControlRegistry& controls_;
    std::vector<_tagSkinFinding> findings_;
    // Names of images already examined, whether they passed or not.
    std::set<std::string> checkedImages_;
    std::map<std::string, std::map<std::string, std::string>> languages_;  // language code → catalogue
};

} // namespace

std::vector<_tagSkinFinding> CheckSkin(const std::string& skinDir, const DuiLib::CControlRegistry& controls)
{
    std::error_code ec;
    // Resolves links and dots and, unlike a plain canonical path, accepts a folder that does not
    // exist, so that Run can report it. If even this fails, the path is used as given.
    fs::path skin = fs::weakly_canonical(skinDir, ec);
    if (ec)
        skin = skinDir;
    return CSkinChecker(skin, controls).Run();
}
