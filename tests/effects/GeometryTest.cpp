// The geometry kernel: quad validity, the projective warp, the projections and the line tools.
#include "EffectTestSupport.h"
#include "effects/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// The colour passed to the warp for pixels outside the quad. It differs from kUntouched so that a
// filled pixel can be told from one never written.
constexpr std::uint32_t kFill = 0x11223344u;
// Put into the output before a call; where it is still found afterwards, the warp wrote nothing.
constexpr std::uint32_t kUntouched = 0x99999999u;

// Corners go top left, top right, bottom right, bottom left, as the picture sees them. The order
// carries the orientation: swapping left and right coordinates describes a mirrored picture.
_tagQuad Quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    return {{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
}

// The default tolerance of 0 accepts only equal coordinates, so callers that go through
// perspective arithmetic pass a margin.
void ExpectQuad(const _tagQuad& actual, const _tagQuad& expected, float tolerance = 0.0f)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual.pt[i].x, expected.pt[i].x, tolerance) << "corner " << i;
        EXPECT_NEAR(actual.pt[i].y, expected.pt[i].y, tolerance) << "corner " << i;
    }
}

TEST(WarpToQuad, RectangleOfTheWholePictureCopiesIt)
{
    for (auto [w, h] : {std::pair{650, 300}, std::pair{131, 97}}) {
        std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h), output(picture.size(), kUntouched);
        // The quad's corners are the centres of the corner pixels, so the right edge is w - 1. The
        // source rectangle is inclusive in the same way, whereas the destination rectangle
        // excludes its right and bottom edges.
        float r = static_cast<float>(w - 1), b = static_cast<float>(h - 1);
        ASSERT_TRUE(WarpToQuad(picture.data(), {0, 0, w - 1, h - 1}, Quad(0, 0, r, 0, r, b, 0, b), {0, 0, w, h},
                               output.data(), kFill, true));
        EXPECT_EQ(output, picture) << w << "x" << h;
    }
}

TEST(WarpToQuad, CornersOfTheSourceLandOnTheQuadCorners)
{
    const int w = 60, h = 40;
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h);
    const _tagQuad quads[] = {
        Quad(10, 12, 90, 5, 110, 70, 3, 60),   // general convex quad
        Quad(20, 10, 80, 10, 100, 70, 0, 70),  // trapezoid (a turned picture)
        Quad(30, 30, 70, 20, 90, 50, 40, 60),  // turned rectangle-ish
        Quad(100, 10, 10, 10, 10, 70, 100, 70) // mirrored left to right
    };
    // The source corners in the same order as the quad's points, so index c names the same corner
    // on both sides.
    const int sx[4] = {0, w - 1, w - 1, 0}, sy[4] = {0, 0, h - 1, h - 1};
    for (const _tagQuad& quad : quads) {
        std::vector<std::uint32_t> output(120 * 80, kUntouched);
        ASSERT_TRUE(WarpToQuad(picture.data(), {0, 0, w - 1, h - 1}, quad, {0, 0, 120, 80}, output.data(), 0, true));
        for (int c = 0; c < 4; ++c) {
            // The quads have whole-number corners, so the casts lose nothing, and they all lie
            // inside the 120 x 80 destination.
            int x = static_cast<int>(quad.pt[c].x), y = static_cast<int>(quad.pt[c].y);
            EXPECT_EQ(output[y * 120 + x], rsxtest::At(picture, w, sx[c], sy[c])) << "corner " << c;
        }
    }
}

TEST(WarpToQuad, BowTieIsRefusedAndLeavesTheDestinationUntouched)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(20, 20), output(40 * 40, kUntouched);
    // In the first quad the top edge runs from (0, 0) to (30, 30) and the bottom edge from (30, 0)
    // to (0, 30), so they meet at (15, 15).
    const _tagQuad refused[] = {
        Quad(0, 0, 30, 30, 30, 0, 0, 30),  // top and bottom edges cross
        Quad(30, 0, 0, 0, 30, 30, 0, 30),  // left and right edges cross
        Quad(0, 0, 30, 0, 10, -20, 20, 30) // folds over its top edge
    };
    for (const _tagQuad& quad : refused) {
        EXPECT_FALSE(IsQuadDrawable(quad));
        EXPECT_FALSE(WarpToQuad(picture.data(), {0, 0, 19, 19}, quad, {0, 0, 40, 40}, output.data(), kFill, true));
    }
    // One output serves all three refused quads, so this also shows that a refusal does not even
    // write the fill colour.
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](std::uint32_t p) { return p == kUntouched; }));
    EXPECT_TRUE(IsQuadDrawable(Quad(0, 5, 10, 5, 20, 5, 30, 5))) << "corners on one line pass";
}

TEST(WarpToQuad, ClipsToTheDestinationAndFillsEvenWhenNothingIsInside)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(20, 20);
    std::vector<std::uint32_t> output(10 * 10, kUntouched);
    // The quad covers the whole destination and much more, so no pixel may receive the fill
    // colour.
    ASSERT_TRUE(WarpToQuad(picture.data(), {0, 0, 19, 19}, Quad(-50, -50, 200, -50, 200, 200, -50, 200), {0, 0, 10, 10},
                           output.data(), kFill, true));
    EXPECT_TRUE(std::none_of(output.begin(), output.end(), [](std::uint32_t p) { return p == kFill; }));
    std::fill(output.begin(), output.end(), kUntouched);
    // Here the quad lies wholly outside. The call still succeeds and fills: the result tells
    // whether the quad is valid, not whether something of it is visible.
    ASSERT_TRUE(WarpToQuad(picture.data(), {0, 0, 19, 19}, Quad(50, 50, 70, 50, 70, 70, 50, 70), {0, 0, 10, 10},
                           output.data(), kFill, true));
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](std::uint32_t p) { return p == kFill; }));
}

TEST(WarpToQuad, DestinationRectangleIsAddressedFromItsCorner)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(10, 10);
    // The buffer holds just the destination rectangle, so its first element stands for (100, 200).
    // Addressing it from (0, 0) would write far outside these 100 pixels.
    std::vector<std::uint32_t> output(10 * 10, kUntouched);
    // The destination covers (100, 200) to (110, 210); the quad is the picture at that place.
    ASSERT_TRUE(WarpToQuad(picture.data(), {0, 0, 9, 9}, Quad(100, 200, 109, 200, 109, 209, 100, 209),
                           {100, 200, 110, 210}, output.data(), 0, false));
    EXPECT_EQ(output, picture);
}

TEST(WarpSubRectToQuad, SamplesOnlyItsSubRectangle)
{
    const int w = 30, h = 20;
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h), output(w * h, kUntouched);
    // The quad lies exactly where the sub-rectangle is, so pixels inside map to themselves. With
    // false as the last argument, pixels outside the quad keep their old value instead of taking
    // the fill colour.
    ASSERT_TRUE(WarpSubRectToQuad(picture.data(), w, {10, 5, 19, 14}, Quad(10, 5, 19, 5, 19, 14, 10, 14), {0, 0, w, h},
                                  output.data(), 0, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 5 && y <= 14;
            EXPECT_EQ(output[y * w + x], inside ? picture[y * w + x] : kUntouched) << x << "," << y;
        }
}

TEST(ProjectRotated, IdentityKeepsAndHalfTurnMirrors)
{
    // The centre is the middle between the first and last pixel, 649 / 2 and 299 / 2, so a half
    // turn maps the edges onto each other exactly. The comparisons below allow no tolerance.
    _tagRectF rect{0, 0, 649, 299};
    _tagPointF centre{324.5f, 149.5f};
    ExpectQuad(ProjectRotated(CTransform(), rect, centre), Quad(0, 0, 649, 0, 649, 299, 0, 299));
    ExpectQuad(ProjectRotated(CTransform::RotY(kPi), rect, centre), Quad(649, 0, 0, 0, 0, 299, 649, 299));
    ExpectQuad(ProjectRotated(CTransform::RotX(kPi), rect, centre), Quad(0, 299, 649, 299, 649, 0, 0, 0));
}

TEST(ProjectRotated, TurnedAwayShrinksAndTowardsGrows)
{
    _tagRectF rect{0, 0, 100, 100};
    _tagQuad quad = ProjectRotated(CTransform::RotY(kPi / 4), rect, {50, 50});
    // x' = x cos a: the left edge (x < 0) goes to z' = -x sin a > 0, towards the viewer.
    float leftHeight = quad.pt[3].y - quad.pt[0].y, rightHeight = quad.pt[2].y - quad.pt[1].y;
    // Unturned, both sides are 100 high, so a taller left and a shorter right side show
    // perspective. A projection without it would keep both at 100.
    EXPECT_GT(leftHeight, 100.0f);
    EXPECT_LT(rightHeight, 100.0f);
    EXPECT_TRUE(IsQuadDrawable(quad));
}

TEST(ProjectBoxFace, UnturnedFrontIsTheRectangleAndTheRightFaceLooksAway)
{
    _tagRectF rect{0, 0, 649, 299};
    CTransform t;
    ExpectQuad(ProjectBoxFace(t, rect, 0, 324), Quad(0, 0, 649, 0, 649, 299, 0, 299), 0.5f);
    // The projection writes the eye distance into the transform it is given: ten times the depth
    // argument, 10 * 324. That is why the next call gets a fresh one.
    EXPECT_FLOAT_EQ(t.ez, 3240.0f);
    CTransform u;
    _tagQuad right = ProjectBoxFace(u, rect, 1, 324);
    // The right face runs away from the viewer, and perspective pulls its far edge towards the
    // middle of the picture, left of the near edge.
    EXPECT_LT(right.pt[1].x, right.pt[0].x) << "its top-right corner lies left of its top-left one";
    EXPECT_LE(right.pt[0].x, 649.5f);
    EXPECT_GT(right.pt[1].x, 500.0f);
    EXPECT_GE(right.pt[0].y, -0.5f);
    EXPECT_GT(right.pt[1].y, right.pt[0].y) << "the far edge is smaller";

    // A quarter turn brings the right face to the front, where it has to fill nearly the same
    // rectangle as the front face did.
    CTransform quarter = CTransform::RotY(-kPi / 2);
    _tagQuad turnedRight = ProjectBoxFace(quarter, rect, 1, 324);
    ExpectQuad(turnedRight, Quad(0, 0, 649, 0, 649, 299, 0, 299), 2.0f);
}

TEST(ProjectInnerBoxFace, UnturnedBackWallIsTheRectangle)
{
    _tagRectF rect{0, 0, 199, 99};
    CTransform t;
    ExpectQuad(ProjectInnerBoxFace(t, rect, 3, -99), Quad(0, 0, 199, 0, 199, 99, 0, 99), 0.5f);
    // The size of the depth counts, not its sign: -99 gives an eye distance of 10 * 99.
    EXPECT_FLOAT_EQ(t.ez, 990.0f);
    CTransform u;
    _tagQuad right = ProjectInnerBoxFace(u, rect, 1, -99);
    EXPECT_GT(right.pt[1].x, right.pt[0].x) << "the inner right wall faces the viewer";
    // Seen from inside, the wall starts at the back wall's edge and comes towards the eye, so its
    // near edge is enlarged beyond the last column, 199.
    EXPECT_GT(right.pt[1].x, 199.0f) << "and reaches out of the picture towards the eye";
}

TEST(ProjectPrismFace, UnturnedFrontIsTheRectangle)
{
    _tagRectF rect{0, 0, 199, 99};
    for (bool vertical : {true, false}) {
        CTransform t;
        ExpectQuad(ProjectPrismFace(t, rect, vertical, 0), Quad(0, 0, 199, 0, 199, 99, 0, 99), 0.5f);
    }
    // The three side faces stand 120 degrees apart, so a turn by a third of a circle puts face 1
    // where face 0 was.
    CTransform turned = CTransform::RotY(-2.0f * kPi / 3.0f);
    ExpectQuad(ProjectPrismFace(turned, rect, true, 1), Quad(0, 0, 199, 0, 199, 99, 0, 99), 1.0f);
}

TEST(LineTools, CrossingParallelAndTouching)
{
    // A line is a start point and a direction, not two end points: `b` runs from (0, 10) to (10,
    // 0) and meets `a` at (5, 5).
    _tagLine a{{0, 0}, {10, 10}}, b{{0, 10}, {10, -10}};
    EXPECT_TRUE(SegmentsCross(a, b));
    auto point = SegmentIntersection(a, b);
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, 5.0f, 1e-4f);
    EXPECT_NEAR(point->y, 5.0f, 1e-4f);

    _tagLine touching{{5, 5}, {10, -10}}; // starts on a's line: not strictly opposite
    EXPECT_FALSE(SegmentsCross(a, touching));
    // Unlike SegmentsCross, SegmentIntersection counts a shared end point as a meeting.
    _tagLine endsAtStart{{-5, 3}, {5, -3}}; // ends where a starts
    auto joint = SegmentIntersection(a, endsAtStart);
    ASSERT_TRUE(joint);
    EXPECT_FLOAT_EQ(joint->x, 0.0f);
    // The vertical segment at x = 20 would meet the extension of `a` at (20, 20), but `a` ends at
    // x = 10.
    EXPECT_FALSE(SegmentIntersection(a, {{20, 0}, {0, 5}}));

    // Lines are taken as endless here: from (0, 0) along (2, 1) it takes five times the direction
    // to reach x = 10, at height 5. The second line is vertical and has no finite slope.
    auto meet = LineIntersection({{0, 0}, {2, 1}}, {{10, 0}, {0, 1}});
    ASSERT_TRUE(meet);
    EXPECT_FLOAT_EQ(meet->x, 10.0f);
    EXPECT_FLOAT_EQ(meet->y, 5.0f);
    // These are y = x and y = 4 - x, neither vertical nor horizontal, which meet at (2, 2).
    auto general = LineIntersection({{0, 0}, {1, 1}}, {{0, 4}, {1, -1}});
    ASSERT_TRUE(general);
    EXPECT_NEAR(general->x, 2.0f, 1e-5f);
    EXPECT_NEAR(general->y, 2.0f, 1e-5f);
    EXPECT_FALSE(LineIntersection({{0, 0}, {1, 2}}, {{5, 0}, {2, 4}})) << "parallel";
    EXPECT_FALSE(LineIntersection({{0, 0}, {0, 0}}, {{5, 0}, {2, 4}})) << "no direction";
    EXPECT_FALSE(LineIntersection({{0, 0}, {1, 0}}, {{0, 3}, {5, 0}})) << "two horizontal lines";
}

} // namespace
