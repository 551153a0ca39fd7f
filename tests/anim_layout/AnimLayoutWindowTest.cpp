// The animated layout playing transitions in a real toolkit window (SDL's offscreen driver), laid out as the
// download window lays it out: 650 x 396 at the top of a 650 x 520 window with round corners. The effect
// manager runs on a clock that moves one frame interval per reading, so every pass of the loop computes a
// frame and no test waits for real time. What the window shows is taken from the window system's present
// hook: the pictures the user would see.
#include "anim_layout/AnimLayout.h"
#include "effects/WndEffect.h"
#include "tests/support/TestSupport.h"
#include "toolkit/UITesting.h"
#include "toolkit/UIlib.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

const bool kOffscreen = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0; }();

// The geometry of "AnimLayout" in the shipped DownloadUI.xml, with a caption inside it like the carousel's
// and the progress panel's place below it.
const wchar_t* const kLayout =
    L"<Window size=\"650,520\" roundcorner=\"20,20\">"
    L"<Font id=\"0\" name=\"DejaVu Sans\" size=\"13\" default=\"true\"/>"
    L"<Font id=\"13\" name=\"DejaVu Sans\" size=\"15\" bold=\"true\"/>"
    L"<VerticalLayout name=\"VerticalLayout_background\" bkcolor=\"#FFFFFFFF\" borderround=\"20,20\">"
    L"<Container height=\"520\">"
    L"<AnimLayout name=\"AnimLayout\" float=\"true\" pos=\"0,0,650,396\" bkimage=\"file='Download_Pic1.png'\">"
    L"<Label name=\"Download_PageAnima_Title\" float=\"true\" pos=\"264,95,608,114\" font=\"13\""
    L" textcolor=\"#FF111827\" text=\"Powerful Data Recovery\"/>"
    L"</AnimLayout>"
    L"<HorizontalLayout name=\"panel\" float=\"true\" pos=\"0,396,650,520\" bkcolor=\"#FFE5E7EB\"/>"
    L"</Container></VerticalLayout></Window>";

constexpr RECT kControl{0, 0, 650, 396};

// Owned by the test, as every window is owned by whoever creates it.
class CAnimFrame : public CLayoutWindow {
public:
    CAnimFrame() : CLayoutWindow(kLayout, L"AnimFrame") {}
    bool* finalSeen = nullptr;

    void OnFinalMessage(HWND) override
    {
        if (finalSeen)
            *finalSeen = true;
    }
};

// Runs its function on every WM_PAINT before the paint manager paints.
class CPaintFilter : public IMessageFilterUI {
public:
    std::function<bool()> onPaint;
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override
    {
        if (uMsg == WM_PAINT && onPaint)
            bHandled = onPaint();
        return 0;
    }
};

// A picture the window showed, as 0xAARRGGBB premultiplied words.
struct _tagPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

_tagPicture Copy(HBITMAP surface)
{
    _tagPicture p;
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[static_cast<std::size_t>(y) * p.width], data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(p.width) * 4);
    return p;
}

bool Inside(const RECT& rc, int x, int y)
{
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

// A manager whose clock moves one frame interval per reading and never sleeps; counts the readings.
std::unique_ptr<CWndEffect> SteppingManager(int* readings = nullptr)
{
    auto now = std::make_shared<std::uint64_t>(0);
    return std::make_unique<CWndEffect>(
        [now, readings] {
            if (readings)
                ++*readings;
            return *now += 50;
        },
        [](std::uint32_t) {});
}

class AnimLayoutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAnimLayout(toolkit_.Controls());
        CPaintManagerUI::SetResourcePath(Utf8ToWideSkin());
        frame_ = std::make_unique<CAnimFrame>();
        frame_->finalSeen = &finalSeen_;
        ASSERT_NE(frame_->Create(nullptr, L"Anim", UI_WNDSTYLE_DIALOG, 0, 30, 30, 650, 520), nullptr);
        frame_->ShowWindow(true);
        UITesting::SetPresentHook([this](HWND, HBITMAP picture) { OnPresent(picture); });
        Settle();
        anim_ = static_cast<AnimLayout*>(frame_->pm.FindControl(L"AnimLayout"));
        ASSERT_NE(anim_, nullptr);
        ASSERT_EQ(anim_->GetPos(), kControl);
    }
    void TearDown() override
    {
        UITesting::SetPresentHook(nullptr);
        if (!finalSeen_) {
            DestroyWindow(frame_->GetHWND());
            EXPECT_TRUE(finalSeen_);
        }
    }
    static std::wstring Utf8ToWideSkin()
    {
        std::string skin = rsxtest::SourceDir() + "/skin_anima/";
        return std::wstring(skin.begin(), skin.end());
    }
    // Handles what is queued (paints included) and keeps the last picture shown as `shown_`.
    void Settle() { UITesting::PumpUntil([] { return false; }, 3); }
    void OnPresent(HBITMAP picture)
    {
        ++presents_;
        if (onPresent)
            onPresent(picture);
        else
            shown_ = Copy(picture);
    }

    // The test's windows, messages and controls; it outlives the frame.
    CToolkitContext toolkit_;
    std::unique_ptr<CAnimFrame> frame_;
    AnimLayout* anim_ = nullptr;
    bool finalSeen_ = false;
    int presents_ = 0;
    _tagPicture shown_;
    std::function<void(HBITMAP)> onPresent;
};

} // namespace

namespace {

// Passes everything on to a stepping CWndEffect and keeps the requests it was given.
class CRecordingManager : public IUIEffect {
public:
    bool AddAnimation(const EffectRequest& request) override
    {
        requests.push_back(request);
        return inner_->AddAnimation(request);
    }
    bool RemoveAnimation(const void* owner) override { return inner_->RemoveAnimation(owner); }
    bool RemoveAllAnimations() override { return inner_->RemoveAllAnimations(); }
    bool RunAnimations(IUIEffectCallBack* callback) override { return inner_->RunAnimations(callback); }
    std::vector<EffectRequest> requests;

private:
    std::unique_ptr<CWndEffect> inner_ = SteppingManager();
};

TEST_F(AnimLayoutWindow, StartEffectHandsTheManagerTheControlsPictureAsAnEnteringTransitionOf50MsFrames)
{
    auto manager = std::make_unique<CRecordingManager>();
    CRecordingManager* recorder = manager.get();
    anim_->SetEffectManager(std::move(manager));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(anim_->StartEffect());
    ASSERT_EQ(recorder->requests.size(), 5u);
    for (const EffectRequest& request : recorder->requests) {
        EXPECT_EQ(request.owner, anim_);
        EXPECT_EQ(request.width, 650);
        EXPECT_EQ(request.height, 396);
        EXPECT_NE(request.pixels, nullptr);
        EXPECT_EQ(request.frameInterval, 50u);
        EXPECT_EQ(request.entering, 1);
        EXPECT_TRUE(request.effectNumber >= 2 && request.effectNumber <= 79 && request.effectNumber != 25 &&
                    request.effectNumber != 77 && request.effectNumber != 78)
            << request.effectNumber;
    }
    EXPECT_FALSE(anim_->IsPlaying());
}

TEST_F(AnimLayoutWindow, WhilePlayingTheControlShowsOnlyTheFrameAndAFurtherStartIsRefused)
{
    anim_->SetEffectManager(SteppingManager());
    anim_->SetBkImage(L"file='Download_Pic2.png'");
    std::vector<_tagPicture> frames;
    std::vector<bool> nestedStarts;
    onPresent = [&](HBITMAP picture) {
        frames.push_back(Copy(picture));
        nestedStarts.push_back(anim_->StartEffect(8));
        nestedStarts.push_back(anim_->StartEffect());
    };
    ASSERT_TRUE(anim_->StartEffect(7));
    onPresent = nullptr;
    // Slide 7 on a width of 650 plans 11 frames of 65 columns; nothing more was played for the refused starts.
    ASSERT_EQ(frames.size(), 11u);
    for (bool started : nestedStarts)
        EXPECT_FALSE(started);
    // Frame 1 of a slide shows nothing of the picture, nor of the caption: inside the control (away from the
    // window's round corners) only the white background beneath it.
    int notBackground = 0;
    for (int y = 20; y < kControl.bottom; ++y)
        for (int x = 20; x < kControl.right - 20; ++x)
            notBackground += frames.front().At(x, y) != 0xFFFFFFFFu;
    EXPECT_EQ(notBackground, 0);
    EXPECT_FALSE(anim_->IsPlaying());
}

// Destroys `window` from inside its third paint of the play, noting how many clock readings were made then.
// With `dropTree`, that manager's control tree goes too, as when the window's owner lets it go.
void DestroyAtThirdPaint(CPaintFilter& filter, HWND window, const int& readings, int& readingsAtDestruction,
                         CPaintManagerUI* dropTree = nullptr)
{
    filter.onPaint = [window, &readings, &readingsAtDestruction, dropTree, paints = 0]() mutable {
        if (++paints < 3)
            return false;
        readingsAtDestruction = readings;
        DestroyWindow(window);
        if (dropTree)
            dropTree->AttachDialog(std::make_unique<CControlUI>());
        return true;
    };
}

TEST_F(AnimLayoutWindow, AWindowDestroyedByAPaintDuringThePlayTakingTheControlWithItStopsTheLoop)
{
    int readings = 0;
    anim_->SetEffectManager(SteppingManager(&readings));
    CPaintFilter filter;
    int readingsAtDestruction = -1;
    DestroyAtThirdPaint(filter, frame_->GetHWND(), readings, readingsAtDestruction, &frame_->pm);
    frame_->pm.AddPreMessageFilter(&filter);
    int presentsBefore = presents_;
    // The control is gone when this returns: false, touch nothing.
    EXPECT_FALSE(anim_->StartEffect(7));
    EXPECT_TRUE(finalSeen_);
    EXPECT_EQ(presents_ - presentsBefore, 2);
    EXPECT_LE(readings - readingsAtDestruction, 1) << "the loop went on after the window had gone";
}

TEST_F(AnimLayoutWindow, AWindowDestroyedDuringThePlayEndsItAndLeavesTheControlIdle)
{
    int readings = 0;
    anim_->SetEffectManager(SteppingManager(&readings));
    CPaintFilter filter;
    int readingsAtDestruction = -1;
    DestroyAtThirdPaint(filter, frame_->GetHWND(), readings, readingsAtDestruction);
    frame_->pm.AddPreMessageFilter(&filter);
    EXPECT_TRUE(anim_->StartEffect(7));
    EXPECT_TRUE(finalSeen_);
    EXPECT_FALSE(anim_->IsPlaying());
    EXPECT_LE(readings - readingsAtDestruction, 1) << "the loop went on after the window had gone";
    // A later slide on the orphaned control finds no window either and ends after its first frame.
    frame_->pm.RemovePreMessageFilter(&filter);
    readings = 0;
    EXPECT_TRUE(anim_->StartEffect(7));
    EXPECT_LE(readings, 2);
    EXPECT_FALSE(anim_->IsPlaying());
}

// A premultiplied pixel blended source-over onto opaque white, as the window composes a frame over the
// background beneath the control. Colours above their alpha (the effects scale alpha alone) saturate.
std::uint32_t OverWhite(std::uint32_t pixel)
{
    std::uint32_t alpha = pixel >> 24, result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= std::min<std::uint32_t>(255, ((pixel >> shift) & 0xFF) + 255 - alpha) << shift;
    return result;
}

// Entering effects whose last frame is the whole picture unchanged; the others end on a frame of their own
// (the inertia slides settle a few pixels off, the soft scans keep their soft edge, the colour fade's
// saturation steps do not add up to the picture, some turning solids stop short of flat).
const std::set<std::uint32_t> kEndsOnPicture = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 26, 27, 28, 29, 30, 31, 32, 33,
    34, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 57, 58, 59, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 71, 72,
    73, 74, 75, 76, 79};

// Every number the carousel can draw, played in the window.
class AnimLayoutEveryTransition : public AnimLayoutWindow, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(AnimLayoutEveryTransition, ShowsEachFrameOverTheBackgroundOnlyInsideTheControlAndEndsOnItsNormalPainting)
{
    std::uint32_t number = GetParam();
    auto manager = std::make_unique<CRecordingManager>();
    CRecordingManager* recorder = manager.get();
    anim_->SetEffectManager(std::move(manager));
    _tagPicture before = shown_;
    ASSERT_EQ(before.width, 650);
    ASSERT_EQ(before.height, 520);
    anim_->SetBkImage(L"file='Download_Pic2.png'");
    int frames = 0, outsideChanged = 0, notTheFrame = 0;
    _tagPicture last;
    onPresent = [&](HBITMAP picture) {
        last = Copy(picture);
        ++frames;
        const std::uint32_t* output = recorder->requests.back().pixels;
        for (int y = 0; y < last.height; ++y)
            for (int x = 0; x < last.width; ++x) {
                if (!Inside(kControl, x, y))
                    outsideChanged += last.At(x, y) != before.At(x, y);
                else if (y >= 20 && x >= 20 && x < kControl.right - 20) // clear of the window's round corners
                    notTheFrame += last.At(x, y) != OverWhite(output[static_cast<std::size_t>(y) * 650 + x]);
            }
    };
    ASSERT_TRUE(anim_->StartEffect(number));
    onPresent = nullptr;
    EXPECT_FALSE(anim_->IsPlaying());
    EXPECT_GE(frames, 4);
    EXPECT_EQ(outsideChanged, 0) << "pixels outside the control changed during the play";
    EXPECT_EQ(notTheFrame, 0) << "pixels inside the control are not the effect's frame over the background";

    // Right after the play the window paints the control normally, with its new picture and its caption.
    presents_ = 0;
    Settle();
    EXPECT_EQ(presents_, 1);
    if (kEndsOnPicture.count(number)) {
        int differing = 0;
        for (int y = kControl.top; y < kControl.bottom; ++y)
            for (int x = kControl.left; x < kControl.right; ++x)
                differing += last.At(x, y) != shown_.At(x, y);
        EXPECT_EQ(differing, 0) << "the last frame shown is not the control's normal painting";
    }
}

std::vector<std::uint32_t> CarouselNumbers()
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 2; n <= 79; ++n)
        if (n != 25 && n != 77 && n != 78)
            numbers.push_back(n);
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(Carousel, AnimLayoutEveryTransition, ::testing::ValuesIn(CarouselNumbers()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) { return "n" + std::to_string(info.param); });

} // namespace
