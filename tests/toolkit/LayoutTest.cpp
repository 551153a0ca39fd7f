// Layout files: what the builder makes of them, what it refuses, and where the layouts place controls.
#include "tests/toolkit/ToolkitFixture.h"
#include "tests/support/NonRegularFiles.h"

#include "common/TextHelpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace DuiLib;

namespace rsxtest {
namespace {

// Fixture that builds layouts without opening a window. Build takes a file name or the XML itself,
// hands the finished tree to pm and lays it out, so a test can ask pm for controls and positions;
// after a refusal it returns null and m_error holds the reason.
class CLayoutTest : public CToolkitTest {
protected:
    // Builds the test layout into a manager without window (its size is the layout's).
    CControlUI* Build(const std::wstring& layout = L"ToolkitTestUI.xml", IDialogBuilderCallback* callback = nullptr)
    {
        CDialogBuilder builder(Controls());
        std::unique_ptr<CControlUI> built = builder.Create(layout, nullptr, callback, &pm);
        // The builder is local to this call, so its message is copied out for the test to read
        // later. This happens on success too, which replaces the text of an earlier build.
        m_error = builder.GetLastErrorText();
        // The plain pointer is taken before the move below empties built. Afterwards pm owns the
        // tree, and callers must not delete what they get back.
        CControlUI* root = built.get();
        if (root) {
            pm.AttachDialog(std::move(built));
            // Positions are worked out here, so tests can read GetPos straight after a build.
            pm.UpdateLayout();
        }
        return root;
    }
    CPaintManagerUI pm;
    std::string m_error;
};

TEST_F(CLayoutTest, WindowAttributesAndFontsGoToTheManager)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    EXPECT_EQ(pm.GetInitSize(), (SIZE{300, 200}));
    // Just the bottom value is set: the caption is described by its height of 30, not by a full
    // rectangle.
    EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 0, 0, 30}));
    EXPECT_EQ(pm.GetRoundCorner(), (SIZE{10, 10}));
    EXPECT_EQ(pm.GetFont(1)->iSize, 20);
    EXPECT_TRUE(pm.GetFont(1)->bBold);
    EXPECT_EQ(pm.GetFont(0)->iSize, 12);
    // An unknown font id falls back to the default font.
    EXPECT_EQ(pm.GetFont(42), pm.GetFont(0));
}

TEST_F(CLayoutTest, ControlsKeepTheirKindsNamesTextsAndUserData)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    // The class name is the element name with "UI" appended, and it is how the tests tell which
    // type the builder chose.
    struct Row {
        const wchar_t* name;
        const wchar_t* cls;
    } rows[] = {{L"root", L"VerticalLayoutUI"}, {L"titlebar", L"HorizontalLayoutUI"}, {L"title", L"LabelUI"},
                {L"closebtn", L"ButtonUI"},     {L"chk", L"CheckBoxUI"},             {L"combo", L"ComboUI"},
                {L"edit", L"EditUI"},           {L"progress", L"ProgressUI"},        {L"flex", L"ControlUI"}};
    for (const Row& row : rows) {
        CControlUI* c = pm.FindControl(row.name);
        ASSERT_NE(c, nullptr) << Utf8(row.name);
        EXPECT_EQ(c->GetClass(), row.cls) << Utf8(row.name);
    }
    EXPECT_EQ(pm.FindControl(L"title")->GetText(), L"Title");
    EXPECT_EQ(pm.FindControl(L"chk")->GetUserData(), L"Accept");
    EXPECT_TRUE(static_cast<CCheckBoxUI*>(pm.FindControl(L"chk"))->GetCheck());
    EXPECT_EQ(static_cast<CProgressUI*>(pm.FindControl(L"progress")->GetInterface(L"Progress"))->GetValue(), 50);
    EXPECT_FALSE(pm.FindControl(L"hidden")->IsVisible());
    EXPECT_EQ(pm.FindControl(L"nothing"), nullptr);
    // Controls without a name exist in layouts, so an empty name must find nothing rather than the
    // first unnamed control.
    EXPECT_EQ(pm.FindControl(L""), nullptr);
}

TEST_F(CLayoutTest, StackingInsetPaddingAndFloatPlaceControls)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    // Worked through for 300 by 200: titlebar takes 30, edit 24 and progress 10, so body gets the
    // other 136, from 30 to 166. Its inset of 10 starts chk at (10, 40). After chk's 100 and a gap
    // of 5, combo runs from 115 to 235, and after another gap flex takes what is left, 240 to 290.
    // The controls floatbtn and passthrough stand outside the stacking and take no room from it.
    struct Row {
        const wchar_t* name;
        RECT pos;
    } rows[] = {
        {L"titlebar", {0, 0, 300, 30}},     {L"title", {8, 0, 270, 30}},       {L"closebtn", {270, 0, 300, 30}},
        {L"body", {0, 30, 300, 166}},       {L"chk", {10, 40, 110, 156}},      {L"combo", {115, 40, 235, 64}},
        {L"flex", {240, 40, 290, 156}},     {L"edit", {0, 166, 300, 190}},     {L"progress", {0, 190, 300, 200}},
        {L"floatbtn", {200, 150, 260, 180}}, {L"passthrough", {0, 110, 280, 130}},
    };
    for (const Row& row : rows) {
        CControlUI* c = pm.FindControl(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetPos(), row.pos) << Utf8(row.name);
    }
}

TEST_F(CLayoutTest, ShowingAControlLaysTheOthersOutAgain)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    pm.FindControl(L"hidden")->SetVisible(true);
    pm.UpdateLayout();
    // The shown control needs 20, which comes out of the stretching body: its height drops from
    // 136 to 116, so it ends at 146. The fixed rows keep their heights and move up by 20.
    EXPECT_EQ(pm.FindControl(L"body")->GetPos(), (RECT{0, 30, 300, 146}));
    EXPECT_EQ(pm.FindControl(L"hidden")->GetPos(), (RECT{0, 180, 300, 200}));
    // Hiding a container hides its children for lookups by point too.
    pm.FindControl(L"body")->SetVisible(false);
    // A child reports itself hidden while its parent is, without losing its own setting: showing
    // body again is enough to bring chk back.
    EXPECT_FALSE(pm.FindControl(L"chk")->IsVisible());
    pm.FindControl(L"body")->SetVisible(true);
    EXPECT_TRUE(pm.FindControl(L"chk")->IsVisible());
}

TEST_F(CLayoutTest, APlacedFloatingControlKeepsItsPlaceThroughARelayout)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    CControlUI* btn = pm.FindControl(L"floatbtn");
    // This replaces the place given by the layout, (200, 150) to (260, 180). A relayout that went
    // back to the layout's values would undo a control moved at run time.
    btn->SetPos(RECT{20, 100, 70, 120});
    pm.FindControl(L"hidden")->SetVisible(true);  // forces a new layout
    pm.UpdateLayout();
    EXPECT_EQ(btn->GetPos(), (RECT{20, 100, 70, 120}));
}

TEST_F(CLayoutTest, HitTestingFindsTheTopmostControlThatTakesTheMouse)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    // A dash stands for no control at all, which keeps that apart from hitting a control with an
    // empty name.
    auto at = [&](int x, int y) {
        CControlUI* c = pm.FindControl(POINT{x, y});
        return c ? Utf8(c->GetName()) : std::string("-");
    };
    // The point (230, 170) lies in both floatbtn, 200 to 260 by 150 to 180, and edit, which begins
    // at y 166. The floating control wins.
    EXPECT_EQ(at(230, 170), "floatbtn");  // floats over the edit field
    EXPECT_EQ(at(100, 170), "edit");
    EXPECT_EQ(at(50, 15), "title");
    EXPECT_EQ(at(285, 15), "closebtn");
    EXPECT_EQ(at(150, 50), "combo");
    // At (260, 120) the label passthrough covers flex, yet the search goes on to the control below
    // it.
    EXPECT_EQ(at(260, 120), "flex");       // under the label that lets the mouse through
    EXPECT_EQ(at(5, 100), "body");         // the inset belongs to the container
    EXPECT_EQ(at(400, 10), "-");
}

// A container, so that the test can nest a label in it. Its own class name shows that the callback
// made it and not the toolkit.
class CCustomControl : public CContainerUI {
public:
    std::wstring GetClass() const override { return L"CustomUI"; }
};

class CCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override
    {
        // The name is noted before the decision, so the list also shows the elements that the
        // callback declines.
        asked.push_back(pstrClass);
        // Null means that the callback does not know the element, and the builder then turns to
        // the registered controls.
        return std::wstring(pstrClass) == L"CustomCtrl" ? new CCustomControl : nullptr;
    }
    std::vector<std::wstring> asked;
};

TEST_F(CLayoutTest, TheCallbackCreatesCustomControlsAndTheToolkitTheRest)
{
    CCallback callback;
    CControlUI* root = Build(L"<Window size=\"50,50\"><VerticalLayout><CustomCtrl name=\"custom\"><Label name=\"in\"/>"
                             L"</CustomCtrl><Button name=\"b\"/></VerticalLayout></Window>",
                             &callback);
    ASSERT_NE(root, nullptr) << m_error;
    EXPECT_EQ(pm.FindControl(L"custom")->GetClass(), L"CustomUI");
    EXPECT_EQ(pm.FindControl(L"in")->GetParent(), pm.FindControl(L"custom"));
    EXPECT_EQ(pm.FindControl(L"b")->GetClass(), L"ButtonUI");
    // The callback is asked before the toolkit's own controls are tried, in document order with a
    // parent ahead of its children. Window is not a control and is not asked for. This check must
    // come before the next Build, which adds to the same list.
    EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"VerticalLayout", L"CustomCtrl", L"Label", L"Button"}));
    // The name is compared exactly: another spelling is an unknown element.
    EXPECT_EQ(Build(L"<Window><customctrl/></Window>", &callback), nullptr);
    EXPECT_NE(m_error.find("customctrl"), std::string::npos);
}

class CRegisteredPanel : public CContainerUI {
public:
    std::wstring GetClass() const override { return L"RegisteredPanelUI"; }
};

// Derived from a toolkit layout, so an element built under this name also takes the attributes of
// its base, such as bkcolor.
class CRegisteredLayout : public CVerticalLayoutUI {
public:
    std::wstring GetClass() const override { return L"RegisteredLayoutUI"; }
};

TEST_F(CLayoutTest, RegisteredControlsBuildUnderTheirOwnCaseRule)
{
    // Registration has to come before Build, which looks elements up in this same registry.
    RegisterControlClass<CRegisteredPanel>(Controls(), L"RegisteredPanel", CLASSNAME_EXACT);
    RegisterControlClass<CRegisteredLayout>(Controls(), L"RegisteredLayout", CLASSNAME_ANY_CASE);
    ASSERT_NE(Build(L"<Window size=\"50,50\"><VerticalLayout><RegisteredPanel name=\"p\"><Label name=\"in\"/>"
                    L"</RegisteredPanel><REGISTEREDLAYOUT name=\"a\" bkcolor=\"#FF102030\"/>"
                    L"<registeredlayout name=\"b\"/></VerticalLayout></Window>"),
              nullptr)
        << m_error;
    EXPECT_EQ(pm.FindControl(L"p")->GetClass(), L"RegisteredPanelUI");
    EXPECT_EQ(pm.FindControl(L"in")->GetParent(), pm.FindControl(L"p"));
    EXPECT_EQ(pm.FindControl(L"a")->GetClass(), L"RegisteredLayoutUI");
    // The spelling in capitals still gives a full control whose attributes are applied, not just a
    // match on the name.
    EXPECT_EQ(pm.FindControl(L"a")->GetBkColor(), 0xFF102030u);
    EXPECT_EQ(pm.FindControl(L"b")->GetClass(), L"RegisteredLayoutUI");
    // An exact registration takes no other spelling; the toolkit's own controls are exact too.
    for (const wchar_t* xml : {L"<Window><registeredpanel/></Window>", L"<Window><button/></Window>"}) {
        EXPECT_EQ(Build(xml), nullptr) << Utf8(xml);
        EXPECT_NE(m_error.find("unknown element"), std::string::npos) << m_error;
    }
}

TEST_F(CLayoutTest, ACallbackFindsTheRegisteredFactoryAndAnExactSpellingWinsOverAnyCase)
{
    // A registry of its own keeps these overlapping names away from the fixture's.
    CControlRegistry registry;
    RegisterControlClass<CRegisteredLayout>(registry, L"Slide", CLASSNAME_ANY_CASE);
    RegisterControlClass<CRegisteredPanel>(registry, L"SLIDE", CLASSNAME_EXACT);
    ASSERT_TRUE(registry.FactoryFor(L"slide"));
    // No exact entry is spelt "slide", so the any-case entry answers. "SLIDE" matches both
    // entries, and there the exact one is preferred.
    EXPECT_EQ(registry.Create(L"slide")->GetClass(), L"RegisteredLayoutUI");
    EXPECT_EQ(registry.Create(L"SLIDE")->GetClass(), L"RegisteredPanelUI");
    // The whole name has to match; a registered name at the front of a longer one is not enough.
    EXPECT_FALSE(registry.FactoryFor(L"Slides"));
    EXPECT_EQ(registry.Create(L""), nullptr);
    // Registering a spelling again replaces it rather than adding a second entry.
    RegisterControlClass<CRegisteredPanel>(registry, L"Slide", CLASSNAME_EXACT);
    EXPECT_EQ(registry.Create(L"Slide")->GetClass(), L"RegisteredPanelUI");
    // The any-case entry was replaced by an exact one, and "SLIDE" was exact from the start, so
    // nothing is left that would accept a mixed spelling.
    EXPECT_FALSE(registry.FactoryFor(L"sLiDe"));
    auto classes = registry.Classes();
    EXPECT_EQ(std::count_if(classes.begin(), classes.end(), [](const _tagControlClass& c) { return c.name == L"Slide"; }), 1);
    // A new registry already lists the toolkit's own controls beside the added ones.
    EXPECT_NE(std::find_if(classes.begin(), classes.end(), [](const _tagControlClass& c) { return c.name == L"Combo"; }),
              classes.end());
}

TEST_F(CLayoutTest, BrokenLayoutsAreRefusedWithAReason)
{
    struct Row {
        const wchar_t* xml;
        // A part of the expected message, not all of it, so the wording around it may change. The
        // kind of refusal and the offending name must still be there.
        const char* reason;
    } rows[] = {
        {L"<Window><VerticalLayout>", "offset"},
        {L"<Window><Blob/></Window>", "unknown element <Blob>"},
        {L"<Window><Label/><Label/></Window>", "more than one root control"},
        {L"<Window><Font id=\"1\"/></Window>", "holds no control"},
        {L"<Window><Label><Label/></Label></Window>", "cannot hold"},
        {L"<Window><Combo><Label/></Combo></Window>", "does not take"},
        {L"<Window><VerticalLayout><Label name=\"a\" maxchar=\"3\"/></VerticalLayout></Window>",
         "unknown attribute maxchar of <Label>"},
        {L"<Window><Edit Name=\"e\"/></Window>", "unknown attribute Name of <Edit>"},
        {L"<Window size=\"10,10\" shadow=\"true\"><Label/></Window>", "unknown attribute shadow of <Window>"},
        {L"<Window Size=\"10,10\"><Label/></Window>", "unknown attribute Size of <Window>"},
        {L"<Window><Font id=\"1\" weight=\"700\"/><Label/></Window>", "unknown attribute weight of <Font>"},
        {L"<Window><Font ID=\"1\"/><Label/></Window>", "unknown attribute ID of <Font>"},
    };
    for (const Row& row : rows) {
        // The rows separate cases that look alike: Label takes no children at all, while Combo is
        // a container that refuses this kind of child. Attribute names are compared with their
        // case, so Name, Size and ID are unknown although name, size and id are accepted.
        EXPECT_EQ(Build(row.xml), nullptr) << Utf8(row.xml);
        EXPECT_NE(m_error.find(row.reason), std::string::npos) << m_error;
    }
    // Text without markup is taken as the name of a layout file, and the message names the file
    // that could not be loaded.
    EXPECT_EQ(Build(L"Missing.xml"), nullptr);
    EXPECT_NE(m_error.find("Missing.xml"), std::string::npos);
    // Neither a name that climbs out of its folder nor an absolute path may yield a layout.
    EXPECT_EQ(Build(L"../ToolkitTestUI.xml"), nullptr);
    EXPECT_EQ(Build(L"/etc/passwd"), nullptr);
}

// Nesting is limited, so a hostile layout cannot overflow the stack of the builder or of the walks after it.
TEST_F(CLayoutTest, NestingBeyondTheLimitIsRefused)
{
    // Builds a single chain with the given number of layouts inside each other. Window is not
    // counted as a level.
    auto nested = [](int levels) {
        std::wstring xml = L"<Window size=\"10,10\">";
        for (int i = 0; i < levels; ++i)
            xml += L"<VerticalLayout>";
        for (int i = 0; i < levels; ++i)
            xml += L"</VerticalLayout>";
        return xml + L"</Window>";
    };
    // The limit itself is still allowed. Going through Build also attaches the tree and lays it
    // out, so those walks are tried at full depth as well.
    EXPECT_NE(Build(nested(CDialogBuilder::kMaxNestingDepth)), nullptr) << m_error;
    // The refused layouts get their own manager, so they do not touch the deep tree that pm now
    // holds.
    CPaintManagerUI other;
    CDialogBuilder builder(Controls());
    // One level too many checks the boundary. The count of 100000 shows that the refusal comes
    // while nesting is being followed, before deep recursion could use up the stack.
    for (int levels : {CDialogBuilder::kMaxNestingDepth + 1, 100000}) {
        EXPECT_EQ(builder.Create(nested(levels), nullptr, nullptr, &other), nullptr) << levels;
        // The expected text spells the limit as 128, while the counts above come from the
        // constant; a new limit means looking at both.
        EXPECT_NE(builder.GetLastErrorText().find("nested more than 128 levels"), std::string::npos)
            << builder.GetLastErrorText();
    }
}

// Layout files are read only as regular files of a bounded size.
TEST_F(CLayoutTest, LayoutFilesThatAreNoRegularFilesAreRefused)
{
    // File names are appended to this directly, so the resource path has to end with a slash.
    const std::string folder = WideToUtf8(CPaintManagerUI::GetResourcePath());
    struct Row {
        const char* name;
        // Creates the object in question at the path it is given, just before the build that must
        // refuse it.
        std::function<void(const std::string&)> plant;
        const char* reason;
    };
    std::vector<Row> rows = {
        {"Huge.xml",
         [](const std::string& p) {
             std::ofstream(p) << "<Window/>";
             // Growing the file this way reaches one byte over the limit without writing the
             // content out. The markup at its start is well formed, so the size is what the
             // message has to name.
             std::filesystem::resize_file(p, CDialogBuilder::kMaxLayoutBytes + 1);
         },
         "larger than"},
    };
    // Paired by index with kNonRegularFiles, whose length drives the loop, so a kind added there
    // needs a name here.
    const char* names[] = {"Fifo.xml", "Zero.xml", "Folder.xml"};
    for (size_t i = 0; i < std::size(rsxtest::kNonRegularFiles); ++i)
        rows.push_back({names[i], rsxtest::kNonRegularFiles[i].plant, rsxtest::kNonRegularFiles[i].reason});
    for (const Row& row : rows) {
        std::string path = folder + row.name;
        row.plant(path);
        // The build has to come back with an error. Plainly opening a FIFO for reading would wait
        // for a writer and hang the test.
        EXPECT_EQ(Build(Utf8ToWide(row.name)), nullptr) << row.name;
        EXPECT_NE(m_error.find(path), std::string::npos) << m_error;
        EXPECT_NE(m_error.find(row.reason), std::string::npos) << m_error;
        std::error_code ec;
        // Removed after its row so that the resource folder does not keep it. A failed removal is
        // ignored, as the error code is not looked at.
        std::filesystem::remove(path, ec);
    }
}

TEST_F(CLayoutTest, ASubLayoutWithoutWindowBuildsIntoAParent)
{
    ASSERT_NE(Build(), nullptr) << m_error;
    auto owned = std::make_unique<CContainerUI>();
    CContainerUI* flex = owned.get();
    // Ownership moves to body, and flex stays usable as a plain pointer. Adding it before the
    // sub-layout is built connects it to pm, so what is built into it can be found there.
    ASSERT_TRUE(static_cast<CContainerUI*>(pm.FindControl(L"body"))->Add(std::move(owned)));
    CDialogBuilder builder(Controls());
    // The text starts with a control rather than Window, since the size and fonts belong to the
    // manager that is already there. The result is owned by flex, not by the caller.
    CControlUI* sub = builder.CreateInto(*flex, L"<HorizontalLayout name=\"sub\"><Text name=\"t0\"/><Progress name=\"p\"/></HorizontalLayout>");
    ASSERT_NE(sub, nullptr) << builder.GetLastErrorText();
    EXPECT_EQ(flex->GetItemAt(0), sub);
    EXPECT_EQ(pm.FindControl(L"p")->GetInterface(L"Progress"), pm.FindControl(L"p"));
    // The new controls get the manager of the tree they join, although none was passed to
    // CreateInto.
    EXPECT_EQ(pm.FindControl(L"t0")->GetManager(), &pm);
}

// Each class takes its own attributes and those of its bases (every control's, the containers'), no others.
TEST(CAttributeTableTest, EachClassTakesItsOwnAndItsBasesAttributesOnly)
{
    struct Row {
        const wchar_t* element;
        const wchar_t* attribute;
        // Whether the element knows the attribute. Inherited names count: Combo takes childpadding
        // as a container, and Progress takes wordbreak from the label side. The last row shows
        // that Text is not text.
        bool taken;
    } rows[] = {
        {L"Control", L"pos", true},           {L"Control", L"font", false},
        {L"Container", L"inset", true},       {L"Container", L"bkimage", true},     {L"Container", L"text", true},
        {L"Container", L"align", false},      {L"VerticalLayout", L"childpadding", true},
        {L"HorizontalLayout", L"inset", true}, {L"Label", L"align", true},          {L"Label", L"visible", true},
        {L"Label", L"inset", false},          {L"Label", L"normalimage", false},    {L"Text", L"showhtml", true},
        {L"Button", L"hotimage", true},       {L"Button", L"hottextcolor", true},   {L"Button", L"selected", false},
        {L"Option", L"group", true},          {L"Option", L"pushedimage", true},    {L"CheckBox", L"selectedimage", true},
        {L"CheckBox", L"maxchar", false},     {L"Combo", L"itemheight", true},      {L"Combo", L"textcolor", true},
        {L"Combo", L"childpadding", true},    {L"Combo", L"align", false},          {L"ListLabelElement", L"userdata", true},
        {L"ListLabelElement", L"itemfont", false}, {L"Edit", L"maxchar", true},     {L"Edit", L"focusedimage", true},
        {L"Edit", L"hottextcolor", false},    {L"Progress", L"foreimage", true},    {L"Progress", L"wordbreak", true},
        {L"Progress", L"normalimage", false}, {L"Label", L"Text", false},
    };
    const CControlRegistry controls;
    for (const Row& row : rows) {
        std::unique_ptr<CControlUI> control = controls.Create(row.element);
        ASSERT_NE(control, nullptr) << Utf8(row.element);
        // One value serves all rows because the result tells whether the name is known, not
        // whether "1" makes sense for it.
        EXPECT_EQ(control->SetAttribute(row.attribute, L"1"), row.taken) << Utf8(row.element) << " " << Utf8(row.attribute);
        const std::vector<std::wstring> names = control->GetAttributes().Names();
        // SetAttribute and the list of names must agree. Counting, rather than looking for a
        // match, also catches a name listed twice, once by the class and once by a base.
        EXPECT_EQ(std::count(names.begin(), names.end(), row.attribute), row.taken ? 1 : 0)
            << Utf8(row.element) << " " << Utf8(row.attribute);
    }
}

// The setters do what the names say, also those a class inherits.
TEST(CAttributeTableTest, SettersApplyTheirValues)
{
    const CControlRegistry controls;
    CDialogBuilder builder(controls);
    // No manager is passed and the root is not wrapped in Window, so the tree stays with this
    // pointer and is searched through the root itself.
    std::unique_ptr<CControlUI> root(builder.Create(
        L"<HorizontalLayout name=\"row\" childpadding=\"7\">"
        L"<Label name=\"label\" textcolor=\"#FF112233\"/><Button name=\"button\" bkcolor=\"#FF010203\"/>"
        L"<CheckBox name=\"check\" selected=\"true\"/><Combo name=\"combo\" itemheight=\"30\"/>"
        L"<Combo name=\"flat\" itemheight=\"0\"/><Edit name=\"edit\" maxchar=\"8\"/>"
        L"<Progress name=\"progress\" max=\"50\" visible=\"false\"/></HorizontalLayout>"));
    ASSERT_NE(root, nullptr) << builder.GetLastErrorText();
    auto find = [&root](const wchar_t* name) {
        // Returning the control ends the search with it, and returning null lets the walk go on to
        // the next one.
        return root->FindControl([name](CControlUI* c, void*) { return c->GetName() == name ? c : nullptr; }, nullptr,
                                 UIFIND_ALL);
    };
    EXPECT_EQ(static_cast<CContainerUI*>(root.get())->GetChildPadding(), 7);
    EXPECT_EQ(static_cast<CLabelUI*>(find(L"label"))->GetTextColor(), 0xFF112233u);
    EXPECT_EQ(find(L"button")->GetBkColor(), 0xFF010203u);
    EXPECT_TRUE(static_cast<CCheckBoxUI*>(find(L"check"))->GetCheck());
    EXPECT_EQ(static_cast<CComboUI*>(find(L"combo"))->GetItemHeight(), 30);
    EXPECT_EQ(static_cast<CComboUI*>(find(L"flat"))->GetItemHeight(), 24) << "a height of 0 keeps the default";
    EXPECT_EQ(static_cast<CEditUI*>(find(L"edit"))->GetMaxChar(), 8u);
    EXPECT_EQ(static_cast<CProgressUI*>(find(L"progress"))->GetMaxValue(), 50);
    EXPECT_FALSE(find(L"progress")->IsVisible());
}

TEST(CParseTest, ColoursRectanglesAndBooleans)
{
    EXPECT_EQ(ParseColor(L"#FF102030"), 0xFF102030u);
    // Six digits carry no alpha, so FF is put in front and the colour is opaque. With eight digits
    // the first two are the alpha, as in the 80 of the next line.
    EXPECT_EQ(ParseColor(L"#7C7C7C"), 0xFF7C7C7Cu);
    EXPECT_EQ(ParseColor(L"#80ffffff"), 0x80FFFFFFu);
    // Text that is not "#" with six or eight hex digits gives 0, as colour names and the five
    // digits below do.
    EXPECT_EQ(ParseColor(L"red"), 0u);
    EXPECT_EQ(ParseColor(L"#12345"), 0u);
    EXPECT_EQ(ParseRect(L"1,2,3,4"), (RECT{1, 2, 3, 4}));
    // Values that are not given stay 0.
    EXPECT_EQ(ParseRect(L"5,6"), (RECT{5, 6, 0, 0}));
    // An unreadable number counts as 0 and still uses up its position, so the 7 ends up as top and
    // not as left.
    EXPECT_EQ(ParseRect(L"x,7"), (RECT{0, 7, 0, 0}));
    EXPECT_TRUE(ParseBool(L"true"));
    EXPECT_FALSE(ParseBool(L"false"));
    EXPECT_FALSE(ParseBool(L""));
}

} // namespace
} // namespace rsxtest
