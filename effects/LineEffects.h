#pragma once
// Effects that reveal or remove the picture line by line: scan (17-20), gradual erase (35-38), blinds
// (13, 14), special blinds (15, 16) and the stacking strips (82-85).
#include "effects/Effect.h"

#include <vector>

class CScanEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t step = 0;

protected:
    // The band [start, end) of frame f: columns for 17, 18, 35, 36, rows otherwise.
    void BandOf(const AnimationRecord& record, int& start, int& end) const;
    static bool ColumnsBand(const AnimationRecord& record);
};

class CGradualEraseEffect : public CScanEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    float inverseStep = 0.0f;
    std::int32_t previousStart = 0;
    std::int32_t previousEnd = 0;
};

class CBlindsEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t slatCount = 0;
    std::int32_t slatSize = 0;

protected:
    // Copies (entering) or clears (leaving) lines [from, to): rows for 13 and 15, columns otherwise.
    static void HandleLines(const AnimationRecord& record, int from, int to);
};

class CSepcialBlindsEffect : public CBlindsEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    std::int32_t step = 0;
    std::vector<std::int32_t> bandSizes;
    std::int32_t bandStart = 0;
};

class CStackEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    std::int32_t stripSize = 0;
    std::int32_t stripCount = 0;
    std::vector<std::int32_t> schedule;
    std::int32_t placed = 0;
    std::int32_t frameInStrip = 1;

private:
    void DrawStrip(const AnimationRecord& record, int strip, int position) const;
    void DrawStripsInPlace(const AnimationRecord& record, int first, int last) const;
    void ComputeLeaving(AnimationRecord& record);
};
