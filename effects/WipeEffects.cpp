/*
 * Draws three wipes by turning the frame number into a clip path and painting the source through
 * it. InitEffect wraps the record's source in a Cairo surface and allocates a scratch picture.
 * ComputeFrame works out the geometry and draws into the scratch, which reaches the output only
 * when Cairo succeeded. The clock and the pin wheel derive a frame from its number alone. The page
 * peel carries speed and foldFlag from frame to frame, so its frames must be computed in order.
 */
#include "effects/WipeEffects.h"

#include "effects/EffectSupport.h"
#include "effects/WipeCanvas.h"

#include <cmath>
#include <cstring>

using namespace effects;

namespace {

void ReleaseWipe(CairoSurfacePtr& sourceImage, std::vector<std::uint32_t>& scratch)
{
    sourceImage.reset();
    scratch.clear();
    scratch.shrink_to_fit();
}

void InitWipe(AnimationRecord& record, CairoSurfacePtr& sourceImage, std::vector<std::uint32_t>& scratch)
{
    // Dropping earlier state first lets an effect be initialised again.
    ReleaseWipe(sourceImage, scratch);
    // Cairo only reads the source surface; the effect never writes through it.
    sourceImage = CreatePictureSurface(record.source.get(), record.width, record.height);
    // The cast comes before the product so that a large picture is not multiplied in int.
    scratch.assign(static_cast<std::size_t>(record.width) * record.height, 0);
}

// p turned about the centre by `degrees` (clockwise on the screen, y pointing down), in single precision.
_tagPointF Turned(const _tagPointF& p, const _tagPointF& centre, float degrees)
{
    // With y pointing down, a point straight above the centre (0, -1) turned by 90 degrees lands
    // at (1, 0), to its right.
    float radians = degrees * (kPi / 180.0f);
    float c = std::cos(radians), s = std::sin(radians);
    float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

float Truncated(float value)
{
    // Rounds towards zero: 71.1 becomes 71 and -2.7 becomes -2.
    return std::trunc(value);
}

void AddPolygon(cairo_t* cr, const std::vector<_tagPointF>& points)
{
    if (points.empty())
        return;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
}

// Draws the source through the clip into the scratch picture and copies it to the output; a frame Cairo
// cannot draw leaves the output as it was.
void DrawWipeFrame(const _tagPicture& p, cairo_surface_t* sourceImage, std::vector<std::uint32_t>& scratch,
                   const PathBuilder& path, bool exclude)
{
    if (!sourceImage || scratch.empty())
        return;
    // Cairo paints over what is there and leaves pixels outside the clip alone, so remains of the
    // last frame would show without this.
    std::memset(scratch.data(), 0, scratch.size() * 4);
    if (DrawImageClipped(scratch.data(), p.width, p.height, sourceImage, path, exclude))
        CopyPicture(p.out, scratch.data(), p.width, p.height);
}

} // namespace

// ---- clock wipe ----

void CClockWipeEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 11;
    InitWipe(record, sourceImage, scratch);
}

void CClockWipeEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    bool entering = IsEntering(record);
    if (EndPastLastFrame(record, p, frameCount))
        return;
    float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    _tagPointF centre{w * 0.5f, h * 0.5f};
    // The hand starts at noon and turns 30 degrees a frame. Its tip lies far outside the picture
    // so that the hand reaches a border at any angle.
    _tagPointF tip = Turned({static_cast<float>(p.width / 2), -100000.0f}, centre, 30.0f * static_cast<float>(f));
    _tagLine hand{centre, {tip.x - centre.x, tip.y - centre.y}};
    const _tagLine edges[4] = {{{0, 0}, {w, 0}}, {{w, 0}, {0, h}}, {{0, h}, {w, 0}}, {{0, 0}, {0, h}}};
    int edge = -1;
    _tagPointF crossing{};
    // The borders are tried in the order top, right, bottom, left, and the first hit wins, which
    // settles a hand that runs through a corner.
    for (int i = 0; i < 4 && edge < 0; ++i) {
        if (!SegmentsCross(hand, edges[i]))
            continue;
        if (auto point = SegmentIntersection(hand, edges[i])) {
            edge = i;
            crossing = *point;
        }
    }
    if (edge < 0) {
        FinishAt(record, frameCount);
        return;
    }
    // Truncation puts the centre in the same column as noon: a width of 201 gives 100.5, cut to
    // 100, and 201 / 2 is 100 as well.
    _tagPointF c{Truncated(centre.x), Truncated(centre.y)};
    _tagPointF i{Truncated(crossing.x), Truncated(crossing.y)};
    _tagPointF noon{static_cast<float>(p.width / 2), 0.0f};
    std::vector<_tagPointF> unswept;
    // Each outline runs from the top-left corner over noon and the centre to the hand, then
    // clockwise through the corners not yet passed. For 200 x 100 at frame 3 the hand meets the
    // right border at (200, 50), which leaves everything but the top-right quarter.
    switch (edge) {
    case 0:
        // For 200 x 100 at frame 11 the hand stands at 330 degrees and meets the top at x = 71, so
        // the wedge is (100, 0), (100, 50), (71, 0).
        if (f * 30 > 180) {
            // Past half a turn the hand meets the top edge left of noon (wide pictures only): what is not
            // yet swept is the wedge between the hand and noon.
            unswept = {noon, c, i};
        } else {
            unswept = {{0, 0}, noon, c, i, {w, 0}, {w, h}, {0, h}};
        }
        break;
    case 1: unswept = {{0, 0}, noon, c, i, {w, h}, {0, h}}; break;
    case 2: unswept = {{0, 0}, noon, c, i, {0, h}}; break;
    default: unswept = {{0, 0}, noon, c, i}; break;
    }
    // Entering shows the swept part by excluding the outline; leaving shows what is still unswept.
    DrawWipeFrame(p, sourceImage.get(), scratch, [&](cairo_t* cr) { AddPolygon(cr, unswept); }, entering);
    FinishAt(record, frameCount);
}

void CClockWipeEffect::ReleaseEffect()
{
    ReleaseWipe(sourceImage, scratch);
}

// ---- pin wheel ----

void CPinWheelEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 6;
    InitWipe(record, sourceImage, scratch);
}

void CPinWheelEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    bool entering = IsEntering(record);
    if (EndPastLastFrame(record, p, frameCount))
        return;
    // At 0 degrees the eight blades cover the picture; at 45 degrees, in a square one, each
    // shrinks to nothing. Entering runs from 36 at frame 1 to 0 at frame 5, leaving from 9 to 45,
    // so the clip itself needs no inversion.
    float theta = entering ? 45.0f - 9.0f * f : 9.0f * f;
    float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    float hw = static_cast<float>(p.width / 2), hh = static_cast<float>(p.height / 2);
    _tagPointF c{hw, hh};
    auto turnedLine = [&](_tagPointF a, _tagPointF b) {
        _tagPointF ta = Turned(a, c, theta), tb = Turned(b, c, theta);
        return _tagLine{ta, {tb.x - ta.x, tb.y - ta.y}};
    };
    _tagLine diagonal1 = turnedLine({0, 0}, {w, h});
    _tagLine vertical = turnedLine({hw, -5000.0f}, {hw, h + 5000.0f});
    _tagLine diagonal2 = turnedLine({w, 0}, {0, h});
    _tagLine horizontal = turnedLine({-5000.0f, hh}, {w + 5000.0f, hh});
    const _tagLine top{{0, 0}, {w, 0}}, bottom{{0, h}, {w, 0}}, right{{w, 0}, {0, h}}, left{{0, 0}, {0, h}};
    // A line that meets no border keeps the anchor's own corner of the triangle.
    auto meet = [](const _tagLine& a, const _tagLine& b, _tagPointF fallback) {
        auto point = LineIntersection(a, b);
        return point ? *point : fallback;
    };
    // The two ends of one line have indices that add up to 7, such as 0 and 7 for the first
    // diagonal.
    _tagPointF points[8];
    points[0] = meet(diagonal1, top, {0, 0});
    points[7] = meet(diagonal1, bottom, {w, h});
    points[1] = meet(vertical, top, {hw, 0});
    points[6] = meet(vertical, bottom, {hw, h});
    points[2] = meet(diagonal2, right, {w, 0});
    points[5] = meet(diagonal2, left, {0, h});
    points[3] = meet(horizontal, right, {w, hh});
    points[4] = meet(horizontal, left, {0, hh});
    struct _tagBlade {
        int point;
        _tagPointF anchor;
    };
    // Each blade spans from a turned point to the fixed corner or edge middle that follows
    // clockwise. Unturned, point 0 is (0, 0) and its anchor is the middle of the top edge.
    const _tagBlade blades[8] = {{0, {hw, 0}}, {1, {w, 0}}, {2, {w, hh}}, {3, {w, h}},
                                 {7, {hw, h}}, {6, {0, h}}, {5, {0, hh}}, {4, {0, 0}}};
    auto path = [&](cairo_t* cr) {
        for (const _tagBlade& blade : blades) {
            const _tagPointF& from = points[blade.point];
            cairo_move_to(cr, from.x, from.y);
            cairo_line_to(cr, c.x, c.y);
            cairo_line_to(cr, blade.anchor.x, blade.anchor.y);
            cairo_line_to(cr, Truncated(from.x), Truncated(from.y));
            cairo_close_path(cr);
        }
    };
    DrawWipeFrame(p, sourceImage.get(), scratch, path, false);
    FinishAt(record, frameCount);
}

void CPinWheelEffect::ReleaseEffect()
{
    ReleaseWipe(sourceImage, scratch);
}

// ---- page peel ----

void CPagePeelEffect::InitEffect(AnimationRecord& record)
{
    int w = record.width, h = record.height;
    // A 100 x 200 picture has 133.3 > 100 and takes 12 frames; a 200 x 100 one takes 8.
    if (static_cast<float>(h) / 1.5f > static_cast<float>(w)) {
        frameCount = 12;
        speed = 3.0f;
    } else {
        frameCount = 8;
        speed = 2.0f;
    }
    // Entering plays the peel backwards, so it begins in the folded state that leaving reaches
    // later.
    if (IsEntering(record)) {
        speed = 3.0f;
        foldFlag = true;
    } else {
        foldFlag = false;
    }
    // The geometry works on the picture turned upside down.
    for (int i = 0; i < h; ++i)
        std::memcpy(record.source.get() + static_cast<std::size_t>(h - 1 - i) * w,
                    record.pixels + static_cast<std::size_t>(i) * w, static_cast<std::size_t>(w) * 4);
    // The source is filled before Cairo wraps it, because Cairo must be told of pixels changed
    // behind a live surface.
    InitWipe(record, sourceImage, scratch);
}

void CPagePeelEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    bool entering = IsEntering(record);
    int w = p.width, h = p.height;
    if (f >= frameCount) {
        if (entering) {
            for (int i = 0; i < h; ++i)
                std::memcpy(p.out + static_cast<std::size_t>(i) * w, p.src + static_cast<std::size_t>(h - 1 - i) * w,
                            static_cast<std::size_t>(w) * 4);
        } else {
            ClearAll(p);
        }
        FinishAt(record, frameCount);
        return;
    }
    if (!sourceImage || scratch.empty())
        return FinishAt(record, frameCount);
    // Number of peel steps: with 8 frames, frame 1 is step 7 when entering and step 1 when
    // leaving.
    int n = entering ? frameCount - f : f;
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float alpha = static_cast<float>(std::atan(0.25) * 0.125 * 180.0);
    // Swings the corner along an arc, about 5.51 degrees per step. For 200 x 100 at step 1 it
    // moves from (200, 100) to (160, 82) after truncation.
    _tagPointF corner = Turned({fw, fh}, {0.0f, 2.0f * fw + fh}, -static_cast<float>(n) * alpha);
    _tagPointF m{Truncated(corner.x), Truncated(corner.y)};
    _tagPointF d{100.0f, -100.0f * speed};
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    float delta = static_cast<float>(-(n * w / 10));
    // Shifts the fold from the moved corner, at right angles to its direction, by a tenth of the
    // width per step. In the same example with speed 2 the shift is 20 pixels, and the fold meets
    // the right edge at (200, 46) and the bottom at (173, 100).
    _tagLine fold{{m.x + delta * d.y / length, m.y - delta * d.x / length}, d};
    auto meet = [&](const _tagLine& line, _tagPointF previous) {
        auto point = LineIntersection(fold, line);
        return point ? _tagPointF{Truncated(point->x), Truncated(point->y)} : previous;
    };
    const _tagLine rightEdge{{fw, 0}, {0, 1}}, bottomEdge{{0, fh}, {1, 0}}, topEdge{{0, 0}, {1, 0}};
    _tagPointF p1 = meet(rightEdge, {fw, 0});
    _tagPointF p2 = meet(bottomEdge, {0, fh});
    bool onTop = false;
    // The fold is already computed, so a new speed takes effect at the next frame, while foldFlag
    // shapes the outline of this one.
    if (entering) {
        if (p1.y > 0.0f) {
            foldFlag = false;
            if (fw < fh / 1.5f)
                speed = 2.0f;
        } else {
            onTop = true;
        }
    } else if (p1.y < 0.0f) {
        foldFlag = true;
        speed = 3.0f;
        onTop = true;
    }
    if (onTop) {
        // The fold has left the right edge through the top, so its end moves there and the curl's
        // corner shifts right: at step 4 and width 200 by 10 pixels.
        p1 = meet(topEdge, p1);
        m.x += static_cast<float>(n * w / 80);
    }
    std::vector<_tagPointF> flat = foldFlag ? std::vector<_tagPointF>{{0, 0}, p1, p2, {0, fh}}
                                            : std::vector<_tagPointF>{{0, 0}, {fw, 0}, p1, p2, {0, fh}};
    auto curl = [&](cairo_t* cr) {
        _tagPointF e{p1.x - m.x, p1.y - m.y}, g{p2.x - m.x, p2.y - m.y};
        float el = std::sqrt(e.x * e.x + e.y * e.y), gl = std::sqrt(g.x * g.x + g.y * g.y);
        // Offset at right angles to the edge, which bends the curve by its control points; an edge
        // of zero length gets none, avoiding a division by zero.
        _tagPointF ne = el > 0 ? _tagPointF{-e.y * 20.0f / el, e.x * 20.0f / el} : _tagPointF{};
        _tagPointF ng = gl > 0 ? _tagPointF{g.y * 10.0f / gl, -g.x * 10.0f / gl} : _tagPointF{};
        cairo_move_to(cr, m.x, m.y);
        cairo_curve_to(cr, m.x + e.x / 3 + ne.x, m.y + e.y / 3 + ne.y, m.x + 2 * e.x / 3 + ne.x,
                       m.y + 2 * e.y / 3 + ne.y, p1.x, p1.y);
        cairo_line_to(cr, p2.x, p2.y);
        cairo_curve_to(cr, m.x + 2 * g.x / 3 + ng.x, m.y + 2 * g.y / 3 + ng.y, m.x + g.x / 3 + ng.x,
                       m.y + g.y / 3 + ng.y, m.x, m.y);
        cairo_close_path(cr);
    };
    std::memset(scratch.data(), 0, scratch.size() * 4);
    // The flat part goes first so that the white back of the page covers it; if either step fails,
    // the output keeps its earlier pixels.
    if (DrawImageClipped(scratch.data(), w, h, sourceImage.get(), [&](cairo_t* cr) { AddPolygon(cr, flat); }, false) &&
        FillWhiteClipped(scratch.data(), w, h, curl)) {
        for (int i = 0; i < h; ++i)
            std::memcpy(p.out + static_cast<std::size_t>(i) * w, scratch.data() + static_cast<std::size_t>(h - 1 - i) * w,
                        static_cast<std::size_t>(w) * 4);
    }
    FinishAt(record, frameCount);
}

void CPagePeelEffect::ReleaseEffect()
{
    ReleaseWipe(sourceImage, scratch);
}
