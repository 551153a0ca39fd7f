/*
 * Moves the picture, or pieces of it, as flat plates in space. Each frame builds a transform from
 * the frame number, projects a source rectangle through it to a quadrilateral and warps the source
 * pixels into that shape. Angles and offsets are computed afresh every time, so no frame builds on
 * the one before. InitEffect must still run first, as it sets the frame count and the steps,
 * strips and buffers that some of the effects read.
 */
#include "effects/EffectSupport.h"
#include "effects/WarpedEffects.h"

#include <cmath>

using namespace effects;

namespace {

// 7.5 and 15 degrees: 24 of the small steps or 12 of the large ones make half a turn.
constexpr float kStep24 = kPi / 24.0f;
constexpr float kStep12 = kPi / 12.0f;

// Source rectangles include their right and bottom lines, while the output rectangle below
// excludes them. Exchanging the two would be off by one pixel.
_tagRectI WholeSource(const _tagPicture& p)
{
    return {0, 0, p.width - 1, p.height - 1};
}

_tagRectI WholeOutput(const _tagPicture& p)
{
    return {0, 0, p.width, p.height};
}

_tagRectF ToRectF(const _tagRectI& r)
{
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}

_tagPointF CentreOf(const _tagRectI& r)
{
    return {(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
}

// Draws source rectangle `part` turned by `transform` about `centre`, without clearing.
void DrawTurnedPart(const _tagPicture& p, const CTransform& transform, const _tagRectI& part, const _tagPointF& centre)
{
    _tagQuad quad = ProjectRotated(transform, ToRectF(part), centre);
    // `part` is given in coordinates of the whole source, so the full picture width goes along
    // with it.
    WarpSubRectToQuad(p.src, p.width, part, quad, WholeOutput(p), p.out, 0, false);
}

// The four quarters: top-left, top-right, bottom-left, bottom-right.
void Quarters(const _tagPicture& p, _tagRectI quarters[4])
{
    // With an odd size the extra line goes to the right or bottom quarters: a width of 101 splits
    // into 0 to 49 and 50 to 100. The quarters never overlap.
    int hw = p.width / 2, hh = p.height / 2;
    quarters[0] = {0, 0, hw - 1, hh - 1};
    quarters[1] = {hw, 0, p.width - 1, hh - 1};
    quarters[2] = {0, hh, hw - 1, p.height - 1};
    quarters[3] = {hw, hh, p.width - 1, p.height - 1};
}

} // namespace

// ---- flip ----

void CFlipEffect::InitEffect(AnimationRecord&)
{
    frameCount = 25;
}

void CFlipEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    // Leaving, frame 12 stands at 12 * 7.5 = 90 degrees, where the picture is edge on and has no
    // area to draw.
    if (f == 12) {
        ClearAll(p);
    } else {
        // Entering runs from 24 steps, half a turn, at frame 1 to 48 steps, a full turn, at frame
        // 25, so it ends face on. Leaving starts one step away from face on.
        float a = static_cast<float>(IsEntering(record) ? f + 23 : f) * kStep24;
        CTransform t;
        switch (record.effectNumber) {
        case 2: t = CTransform::RotY(-a); break;
        case 3: t = CTransform::RotY(a); break;
        case 4: t = CTransform::RotX(a); break;
        default: t = CTransform::RotX(-a); break;
        }
        // The integer division puts the axis on a whole pixel: 49 for a width of 100.
        _tagPointF centre{static_cast<float>((p.width - 1) / 2), static_cast<float>((p.height - 1) / 2)};
        _tagQuad quad = ProjectRotated(t, ToRectF(WholeSource(p)), centre);
        // This branch does not call ClearAll; it passes true as the last argument, where the
        // effects that clear the output first pass false.
        WarpToQuad(p.src, WholeSource(p), quad, WholeOutput(p), p.out, 0, true);
    }
    FinishAt(record, frameCount);
}

// ---- swing ----

void CSwingEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 12;
    // One pixel for each picture pixel is enough, because ComputeFrame cuts the box to the picture
    // before rendering into it. The cast makes the product a size_t, beyond the range of int.
    scratch_.assign(static_cast<std::size_t>(record.width) * record.height, 0);
}

void CSwingEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    bool entering = IsEntering(record);
    // Leaving draws nothing on the last frame, so the output stays cleared.
    if (entering || f < frameCount) {
        // Entering goes from -82.5 degrees at frame 1 to 0 at frame 12; leaving goes from 0 at
        // frame 1 to -75 at frame 11.
        float a = static_cast<float>(entering ? f - 12 : 1 - f) * kStep24;
        // The axis lies on the right edge, so that edge stays put while the left one swings.
        _tagPointF centre{static_cast<float>(p.width - 1), static_cast<float>((p.height - 1) / 2)};
        _tagQuad quad = ProjectRotated(CTransform::RotY(a), ToRectF(WholeSource(p)), centre);
        // The bounding box of the four projected corners, starting from the first one.
        float minX = quad.pt[0].x, maxX = minX, minY = quad.pt[0].y, maxY = minY;
        for (const auto& pt : quad.pt) {
            minX = std::min(minX, pt.x);
            maxX = std::max(maxX, pt.x);
            minY = std::min(minY, pt.y);
            maxY = std::max(maxY, pt.y);
        }
        // The box is rendered on its own and placed where it lies, cut to the picture.
        _tagRectI box{static_cast<int>(std::max(0.0f, std::round(minX))), static_cast<int>(std::max(0.0f, std::round(minY))),
                      static_cast<int>(std::min(static_cast<float>(p.width - 1), std::round(maxX))) + 1,
                      static_cast<int>(std::min(static_cast<float>(p.height - 1), std::round(maxY))) + 1};
        // A quadrilateral wholly outside the picture gives a size of zero or less and is skipped.
        // Otherwise the box's rows lie packed in the scratch buffer, hence boxWidth * 4 bytes per
        // row in the copy.
        int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
        if (boxWidth > 0 && boxHeight > 0 &&
            WarpToQuad(p.src, WholeSource(p), quad, box, scratch_.data(), 0, true))
            CopyRect(p.out, p.stride, box.left, box.top, box.right, box.bottom, scratch_.data(), boxWidth * 4, 0, 0);
    }
    FinishAt(record, frameCount);
}

void CSwingEffect::ReleaseEffect()
{
    // clear alone would keep the memory; shrink_to_fit asks for it to be given back.
    scratch_.clear();
    scratch_.shrink_to_fit();
}

// ---- door ----

void CDoorEffect::InitEffect(AnimationRecord&)
{
    frameCount = 12;
}

void CDoorEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    // Entering closes the door, from 82.5 degrees at frame 1 to flat at frame 12. Leaving opens it
    // until both halves are edge on at 90 degrees.
    float o = static_cast<float>(IsEntering(record) ? 12 - f : f) * kStep24;
    int hw = p.width / 2;
    float hh = static_cast<float>(p.height / 2);
    // Each half turns about its own outer edge, x = 0 and x = width - 1, and with opposite signs,
    // so the two mirror each other.
    DrawTurnedPart(p, CTransform::RotY(o), {0, 0, hw - 1, p.height - 1}, {0.0f, hh});
    DrawTurnedPart(p, CTransform::RotY(-o), {hw, 0, p.width - 1, p.height - 1}, {static_cast<float>(p.width - 1), hh});
    FinishAt(record, frameCount);
}

// ---- patch flip ----

void CPatchFlipEffect::InitEffect(AnimationRecord&)
{
    frameCount = 24;
}

void CPatchFlipEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    // Entering covers the second half turn, from 25 steps to 48, and ends face on; leaving covers
    // the first, up to 24 steps or 180 degrees.
    float a = static_cast<float>(IsEntering(record) ? f + 24 : f) * kStep24;
    _tagRectI quarters[4];
    Quarters(p, quarters);
    for (int i = 0; i < 4; ++i) {
        // The top-right and bottom-left quarters turn about a vertical axis, the other two about a
        // horizontal one, each through its own centre.
        bool aboutVertical = i == 1 || i == 2;
        CTransform t = aboutVertical ? CTransform::RotY(a) : CTransform::RotX(a);
        DrawTurnedPart(p, t, quarters[i], CentreOf(quarters[i]));
    }
    FinishAt(record, frameCount);
}

// ---- scatter ----

void CScatterEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 6;
    float sy = static_cast<float>(record.height) / 12.0f;
    // The height cancels out, leaving width / 12. A width of 240 gives 20 pixels per frame, so
    // after 6 frames a quarter has moved 120, its own width.
    float sx = (static_cast<float>(record.width) / static_cast<float>(record.height)) * sy;
    int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    // The signs follow the order in which Quarters fills its array, so each quarter moves away
    // from the centre; changing one order means changing the other.
    const int signX[4] = {-1, 1, -1, 1};
    const int signY[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        stepX[i] = signX[i] * ix;
        stepY[i] = signY[i] * iy;
    }
}

void CScatterEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    // Steps still to go when entering, steps already made when leaving; 0 puts the quarters back
    // together.
    int k = IsEntering(record) ? 6 - f : f;
    _tagRectI quarters[4];
    Quarters(p, quarters);
    for (int i = 0; i < 4; ++i) {
        CTransform t;
        t.SetTranslation(static_cast<float>(k * stepX[i]), static_cast<float>(k * stepY[i]), 0.0f);
        DrawTurnedPart(p, t, quarters[i], CentreOf(quarters[i]));
    }
    FinishAt(record, frameCount);
}

// ---- spatial rotate ----

void CSpatialRotateEffect::InitEffect(AnimationRecord&)
{
    frameCount = 25;
}

void CSpatialRotateEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    // One full turn, from 0 at frame 1 to 24 * 15 = 360 degrees at frame 25, the same for entering
    // and leaving.
    float a = static_cast<float>(f - 1) * kStep12;
    CTransform t;
    switch (record.effectNumber) {
    case 58: t = CTransform::RotY(-a); break;
    case 59: t = CTransform::RotY(a); break;
    case 60: t = CTransform::RotX(a); break;
    default: t = CTransform::RotX(-a); break;
    }
    _tagQuad quad = ProjectBoxFace(t, ToRectF(WholeSource(p)), 0, static_cast<float>((p.width - 1) / 2));
    WarpToQuad(p.src, WholeSource(p), quad, WholeOutput(p), p.out, 0, false);
    FinishAt(record, frameCount);
}

// ---- fold ----

void CFoldEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 12;
    bool columns = record.effectNumber == 80;
    int side = columns ? record.width : record.height;
    int size = std::clamp(side / 10, 20, 60);
    stripCount = CeilDiv(side, size);
    strips.clear();
    for (int k = 0; k < stripCount; ++k) {
        // `to` is inclusive and equals the next strip's `from`, so neighbours share a line. A side
        // of 240 gives 10 strips: 0 to 24, 24 to 48, up to 216 to 239.
        int from = k * size, to = std::min((k + 1) * size, side - 1);
        strips.push_back(columns ? _tagRectI{from, 0, to, record.height - 1} : _tagRectI{0, from, record.width - 1, to});
    }
    // ComputeFrame indexes quads and strips together, so both must have stripCount entries.
    quads.assign(strips.size(), _tagQuad{});
}

// Works in two passes. The first tilts every strip about its own centre and adds up the projected
// extents; only with that total known can the second centre the row and lay the strips edge to
// edge.
void CFoldEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    bool columns = record.effectNumber == 80;
    int r = IsEntering(record) ? 12 - f : f;
    float total = 0.0f;
    for (int k = 0; k < stripCount; ++k) {
        // Neighbours tilt in opposite directions, which makes the folds; r = 0 is flat and r = 12
        // is edge on.
        float a = static_cast<float>(k % 2 == 0 ? -r : r) * kStep24;
        CTransform t = columns ? CTransform::RotY(a) : CTransform::RotX(a);
        quads[k] = ProjectRotated(t, ToRectF(strips[k]), CentreOf(strips[k]));
        total += columns ? quads[k].pt[2].x - quads[k].pt[3].x : quads[k].pt[2].y - quads[k].pt[1].y;
    }
    int side = columns ? p.width : p.height;
    // Half of the free space goes in front: a side of 240 with a total of 180 starts at 30.
    int position = static_cast<int>((static_cast<float>(side) - total) / 2.0f);
    for (int k = 0; k < stripCount; ++k) {
        _tagQuad& q = quads[k];
        float shift;
        float extent;
        if (columns) {
            // The quadrilateral still lies where its strip was in the source, so it is moved until
            // its leading edge meets the running position.
            shift = static_cast<float>(position) - q.pt[3].x;
            extent = q.pt[2].x - q.pt[3].x;
            for (auto& pt : q.pt)
                pt.x += shift;
        } else {
            shift = static_cast<float>(position) - q.pt[0].y;
            extent = q.pt[2].y - q.pt[1].y;
            for (auto& pt : q.pt)
                pt.y += shift;
        }
        WarpSubRectToQuad(p.src, p.width, strips[k], q, WholeOutput(p), p.out, 0, false);
        position = static_cast<int>(static_cast<float>(position) + extent);
    }
    FinishAt(record, frameCount);
}

void CFoldEffect::ReleaseEffect()
{
    strips.clear();
    quads.clear();
}

// ---- spatial motion ----

void CSpatialmotionEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 12;
    bool sideways = record.effectNumber == 53 || record.effectNumber == 54;
    // Twelve steps span the side, so six reach the middle: a width of 240 gives 20 per frame and
    // 120 after six.
    step = static_cast<int>(static_cast<float>(sideways ? record.width : record.height) / 12.0f);
    // Integer division gives 166, so the depths reach their end points only approximately.
    depthStep = 1000 / 6;
}

void CSpatialmotionEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    std::uint32_t n = record.effectNumber;
    bool entering = IsEntering(record);
    float s = static_cast<float>(step), z = static_cast<float>(depthStep);
    float halfW = static_cast<float>(p.width) / 2.0f, halfH = static_cast<float>(p.height) / 2.0f;
    bool sideways = n == 53 || n == 54;
    // Direction of the first half's face copy: +1 for 53 and 56, -1 for 54 and 55.
    float sense = (n == 53 || n == 56) ? 1.0f : -1.0f;
    float half = sideways ? halfW : halfH;
    struct _tagCopy {
        bool back;
        float along;
        float depth;
    } first{}, second{};
    // The two copies swap roles after frame 6 so that `first` stays the deeper one: -1004 against
    // -996 at frame 6, -1166 against -834 at frame 7. It is drawn first and the nearer copy covers
    // it.
    if (f <= 6) {
        float ff = static_cast<float>(f);
        first = {false, sense * s * ff, z * ff - 2000.0f};
        second = {true, -sense * s * ff, -z * ff};
    } else {
        float v = static_cast<float>(f - 6);
        // Takes over the path `second` followed in the first half: with a step of 20 that one
        // reached -120 at frame 6, and this goes on from -100 at frame 7 to 0 at frame 12.
        first = {true, sense * (s * v - half), -z * v - 1000.0f};
        second = {false, sense * (half - s * v), z * v - 1000.0f};
    }
    // Entering ends with the front copy centred at depth -4. Swapping the faces makes the front
    // copy start near and recede instead.
    if (!entering) {
        first.back = !first.back;
        second.back = !second.back;
    }
    _tagPointF centre{static_cast<float>(p.width - 1) / 2.0f, static_cast<float>(p.height - 1) / 2.0f};
    for (const _tagCopy& copy : {first, second}) {
        CTransform t = copy.back ? CTransform::RotY(kPi) : CTransform();
        t.SetTranslation(sideways ? copy.along : 0.0f, sideways ? 0.0f : copy.along, copy.depth);
        _tagQuad quad = ProjectRotated(t, ToRectF(WholeSource(p)), centre);
        WarpToQuad(p.src, WholeSource(p), quad, WholeOutput(p), p.out, 0, false);
    }
    FinishAt(record, frameCount);
}
