/*
 * Projects rectangles and solid faces through an eye point into four-cornered quads, and fills
 * such quads from a source picture by working back from destination pixels. The Project functions
 * transform corners, cast them onto a plane and return a quad in whole numbers; a Warp function
 * then takes that quad, refuses it if it is folded, and samples the source. The face projections
 * overwrite the eye stored in the caller's transform, whereas ProjectRotated uses the eye it finds
 * there. The line tools share one signed side test, which also decides whether a quad can be
 * drawn.
 */
#include "effects/Geometry.h"

#include "effects/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Compared with lengths, coordinate differences and cross products alike, so it is not a fixed
// distance: against a line of length 100, a cross product of 0.001 is a point 0.00001 away.
constexpr float kTolerance = 0.001f;

// The result is the distance from the line times the length of its direction. With y downwards, a
// line running right has positive values below it: start (0, 0), direction (10, 0) and p (5, 3)
// give 30.
float Cross(const _tagPointF& p, const _tagLine& line)
{
    return (p.y - line.start.y) * line.direction.x - (p.x - line.start.x) * line.direction.y;
}

_tagPointF EndOf(const _tagLine& line)
{
    return {line.start.x + line.direction.x, line.start.y + line.direction.y};
}

_tagLine Edge(const _tagPointF& from, const _tagPointF& to)
{
    return {from, {to.x - from.x, to.y - from.y}};
}

// A point counted as on the line has side 0 and is opposite to nothing, so touching is never
// crossing.
bool OppositeSides(const _tagPointF& p, const _tagPointF& q, const _tagLine& line)
{
    int a = SideOfLine(p, line), b = SideOfLine(q, line);
    return a != 0 && b != 0 && a != b;
}

// X = h[0] . (sx, sy, 1), Y = h[1] . (...), Z = h[2] . (...).
struct _tagHomography {
    float h[3][3];
};

// Gives the corners the weights Z = 1 at pt[0], t at pt[1], u at pt[2] and 1 + u - t at pt[3]; t
// and u are solved so that the fourth corner lands on pt[3]. A parallelogram gives t = u = 1,
// which makes the third row (0, 0, 1) and the map affine.
_tagHomography BuildHomography(const _tagRectI& rect, const _tagQuad& quad)
{
    float x0 = quad.pt[0].x, y0 = quad.pt[0].y, x1 = quad.pt[1].x, y1 = quad.pt[1].y;
    float x2 = quad.pt[2].x, y2 = quad.pt[2].y, x3 = quad.pt[3].x, y3 = quad.pt[3].y;
    float u = 0.0f, t = 0.0f;
    // Twice the signed area of the triangle pt[1], pt[2], pt[3]. Near 0 the division is skipped,
    // and with t = u = 0 the whole rectangle collapses onto pt[0].
    float m = (x1 - x2) * (y3 - y1) - (y1 - y2) * (x3 - x1);
    if (std::fabs(m) >= kTolerance) {
        u = ((x0 - x1) * (y3 - y1) - (y0 - y1) * (x3 - x1)) / m;
        t = ((y3 - y0) * (x0 - x2) - (x3 - x0) * (y0 - y2)) / m;
    }
    _tagHomography hm{};
    float dx = static_cast<float>(rect.right - rect.left);
    if (std::fabs(dx) >= kTolerance) {
        hm.h[0][0] = (t * x1 - x0) / dx;
        hm.h[1][0] = (t * y1 - y0) / dx;
        hm.h[2][0] = (t - 1.0f) / dx;
    }
    float dy = static_cast<float>(rect.bottom - rect.top);
    if (std::fabs(dy) >= kTolerance) {
        hm.h[0][1] = (u * x2 - t * x1) / dy;
        hm.h[1][1] = (u * y2 - t * y1) / dy;
        hm.h[2][1] = (u - t) / dy;
    }
    // The columns above are slopes per source pixel, so the constants are shifted back to make
    // (left, top) give exactly pt[0] with Z = 1. At (right, top) X is then t * x1 and Z is t,
    // hence x1.
    float l = static_cast<float>(rect.left), tp = static_cast<float>(rect.top);
    hm.h[0][2] = x0 - (hm.h[0][1] * tp + hm.h[0][0] * l);
    hm.h[1][2] = y0 - (hm.h[1][1] * tp + hm.h[1][0] * l);
    hm.h[2][2] = 1.0f - (hm.h[2][1] * tp + hm.h[2][0] * l);
    return hm;
}

// This is the inverse times the determinant. Warp divides by the third row, so the common factor
// cancels and no division by the determinant is needed.
_tagHomography Adjugate(const _tagHomography& a)
{
    const auto& h = a.h;
    _tagHomography r{};
    r.h[0][0] = h[1][1] * h[2][2] - h[1][2] * h[2][1];
    r.h[0][1] = h[0][2] * h[2][1] - h[0][1] * h[2][2];
    r.h[0][2] = h[0][1] * h[1][2] - h[0][2] * h[1][1];
    r.h[1][0] = h[1][2] * h[2][0] - h[1][0] * h[2][2];
    r.h[1][1] = h[0][0] * h[2][2] - h[0][2] * h[2][0];
    r.h[1][2] = h[0][2] * h[1][0] - h[0][0] * h[1][2];
    r.h[2][0] = h[1][0] * h[2][1] - h[1][1] * h[2][0];
    r.h[2][1] = h[0][1] * h[2][0] - h[0][0] * h[2][1];
    r.h[2][2] = h[0][0] * h[1][1] - h[0][1] * h[1][0];
    return r;
}

// Source and destination are addressed differently: source points at pixel (0, 0) of the whole
// picture, destination at the top-left pixel of destinationRect. True also covers the cases where
// nothing is drawn, such as an empty destination or a quad outside it.
bool Warp(const std::uint32_t* source, int sourceWidth, const _tagRectI& sourceRect, const _tagQuad& quad,
          const _tagRectI& destinationRect, std::uint32_t* destination, std::uint32_t fillValue, bool fill)
{
    if (!IsQuadDrawable(quad))
        return false;
    int rowLength = destinationRect.right - destinationRect.left;
    int rows = destinationRect.bottom - destinationRect.top;
    if (rowLength <= 0 || rows <= 0)
        return true;
    // Filling comes before the bounds tests, so a quad that lies outside still leaves a filled
    // buffer.
    if (fill)
        std::fill(destination, destination + static_cast<std::size_t>(rowLength) * rows, fillValue);

    float minX = quad.pt[0].x, maxX = quad.pt[0].x, minY = quad.pt[0].y, maxY = quad.pt[0].y;
    for (const auto& p : quad.pt) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Clip in floating point first so that far-away corners cannot overflow the integer conversion.
    auto clip = [](float value, int low, int high) {
        float rounded = std::round(value);
        // The negated comparison sends NaN to low as well, so it never reaches the integer
        // conversion.
        if (!(rounded >= static_cast<float>(low)))
            return low;
        if (rounded > static_cast<float>(high))
            return high;
        return static_cast<int>(rounded);
    };
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return true;
    int bx0 = clip(minX, destinationRect.left, destinationRect.right - 1);
    int bx1 = clip(maxX, destinationRect.left, destinationRect.right - 1);
    int by0 = clip(minY, destinationRect.top, destinationRect.bottom - 1);
    int by1 = clip(maxY, destinationRect.top, destinationRect.bottom - 1);
    // Clipping moves a box that is fully outside onto the border: x from -50 to -10 becomes column
    // 0 to column 0. Such a box has to be dropped here, or the border pixels would be visited.
    if (std::round(maxX) < static_cast<float>(destinationRect.left) ||
        std::round(minX) > static_cast<float>(destinationRect.right - 1) ||
        std::round(maxY) < static_cast<float>(destinationRect.top) ||
        std::round(minY) > static_cast<float>(destinationRect.bottom - 1))
        return true;

    // The homography leads from source to quad; its adjugate leads from destination pixels back to
    // the source, so each visited pixel is computed once and enlargement leaves no holes.
    _tagHomography inverse = Adjugate(BuildHomography(sourceRect, quad));
    const auto& a = inverse.h;
    float left = static_cast<float>(sourceRect.left), right = static_cast<float>(sourceRect.right);
    float top = static_cast<float>(sourceRect.top), bottom = static_cast<float>(sourceRect.bottom);
    for (int y = by0; y <= by1; ++y) {
        float fy = static_cast<float>(y);
        // Offset by destinationRect.left so that row can be indexed with the absolute x.
        std::uint32_t* row = destination + static_cast<std::size_t>(y - destinationRect.top) * rowLength - destinationRect.left;
        for (int x = bx0; x <= bx1; ++x) {
            float fx = static_cast<float>(x);
            float w = a[2][0] * fx + a[2][1] * fy + a[2][2];
            float u = RoundHalfEven((a[0][0] * fx + a[0][1] * fy + a[0][2]) / w);
            float v = RoundHalfEven((a[1][0] * fx + a[1][1] * fy + a[1][2]) / w);
            // Testing the rounded coordinates keeps the read inside the inclusive source
            // rectangle, which itself must lie within the picture. If w is 0 the quotients are
            // infinite or NaN and fail the test, so the pixel keeps its value.
            if (u >= left && u <= right && v >= top && v <= bottom)
                row[x] = source[static_cast<std::size_t>(v) * sourceWidth + static_cast<std::size_t>(u)];
        }
    }
    return true;
}

// Follows the ray from the eye through the transformed point to z = plane. With the eye at z =
// 1000, a point at z = 500 and plane 0, k is -1000 / -500 = 2, so it appears twice as far from the
// axis. The transformed point must not have the eye's z, where the divisor is 0.
_tagPointF Projected(const CTransform& transform, float x, float y, float z, float plane, bool flipY)
{
    float ox, oy, oz;
    transform.Apply(x, y, z, ox, oy, oz);
    float k = (plane - transform.ez) / (oz - transform.ez);
    float px = (ox - transform.ex) * k + transform.ex;
    float py = (oy - transform.ey) * k + transform.ey;
    return {px, flipY ? -py : py};
}

_tagPointF Moved(const _tagPointF& p, float dx, float dy)
{
    return {std::round(p.x + dx), std::round(p.y + dy)};
}

struct _tagVertex {
    float x, y, z;
};

// Solids are built about the origin with y upwards, so y is flipped and the half sizes are added
// to get picture coordinates. An unturned corner (-e, h) on the plane becomes (-e, -h) and then
// (0, 0). The result is relative to the rectangle's own top-left corner; its left and top are not
// added. The order of corners must follow that of _tagQuad.
_tagQuad FaceQuad(CTransform& transform, const _tagVertex* vertices, const int* corners, float plane, float e, float h)
{
    _tagQuad quad;
    for (int i = 0; i < 4; ++i) {
        const _tagVertex& v = vertices[corners[i]];
        quad.pt[i] = Moved(Projected(transform, v.x, v.y, v.z, plane, true), e, h);
    }
    return quad;
}

} // namespace

_tagQuad QuadOfRect(const _tagRectF& rect)
{
    return {{{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}}};
}

CTransform::CTransform()
{
    for (auto& row : m)
        for (float& value : row)
            value = 0.0f;
    // Column 3 stays 0, m[3][3] included; Apply takes the fourth coordinate as 1 and does not read
    // that column.
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

// The angle is in radians. A quarter turn takes (1, 0, 0) to (0, 0, -1), so the right side moves
// away from an eye at positive z.
CTransform CTransform::RotY(float angle)
{
    CTransform t;
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    t.m[0][0] = c;
    t.m[0][2] = -s;
    t.m[2][0] = s;
    t.m[2][2] = c;
    t.m[1][1] = 1.0f;
    return t;
}

// A quarter turn takes (0, 1, 0) to (0, 0, 1), towards an eye at positive z.
CTransform CTransform::RotX(float angle)
{
    CTransform t;
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    t.m[1][1] = c;
    t.m[1][2] = s;
    t.m[2][1] = -s;
    t.m[2][2] = c;
    t.m[0][0] = 1.0f;
    return t;
}

void CTransform::SetTranslation(float tx, float ty, float tz)
{
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
}

// The inputs are taken by value, so the outputs may be the same variables as the inputs.
void CTransform::Apply(float x, float y, float z, float& ox, float& oy, float& oz) const
{
    ox = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    oy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    oz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

int SideOfLine(const _tagPointF& p, const _tagLine& line)
{
    float value = Cross(p, line);
    if (std::fabs(value) < kTolerance)
        return 0;
    return value > 0.0f ? 1 : -1;
}

bool SegmentsCross(const _tagLine& a, const _tagLine& b)
{
    return OppositeSides(a.start, EndOf(a), b) && OppositeSides(b.start, EndOf(b), a);
}

// For a from (0, 0) along (10, 0) and b from (4, -2) along (0, 4), the determinant is 40 and s is
// 16 / 40 = 0.4, giving (4, 0). Segments that merely touch fail SegmentsCross; of those, just the
// case where b ends at the start of a yields a point.
std::optional<_tagPointF> SegmentIntersection(const _tagLine& a, const _tagLine& b)
{
    if (SegmentsCross(a, b)) {
        float determinant = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
        if (std::fabs(determinant) < kTolerance)
            return std::nullopt;
        float s = ((b.start.x - a.start.x) * b.direction.y - (b.start.y - a.start.y) * b.direction.x) / determinant;
        return _tagPointF{a.start.x + s * a.direction.x, a.start.y + s * a.direction.y};
    }
    _tagPointF end = EndOf(b);
    if (std::fabs(end.x - a.start.x) < kTolerance && std::fabs(end.y - a.start.y) < kTolerance)
        return a.start;
    return std::nullopt;
}

std::optional<_tagPointF> LineIntersection(const _tagLine& a, const _tagLine& b)
{
    const _tagPointF& p1 = a.start;
    const _tagPointF& d1 = a.direction;
    const _tagPointF& p2 = b.start;
    const _tagPointF& d2 = b.direction;
    if ((d1.x == 0.0f && d1.y == 0.0f) || (d2.x == 0.0f && d2.y == 0.0f))
        return std::nullopt;
    // Lines along the axes meet where the other line reaches their fixed coordinate.
    if (d2.x == 0.0f) {
        // Two vertical lines give none even when they coincide.
        if (d1.x == 0.0f)
            return std::nullopt;
        return _tagPointF{p2.x, p1.y + (p2.x - p1.x) * d1.y / d1.x};
    }
    if (d2.y == 0.0f) {
        if (d1.y == 0.0f)
            return std::nullopt;
        return _tagPointF{p1.x + (p2.y - p1.y) * d1.x / d1.y, p2.y};
    }
    // Both components of d2 are non-zero from here on, which the divisions by d2.x and d2.y rely
    // on.
    if (d1.x == 0.0f)
        return _tagPointF{p1.x, p2.y + (p1.x - p2.x) * d2.y / d2.x};
    if (d1.y == 0.0f)
        return _tagPointF{p2.x + (p1.y - p2.y) * d2.x / d2.y, p1.y};
    float c = d1.y * d2.x - d1.x * d2.y;
    // The limit grows with the squared lengths, so scaling both directions alike does not change
    // the verdict. For equal lengths it means a sine of the angle of at most 0.00002.
    if (std::fabs(c) <= 1e-5f * (d1.x * d1.x + d1.y * d1.y + d2.x * d2.x + d2.y * d2.y))
        return std::nullopt;
    float ex = p2.x - p1.x, ey = p2.y - p1.y;
    // p1 + s d1 = p2 + t d2
    float s = (ex * d2.y - ey * d2.x) / -c;
    float t = (ex * d1.y - ey * d1.x) / -c;
    _tagPointF first{p1.x + s * d1.x, p1.y + s * d1.y};
    _tagPointF second{p2.x + t * d2.x, p2.y + t * d2.y};
    // The point is computed along each line and averaged, so that rounding error is shared rather
    // than taken from one line.
    return _tagPointF{(first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f};
}

// Only relative sides are compared, not the direction of rotation, so a mirrored quad passes.
// Corners (0, 0), (10, 0), (0, 10), (10, 10) are refused because the left and right edges cross.
bool IsQuadDrawable(const _tagQuad& quad)
{
    const _tagPointF& tl = quad.pt[0];
    const _tagPointF& tr = quad.pt[1];
    const _tagPointF& br = quad.pt[2];
    const _tagPointF& bl = quad.pt[3];
    _tagLine top = Edge(tl, tr), right = Edge(tr, br), bottom = Edge(br, bl), left = Edge(bl, tl);
    if (SegmentsCross(top, bottom) || SegmentsCross(left, right))
        return false;
    if (OppositeSides(bl, br, top) || OppositeSides(tr, tl, bottom))
        return false;
    return true;
}

bool WarpToQuad(const std::uint32_t* source, const _tagRectI& sourceRect, const _tagQuad& quad,
                const _tagRectI& destinationRect, std::uint32_t* destination, std::uint32_t fillValue, bool fill)
{
    // The picture width is derived from the rectangle, which is correct only when it spans full
    // rows starting at column 0; WarpSubRectToQuad takes the width separately for other cases.
    return Warp(source, sourceRect.right - sourceRect.left + 1, sourceRect, quad, destinationRect, destination, fillValue,
                fill);
}

bool WarpSubRectToQuad(const std::uint32_t* source, int sourceWidth, const _tagRectI& sourceRect, const _tagQuad& quad,
                       const _tagRectI& destinationRect, std::uint32_t* destination, std::uint32_t fillValue, bool fill)
{
    return Warp(source, sourceWidth, sourceRect, quad, destinationRect, destination, fillValue, fill);
}

_tagQuad ProjectRotated(const CTransform& transform, const _tagRectF& rect, const _tagPointF& centre)
{
    _tagPointF corners[4];
    const float xs[4] = {rect.left, rect.right, rect.left, rect.right};
    const float ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
    for (int i = 0; i < 4; ++i)
        corners[i] = Projected(transform, xs[i] - centre.x, ys[i] - centre.y, 0.0f, 0.0f, false);
    // The corners were computed row by row, so the last two are swapped here to give the clockwise
    // order of a quad.
    return {{Moved(corners[0], centre.x, centre.y), Moved(corners[1], centre.x, centre.y),
             Moved(corners[3], centre.x, centre.y), Moved(corners[2], centre.x, centre.y)}};
}

// The projection plane is the front face at z = d, so an unturned front face keeps its size, while
// the back face shrinks by 9d / 11d, about 0.82. Since rect is inclusive, a 1920 pixel width has
// right = 1919 and e = 959.5. Face numbers outside 0 to 5 are clamped.
_tagQuad ProjectBoxFace(CTransform& transform, const _tagRectF& rect, int face, float depth)
{
    float e = (rect.right - rect.left) / 2.0f, h = (rect.bottom - rect.top) / 2.0f, d = depth;
    transform.ex = 0.0f;
    transform.ey = 0.0f;
    transform.ez = 10.0f * d;
    const _tagVertex k[8] = {{-e, h, d}, {e, h, d}, {e, -h, d}, {-e, -h, d},
                             {-e, h, -d}, {e, h, -d}, {e, -h, -d}, {-e, -h, -d}};
    static const int faces[6][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {4, 0, 3, 7}, {5, 4, 7, 6}, {4, 5, 1, 0}, {3, 2, 6, 7}};
    return FaceQuad(transform, k, faces[std::clamp(face, 0, 5)], d, e, h);
}

// With d = -100 the eye is at z = 1000, corners 0 to 3 lie at z = 100 and corners 4 to 7 at z =
// -100, which is also the projection plane. Unturned, face 3 therefore keeps its size. The corner
// lists run opposite to those of ProjectBoxFace because the faces are seen from within.
_tagQuad ProjectInnerBoxFace(CTransform& transform, const _tagRectF& rect, int face, float depth)
{
    float e = (rect.right - rect.left) / 2.0f, h = (rect.bottom - rect.top) / 2.0f, d = depth;
    transform.ex = 0.0f;
    transform.ey = 0.0f;
    transform.ez = -10.0f * d;
    const _tagVertex k[8] = {{-e, h, -d}, {e, h, -d}, {e, -h, -d}, {-e, -h, -d},
                             {-e, h, d}, {e, h, d}, {e, -h, d}, {-e, -h, d}};
    static const int faces[6][4] = {{1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {7, 6, 2, 3}};
    return FaceQuad(transform, k, faces[std::clamp(face, 0, 5)], d, e, h);
}

_tagQuad ProjectPrismFace(CTransform& transform, const _tagRectF& rect, bool verticalAxis, int face)
{
    float e = (rect.right - rect.left) / 2.0f, h = (rect.bottom - rect.top) / 2.0f;
    const double tan30 = std::tan(3.14159265358979323846 / 6.0);
    const double sqrt3 = std::sqrt(3.0);
    float a = static_cast<float>(tan30 * (verticalAxis ? e : h));
    // The cross-section is an equilateral triangle with its centroid on the axis, so turns of 120
    // degrees bring each face to z = a, the projection plane. For a half side of 300, a is about
    // 173.2, the height 519.6 and the ridge at -346.4.
    float ridge = static_cast<float>(-(sqrt3 * (verticalAxis ? e : h) - a));
    transform.ex = 0.0f;
    transform.ey = 0.0f;
    transform.ez = 10.0f * a;
    _tagVertex k[6] = {{-e, h, a}, {e, h, a}, {e, -h, a}, {-e, -h, a}, {0.0f, h, ridge}, {0.0f, -h, ridge}};
    // For the horizontal axis the third edge runs from left to right at mid-height instead of from
    // top to bottom, and the faces need their own corner lists.
    if (!verticalAxis) {
        k[4] = {-e, 0.0f, ridge};
        k[5] = {e, 0.0f, ridge};
    }
    static const int verticalFaces[3][4] = {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 0, 3, 5}};
    static const int horizontalFaces[3][4] = {{0, 1, 2, 3}, {4, 5, 1, 0}, {3, 2, 5, 4}};
    int index = std::clamp(face, 0, 2);
    return FaceQuad(transform, k, verticalAxis ? verticalFaces[index] : horizontalFaces[index], a, e, h);
}
