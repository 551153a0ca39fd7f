// The shipped skin of the download window: both layouts hold every control the window and the progress panel
// use, as laid out the window shows the downloading page, and the pictures the window sets fit the layout.
#include "settings/MessageIds.h"
#include "tests/support/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string SkinFile(const std::string& name) { return rsxtest::SourceDir() + "/skin_anima/" + name; }

// Gives the first match in document order, or a null node that tests as false. An element without
// a name attribute compares as an empty string.
pugi::xml_node Named(const pugi::xml_document& doc, const char* name)
{
    return doc.find_node([name](pugi::xml_node n) { return std::string(n.attribute("name").as_string()) == name; });
}

// Visible as laid out: neither the control nor any of its containers says visible="false".
bool VisibleAsLaidOut(pugi::xml_node node)
{
    // Climbs from the control to the root and stops at the document node, which is not an element.
    // A missing attribute counts as visible, so a control without one is still hidden when a
    // layout around it says visible="false".
    for (; node && node.type() == pugi::node_element; node = node.parent())
        if (!node.attribute("visible").as_bool(true))
            return false;
    return true;
}

struct _tagRect {
    // The zeros remain for any number that sscanf does not find, so a missing or short "pos" gives
    // a defined rectangle.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Reads "left,top,right,bottom". The numbers are relative to the containing element, so callers
// add the container's left and top to get window coordinates.
_tagRect PosOf(pugi::xml_node node)
{
    _tagRect r;
    std::sscanf(node.attribute("pos").as_string(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

// Both layouts are parsed anew for each test. A failed ASSERT in SetUp keeps the test body from
// running on an empty document.
class DownloadSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window_.load_file(SkinFile("DownloadUI.xml").c_str())) << "DownloadUI.xml does not parse";
        ASSERT_TRUE(panel_.load_file(SkinFile("Download_SubUI.xml").c_str())) << "Download_SubUI.xml does not parse";
    }
    pugi::xml_document window_;
    pugi::xml_document panel_;
};

// Element kinds: an exact element name, or one of these two families.
const char* const kAnyLayout = "(any layout)";
const char* const kAnyText = "(any text)";

// The family names are compared by content. Their parentheses cannot occur in an XML element name,
// so they never clash with a real element.
bool ElementIs(const std::string& element, const std::string& expected)
{
    if (expected == kAnyLayout)
        return element == "Container" || element == "VerticalLayout" || element == "HorizontalLayout";
    if (expected == kAnyText)
        return element == "Label" || element == "Text";
    return element == expected;
}

TEST_F(DownloadSkin, HoldsEveryControlTheWindowUsesInTheDownloadingPageState)
{
    struct _tagExpected {
        const char* name;
        const char* element;
        bool visible;           // as laid out: the downloading page
        const char* messageId;  // re-texted controls: the text they show
    };
    // The names are lookup keys and must match the skin letter for letter, unusual spellings
    // included; changing one only here makes the control count as missing.
    const _tagExpected expected[] = {
        {"DownloadCtrl", "DownloadCtrl", true, nullptr},
        {"AnimLayout", "AnimLayout", true, nullptr},
        {"VerticalLayout_background", kAnyLayout, true, nullptr},
        {"HorzontalLayout_Download_Nomal", kAnyLayout, true, nullptr},
        {"minbtn", "Button", true, nullptr},
        {"Download_PageAnima_Title", kAnyText, true, nullptr},
        {"Download_PageAnima_Text", kAnyText, true, nullptr},
        {"Title", "Control", false, nullptr},
        {"closebtn", "Button", false, nullptr},
        {"HorzontalLayout_Download_Offline", kAnyLayout, false, nullptr},
        {"HorzontalLayout_Install_Error", kAnyLayout, false, nullptr},
        {"Download_Page_Nomal", kAnyLayout, false, nullptr},
        {"Download_Page_Offline", kAnyLayout, false, nullptr},
        {"Download_Page_Over", kAnyLayout, false, nullptr},
        {"Download_Page_Error", kAnyLayout, false, nullptr},
        {"DownloadLable", kAnyText, false, "Downloading..."},
        {"Download_PageNomal_Title", kAnyText, false, "Downloading..."},
        {"Download_PageNomal_Text", kAnyText, false, "Please wait a moment..."},
        {"Download_PageOffline_Title", kAnyText, false, "Download failed"},
        {"Download_PageOffline_Text", kAnyText, false, "Please check the network connection."},
        {"Download_PageOver_Title", kAnyText, false, "Installation Complete"},
        {"Download_PageOver_Text", kAnyText, false, "Recover your valuable data now."},
        {"Download_PageError_Title", kAnyText, false, "Installation failed"},
        {"Download_PageError_Text", kAnyText, false, "Failed to install Brindlex Restorix to your computer."},
        {"DownloadNow", "Button", false, "Downloading..."},
        {"StartNow", "Button", false, "Start Now"},
        {"Offlinedownload", "Button", false, "Offline download"},
        {"Restartdownload", "Button", false, "Retry"},
        {"RestartInstall", "Button", false, "Reinstall"},
        {"OfflinedownloadInstall", "Button", false, "Offline download"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        pugi::xml_node node = Named(window_, e.name);
        // Stops at the first missing control, because the checks below need a real node.
        ASSERT_TRUE(node) << "missing";
        EXPECT_TRUE(ElementIs(node.name(), e.element)) << "is a " << node.name() << ", expected " << e.element;
        // Compares the effective state, so a control expected to be hidden may get that from its
        // page's layout instead of its own attribute.
        EXPECT_EQ(VisibleAsLaidOut(node), e.visible);
        if (e.messageId) {
            // The skin keeps the English message id in "userdata". It must also be in kMessageIds,
            // the list the catalogues are checked against, or the text would have no assured
            // translation.
            EXPECT_STREQ(node.attribute("userdata").as_string(), e.messageId);
            EXPECT_NE(std::find_if(kMessageIds.begin(), kMessageIds.end(),
                                   [&](const char* id) { return std::string(id) == e.messageId; }),
                      kMessageIds.end());
        }
    }
    // Looks only at direct children of the root element, so a Font nested deeper would not be
    // found.
    for (int id : {13, 14})
        EXPECT_TRUE(window_.document_element().find_child_by_attribute("Font", "id", std::to_string(id).c_str()))
            << "font " << id << " (carousel caption) is missing";
}

// The caption is placed by code at right edge 608 from top 95; it lives inside the carousel so that it hides
// with it on the other pages, and keeps the widths the skin gives it.
TEST_F(DownloadSkin, CarouselCaptionSitsInsideTheCarouselAtItsPlace)
{
    pugi::xml_node carousel = Named(window_, "AnimLayout");
    ASSERT_TRUE(carousel);
    // Window coordinates of the carousel, the origin for the caption positions below.
    _tagRect area = PosOf(carousel);
    for (const char* name : {"Download_PageAnima_Title", "Download_PageAnima_Text"}) {
        SCOPED_TRACE(name);
        pugi::xml_node caption = Named(window_, name);
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption.parent(), carousel);
        EXPECT_TRUE(caption.attribute("float").as_bool());
        _tagRect r = PosOf(caption);
        // With a carousel starting at 20, for example, the caption's own right edge would have to
        // be 588. Moving the carousel in the skin therefore means adjusting both captions too.
        EXPECT_EQ(area.left + r.right, 608);
        EXPECT_GT(r.right - r.left, 0);
        // A lower limit, not an exact place: the two captions have different tops, and neither may
        // start above 95.
        EXPECT_GE(area.top + r.top, 95);
        EXPECT_LE(area.left + r.right, area.right);
    }
}

// The panel addresses its items by place: status, progress, time left, speed, percentage.
TEST_F(DownloadSkin, PanelLayoutHoldsItsFiveItemsInOrder)
{
    pugi::xml_node root = panel_.document_element();
    ASSERT_TRUE(ElementIs(root.name(), kAnyLayout)) << root.name();
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node child : root.children())
        if (child.type() == pugi::node_element)
            items.push_back(child);
    // Fatal, because the code below indexes both the items and the five expected kinds. An extra
    // element would shift the places by which the panel finds its items.
    ASSERT_EQ(items.size(), 5u);
    const char* kinds[] = {kAnyText, "Progress", kAnyText, kAnyText, kAnyText};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_TRUE(ElementIs(items[i].name(), kinds[i])) << "item " << i << " is a " << items[i].name();
    // The time left grows 100 pixels to the right while installing (the speed is hidden then); it must stay
    // inside the panel's width.
    EXPECT_LE(PosOf(items[2]).right + 100, PosOf(items[1]).right);
}

TEST_F(DownloadSkin, PicturesTheWindowSetsExistInTheSizesTheLayoutGives)
{
    // The window's left and top stay 0, so its width and height can be computed as right - left
    // and bottom - top, just like the carousel's.
    _tagRect window{}, carousel = PosOf(Named(window_, "AnimLayout"));
    std::sscanf(window_.document_element().attribute("size").as_string(), "%d,%d", &window.right, &window.bottom);
    struct _tagPicture {
        const char* file;
        _tagRect size;
    };
    // Three pictures fill the whole window and four fill the carousel. Changing either size in the
    // layout requires pictures of the new size.
    const _tagPicture pictures[] = {
        {"NetFaild.png", window},          {"Download.png", window},          {"InstallFaild.png", window},
        {"Download_Pic1.png", carousel},   {"Download_Pic2.png", carousel},   {"Download_Pic3.png", carousel},
        {"Download_Pic4.png", carousel},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        // cairo returns a surface object even when loading fails, so a missing or damaged file
        // shows only in the status, not as a null pointer.
        cairo_surface_t* image = cairo_image_surface_create_from_png(SkinFile(p.file).c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << "not a readable PNG file";
        // The size must match exactly, in pixels; a picture that would need scaling fails here.
        EXPECT_EQ(cairo_image_surface_get_width(image), p.size.right - p.size.left);
        EXPECT_EQ(cairo_image_surface_get_height(image), p.size.bottom - p.size.top);
        cairo_surface_destroy(image);
    }
}

} // namespace
