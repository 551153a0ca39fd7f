/*
 * Reveals or removes a picture in bands, slats or strips, a slice of the work per frame. Each
 * InitEffect turns the side being cut and the effect number into sizes and a frame count;
 * ComputeFrame then works out which lines to copy from the source or to clear. Scan, erase and
 * blinds add to what earlier frames left in the output, whereas the stacking strips rebuild the
 * output every time. Frames must run once each and in order, since the erase, the special blinds
 * and the strips keep their progress in members that InitEffect resets.
 */
#include "effects/LineEffects.h"

#include "effects/EffectSupport.h"

#include <cmath>

using namespace effects;

// ---- scan and gradual erase ----

bool CScanEffect::ColumnsBand(const AnimationRecord& record)
{
    std::uint32_t n = record.effectNumber;
    return n == 17 || n == 18 || n == 35 || n == 36;
}

void CScanEffect::InitEffect(AnimationRecord& record)
{
    int length = ColumnsBand(record) ? record.width : record.height;
    step = std::max(1, length / 10);
    // 10 bands when the length is a multiple of 10, else 11; counted from the step so that sides under
    // 100 pixels, whose last band would otherwise fall short, are covered too.
    frameCount = CeilDiv(length, step);
}

void CScanEffect::BandOf(const AnimationRecord& record, int& start, int& end) const
{
    int f = FrameOf(record);
    std::uint32_t n = record.effectNumber;
    int length = ColumnsBand(record) ? record.width : record.height;
    // These numbers start at the far end and work back. With 105 lines and a step of 10, frame 1
    // takes 95 to 105 and frame 11 takes -5 to 5, cut to 0 to 5; the other numbers go from 0 to 10
    // up to 100 to 105.
    if (n == 17 || n == 35 || n == 20 || n == 38) {
        end = length - (f - 1) * step;
        start = end - step;
        if (start < 1)
            start = 0;
    } else {
        start = (f - 1) * step;
        end = std::min(f * step, length);
    }
    // Past the last frame both bounds meet and the band is empty: frame 12 of a 105-line side
    // gives 0 to 0 going back and 105 to 105 going forward.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
}

namespace {

void CopyBand(const _tagPicture& p, bool columns, int start, int end)
{
    if (columns)
        CopyColumns(p, start, end, start, 0, p.height);
    else
        CopyRows(p, start, end, start, 0, p.width);
}

void ClearBand(const _tagPicture& p, bool columns, int start, int end)
{
    if (columns)
        ClearBox(p, start, 0, end, p.height);
    else
        ClearBox(p, 0, start, p.width, end);
}

// Scales a box one line thick, so that each line of a band can have its own factor.
void ScaleLine(const _tagPicture& p, bool columns, int line, double factor)
{
    if (columns)
        ScaleAlpha(p.out, p.stride, line, 0, line + 1, p.height, factor);
    else
        ScaleAlpha(p.out, p.stride, 0, line, p.width, line + 1, factor);
}

} // namespace

void CScanEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int start = 0, end = 0;
    BandOf(record, start, end);
    bool columns = ColumnsBand(record);
    if (IsEntering(record)) {
        // Only frame 1 clears: later bands join those already in the output, and clearing again
        // would leave just the newest one.
        if (FrameOf(record) == 1)
            ClearAll(p);
        CopyBand(p, columns, start, end);
    } else {
        ClearBand(p, columns, start, end);
    }
    FinishAt(record, frameCount);
}

// The scan's setup has to run first because inverseStep is the reciprocal of the step it computes.
// The previous band starts empty, so a leaving effect clears nothing on frame 1.
void CGradualEraseEffect::InitEffect(AnimationRecord& record)
{
    CScanEffect::InitEffect(record);
    inverseStep = 1.0f / static_cast<float>(step);
    previousStart = previousEnd = 0;
}

// The current band is drawn as an alpha ramp and finished one frame later: entering copies the
// previous band again at full strength, leaving clears it.
void CGradualEraseEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int start = 0, end = 0;
    BandOf(record, start, end);
    bool columns = ColumnsBand(record);
    std::uint32_t n = record.effectNumber;
    bool risingFactor = n == 35 || n == 38; // factor grows with the distance from the band's first line
    if (IsEntering(record)) {
        if (FrameOf(record) == 1)
            ClearAll(p);
        else
            CopyBand(p, columns, previousStart, previousEnd);
        CopyBand(p, columns, start, end);
        for (int line = start; line < end; ++line) {
            float k = static_cast<float>(line - start);
            // With a step of 10 a falling ramp runs 1.0, 0.9 down to 0.1 and a rising one 0.0 up
            // to 0.9. Either way the faint end faces the part not yet revealed.
            ScaleLine(p, columns, line, risingFactor ? k * inverseStep : 1.0f - k * inverseStep);
        }
    } else if (FrameOf(record) >= frameCount) {
        // No later frame would clear the last ramp, so the last frame wipes everything.
        ClearAll(p);
    } else {
        ClearBand(p, columns, previousStart, previousEnd);
        for (int line = start; line < end; ++line) {
            float k = static_cast<float>(line - start);
            // The entering ramp reversed: the faint end now lies next to the part already erased.
            ScaleLine(p, columns, line, risingFactor ? 1.0f - k * inverseStep : k * inverseStep);
        }
    }
    // Stored only after use, since the code above still needs the band of the frame before.
    previousStart = start;
    previousEnd = end;
    FinishAt(record, frameCount);
}

// ---- blinds ----

void CBlindsEffect::HandleLines(const AnimationRecord& record, int from, int to)
{
    _tagPicture p = PictureOf(record);
    bool rows = record.effectNumber == 13 || record.effectNumber == 15;
    int length = rows ? p.height : p.width;
    // Lines past the edge, and ranges whose end lies before their start, become empty here. The
    // callers rely on this for a short last slat and for bands that are already finished.
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (IsEntering(record)) {
        if (rows)
            CopyRows(p, from, to, from, 0, p.width);
        else
            CopyColumns(p, from, to, from, 0, p.height);
    } else if (rows) {
        ClearBox(p, 0, from, p.width, to);
    } else {
        ClearBox(p, from, 0, to, p.height);
    }
}

void CBlindsEffect::InitEffect(AnimationRecord& record)
{
    int length = record.effectNumber == 13 ? record.height : record.width;
    // A slat is a tenth of the side but at most 20 lines: a side of 300 gives 15 slats of 20, a
    // side of 105 gives 11 of 10 with the last one partly filled. Every slat advances one line per
    // frame, hence as many frames as a slat has lines.
    slatSize = std::max(1, std::min(length / 10, 20));
    slatCount = CeilDiv(length, slatSize);
    frameCount = slatSize;
}

void CBlindsEffect::ComputeFrame(AnimationRecord& record)
{
    int f = FrameOf(record);
    if (IsEntering(record) && f == 1)
        ClearAll(PictureOf(record));
    for (int i = 0; i < slatCount; ++i)
        HandleLines(record, i * slatSize + f - 1, i * slatSize + f);
    FinishAt(record, frameCount);
}

void CSepcialBlindsEffect::InitEffect(AnimationRecord& record)
{
    int length = record.effectNumber == 15 ? record.height : record.width;
    int count = length < 210 ? 10 : 20;
    // The divisors are the sums 1 + ... + 10 = 55 and 1 + ... + 20 = 210, so bands of k * b lines
    // fill the side. A side of 110 gives b = 2 and bands of 2, 4, up to 20 lines.
    double b = length < 210 ? length / 55.0 : length / 210.0;
    bandSizes.clear();
    int used = 0;
    for (int k = 1; k < count; ++k) {
        int size = static_cast<int>(k * b + 0.5);
        bandSizes.push_back(size);
        used += size;
    }
    // The last band takes what rounding left over. Sorting then puts it in its place, because
    // ComputeFrame retires the bands in list order and expects the smallest first.
    bandSizes.push_back(std::max(0, length - used));
    std::sort(bandSizes.begin(), bandSizes.end());
    step = std::max(1, static_cast<int>(std::ceil(b)));
    slatCount = count;
    frameCount = count;
    bandStart = 0;
}

// Each frame handles the next `step` lines of every band still open, then drops the first of them.
// With a side of 110, frame 3 finds bandStart at 2 + 4 = 6: the band there gets its last lines, 10
// to 12, and the next band, starting at 12, gets 16 to 18.
void CSepcialBlindsEffect::ComputeFrame(AnimationRecord& record)
{
    int f = FrameOf(record);
    if (IsEntering(record) && f == 1)
        ClearAll(PictureOf(record));
    int count = static_cast<int>(bandSizes.size());
    if (f >= 1 && f <= count) {
        int c = bandStart;
        // Moves on by one band per call, so a skipped or repeated frame would misplace all later
        // bands.
        bandStart += bandSizes[f - 1];
        for (int i = f - 1; i < count; ++i) {
            int end = c + bandSizes[i];
            HandleLines(record, c + step * (f - 1), std::min(c + step * f, end));
            c = end;
        }
    }
    FinishAt(record, frameCount);
}

void CSepcialBlindsEffect::ReleaseEffect()
{
    bandSizes.clear();
}

// ---- stacking strips ----

namespace {

bool StripsAreColumns(std::uint32_t number)
{
    return number == 82 || number == 83;
}

// Strips that arrive from the far edge and stack from the near one (82 from the left, 85 from the top).
bool StacksFromStart(std::uint32_t number)
{
    return number == 82 || number == 85;
}

} // namespace

void CStackEffect::InitEffect(AnimationRecord& record)
{
    int side = StripsAreColumns(record.effectNumber) ? record.width : record.height;
    stripSize = std::max(1, side / 10);
    stripCount = CeilDiv(side, stripSize);
    frameCount = 30;
    if (stripCount == 10) {
        // Frames per strip, 30 in total in both tables. Entering reads the list from its end, so
        // strip 0, which travels furthest, gets 5 frames; leaving reads it from the front.
        schedule = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    } else if (stripCount == 11) {
        schedule = {1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5};
    } else {
        // Sides under 90 pixels cut into more strips; the 30 frames are shared out the same way, the
        // strips placed first taking the most frames.
        schedule.assign(stripCount, 30 / std::max(1, stripCount));
        // A side of 25 makes 13 strips: 30 / 13 = 2 frames each, and the 4 left over go to the
        // last four entries, 9 * 2 + 4 * 3 = 30.
        int rest = 30 % std::max(1, stripCount);
        for (int i = stripCount - rest; i < stripCount; ++i)
            schedule[i] += 1;
    }
    placed = 0;
    frameInStrip = 1;
}

// Copies one strip from its own place in the source to `position` in the output. Strips are
// numbered from the edge they stack against, and whatever would run past the side is cut off, so a
// strip can slide in from outside.
void CStackEffect::DrawStrip(const AnimationRecord& record, int strip, int position) const
{
    _tagPicture p = PictureOf(record);
    bool columns = StripsAreColumns(record.effectNumber);
    int side = columns ? p.width : p.height;
    int start, end;
    if (StacksFromStart(record.effectNumber)) {
        start = strip * stripSize;
        end = std::min(side, start + stripSize);
    } else {
        end = side - strip * stripSize;
        start = std::max(side - (strip + 1) * stripSize, 0);
    }
    if (end <= start)
        return;
    int to = std::min(side, position + (end - start));
    if (columns)
        CopyColumns(p, position, to, start, 0, p.height);
    else
        CopyRows(p, position, to, start, 0, p.width);
}

void CStackEffect::DrawStripsInPlace(const AnimationRecord& record, int first, int last) const
{
    _tagPicture p = PictureOf(record);
    bool columns = StripsAreColumns(record.effectNumber);
    int side = columns ? p.width : p.height;
    int from, to;
    // `last` is inclusive, so the -1 passed while no strip is in place means there is nothing to
    // draw.
    if (last < first)
        return;
    if (StacksFromStart(record.effectNumber)) {
        from = first * stripSize;
        to = std::min((last + 1) * stripSize, side);
    } else {
        from = std::max(side - (last + 1) * stripSize, 0);
        to = side - first * stripSize;
    }
    if (columns)
        CopyColumns(p, from, to, from, 0, p.height);
    else
        CopyRows(p, from, to, from, 0, p.width);
}

void CStackEffect::ComputeFrame(AnimationRecord& record)
{
    if (!IsEntering(record)) {
        ComputeLeaving(record);
        return;
    }
    _tagPicture p = PictureOf(record);
    // Starting from an empty output keeps the moving strip from leaving a trail.
    ClearAll(p);
    // Has to come before the schedule is read: with every strip placed the index below would be
    // -1.
    if (FrameOf(record) >= frameCount || placed >= stripCount) {
        CopyAll(p);
        FinishAt(record, frameCount);
        return;
    }
    int side = StripsAreColumns(record.effectNumber) ? p.width : p.height;
    int s = stripSize, k = placed, t = frameInStrip;
    int d = schedule[stripCount - k - 1];
    DrawStripsInPlace(record, 0, k - 1);
    int position;
    if (StacksFromStart(record.effectNumber)) {
        // Slides from the far edge to k * s, multiplying before dividing to keep the integer steps
        // even. With a side of 100, strips of 10 and k = 0, d is 5 and the positions are 80, 60,
        // 40, 20, 0.
        position = std::max(side - (side - k * s) * t / d, k * s);
    } else {
        // The mirrored case slides from 0 up to the strip's place: for the same sizes 18, 36, 54,
        // 72, 90.
        int from = std::max(side - (k + 1) * s, 0);
        position = std::max(from * t / d, 0);
    }
    DrawStrip(record, k, position);
    if (++frameInStrip > d) {
        frameInStrip = 1;
        ++placed;
    }
    FinishAt(record, frameCount);
}

void CStackEffect::ComputeLeaving(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    ClearAll(p);
    if (FrameOf(record) >= frameCount || placed >= stripCount) {
        FinishAt(record, frameCount);
        return;
    }
    // Strips leave in the reverse order of placing: strip `moving` is on its way out, the ones before it
    // stay in place and the area of those already gone, and of the moving strip's place, is clear.
    int side = StripsAreColumns(record.effectNumber) ? p.width : p.height;
    int s = stripSize, k = placed, t = frameInStrip;
    int d = schedule[k];
    int moving = stripCount - 1 - k;
    DrawStripsInPlace(record, 0, moving - 1);
    int position;
    if (StacksFromStart(record.effectNumber)) {
        int start = moving * s, end = std::min(side, start + s);
        // Using t - 1 shows the strip still in place on its first frame. Strip 0 of a 100-line
        // side, with d = 5, is drawn at 0, 18, 36 and 54 before frame 30 leaves the output empty.
        position = start + (side - end) * (t - 1) / d;
    } else {
        int start = std::max(side - (moving + 1) * s, 0);
        position = start - start * (t - 1) / d;
    }
    DrawStrip(record, moving, position);
    if (++frameInStrip > d) {
        frameInStrip = 1;
        ++placed;
    }
    FinishAt(record, frameCount);
}

void CStackEffect::ReleaseEffect()
{
    schedule.clear();
}
