/*
 * Declares effects that all plug into the same CEffect calls: InitEffect prepares an animation,
 * ComputeFrame produces one frame, and ReleaseEffect gives back what was held. Values that must
 * last from one call to the next are members of the effect object, which belongs to a single
 * animation record. ReleaseEffect is overridden just in the classes that hold vectors; the others
 * have plain numbers or no state at all. A class that gains a buffer should therefore gain that
 * override too.
 */
#pragma once
// Effects that draw the picture, or pieces of it, into quadrilaterals: planar warps (push, curtain, zoom,
// shrink, funnel), turned pieces seen in perspective (flip, swing, door, patch flip, scatter, spatial
// rotate, fold, spatial motion) and the solids (cube, inside of a cube, triangular prism).
#include "effects/Effect.h"
#include "effects/Geometry.h"

#include <vector>

class CPushEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CCurtainEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CZoomEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    // Members rather than locals, so they last between calls; they are zero until something sets
    // them.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CShrinkEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CFunnelEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;

private:
    void Pinch(AnimationRecord& record, int eighths);
    void Pull(AnimationRecord& record, int l, float yt, float yb);
    // 32-bit pixels whose storage can be reused from frame to frame; this buffer is why the class
    // overrides ReleaseEffect.
    std::vector<std::uint32_t> scratch_;
};

class CFlipEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CSwingEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;

private:
    std::vector<std::uint32_t> scratch_;
};

class CDoorEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CPatchFlipEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CScatterEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    // Per quarter (top-left, top-right, bottom-left, bottom-right).
    std::int32_t stepX[4] = {};
    // Indexed in the same quarter order as stepX, so index 2 of both arrays belongs to the
    // bottom-left quarter.
    std::int32_t stepY[4] = {};
};

class CSpatialRotateEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CFoldEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    std::int32_t stripCount = 0;
    std::vector<_tagRectI> strips;
    std::vector<_tagQuad> quads;
};

class CSpatialmotionEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t step = 0;
    std::int32_t depthStep = 0;
};

// Needs no members: frame 7 is at 6 * 7.5 = 45 degrees whatever was computed before it.
class CCubeEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

// Makes the same quarter turn as CCubeEffect, but draws both of its faces in every frame, without
// a facing test.
class CCubeInsideEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

// Faces 1 and 2 serve both axes here, with the axis passed as a flag; the box effects use faces 4
// and 5 for the horizontal axis instead.
class CTriangularprismEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};
