// Repainting part of a window: RedrawWindow with a rectangle repaints exactly that rectangle before it
// returns, what was invalidated before widens it, and the window's round corners stay as a full paint
// draws them however often their area is repainted.
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/UIControlRegistry.h"

#include <cairo.h>

using namespace DuiLib;

namespace rsxtest {
namespace {

// Fills its rectangle with `colour`, which changes without invalidating anything.
class CSwatch : public CControlUI {
public:
    void DoPaint(HDC hDC, const RECT& rcPaint) override
    {
        RECT rc;
        if (IntersectRect(&rc, &rcPaint, &m_rcItem))
            CRenderEngine::DrawColor(hDC, m_rcItem, colour);
    }
    DWORD colour = 0xFF0000FF;
};

class CPartialPaintTest : public CToolkitTest {
protected:
    void SetUp() override
    {
        CToolkitTest::SetUp();
        RegisterControlClass<CSwatch>(Controls(), L"Swatch");
        WriteFile(m_skin.Folder() + "Swatches.xml",
                  "<Window size=\"200,100\" roundcorner=\"16,16\"><HorizontalLayout bkcolor=\"#FFFFFFFF\">"
                  "<Swatch name=\"left\"/><Swatch name=\"right\"/></HorizontalLayout></Window>");
        frame_ = std::make_unique<CTestFrame>(L"Swatches.xml");
        ASSERT_TRUE(frame_->Open());
        UITesting::SetPresentHook([this](HWND, HBITMAP picture) {
            ++presents_;
            cairo_surface_flush(picture);
            shown_.assign(reinterpret_cast<const DWORD*>(cairo_image_surface_get_data(picture)),
                          reinterpret_cast<const DWORD*>(cairo_image_surface_get_data(picture)) + 200 * 100);
        });
        left_ = frame_->Find<CSwatch>(L"left");
        right_ = frame_->Find<CSwatch>(L"right");
        ASSERT_TRUE(left_ && right_);
        ASSERT_EQ(left_->GetPos(), (RECT{0, 0, 100, 100}));
    }
    void TearDown() override
    {
        UITesting::SetPresentHook(nullptr);
        DestroyWindow(frame_->GetHWND());
        CToolkitTest::TearDown();
    }
    DWORD Shown(int x, int y) const { return shown_[static_cast<std::size_t>(y) * 200 + x]; }

    std::unique_ptr<CTestFrame> frame_;
    CSwatch* left_ = nullptr;
    CSwatch* right_ = nullptr;
    int presents_ = 0;
    std::vector<DWORD> shown_;
};

TEST_F(CPartialPaintTest, RedrawWindowWithARectangleShowsThatRectangleAtOnceAndLeavesTheRest)
{
    left_->colour = right_->colour = 0xFF00FF00;
    RECT rc = left_->GetPos();
    ASSERT_TRUE(RedrawWindow(frame_->GetHWND(), &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    ASSERT_EQ(presents_, 1);
    EXPECT_EQ(Shown(50, 50), 0xFF00FF00u);
    EXPECT_EQ(Shown(150, 50), 0xFF0000FFu) << "outside the rectangle the last paint stays";

    // A whole-window invalidation pending before widens the repaint to all of it.
    frame_->pm.Invalidate();
    ASSERT_TRUE(RedrawWindow(frame_->GetHWND(), &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(presents_, 2);
    EXPECT_EQ(Shown(150, 50), 0xFF00FF00u);
}

TEST_F(CPartialPaintTest, RepeatedPartialPaintsLeaveTheRoundCornersAsAFullPaintDrawsThem)
{
    HRGN region = CreateRoundRectRgn(0, 0, 201, 101, 16, 16);
    SetWindowRgn(frame_->GetHWND(), region, true);
    DeleteObject(region);
    cairo_surface_t* full = frame_->pm.PaintNow();
    std::vector<DWORD> reference(reinterpret_cast<const DWORD*>(cairo_image_surface_get_data(full)),
                                 reinterpret_cast<const DWORD*>(cairo_image_surface_get_data(full)) + 200 * 100);
    // The corner itself, and next to it an area whose paint must not touch the corner.
    RECT corner{0, 0, 30, 30}, beside{30, 0, 100, 100};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(RedrawWindow(frame_->GetHWND(), &corner, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
        ASSERT_TRUE(RedrawWindow(frame_->GetHWND(), &beside, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    }
    ASSERT_EQ(presents_, 6);
    int differing = 0, soft = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            differing += Shown(x, y) != reference[static_cast<std::size_t>(y) * 200 + x];
            DWORD alpha = reference[static_cast<std::size_t>(y) * 200 + x] >> 24;
            soft += alpha > 0 && alpha < 255;
        }
    EXPECT_GT(soft, 0) << "the corner has no soft edge to keep";
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace rsxtest
