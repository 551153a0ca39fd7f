/*
 * Turns the picture as a face of a box or three-sided prism in steps of 7.5 degrees. Each
 * ComputeFrame clears the output, takes the angle from the frame number, picks the rotation and
 * second face by effect number, then projects the two faces and warps the whole picture into them.
 * No state passes from one frame to the next. The frame count set by InitEffect and kStep24
 * together fix the final angle, so they must change together.
 */
#include "effects/EffectSupport.h"
#include "effects/WarpedEffects.h"

using namespace effects;

namespace {

constexpr float kStep24 = kPi / 24.0f;

_tagRectI WholeSource(const _tagPicture& p)
{
    // Right and bottom are the index of the last pixel: a picture 200 wide gives 0 to 199, while
    // the rectangle DrawFace builds itself holds the full width.
    return {0, 0, p.width - 1, p.height - 1};
}

_tagRectF WholeSourceF(const _tagPicture& p)
{
    return {0.0f, 0.0f, static_cast<float>(p.width - 1), static_cast<float>(p.height - 1)};
}

// A face turned about the vertical axis faces the viewer while its top edge runs left to right; one
// turned about the horizontal axis while its left edge runs top to bottom.
bool FacesViewer(const _tagQuad& quad, bool verticalAxis)
{
    // The strict comparison drops a face seen exactly edge-on, where both corners share a
    // coordinate.
    return verticalAxis ? quad.pt[1].x > quad.pt[0].x : quad.pt[3].y > quad.pt[0].y;
}

void DrawFace(const _tagPicture& p, const _tagQuad& quad)
{
    WarpToQuad(p.src, WholeSource(p), quad, {0, 0, p.width, p.height}, p.out, 0, false);
}

} // namespace

void CCubeEffect::InitEffect(AnimationRecord&)
{
    // Frame 13 is at 12 * 7.5 = 90 degrees, the turn from one box face to its neighbour.
    frameCount = 13;
}

void CCubeEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    float a = static_cast<float>(FrameOf(record) - 1) * kStep24;
    std::uint32_t n = record.effectNumber;
    bool vertical = n == 31 || n == 32;
    CTransform t;
    int second;
    switch (n) {
    case 31: t = CTransform::RotY(-a); second = 1; break;
    case 32: t = CTransform::RotY(a); second = 2; break;
    case 33: t = CTransform::RotX(a); second = 4; break;
    default: t = CTransform::RotX(-a); second = 5; break;
    }
    float depth = static_cast<float>(vertical ? (p.width - 1) / 2 : (p.height - 1) / 2);
    // A box is convex, so the faces that pass the facing test do not cover each other and need no
    // depth sort.
    for (int face : {0, second}) {
        CTransform copy = t;
        _tagQuad quad = ProjectBoxFace(copy, WholeSourceF(p), face, depth);
        if (FacesViewer(quad, vertical))
            DrawFace(p, quad);
    }
    FinishAt(record, frameCount);
}

void CCubeInsideEffect::InitEffect(AnimationRecord&)
{
    frameCount = 13;
}

void CCubeInsideEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    float a = static_cast<float>(FrameOf(record) - 1) * kStep24;
    std::uint32_t n = record.effectNumber;
    bool vertical = n == 49 || n == 50;
    CTransform t;
    int second;
    switch (n) {
    case 49: t = CTransform::RotY(a); second = 1; break;
    case 50: t = CTransform::RotY(-a); second = 2; break;
    case 51: t = CTransform::RotX(-a); second = 4; break;
    default: t = CTransform::RotX(a); second = 5; break;
    }
    // Half the extent along the turn, by integer division, with its sign reversed against the
    // outside view: a width of 200 gives -(199 / 2) = -99.
    float depth = -static_cast<float>(vertical ? (p.width - 1) / 2 : (p.height - 1) / 2);
    for (int face : {3, second}) {
        CTransform copy = t;
        DrawFace(p, ProjectInnerBoxFace(copy, WholeSourceF(p), face, depth));
    }
    FinishAt(record, frameCount);
}

void CTriangularprismEffect::InitEffect(AnimationRecord&)
{
    // Frame 17 is at 16 * 7.5 = 120 degrees, the turn from one prism side to the next.
    frameCount = 17;
}

void CTriangularprismEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    float a = static_cast<float>(FrameOf(record) - 1) * kStep24;
    std::uint32_t n = record.effectNumber;
    bool vertical = n == 45 || n == 46;
    CTransform t;
    int second;
    switch (n) {
    case 45: t = CTransform::RotY(-a); second = 1; break;
    case 46: t = CTransform::RotY(a); second = 2; break;
    case 47: t = CTransform::RotX(a); second = 1; break;
    default: t = CTransform::RotX(-a); second = 2; break;
    }
    for (int face : {0, second}) {
        CTransform copy = t;
        _tagQuad quad = ProjectPrismFace(copy, WholeSourceF(p), vertical, face);
        if (FacesViewer(quad, vertical))
            DrawFace(p, quad);
    }
    FinishAt(record, frameCount);
}
