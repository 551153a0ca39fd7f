/*
 * Moves a picture in or out by copying or displacing it, without scaling. The plain slide advances
 * a fixed step per frame, and the band slide runs the same DrawSlide on strips that move in
 * opposite directions. The inertia slide plays the plain slide first and, when entering, goes on
 * with offsets from a damped curve; the damp slide follows a curve throughout. InitEffect has to
 * run first, as it sets the step or creates the curve that ComputeFrame uses.
 */
#include "effects/SlideEffects.h"

#include "effects/EffectSupport.h"

#include <cmath>

using namespace effects;

namespace {

// 7..10 for the plain, band and inertia numbers.
int PlainVariant(std::uint32_t number)
{
    switch (number) {
    case 7: case 21: return 7;
    case 8: case 22: return 8;
    case 9: case 23: return 9;
    default: return 10;
    }
}

bool Sideways(int variant)
{
    return variant == 7 || variant == 8;
}

} // namespace

int CSlideEffect::SlideLength(const AnimationRecord& record)
{
    // The side along the motion: the width for horizontal slides, including 11, whose bands are
    // rows.
    std::uint32_t n = record.effectNumber;
    bool horizontal = n == 7 || n == 8 || n == 11 || n == 21 || n == 22;
    return horizontal ? record.width : record.height;
}

void CSlideEffect::InitEffect(AnimationRecord& record)
{
    int length = SlideLength(record);
    step = std::max(1, length / 10);
    // 11 frames when the length is a multiple of 10, else 12; counted from the step so that on sides
    // under 100 pixels, where ten steps can fall more than one step short, the last frame still arrives.
    frameCount = CeilDiv(length, step) + 1;
}

// Here d is the distance travelled, and across0 to across1 limits the copy to a band at right
// angles to the motion. Variant 7 moves left, 8 right, 9 down and 10 up, both entering and
// leaving. Clearing is left to the caller, which lets several bands share a frame.
void CSlideEffect::DrawSlide(const AnimationRecord& record, int variant, int d, int across0, int across1)
{
    _tagPicture p = PictureOf(record);
    int w = p.width, h = p.height;
    bool entering = IsEntering(record);
    int length = Sideways(variant) ? w : h;
    // Steps can overshoot the length, so past the end the whole band is copied when entering and
    // nothing is drawn when leaving.
    if (d >= length) {
        if (entering) {
            if (Sideways(variant))
                CopyColumns(p, 0, w, 0, across0, across1);
            else
                CopyRows(p, 0, h, 0, across0, across1);
        }
        return;
    }
    switch (variant) {
    case 7:
        if (entering)
            CopyColumns(p, w - d, w, 0, across0, across1);
        else
            CopyColumns(p, 0, w - d, d, across0, across1);
        break;
    case 8:
        if (entering)
            CopyColumns(p, 0, d, w - d, across0, across1);
        else
            CopyColumns(p, d, w, 0, across0, across1);
        break;
    case 9:
        if (entering)
            CopyRows(p, 0, d, h - d, across0, across1);
        else
            CopyRows(p, d, h, 0, across0, across1);
        break;
    default:
        if (entering)
            CopyRows(p, h - d, h, 0, across0, across1);
        else
            CopyRows(p, 0, h - d, d, across0, across1);
        break;
    }
}

void CSlideEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    int variant = PlainVariant(record.effectNumber);
    // Frame 1 has d = 0: nothing visible yet when entering, the whole picture when leaving.
    int d = (FrameOf(record) - 1) * step;
    DrawSlide(record, variant, d, 0, Sideways(variant) ? p.height : p.width);
    FinishAt(record, frameCount);
}

void CBandSlideEffect::InitEffect(AnimationRecord& record)
{
    CSlideEffect::InitEffect(record);
    int across = record.effectNumber == 11 ? record.height : record.width;
    bandSize = std::max(1, across / 10);
    // A side of 105 gives bands of 10 and a count of 11; the min in ComputeFrame cuts the last one
    // to 5.
    bandCount = CeilDiv(across, bandSize);
}

void CBandSlideEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    int d = (FrameOf(record) - 1) * step;
    bool rowsBands = record.effectNumber == 11;
    int across = rowsBands ? p.height : p.width;
    for (int i = 0; i < bandCount; ++i) {
        int variant = rowsBands ? (i % 2 ? 7 : 8) : (i % 2 ? 9 : 10);
        DrawSlide(record, variant, d, i * bandSize, std::min((i + 1) * bandSize, across));
    }
    FinishAt(record, frameCount);
}

void CInertiaSlideEffect::InitEffect(AnimationRecord& record)
{
    CSlideEffect::InitEffect(record);
    curve = std::make_unique<Motion::CUnderDamp>(static_cast<float>(step), 0.9f, 2.0f, 0.0f);
    curveTime = 0.0f;
}

void CInertiaSlideEffect::ComputeFrame(AnimationRecord& record)
{
    int f = FrameOf(record);
    // The curve phase comes after the slide's frames and only when entering, so the finished flag
    // is cleared until then to keep the animation going.
    if (!IsEntering(record) || f <= frameCount) {
        CSlideEffect::ComputeFrame(record);
        if (IsEntering(record))
            record.finished = 0;
        return;
    }
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    int g = static_cast<int>(curve->Evaluate(curveTime));
    // A positive g carries the picture on in the direction it was sliding.
    switch (record.effectNumber) {
    case 21: DrawDisplaced(p, -g, 0); break;
    case 22: DrawDisplaced(p, g, 0); break;
    case 23: DrawDisplaced(p, 0, g); break;
    default: DrawDisplaced(p, 0, -g); break;
    }
    curveTime += kPi / curve->omega / stepsPerHalfPeriod;
    // Ends when the next sample truncates to the same whole pixel, as 3.7 and 3.2 do.
    if (g == static_cast<int>(curve->Evaluate(curveTime)))
        record.finished = 1;
}

void CInertiaSlideEffect::ReleaseEffect()
{
    curve.reset();
}

void CDampSlideEffect::InitEffect(AnimationRecord& record)
{
    aspect = static_cast<float>(record.width) / static_cast<float>(record.height);
    float c1 = static_cast<float>(std::sqrt(static_cast<double>(record.width) * record.height));
    curve = std::make_unique<Motion::CCriticalDamp>(0.9f, 2.0f, c1, 0.0f);
    curveTime = 0.0f;
    // There is no fixed length; the curve's value decides the end in ComputeFrame.
    frameCount = 0;
}

void CDampSlideEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    float distance = curve->Evaluate(curveTime);
    float theta = std::atan(aspect);
    float roundedX = std::nearbyint(distance * std::cos(theta));
    float roundedY = std::nearbyint(distance * std::sin(theta));
    // A component that rounds to 0 would give -1, pushing the resting picture one pixel past its place.
    long long dx = std::max(0LL, static_cast<long long>(roundedX) - 1);
    long long dy = std::max(0LL, static_cast<long long>(roundedY) - 1);
    long long w = p.width, h = p.height;
    if (IsEntering(record)) {
        // As the offset falls, the picture covers a growing part of the output and overwrites the
        // previous frame, so one clear is enough. Leaving uncovers pixels and clears on each call.
        if (FrameOf(record) == 1)
            ClearAll(p);
        switch (record.effectNumber) {
        case 66: DrawDisplaced(p, -dx, -dy); break;
        case 67: DrawDisplaced(p, dx, -dy); break;
        case 68: DrawDisplaced(p, -dx, dy); break;
        case 69: DrawDisplaced(p, dx, dy); break;
        case 70: DrawDisplaced(p, dx, 0); break;
        case 71: DrawDisplaced(p, -dx, 0); break;
        case 72: DrawDisplaced(p, 0, -dy); break;
        default: DrawDisplaced(p, 0, dy); break;
        }
    } else {
        ClearAll(p);
        // Offsets grow to the full side as dx and dy shrink: with w = 200, dx = 150 gives 50 and
        // dx = 0 gives 200, out of view. Numbers 66 to 69 go back to the corner they entered from;
        // the others move on in their entering direction.
        switch (record.effectNumber) {
        case 66: DrawDisplaced(p, -(w - dx), -(h - dy)); break;
        case 67: DrawDisplaced(p, w - dx, -(h - dy)); break;
        case 68: DrawDisplaced(p, -(w - dx), h - dy); break;
        case 69: DrawDisplaced(p, w - dx, h - dy); break;
        case 70: DrawDisplaced(p, -(w - dx), 0); break;
        case 71: DrawDisplaced(p, w - dx, 0); break;
        case 72: DrawDisplaced(p, 0, h - dy); break;
        default: DrawDisplaced(p, 0, -(h - dy)); break;
        }
    }
    curveTime += kPi / curve->omega / stepsPerHalfPeriod;
    // Either test means that dx and dy were both 0 in the frame just drawn.
    if ((roundedX == 1.0f && roundedY == 1.0f) || distance < 1.0f)
        record.finished = 1;
}

void CDampSlideEffect::ReleaseEffect()
{
    curve.reset();
}
