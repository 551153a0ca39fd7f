/*
 * Animates a picture by stretching it onto a rectangle or four-sided shape that changes from frame
 * to frame. ComputeFrame works out the shape, and the drawing helpers clear the output before or
 * after warping so that no earlier frame shows around it. Push, curtain and funnel derive the
 * shape from the frame number alone. Zoom and shrink move stored edges on each call, so they need
 * InitEffect first and then one call per frame, in order.
 */
#include "effects/EffectSupport.h"
#include "effects/WarpedEffects.h"

#include <cmath>

using namespace effects;

namespace {

_tagRectI WholeSource(const _tagPicture& p)
{
    // Source corners are inclusive, hence the - 1; the output rectangle below ends one past the
    // last pixel.
    return {0, 0, p.width - 1, p.height - 1};
}

_tagRectI WholeOutput(const _tagPicture& p)
{
    return {0, 0, p.width, p.height};
}

// Clears the output and maps the whole source into the rectangle (inclusive corners).
void DrawIntoRect(const _tagPicture& p, float left, float top, float right, float bottom)
{
    ClearAll(p);
    WarpToQuad(p.src, WholeSource(p), QuadOfRect({left, top, right, bottom}), WholeOutput(p), p.out, 0, false);
}

} // namespace

void CPushEffect::InitEffect(AnimationRecord&)
{
    frameCount = 11;
}

void CPushEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    float gx = static_cast<float>(p.width * f) / 10.0f;
    float gy = static_cast<float>(p.height * f) / 10.0f;
    float left = 0.0f, top = 0.0f, right = w1, bottom = h1;
    bool entering = IsEntering(record);
    // Entering, the picture unfolds from one edge; leaving, it is squeezed against the opposite
    // one. For 39 at width 101 and frame 3, gx is 30.3, so the entering left edge is at 69.7 and
    // the right stays at 100. From frame 10 gx exceeds w1 and the clamps hold the edge at the
    // border.
    switch (record.effectNumber) {
    case 39:
        (entering ? left : right) = std::max(0.0f, w1 - gx);
        break;
    case 40:
        if (entering) {
            if (gx <= w1)
                right = gx;
        } else {
            left = std::min(w1, gx);
        }
        break;
    case 41:
        if (entering) {
            if (gy <= h1)
                bottom = gy;
        } else {
            top = std::min(h1, gy);
        }
        break;
    default:
        (entering ? top : bottom) = std::max(0.0f, h1 - gy);
        break;
    }
    DrawIntoRect(p, left, top, right, bottom);
    FinishAt(record, frameCount);
}

void CCurtainEffect::InitEffect(AnimationRecord&)
{
    frameCount = 11;
}

void CCurtainEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    float g = static_cast<float>(p.width * FrameOf(record)) / 20.0f;
    if (IsEntering(record)) {
        float middle = w1 / 2.0f;
        float right = middle + g <= w1 ? middle + g : w1;
        DrawIntoRect(p, std::max(0.0f, middle - g), 0.0f, right, h1);
    } else {
        // Both edges have met by frame 10, and from then on min keeps left equal to right instead
        // of letting them cross: at width 101 and frame 11, g is 55.55 and both sit at 44.45.
        float e = std::max(0.0f, w1 - g);
        DrawIntoRect(p, std::min(g, e), 0.0f, e, h1);
    }
    FinishAt(record, frameCount);
}

void CZoomEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 10;
    float w1 = static_cast<float>(record.width - 1), h1 = static_cast<float>(record.height - 1);
    left = 0.0f;
    top = 0.0f;
    right = w1;
    bottom = h1;
    if (IsEntering(record)) {
        // Leaves about the middle fifth: with w1 = 100 the rectangle runs from 40 to 60, and ten
        // steps of 4 open it fully.
        float dx = std::round(0.4f * w1), dy = std::round(0.4f * h1);
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
}

void CZoomEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    float dx, dy;
    if (IsEntering(record)) {
        dx = std::round(0.04f * w1);
        dy = std::round(0.04f * h1);
    } else {
        dx = std::round(w1 / 10.0f);
        dy = std::round(h1 / 10.0f);
    }
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
    // Rounded steps can miss the border, so the last frame sets the exact size. With w1 = 119,
    // left starts at 48 and ten steps of 5 would end at -2.
    if (IsEntering(record) && FrameOf(record) >= frameCount) {
        left = top = 0.0f;
        right = w1;
        bottom = h1;
    }
    DrawIntoRect(p, left, top, right, bottom);
    FinishAt(record, frameCount);
}

void CShrinkEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 10;
    float w1 = static_cast<float>(record.width - 1), h1 = static_cast<float>(record.height - 1);
    left = 0.0f;
    top = 0.0f;
    right = w1;
    bottom = h1;
    if (IsEntering(record)) {
        // Starts at three times the picture's size, centred on it.
        left -= w1;
        right += w1;
        top -= h1;
        bottom += h1;
    }
}

void CShrinkEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    bool last = FrameOf(record) >= frameCount;
    if (IsEntering(record)) {
        float dx = std::round(0.1f * w1), dy = std::round(0.1f * h1);
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        if (last) {
            left = top = 0.0f;
            right = w1;
            bottom = h1;
        }
        DrawIntoRect(p, left, top, right, bottom);
    } else if (last) {
        // A tenth step of a twentieth per side would leave a rectangle of no size, so the last
        // frame just clears.
        ClearAll(p);
    } else {
        float dx = w1 / 20.0f, dy = h1 / 20.0f;
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        DrawIntoRect(p, left, top, right, bottom);
    }
    FinishAt(record, frameCount);
}

void CFunnelEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 11;
    scratch_.assign(static_cast<std::size_t>(record.width) * record.height, 0);
}

// Narrows the left side by eighths of the height at top and bottom and keeps the right side full.
// Three eighths gives the left side that Pull uses, so the two phases join.
void CFunnelEffect::Pinch(AnimationRecord& record, int eighths)
{
    _tagPicture p = PictureOf(record);
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    float qh = static_cast<float>((p.height - 1) / 8);
    _tagQuad quad{{{0.0f, eighths * qh}, {w1, 0.0f}, {w1, h1}, {0.0f, h1 - eighths * qh}}};
    ClearAll(p);
    WarpToQuad(p.src, WholeSource(p), quad, WholeOutput(p), p.out, 0, false);
}

// Warps the source from column l onwards into a shape with a narrow left side and a right side
// from yt to yb, then moves the result l columns left, to the output's edge.
void CFunnelEffect::Pull(AnimationRecord& record, int l, float yt, float yb)
{
    _tagPicture p = PictureOf(record);
    if (l < 0 || l >= p.width)
        return;
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    float qh3 = static_cast<float>(3 * ((p.height - 1) / 8));
    float fl = static_cast<float>(l);
    _tagQuad quad{{{fl, qh3}, {w1, yt}, {w1, yb}, {fl, h1 - qh3}}};
    _tagRectI scratchRect{l, 0, p.width, p.height};
    // Scratch rows are packed at this length, not at the picture's width.
    int rowLength = p.width - l;
    if (!WarpSubRectToQuad(p.src, p.width, {l, 0, p.width - 1, p.height - 1}, quad, scratchRect, scratch_.data(), 0,
                           true))
        return;
    // Clearing waits until the warp has succeeded, so a failed one leaves the output as it was.
    ClearAll(p);
    CopyRect(p.out, p.stride, 0, 0, rowLength, p.height, scratch_.data(), rowLength * 4, 0, 0);
}

void CFunnelEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    int qw = (p.width - 1) / 8;
    float qh3 = static_cast<float>(3 * ((p.height - 1) / 8));
    float w1 = static_cast<float>(p.width - 1), h1 = static_cast<float>(p.height - 1);
    // Entering runs the leaving phases backwards: Pull up to frame 7, Pinch with 3, 2 and 1
    // eighths, then a plain copy.
    if (IsEntering(record)) {
        if (f <= 7) {
            float shift = qh3 * static_cast<float>(qw) * static_cast<float>(f) / w1;
            Pull(record, (8 - f) * qw, std::round(qh3 - shift), std::round(h1 - qh3 + shift));
        } else if (f <= 10) {
            Pinch(record, 11 - f);
        } else {
            CopyAll(p);
        }
    } else {
        if (f <= 3) {
            Pinch(record, f);
        } else if (f <= 10) {
            int l = (f - 3) * qw;
            // At 81 x 81, qw is 10 and qh3 is 30: frame 4 has a shift of 26.6, so the right side
            // spans 3 to 77; by frame 10 it spans 26 to 54.
            float shift = qh3 * static_cast<float>(p.width - l) / w1;
            Pull(record, l, std::round(qh3 - shift), std::round(h1 - qh3 + shift));
        } else {
            ClearAll(p);
        }
    }
    FinishAt(record, frameCount);
}

void CFunnelEffect::ReleaseEffect()
{
    scratch_.clear();
    scratch_.shrink_to_fit();
}
