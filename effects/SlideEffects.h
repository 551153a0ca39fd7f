#pragma once
// The sliding family: plain slide (7-10), band slide (11, 12), inertia slide with an overshoot (21-24) and
// the damped slide along a diagonal or an edge (66-73).
#include "effects/Effect.h"
#include "effects/Motion.h"

#include <memory>

class CSlideEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t step = 0;

protected:
    // The slide of the number's plain variant (7 to 10) by d pixels, limited to the rows or columns
    // [across0, across1) of the other side.
    static void DrawSlide(const AnimationRecord& record, int variant, int d, int across0, int across1);
    static int SlideLength(const AnimationRecord& record);
};

class CBandSlideEffect : public CSlideEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t bandCount = 0;
    std::int32_t bandSize = 0;
};

class CInertiaSlideEffect : public CSlideEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    float curveTime = 0.0f;
    std::unique_ptr<Motion::CUnderDamp> curve;
    float stepsPerHalfPeriod = 6.0f;
};

class CDampSlideEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    std::unique_ptr<Motion::CCriticalDamp> curve;
    float curveTime = 0.0f;
    float stepsPerHalfPeriod = 6.0f;
    float aspect = 1.0f;
};
