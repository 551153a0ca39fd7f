#pragma once
// The geometry kernel of the effects: quadrilaterals and their validity, the projective warp of a source
// rectangle into a quadrilateral (nearest pixel, inverse mapping), the 4 x 4 transform with an eye point,
// the perspective projections of a turned rectangle, of box and prism faces, and 2D line tools.
// All arithmetic is single precision unless stated otherwise.
#include <cstdint>
#include <optional>

struct _tagPointF {
    float x = 0.0f;
    float y = 0.0f;
};

// Source rectangles and rectangles turned in space are inclusive (right = W - 1 for a whole picture);
// destination rectangles are half-open (right = W).
struct _tagRectF {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
struct _tagRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Corners top-left, top-right, bottom-right, bottom-left (clockwise on the screen).
struct _tagQuad {
    _tagPointF pt[4];
};
_tagQuad QuadOfRect(const _tagRectF& rect);

// A start point and a direction; the end point is start + direction.
struct _tagLine {
    _tagPointF start;
    _tagPointF direction;
};

// Row-vector transform (v' = v x M, row 3 the translation) and the eye point.
class CTransform {
public:
    CTransform();
    static CTransform RotY(float angle); // x' = x cos a + z sin a, z' = -x sin a + z cos a
    static CTransform RotX(float angle); // y' = y cos a - z sin a, z' = y sin a + z cos a
    void SetTranslation(float tx, float ty, float tz);
    // v x M for the point (x, y, z, 1).
    void Apply(float x, float y, float z, float& ox, float& oy, float& oz) const;

    float m[4][4];
    float ex = 0.0f, ey = 0.0f, ez = 1000.0f;
};

// Side of p relative to the line: -1, 0 (within 0.001) or +1.
int SideOfLine(const _tagPointF& p, const _tagLine& line);
// True when each segment's end points lie strictly on opposite sides of the other's line.
bool SegmentsCross(const _tagLine& a, const _tagLine& b);
// The crossing point of two crossing segments; the start of a when b ends there; else none.
std::optional<_tagPointF> SegmentIntersection(const _tagLine& a, const _tagLine& b);
// The meeting point of two infinite lines; none when a direction is zero or the lines count as parallel.
std::optional<_tagPointF> LineIntersection(const _tagLine& a, const _tagLine& b);

// False for a quad whose opposite edges cross or that folds over its top or bottom edge (a bow-tie);
// a quad whose corners lie on one line passes.
bool IsQuadDrawable(const _tagQuad& quad);

// Maps source rectangle (0, 0, Ws - 1, Hs - 1) of a picture Ws pixels wide onto the quad, writing into the
// destination buffer addressed relative to destinationRect (rows right - left pixels long). With fill set,
// every destination pixel first gets fillValue. Returns false for a refused quad and then writes nothing.
bool WarpToQuad(const std::uint32_t* source, const _tagRectI& sourceRect, const _tagQuad& quad,
                const _tagRectI& destinationRect, std::uint32_t* destination, std::uint32_t fillValue, bool fill);
// The same for any inclusive sub-rectangle of a picture sourceWidth pixels wide; only pixels of that
// sub-rectangle are sampled.
bool WarpSubRectToQuad(const std::uint32_t* source, int sourceWidth, const _tagRectI& sourceRect, const _tagQuad& quad,
                       const _tagRectI& destinationRect, std::uint32_t* destination, std::uint32_t fillValue, bool fill);

// The rectangle turned by the transform about centre and projected from the eye onto z = 0; corners rounded
// to whole numbers, halves away from zero.
_tagQuad ProjectRotated(const CTransform& transform, const _tagRectF& rect, const _tagPointF& centre);
// Face 0 to 5 (front, right, left, back, top, bottom) of a box of half-depth d; sets the eye to (0, 0, 10 d).
_tagQuad ProjectBoxFace(CTransform& transform, const _tagRectF& rect, int face, float depth);
// A face of the inside of a box; sets the eye to (0, 0, -10 d). Callers pass a negative d.
_tagQuad ProjectInnerBoxFace(CTransform& transform, const _tagRectF& rect, int face, float depth);
// Face 0 to 2 of a triangular prism about the vertical (verticalAxis) or horizontal axis; sets the eye to
// (0, 0, 10 a), a the apothem.
_tagQuad ProjectPrismFace(CTransform& transform, const _tagRectF& rect, bool verticalAxis, int face);
