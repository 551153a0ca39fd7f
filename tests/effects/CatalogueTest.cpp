// Frames of the catalogue's effects at the figures the catalogue gives: frame counts, first and last
// frames, bands, slats, tiles, settling offsets and the in-place frames of the warped effects.
#include "EffectTestSupport.h"
#include "effects/LineEffects.h"
#include "effects/PixelEffects.h"
#include "effects/SlideEffects.h"

#include <gtest/gtest.h>

#include <cmath>

using rsxtest::CEffectRun;

namespace {

// True when every pixel of output columns [x0, x1) x rows [y0, y1) equals the source pixel shifted by
// (dx, dy): output(x, y) = source(x - dx, y - dy).
bool ShowsShifted(const CEffectRun& run, int x0, int y0, int x1, int y1, int dx, int dy)
{
    // There is no bounds check, so the rectangle moved back by the shift must lie inside the
    // picture: dx = 585 over columns 585 to 649 reads source columns 0 to 64. An empty rectangle
    // counts as a match.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (run.Out(x, y) != run.Src(x - dx, y - dy))
                return false;
    return true;
}

bool IsClear(const CEffectRun& run, int x0, int y0, int x1, int y1)
{
    // Clear means that all four bytes are zero. A pixel with alpha 0 but colour left in it doesn't
    // count, which matters for effects that change only the alpha byte.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (run.Out(x, y) != 0)
                return false;
    return true;
}

TEST(SlideFamily, FrameCountsAndFirstAndLastFrames)
{
    // The step is a tenth of the side travelled, rounded down, and the frame count is the steps
    // needed, rounded up, plus one for the starting position. 650 / 65 = 10 gives 11 frames; 655 /
    // 65 leaves 5 pixels over and gives 12. Effects 9, 10, 12 and 24 travel along the height, the
    // others here along the width.
    struct _tagCase {
        std::uint32_t number;
        int width, height, step, frames;
    } cases[] = {{7, 650, 300, 65, 11},  {8, 650, 300, 65, 11},  {9, 650, 300, 30, 11},  {10, 650, 300, 30, 11},
                 {7, 655, 300, 65, 12},  {8, 655, 300, 65, 12},  {9, 655, 305, 30, 12},  {11, 650, 300, 65, 11},
                 {12, 650, 300, 30, 11}, {11, 655, 300, 65, 12}, {21, 650, 300, 65, 11}, {24, 650, 300, 30, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.number << " on " << c.width << "x" << c.height);
        CEffectRun run(c.number, true, c.width, c.height);
        ASSERT_TRUE(run.prepared);
        auto* slide = run.Effect<CSlideEffect>();
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->step, c.step);
        EXPECT_EQ(slide->frameCount, c.frames);
        // Frame n has moved n - 1 steps, so frame 1 still has the picture wholly outside.
        run.Next();
        EXPECT_TRUE(run.ShowsNothing()) << "frame 1";
        run.To(c.frames);
        EXPECT_TRUE(run.ShowsSource()) << "frame N";
        // Effects 21 and 24 reach their place at the same frame as the plain slides but must go on
        // running, since their settling starts from there.
        if (c.number < 21)
            EXPECT_TRUE(run.record.finished);
        else
            EXPECT_FALSE(run.record.finished) << "the inertia slide settles after N";
    }
}

TEST(SlideFamily, SecondFrameMovesOneStep)
{
    // After one step of 65 the left edge of the picture stands at 650 - 65 = 585, so only its
    // first 65 columns are visible.
    CEffectRun in(7, true, 650, 300);
    in.To(2);
    EXPECT_TRUE(ShowsShifted(in, 585, 0, 650, 300, 585, 0));
    EXPECT_TRUE(IsClear(in, 0, 0, 585, 300));

    // Leaving is already one step out at frame 2: column 0 shows source column 65, and the 65
    // columns given up on the right must be cleared.
    CEffectRun out(7, false, 650, 300);
    out.To(2);
    EXPECT_TRUE(ShowsShifted(out, 0, 0, 585, 300, -65, 0));
    EXPECT_TRUE(IsClear(out, 585, 0, 650, 300));

    // Frame 3 is two steps of 30, which puts the top edge at 300 - 60 = 240.
    CEffectRun down(10, true, 650, 300);
    down.To(3);
    EXPECT_TRUE(ShowsShifted(down, 0, 240, 650, 300, 0, 240));
    EXPECT_TRUE(IsClear(down, 0, 0, 650, 240));
}

TEST(SlideFamily, BandsAlternateDirections)
{
    // Bands are 30 rows high and neighbours move in opposite directions. After one step band 0 is
    // at 65 - 650 = -585, so its columns 0 to 64 show the right end of the source, while band 1
    // shows the left end at column 585.
    CEffectRun run(11, true, 650, 300);
    auto* band = run.Effect<CBandSlideEffect>();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->bandSize, 30);
    EXPECT_EQ(band->bandCount, 10);
    run.To(2);
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 65, 30, -585, 0)) << "band 0 comes in from the left";
    EXPECT_TRUE(IsClear(run, 65, 0, 650, 30));
    EXPECT_TRUE(ShowsShifted(run, 585, 30, 650, 60, 585, 0)) << "band 1 comes in from the right";
    EXPECT_TRUE(IsClear(run, 0, 30, 585, 60));
}

TEST(InertiaSlide, OvershootsAndSettles)
{
    // Frame 11 is in place like a plain slide, but the effect then swings past it. The offsets are
    // whole pixels: -65 at frame 12 and -45 at frame 13, where the first clear column is 650 - 45
    // = 605.
    CEffectRun run(21, true, 650, 300);
    run.To(11);
    ASSERT_TRUE(run.ShowsSource());
    run.Next();
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 585, 300, -65, 0)) << "65 pixels left of its place";
    EXPECT_TRUE(IsClear(run, 585, 0, 650, 300));
    run.Next();
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 605, 300, -45, 0)) << "about 45 pixels left";
    EXPECT_TRUE(IsClear(run, 605, 0, 650, 300));

    auto* inertia = run.Effect<CInertiaSlideEffect>();
    // The limit and the result of ToEnd count from frame 1, not from the current frame, so 13 of
    // these frames have been played already.
    int frames = run.ToEnd(200);
    ASSERT_TRUE(run.record.finished);
    EXPECT_GT(frames, 14);
    // The last frame's offset equals the truncated curve value one step later.
    float t = inertia->curveTime;
    // The two samples lie one time step of pi / 12 apart. Casting to int drops the fraction, so
    // 0.8 and 0.3 both count as offset 0; the effect may end once a further step no longer changes
    // the whole-pixel offset.
    int last = static_cast<int>(inertia->curve->Evaluate(t));
    int before = static_cast<int>(inertia->curve->Evaluate(t - 3.14159265f / 12.0f));
    EXPECT_EQ(last, before);
}

TEST(DampSlide, TallDisplacementsDrawNothingAtFirstAndTheSlideEndsInPlace)
{
    for (std::uint32_t n = 66; n <= 73; ++n) {
        CEffectRun run(n, true, 650, 300);
        run.Next();
        bool empty = run.ShowsNothing();
        // The comparison works both ways: effects 70 and 71 must already show something on frame
        // 1, and the other six must show nothing.
        EXPECT_EQ(empty, n != 70 && n != 71) << n;
        // An effect that never settles stops at frame 100 and then fails the check on finished,
        // instead of hanging the test.
        run.ToEnd(100);
        EXPECT_TRUE(run.record.finished) << n;
        EXPECT_TRUE(run.ShowsSource()) << n;
    }
}

TEST(ScanFamily, LastBandOfAnOddWidthIsFivePixels)
{
    // A scan uncovers pixels in their final place, hence the zero shifts. 655 = 10 x 65 + 5, so
    // ten full bands leave 5 columns for an eleventh frame. Effect 18 leaves them at the right
    // edge and effect 17, which runs the other way, at the left.
    CEffectRun right(18, true, 655, 300);
    EXPECT_EQ(right.Effect<CScanEffect>()->frameCount, 11);
    right.To(10);
    EXPECT_TRUE(ShowsShifted(right, 0, 0, 650, 300, 0, 0));
    EXPECT_TRUE(IsClear(right, 650, 0, 655, 300));
    right.Next();
    EXPECT_TRUE(right.ShowsSource());
    EXPECT_TRUE(right.record.finished);

    CEffectRun left(17, true, 655, 300);
    left.To(10);
    EXPECT_TRUE(IsClear(left, 0, 0, 5, 300));
    EXPECT_TRUE(ShowsShifted(left, 5, 0, 655, 300, 0, 0));
    left.Next();
    EXPECT_TRUE(left.ShowsSource());

    // Unlike the slides, a scan works from its first frame: the top 30 rows are gone already and
    // the rest is untouched.
    CEffectRun erase(19, false, 650, 300);
    erase.To(1);
    EXPECT_TRUE(IsClear(erase, 0, 0, 650, 30));
    EXPECT_TRUE(ShowsShifted(erase, 0, 30, 650, 300, 0, 0));
}

TEST(GradualErase, BandHasASoftEdgeFacingItsTravel)
{
    // On frame 2 the moving band covers columns 65 to 129 and fades towards its leading edge. The
    // band of frame 1 must be restored from the source, or its gradient would remain as a stripe.
    CEffectRun run(36, true, 650, 300);
    run.To(2);
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 65, 300, 0, 0)) << "the previous band is back at full alpha";
    EXPECT_EQ(run.Out(65, 10) >> 24, 255u) << "first line of the band: factor 1";
    std::uint32_t k = static_cast<std::uint32_t>((1.0f - 64.0f * (1.0f / 65.0f)) * 65536.0);
    EXPECT_EQ(run.Out(129, 10) >> 24, (k * 255u) >> 16) << "last line: nearly transparent";
    // Only alpha is scaled; the colour bytes are not multiplied by it.
    EXPECT_EQ(run.Out(129, 10) & 0xffffffu, run.Src(129, 10) & 0xffffffu);
    EXPECT_TRUE(IsClear(run, 130, 0, 650, 300));
}

TEST(Blinds, SlatSizesAndCounts)
{
    // In these cases a slat is a tenth of the side but at most 20 lines, and the count is rounded
    // up: 650 gives 20 and 33, 120 gives 12 and 10, 95 gives 9 and 11. Effect 14 divides the width
    // and effect 13 the height.
    struct _tagCase {
        std::uint32_t number;
        int width, height, slatSize, slatCount;
    } cases[] = {{14, 650, 300, 20, 33}, {13, 300, 650, 20, 33}, {13, 650, 120, 12, 10}, {14, 95, 60, 9, 11}};
    for (const auto& c : cases) {
        CEffectRun run(c.number, true, c.width, c.height);
        auto* blinds = run.Effect<CBlindsEffect>();
        EXPECT_EQ(blinds->slatSize, c.slatSize) << c.number;
        EXPECT_EQ(blinds->slatCount, c.slatCount) << c.number;
        // Each frame uncovers one more line in every slat, so the slat size is also the number of
        // frames.
        EXPECT_EQ(blinds->frameCount, c.slatSize) << c.number;
        run.To(1);
        bool columns = c.number == 14;
        // After frame 1 each slat shows its first line and not yet its second. One pixel per line
        // is sampled, at position 3 on the other axis.
        for (int i = 0; i < c.slatCount; ++i) {
            int line = i * c.slatSize;
            int x = columns ? line : 3, y = columns ? 3 : line;
            EXPECT_EQ(run.Out(x, y), run.Src(x, y));
            int nx = columns ? line + 1 : 3, ny = columns ? 3 : line + 1;
            // A last slat of a single line would have no second line inside the picture. The
            // narrowest last slat here is 95 - 90 = 5 lines.
            if ((columns ? nx : ny) < (columns ? c.width : c.height)) {
                EXPECT_EQ(run.Out(nx, ny), 0u);
            }
        }
    }
}

TEST(SpecialBlinds, SlatsGrowAndCoverTheSide)
{
    struct _tagCase {
        std::uint32_t number;
        int width, height, slats, step;
    } cases[] = {{15, 650, 300, 20, 2}, {16, 100, 300, 10, 2}, {15, 650, 100, 10, 2}, {16, 650, 300, 20, 4}};
    for (const auto& c : cases) {
        CEffectRun run(c.number, true, c.width, c.height);
        auto* blinds = run.Effect<CSepcialBlindsEffect>();
        // Effect 15 divides the height and effect 16 the width, so the same 650 x 300 picture
        // gives them different sides to fill.
        int side = c.number == 15 ? c.height : c.width;
        EXPECT_EQ(static_cast<int>(blinds->bandSizes.size()), c.slats) << c.number << " " << side;
        EXPECT_EQ(blinds->step, c.step) << side;
        EXPECT_EQ(blinds->frameCount, c.slats);
        // The sizes must never shrink from one slat to the next, though equal neighbours are
        // allowed. Their sum must be exactly the side, or some lines would never be drawn or would
        // fall outside.
        EXPECT_TRUE(std::is_sorted(blinds->bandSizes.begin(), blinds->bandSizes.end()));
        int total = 0;
        for (int size : blinds->bandSizes)
            total += size;
        EXPECT_EQ(total, side);
        run.ToEnd();
        EXPECT_TRUE(run.ShowsSource());
    }
}

TEST(Mosaic, DrawsEveryTileExactlyOnce)
{
    // Tiles are 65 pixels square. 300 / 65 rounds up to 5 rows, the last only 40 pixels high, and
    // 10 x 5 tiles at one per frame make 50 frames.
    CEffectRun run(6, true, 650, 300);
    auto* mosaic = run.Effect<CMosaicEffect>();
    ASSERT_EQ(mosaic->tileWidth, 65);
    ASSERT_EQ(mosaic->columns, 10);
    ASSERT_EQ(mosaic->rows, 5);
    ASSERT_EQ(mosaic->frameCount, 50);
    // Counts, for each tile, the frames in which it was seen. The order of the tiles is not
    // assumed, so the test has to find out which one is new.
    std::vector<int> shown(50, 0);
    for (int frame = 1; frame <= 50; ++frame) {
        run.Next();
        int newTiles = 0, tilesShown = 0;
        for (int t = 0; t < 50; ++t) {
            // Tiles are numbered row by row: tile 47 is column 7 of row 4, so it starts at (455,
            // 260) and is cut off at row 300.
            int x0 = (t % 10) * 65, y0 = (t / 10) * 65;
            int x1 = x0 + 65, y1 = std::min(y0 + 65, 300);
            bool source = ShowsShifted(run, x0, y0, x1, y1, 0, 0);
            ASSERT_TRUE(source || IsClear(run, x0, y0, x1, y1)) << "tile " << t << " is partly drawn";
            if (source) {
                ++tilesShown;
                if (!shown[t]++)
                    ++newTiles;
            }
        }
        // One new tile per frame rules out repeats, and a total equal to the frame number shows
        // that earlier tiles stay visible.
        EXPECT_EQ(newTiles, 1) << "frame " << frame;
        EXPECT_EQ(tilesShown, frame);
    }
    EXPECT_TRUE(run.record.finished);
}

TEST(Dissolve, SevenEighthsThenTheWholePicture)
{
    CEffectRun run(43, true, 131, 97);
    auto* dissolve = run.Effect<CDissolveEffect>();
    run.To(7);
    int shown = 0;
    for (std::size_t i = 0; i < run.output.size(); ++i) {
        // Every source pixel is opaque and so never 0, which means a shown pixel can't be mistaken
        // for a clear one.
        if (run.output[i] == run.picture[i])
            ++shown;
        else
            ASSERT_EQ(run.output[i], 0u);
    }
    // 131 x 97 = 12707 does not divide by 8, so the eighth frame has to draw all that is left
    // rather than one more equal share.
    EXPECT_EQ(shown, 7 * dissolve->pixelsPerFrame);
    EXPECT_FALSE(run.record.finished);
    run.Next();
    EXPECT_TRUE(run.ShowsSource());
    EXPECT_TRUE(run.record.finished);

    CEffectRun away(43, false, 131, 97);
    away.To(1);
    int transparent = 0;
    for (std::size_t i = 0; i < away.output.size(); ++i) {
        EXPECT_EQ(away.output[i] & 0xffffffu, away.picture[i] & 0xffffffu) << "colour bytes stay";
        transparent += (away.output[i] >> 24) == 0;
    }
    // The share is read from the entering effect, which is still alive; a picture of the same size
    // gives the same share.
    EXPECT_EQ(transparent, dissolve->pixelsPerFrame);
}

TEST(Noise, EntersOnTheCleanPicture)
{
    // Noise alters colours up to frame 24 while alpha stays 255, and frame 25 must drop it
    // completely.
    CEffectRun run(30, true, 131, 97);
    run.To(24);
    EXPECT_FALSE(run.ShowsSource());
    for (std::size_t i = 0; i < run.output.size(); ++i)
        ASSERT_EQ(run.output[i] >> 24, 0xffu) << "alpha stays";
    run.Next();
    EXPECT_TRUE(run.ShowsSource());
    EXPECT_TRUE(run.record.finished);
}

TEST(Fading, AlphaFactorsPerFrame)
{
    CEffectRun fade(25, true, 40, 30);
    fade.To(5);
    // Half of 255 is 127.5, truncated to 127.
    EXPECT_EQ(fade.Out(3, 3) >> 24, 127u);
    EXPECT_EQ(fade.Out(3, 3) & 0xffffffu, fade.Src(3, 3) & 0xffffffu);

    CEffectRun away(25, false, 40, 30);
    away.To(2); // 0.9 then 0.8 of the current output
    // Leaving works on its own previous output, so the factors multiply and each product is
    // truncated: 255 becomes 229 after 0.9 and 183 after 0.8.
    std::uint32_t once = (static_cast<std::uint32_t>(0.9 * 65536) * 255u) >> 16;
    EXPECT_EQ(away.Out(3, 3) >> 24, (static_cast<std::uint32_t>(0.8 * 65536) * once) >> 16);

    CEffectRun whirl(63, false, 40, 30);
    EXPECT_EQ(whirl.Effect<CWhirlPoolEffect>()->frameCount, 11);
    whirl.To(1);
    EXPECT_TRUE(whirl.ShowsSource()) << "strength 0";
}

TEST(Stack, StripsArriveOneByOne)
{
    CEffectRun run(82, true, 650, 300);
    auto* stack = run.Effect<CStackEffect>();
    ASSERT_EQ(stack->stripSize, 65);
    ASSERT_EQ(stack->stripCount, 10);
    run.To(1); // strip 0 has 5 frames: x = 650 - 650 / 5
    // Strip 0 covers 650 pixels in 5 frames, 130 at a time, so frame 1 puts it at 520 and frame 5
    // at 0.
    EXPECT_TRUE(ShowsShifted(run, 520, 0, 585, 300, 520, 0));
    EXPECT_TRUE(IsClear(run, 0, 0, 520, 300));
    run.To(5);
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 65, 300, 0, 0));
    EXPECT_TRUE(IsClear(run, 65, 0, 650, 300));
    // The last strip needs only one frame, so at frame 29 its 65 columns are still empty.
    run.To(29);
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 585, 300, 0, 0)) << "nine strips in place before the last one";
    run.Next();
    EXPECT_TRUE(run.ShowsSource());
    EXPECT_TRUE(run.record.finished);

    CEffectRun bottom(84, true, 131, 97);
    EXPECT_EQ(bottom.Effect<CStackEffect>()->stripCount, 11);
    bottom.ToEnd();
    // Eleven strips instead of ten still take 30 frames in all.
    EXPECT_EQ(bottom.record.frameIndex, 30u);
    EXPECT_TRUE(bottom.ShowsSource());
}

TEST(Stack, LeavingTakesStripsAwayInReverseOrder)
{
    CEffectRun run(82, false, 650, 300);
    run.To(1);
    EXPECT_TRUE(run.ShowsSource()) << "the first strip to leave starts at its place";
    run.To(2);
    // Each frame here removes one strip from the right: 9 x 65 = 585 columns remain now, and 520 a
    // frame later.
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 585, 300, 0, 0));
    EXPECT_TRUE(IsClear(run, 585, 0, 650, 300)) << "the last placed strip is gone";
    run.To(3); // strip 8 is gone too, strip 7 (two frames) starts at its place
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 520, 300, 0, 0));
    EXPECT_TRUE(IsClear(run, 520, 0, 650, 300));
    run.Next(); // strip 7 moves half its way towards the right edge it came from
    EXPECT_TRUE(ShowsShifted(run, 0, 0, 455, 300, 0, 0));
    EXPECT_TRUE(IsClear(run, 455, 0, 520, 300));
    // Strip 7 belongs at columns 455 to 519 and now stands 65 pixels further right. Its old place
    // must be cleared, or the strip would show twice.
    EXPECT_TRUE(ShowsShifted(run, 520, 0, 585, 300, 65, 0));
    EXPECT_TRUE(IsClear(run, 585, 0, 650, 300));
    run.ToEnd();
    EXPECT_EQ(run.record.frameIndex, 30u);
    EXPECT_TRUE(run.ShowsNothing());
}

TEST(PlanarWarps, InPlaceFrames)
{
    CEffectRun push(39, true, 650, 300);
    push.To(1);
    EXPECT_TRUE(IsClear(push, 0, 0, 584, 300)) << "grows from the right edge";
    EXPECT_FALSE(IsClear(push, 584, 0, 650, 300));
    // The picture is in place at frame 10 already, and frame 11 must repeat it unchanged before
    // the effect counts as finished.
    push.To(10);
    EXPECT_TRUE(push.ShowsSource()) << "frame 10";
    push.Next();
    EXPECT_TRUE(push.ShowsSource()) << "frame 11";
    EXPECT_TRUE(push.record.finished);

    CEffectRun zoom(26, true, 650, 300);
    zoom.To(1); // sides moved in by 260 and 120, then out by 26 and 12
    // Columns 260 to 390 widen to 234 and 416, and rows 120 to 180 to 108 and 192. The middle only
    // has to hold something, so the scaled pixels themselves are not pinned down.
    EXPECT_TRUE(IsClear(zoom, 0, 0, 234, 300));
    EXPECT_FALSE(IsClear(zoom, 234, 108, 416, 192));
    EXPECT_TRUE(IsClear(zoom, 416, 0, 650, 300));
    zoom.To(10);
    EXPECT_TRUE(zoom.ShowsSource());
}

TEST(PerspectiveEffects, FlipDoorScatterAndCube)
{
    CEffectRun flip(2, true, 650, 300);
    flip.Next();
    // Turned by pi about column 324: column x shows source column 648 - x, the last column stays clear.
    EXPECT_TRUE(IsClear(flip, 649, 0, 650, 300));
    bool mirrored = true;
    // Every seventh row is enough, since a flip about a vertical axis treats all rows alike;
    // columns are all compared.
    for (int y = 0; y < 300 && mirrored; y += 7)
        for (int x = 0; x < 649 && mirrored; ++x)
            mirrored = flip.Out(x, y) == flip.Src(648 - x, y);
    EXPECT_TRUE(mirrored) << "frame 1 is the picture mirrored left to right";
    flip.To(12);
    EXPECT_TRUE(flip.ShowsNothing());
    flip.To(25);
    EXPECT_TRUE(flip.ShowsSource());

    CEffectRun door(62, true, 650, 300);
    door.To(11);
    EXPECT_FALSE(door.ShowsSource());
    door.Next();
    EXPECT_TRUE(door.ShowsSource());

    CEffectRun scatter(64, true, 650, 300);
    scatter.To(1); // quarters 5 steps away from their places: the middle is empty
    // The four quarters have moved apart from the centre (325, 150), which leaves at least 400 x
    // 120 pixels empty between them. Five steps remain, so they meet at frame 6.
    EXPECT_TRUE(IsClear(scatter, 325 - 200, 150 - 60, 325 + 200, 150 + 60));
    scatter.To(6);
    EXPECT_TRUE(scatter.ShowsSource());

    CEffectRun cube(31, true, 650, 300);
    cube.Next();
    EXPECT_TRUE(cube.ShowsSource()) << "frame 1: the front face flat and nothing else";
    cube.To(13);
    int same = 0;
    for (std::size_t i = 0; i < cube.output.size(); ++i)
        same += cube.output[i] == cube.picture[i];
    // The projected face need not match at every pixel, so more than nine tenths is enough: over
    // 175500 of 195000.
    EXPECT_GT(same, static_cast<int>(cube.output.size() * 9 / 10)) << "frame 13: the right face, flat";
    EXPECT_TRUE(cube.record.finished);
}

TEST(Wipes, ClockQuarterPinWheelOpenAndWideClockFrameTen)
{
    // The hand turns 30 degrees per frame, clockwise from noon, about the centre (325, 150).
    CEffectRun clock(74, true, 650, 300);
    clock.To(3);
    EXPECT_TRUE(ShowsShifted(clock, 325, 0, 650, 150, 0, 0)) << "90 degrees: the top-right quarter";
    EXPECT_TRUE(IsClear(clock, 0, 0, 325, 300));
    EXPECT_TRUE(IsClear(clock, 325, 150, 650, 300));

    clock.To(10); // the hand at 300 degrees meets the top edge left of noon on this wide picture
    EXPECT_TRUE(ShowsShifted(clock, 0, 200, 650, 300, 0, 0)) << "the swept part shows";
    EXPECT_TRUE(ShowsShifted(clock, 330, 0, 650, 150, 0, 0));
    // At 300 degrees the hand rises 150 pixels while going about 260 to the left, so it leaves the
    // top edge near column 65. Columns 300 to 319 lie between that point and noon.
    EXPECT_TRUE(IsClear(clock, 300, 0, 320, 5)) << "the wedge between the hand and noon is not swept yet";
    clock.Next();
    EXPECT_TRUE(clock.ShowsSource());

    // Leaving sweeps the same way but clears what the hand has passed.
    CEffectRun leaving(74, false, 650, 300);
    leaving.To(3);
    EXPECT_TRUE(IsClear(leaving, 325, 0, 650, 150)) << "the swept quarter is gone";
    EXPECT_TRUE(ShowsShifted(leaving, 0, 0, 325, 300, 0, 0));

    CEffectRun wheel(75, true, 650, 300);
    wheel.To(1);
    EXPECT_FALSE(wheel.ShowsSource());
    EXPECT_FALSE(wheel.ShowsNothing());
    wheel.To(5);
    EXPECT_TRUE(wheel.ShowsSource()) << "theta 0: the blades cover the picture";

    CEffectRun peel(76, true, 650, 300);
    // With no effect the value is 0, so the check fails instead of following a null pointer. The
    // frame count depends on the picture: 8 here, but 12 for 100 x 200.
    EXPECT_EQ(peel.record.effect ? dynamic_cast<CEffect*>(peel.record.effect.get())->frameCount : 0, 8);
    peel.To(7);
    EXPECT_FALSE(peel.ShowsSource());
    EXPECT_TRUE(ShowsShifted(peel, 0, 250, 100, 300, 0, 0)) << "the far corner is still flat";
    peel.Next();
    EXPECT_TRUE(peel.ShowsSource());
    CEffectRun tallPeel(76, true, 100, 200);
    EXPECT_EQ(dynamic_cast<CEffect*>(tallPeel.record.effect.get())->frameCount, 12);
}

} // namespace
