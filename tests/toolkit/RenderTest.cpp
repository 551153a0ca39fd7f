// Painting: pixels of a rendered layout, images, text measurement, markup and control pictures.
#include "tests/toolkit/ToolkitFixture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

using namespace DuiLib;

namespace rsxtest {
namespace {

// Paints a test layout into memory and compares single pixels, sizes and generated markup with
// what the layout asks for. SetUp builds the control tree and hands its ownership to pm; the tests
// then change controls found by name, call PaintNow and read the result through Pixel. Most checks
// therefore need no window. The state picture table is tested apart from the fixture, as it needs
// neither a layout nor a paint.
class CRenderTest : public CToolkitTest {
protected:
    void SetUp() override
    {
        CToolkitTest::SetUp();
        CDialogBuilder builder(Controls());
        std::unique_ptr<CControlUI> root = builder.Create(L"ToolkitTestUI.xml", nullptr, nullptr, &pm);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorText();
        pm.AttachDialog(std::move(root));
    }
    // Premultiplied pixel of a picture as 0xAARRGGBB.
    static DWORD Pixel(cairo_surface_t* s, int x, int y)
    {
        // Cairo asks for a flush before the pixels are read directly, so that pending drawing has
        // reached the memory.
        cairo_surface_flush(s);
        const BYTE* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const DWORD*>(row)[x];
    }
    CPaintManagerUI pm;
};

TEST_F(CRenderTest, APaintedLayoutShowsItsColoursWhereTheLayoutPutsThem)
{
    cairo_surface_t* picture = pm.PaintNow();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 300);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 200);
    struct Row {
        int x, y;
        DWORD argb;
        const char* what;
    } rows[] = {
        {5, 100, 0xFF204080, "root background in the body's inset"},
        {285, 25, 0xFFCC0000, "close button"},
        {150, 5, 0xFF102030, "title bar"},
        {205, 152, 0xFF00FF00, "floating button over the body"},
        {40, 196, 0xFF00FF00, "progress filled part"},
        {260, 196, 0xFF204080, "progress empty part"},
        {295, 170, 0xFFFFFFFF, "edit background"},
        {150, 50, 0xFFFFFFFF, "combo background"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Pixel(picture, row.x, row.y), row.argb) << row.what;
    // Text draws something inside the title label.
    int lit = 0;
    // Counts pixels that differ from the title bar's colour instead of comparing glyphs, so the
    // check does not depend on the exact shapes a font gives.
    for (int x = 8; x < 80; ++x)
        for (int y = 5; y < 25; ++y)
            lit += Pixel(picture, x, y) != 0xFF102030;
    EXPECT_GT(lit, 20);
}

TEST_F(CRenderTest, StateImagesAndBackgroundImagesComeFromTheSkinFolder)
{
    auto* btn = static_cast<CButtonUI*>(pm.FindControl(L"floatbtn"));
    btn->SetEnabled(false);
    EXPECT_EQ(Pixel(pm.PaintNow(), 205, 152), 0xFF0000FFu);  // disabledimage px.png over the green
    // dest counts from the control's own corner, not the window's: (245, 45) is inside the 10 × 10
    // square and (255, 55) beyond it.
    pm.FindControl(L"flex")->SetBkImage(L"file='px.png' dest='0,0,10,10'");
    cairo_surface_t* picture = pm.PaintNow();
    EXPECT_EQ(Pixel(picture, 245, 45), 0xFF0000FFu);
    EXPECT_EQ(Pixel(picture, 255, 55), 0xFF204080u);  // outside dest
    // A name that leaves the skin folder, or a missing file, draws nothing.
    pm.FindControl(L"flex")->SetBkImage(L"file='../px.png'");
    EXPECT_EQ(Pixel(pm.PaintNow(), 245, 45), 0xFF204080u);
    pm.FindControl(L"flex")->SetBkImage(L"file='none.png'");
    EXPECT_EQ(Pixel(pm.PaintNow(), 245, 45), 0xFF204080u);
}

TEST(CStateImagesTest, TheFirstSetStateWithAPictureWinsElseTheNormalPicture)
{
    CStateImages all, sparse;
    for (const wchar_t* name : {L"normalimage", L"hotimage", L"pushedimage", L"focusedimage", L"disabledimage"})
        EXPECT_TRUE(all.SetAttribute(name, name));
    EXPECT_TRUE(sparse.SetAttribute(L"normalimage", L"normalimage"));
    EXPECT_TRUE(sparse.SetAttribute(L"hotimage", L"hotimage"));
    EXPECT_FALSE(sparse.SetAttribute(L"bkimage", L"x"));
    // The rows fix the order disabled, pushed, hot, focused, normal. A state without a picture is
    // passed over: sparse has none for pushed, so pushed with hot gives the hot picture, and
    // pushed alone falls through to the normal one.
    struct Row {
        const CStateImages* images;
        UINT state;
        const wchar_t* picture;
    } rows[] = {
        {&all, 0, L"normalimage"},
        {&all, UISTATE_HOT, L"hotimage"},
        {&all, UISTATE_HOT | UISTATE_PUSHED, L"pushedimage"},
        {&all, UISTATE_HOT | UISTATE_FOCUSED, L"hotimage"},
        {&all, UISTATE_FOCUSED, L"focusedimage"},
        {&all, UISTATE_DISABLED | UISTATE_FOCUSED | UISTATE_HOT, L"disabledimage"},
        {&sparse, UISTATE_PUSHED | UISTATE_HOT, L"hotimage"},
        {&sparse, UISTATE_PUSHED, L"normalimage"},
        {&sparse, UISTATE_DISABLED, L"normalimage"},
        {&sparse, UISTATE_FOCUSED, L"normalimage"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.images->Pick(row.state), row.picture) << row.state;
}

TEST_F(CRenderTest, AStatePictureThatCannotBeDrawnGivesWayToTheNormalOneAndAFocusedFieldKeepsItsLook)
{
    CControlUI* button = pm.FindControl(L"floatbtn");
    // The hot picture is named but its file is missing, so the choice cannot rest on the attribute
    // being set; the blue of px.png shows that the normal picture was drawn instead.
    button->ApplyAttributeList(L"normalimage=\"file='px.png'\" hotimage=\"file='none.png'\"");
    TEventUI enter;
    enter.Type = UIEVENT_MOUSEENTER;
    button->DoEvent(enter);
    EXPECT_EQ(Pixel(pm.PaintNow(), 205, 152), 0xFF0000FFu);

    CControlUI* edit = pm.FindControl(L"edit");
    edit->ApplyAttributeList(L"focusedimage=\"file='px.png'\" hotimage=\"file='none.png'\"");
    edit->DoEvent(enter);
    EXPECT_EQ(Pixel(pm.PaintNow(), 295, 170), 0xFFFFFFFFu) << "hot, with no drawable picture";
    // The mouse has not left the field, so it is now both hot and focused. The hot picture still
    // cannot be drawn, and the focused one has to show.
    pm.SetFocus(edit);
    EXPECT_EQ(Pixel(pm.PaintNow(), 295, 170), 0xFF0000FFu) << "focused and under the mouse";
}

TEST_F(CRenderTest, GenerateBitmapGivesAPremultipliedTopDownPictureOfTheControl)
{
    CControlUI* bar = pm.FindControl(L"titlebar");
    // Nothing has been painted in this test yet, so the layout is brought up to date before GetPos
    // is used as the area to draw.
    pm.UpdateLayout();
    HBITMAP bmp = CRenderEngine::GenerateBitmap(&pm, bar, bar->GetPos());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(CRenderEngine::GetBitmapWidth(bmp), 300);
    EXPECT_EQ(CRenderEngine::GetBitmapHeight(bmp), 30);
    // Rows must follow each other without padding, because the offset below is worked out from the
    // width alone: (15 × 300 + 285) × 4 = 19140.
    EXPECT_EQ(cairo_image_surface_get_stride(bmp), 300 * 4);
    const BYTE* bits = CRenderEngine::GetBitmapBits(bmp);
    // Bytes blue, green, red, alpha: the close button's red at its place in row 15.
    const BYTE* px = bits + (15 * 300 + 285) * 4;
    EXPECT_EQ(px[0], 0x00);
    EXPECT_EQ(px[1], 0x00);
    EXPECT_EQ(px[2], 0xCC);
    EXPECT_EQ(px[3], 0xFF);
    EXPECT_TRUE(DeleteObject(bmp));
    // An area without width gives no picture, and neither does a missing manager.
    EXPECT_EQ(CRenderEngine::GenerateBitmap(&pm, bar, RECT{0, 0, 0, 10}), nullptr);
    EXPECT_EQ(CRenderEngine::GenerateBitmap(nullptr, bar, bar->GetPos()), nullptr);
}

TEST_F(CRenderTest, TextSizeGrowsWithTheTextAndTheFont)
{
    SIZE small = CRenderEngine::GetTextSize(nullptr, &pm, L"Install Now", 0);
    SIZE longer = CRenderEngine::GetTextSize(nullptr, &pm, L"Install Now and later", 0);
    SIZE big = CRenderEngine::GetTextSize(pm.GetPaintDC(), &pm, L"Install Now", 1);
    // Lower bounds and comparisons are used in place of exact sizes, which would change with the
    // installed fonts.
    EXPECT_GT(small.cx, 30);
    EXPECT_GT(small.cy, 8);
    EXPECT_GT(longer.cx, small.cx);
    EXPECT_EQ(longer.cy, small.cy);
    EXPECT_GT(big.cx, small.cx);
    EXPECT_GT(big.cy, small.cy);
    EXPECT_EQ(CRenderEngine::GetTextSize(nullptr, &pm, L"", 0), (SIZE{0, 0}));
    EXPECT_EQ(CRenderEngine::GetTextSize(nullptr, nullptr, L"x", 0), (SIZE{0, 0}));
    // Non-Latin catalogues measure too (the fonts fall back to Noto).
    EXPECT_GT(CRenderEngine::GetTextSize(nullptr, &pm, L"\x7acb\x5373\x5b89\x88c5", 0).cx, 20);
}

TEST_F(CRenderTest, MarkupBecomesValidPangoMarkup)
{
    struct Row {
        const wchar_t* text;
        const char* contains;
    } rows[] = {
        {L"<f 1><c #7C7C7C>CAUTION<n>THIS</c></f>", "<span foreground=\"#7C7C7C\">CAUTION\nTHIS</span>"},
        {L"<f 1>big</f>", "Bold 20px"},
        {L"a & b < c", "a &amp; b &lt; c"},
        {L"<x>y", "&lt;x&gt;y"},
        {L"<b>bold</c></b>", "<b>bold</b>"},
        {L"<c #112233>open", "<span foreground=\"#112233\">open</span>"},
    };
    // The table covers broken input as well: an unknown tag is escaped as text, a stray closing
    // tag is dropped, and a tag left open is closed at the end. Finding the fragment checks only
    // part of the result, so Pango also parses the whole string.
    for (const Row& row : rows) {
        std::string markup = CRenderEngine::HtmlToPangoMarkup(row.text, &pm);
        EXPECT_NE(markup.find(row.contains), std::string::npos) << markup;
        EXPECT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) << markup;
    }
}

TEST_F(CRenderTest, MarkupColoursReachThePicture)
{
    auto* label = static_cast<CLabelUI*>(pm.FindControl(L"title"));
    label->SetShowHtml(true);
    label->SetText(L"<c #00FF00>MMMMMMMM</c>");
    cairo_surface_t* picture = pm.PaintNow();
    int green = 0;
    for (int x = 8; x < 200; ++x)
        for (int y = 0; y < 30; ++y) {
            DWORD p = Pixel(picture, x, y);
            // Counts clearly green pixels and leaves out blended glyph edges. 0xFF00FF00 has green
            // 0xFF and red 0x00 and counts; the title bar's 0xFF102030 has green 0x20 and does
            // not.
            green += ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x40;
        }
    EXPECT_GT(green, 20);
}

} // namespace
} // namespace rsxtest
