// The effect manager: adding and removing animations and the play loop, on an injected clock.
#include "EffectTestSupport.h"
#include "effects/WndEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// A clock that only moves when the manager sleeps (plus an optional cost per computed frame).
struct _tagFakeTime {
    // Starts above zero and is never reset, so the tests compare differences from a start value
    // rather than absolute times.
    std::uint64_t now = 1000;
    std::uint64_t frameCost = 0;
};

// Records every callback with the clock's time and the first output pixel.
class CRecorder : public IUIEffectCallBack {
public:
    // Keeps a reference to the clock, so the clock must outlive the recorder; each callback reads
    // the time at the moment it arrives.
    explicit CRecorder(_tagFakeTime& time) : time_(time) {}
    void OnEffectBegin(const void* owner, std::uint32_t number) override
    {
        log.push_back("begin " + Name(owner) + " " + std::to_string(number));
    }
    void OnEffectEnd(const void* owner, std::uint32_t number) override
    {
        log.push_back("end " + Name(owner) + " " + std::to_string(number));
        endTimes.push_back(time_.now);
    }
    void OnEffectDraw() override
    {
        log.push_back("draw");
        drawTimes.push_back(time_.now);
    }
    // Shortens an owner's address to its last three decimal digits, so an address ending in 4096
    // gives "96". Two owners whose addresses differ by a multiple of 1000 would print alike, which
    // matters where a test tells owners apart by name.
    std::string Name(const void* owner) const { return owner == nullptr ? "null" : std::to_string(reinterpret_cast<std::uintptr_t>(owner) % 1000); }
    std::vector<std::string> log;
    std::vector<std::uint64_t> drawTimes;
    std::vector<std::uint64_t> endTimes;

private:
    _tagFakeTime& time_;
};

// Fills in what the tests have in common: a 50 ms frame interval and the entering direction. The
// request borrows the vector's storage, which is also where the frames are written, so the vector
// must hold width times height pixels and must neither be resized nor destroyed while the
// animation is in the manager.
EffectRequest Request(std::vector<std::uint32_t>& pixels, int width, int height, std::uint32_t number,
                      const void* owner)
{
    EffectRequest request;
    request.owner = owner;
    request.width = width;
    request.height = height;
    request.pixels = pixels.data();
    request.effectNumber = number;
    request.frameInterval = 50;
    request.entering = 1;
    return request;
}

class WndEffectTest : public ::testing::Test {
protected:
    _tagFakeTime time;
    // Both functions work on the fixture's clock: a sleep just adds the requested milliseconds, so
    // playing costs no real waiting and the times are exact. The clock is declared first because
    // members are built in order and destroyed in reverse, so it exists for the manager's whole
    // life.
    CWndEffect manager{[this] { return time.now; }, [this](std::uint32_t ms) { time.now += ms; }};
};

TEST_F(WndEffectTest, RefusesNumbersOutsideTheCatalogueAndAddsNothing)
{
    std::vector<std::uint32_t> pixels = rsxtest::MakePicture(40, 30);
    // Together with the two accepted requests below, this pins both ends of the range: 1 and 86
    // are refused, 2 and 85 are taken.
    EXPECT_FALSE(manager.AddAnimation(Request(pixels, 40, 30, 1, this)));
    EXPECT_FALSE(manager.AddAnimation(Request(pixels, 40, 30, 86, this)));
    // Number 7 is accepted at 40 by 30 in other tests, so here it is the width of 8 that causes
    // the refusal.
    EXPECT_FALSE(manager.AddAnimation(Request(pixels, 8, 30, 7, this)));
    EXPECT_EQ(manager.AnimationCount(), 0u);
    EXPECT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 2, this)));
    EXPECT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 85, this)));
    EXPECT_EQ(manager.AnimationCount(), 2u);
}

TEST_F(WndEffectTest, AddingCopiesThePictureAndMayChangeTheOutput)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(40, 30);
    std::vector<std::uint32_t> pixels = picture;
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 65, this))); // colour fade desaturates at once
    // Compared before anything has run, so the difference can only come from adding the animation.
    EXPECT_NE(pixels, picture);
    CRecorder recorder(time);
    ASSERT_TRUE(manager.RunAnimations(&recorder));
    EXPECT_EQ(manager.AnimationCount(), 0u);
}

TEST_F(WndEffectTest, NullCallbackPlaysNothing)
{
    std::vector<std::uint32_t> pixels = rsxtest::MakePicture(40, 30);
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, this)));
    EXPECT_FALSE(manager.RunAnimations(nullptr));
    // The refused run leaves the animation in the list, unlike a completed run, which empties it.
    EXPECT_EQ(manager.AnimationCount(), 1u);
}

TEST_F(WndEffectTest, ElevenFramesAtFiftyMillisecondsTakeFiveHundred)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(650, 300);
    std::vector<std::uint32_t> pixels = picture;
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 650, 300, 7, this)));
    CRecorder recorder(time);
    // Taken before the run, because the first frame is drawn without waiting and therefore at
    // offset 0.
    std::uint64_t start = time.now;
    ASSERT_TRUE(manager.RunAnimations(&recorder));
    // Guards the index of the last entry but one below; an assertion that only reported the
    // failure would let the test read outside the log.
    ASSERT_GE(recorder.log.size(), 3u);
    EXPECT_EQ(recorder.log[0], "begin " + recorder.Name(this) + " 7");
    EXPECT_EQ(recorder.log[1], "draw");
    EXPECT_EQ(recorder.log[recorder.log.size() - 2], "draw") << "the last frame is shown before the end";
    EXPECT_EQ(recorder.log.back(), "end " + recorder.Name(this) + " 7");
    ASSERT_EQ(recorder.endTimes.size(), 1u);
    // Eleven frames have ten gaps between them, so 10 * 50 = 500 ms. The upper bound leaves room
    // for a single extra millisecond of waiting.
    EXPECT_GE(recorder.endTimes[0] - start, 500u);
    EXPECT_LE(recorder.endTimes[0] - start, 501u);
    EXPECT_EQ(pixels, picture) << "entering ends on the picture";
    EXPECT_EQ(manager.AnimationCount(), 0u);
    // The passes between two frames only wait: one draw per computed frame, each at its frame's time.
    ASSERT_EQ(recorder.drawTimes.size(), 11u);
    // Frame 1 is expected at offset 0, frame 2 at 50 and frame 11 at 500.
    for (size_t frame = 0; frame < recorder.drawTimes.size(); ++frame)
        EXPECT_EQ(recorder.drawTimes[frame] - start, frame * 50) << "frame " << frame + 1;
}

// Removes every animation from inside a callback, as a window that has gone does.
class CStopper : public IUIEffectCallBack {
public:
    // The count applies only to the kind of callback chosen by inDraw; calls of the other kind are
    // counted in draws or ends but never bring the removal closer.
    CStopper(CWndEffect& manager, bool inDraw, int afterCalls) : manager_(manager), inDraw_(inDraw), left_(afterCalls) {}
    void OnEffectBegin(const void*, std::uint32_t) override {}
    void OnEffectEnd(const void*, std::uint32_t) override
    {
        ++ends;
        // The short circuit keeps the countdown untouched in draw mode. The removal happens once,
        // when the count reaches exactly zero; later calls take it below zero and do nothing more.
        if (!inDraw_ && --left_ == 0)
            manager_.RemoveAllAnimations();
    }
    void OnEffectDraw() override
    {
        ++draws;
        // With a count of 3 the value goes 2, 1, 0, so the removal comes in the middle of the
        // third draw, while the manager is still inside its loop.
        if (inDraw_ && --left_ == 0)
            manager_.RemoveAllAnimations();
    }
    int draws = 0;
    int ends = 0;

private:
    CWndEffect& manager_;
    bool inDraw_;
    int left_;
};

TEST_F(WndEffectTest, RemovingTheAnimationsFromADrawOrAnEndCallbackEndsTheLoop)
{
    std::vector<std::uint32_t> pixels = rsxtest::MakePicture(40, 30);
    // From a draw: the third pass is the last, and no end callback comes for the removed animations.
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, this)));
    // The address of the vector serves merely as a second owner distinct from the fixture.
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 8, &pixels)));
    CStopper fromDraw(manager, true, 3);
    EXPECT_TRUE(manager.RunAnimations(&fromDraw));
    EXPECT_EQ(fromDraw.draws, 3);
    EXPECT_EQ(fromDraw.ends, 0);
    EXPECT_EQ(manager.AnimationCount(), 0u);
    // From an end callback: the animations that finished in that pass have left the list already and still
    // get their end callbacks.
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, this)));
    // Both animations have the same number and interval, so they finish in the same pass. The
    // first end callback removes everything, and the count of 2 shows that the second one still
    // arrives.
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, &pixels)));
    CStopper fromEnd(manager, false, 1);
    EXPECT_TRUE(manager.RunAnimations(&fromEnd));
    EXPECT_EQ(fromEnd.ends, 2);
    EXPECT_EQ(manager.AnimationCount(), 0u);
}

TEST_F(WndEffectTest, SlowFramesAreNotSkipped)
{
    std::vector<std::uint32_t> pixels = rsxtest::MakePicture(40, 30);
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, this)));
    // Every draw costs 120 ms, more than two intervals.
    struct CSlow : CRecorder {
        using CRecorder::CRecorder;
        void OnEffectDraw() override
        {
            // The time is recorded before the delay is added, so the drawTimes entry is when the
            // draw began.
            CRecorder::OnEffectDraw();
            // After the first draw the clock stands at 120 ms, when the frames due at 50 and 100
            // are both late. Dropping late frames to catch up would leave fewer than the eleven
            // draws expected below.
            clock->now += 120;
        }
        _tagFakeTime* clock = nullptr;
    } recorder(time);
    // The inherited constructor takes only the clock reference, which the base keeps private, so
    // the pointer has to be set before the run or the first draw would dereference null.
    recorder.clock = &time;
    ASSERT_TRUE(manager.RunAnimations(&recorder));
    EXPECT_EQ(recorder.drawTimes.size(), 11u) << "one frame per pass, every frame computed";
}

TEST_F(WndEffectTest, TwoAnimationsPlayTogetherAndEndInTheirOwnPass)
{
    std::vector<std::uint32_t> a = rsxtest::MakePicture(40, 30), b = rsxtest::MakePicture(40, 30);
    int first = 0, second = 0;
    // With a shared 50 ms interval the shorter animation has three gaps and the longer one five,
    // so their ends fall in different passes.
    ASSERT_TRUE(manager.AddAnimation(Request(a, 40, 30, 79, &first)));  // 4 frames
    ASSERT_TRUE(manager.AddAnimation(Request(b, 40, 30, 75, &second))); // 6 frames
    CRecorder recorder(time);
    ASSERT_TRUE(manager.RunAnimations(&recorder));
    std::vector<std::string> begins, ends;
    for (const std::string& line : recorder.log) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("begin", 0) == 0)
            begins.push_back(line);
        if (line.rfind("end", 0) == 0)
            ends.push_back(line);
    }
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0], "begin " + recorder.Name(&first) + " 79");
    EXPECT_EQ(begins[1], "begin " + recorder.Name(&second) + " 75");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], "end " + recorder.Name(&first) + " 79");
    // The end callback comes when each animation finishes, not when the whole run does.
    EXPECT_LT(recorder.endTimes[0], recorder.endTimes[1]);
}

TEST_F(WndEffectTest, RemoveAnimationTakesEveryRecordOfTheOwner)
{
    std::vector<std::uint32_t> pixels = rsxtest::MakePicture(40, 30);
    int x = 0, y = 0;
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 7, &x)));
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 8, &y)));
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 9, &x)));
    // This address owns no record, so the call reports false and all three records stay.
    EXPECT_FALSE(manager.RemoveAnimation(&pixels));
    EXPECT_TRUE(manager.RemoveAnimation(&x)); // the first and the last record
    EXPECT_EQ(manager.AnimationCount(), 1u);
    // A second removal finds nothing left for this owner and reports false.
    EXPECT_FALSE(manager.RemoveAnimation(&x));
    CRecorder recorder(time);
    // The surviving record must still play to its end after its neighbours on both sides were
    // taken out.
    ASSERT_TRUE(manager.RunAnimations(&recorder));
    EXPECT_EQ(recorder.log.back(), "end " + recorder.Name(&y) + " 8");
    ASSERT_TRUE(manager.AddAnimation(Request(pixels, 40, 30, 9, &x)));
    EXPECT_TRUE(manager.RemoveAllAnimations());
    EXPECT_EQ(manager.AnimationCount(), 0u);
}

TEST(WndEffectClock, CountsMillisecondsSinceStartWhileSleeping)
{
    // Uses the real clock instead of the injected one. A clock that counted processor time would
    // hardly move during the sleep and would fail the check.
    std::uint64_t before = CWndEffect::ProcessMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::uint64_t after = CWndEffect::ProcessMilliseconds();
    EXPECT_GE(after - before, 20u) << "the clock advances while the thread sleeps";
}

} // namespace
