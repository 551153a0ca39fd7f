/*
 * Changes the picture by single pixels, by tiles or through filters combined with an alpha factor.
 * InitEffect sets the frame count and prepares tables, buffers or the random generator;
 * ComputeFrame derives the strength from the frame number and applies it, and ReleaseEffect, where
 * there is one, drops what was prepared. Mosaic, dissolve, noise, colour fade, wave and the
 * leaving fade build on earlier frames, so those must run once each and in order. The two blurs
 * and the whirl compute every frame anew from the source.
 */
#include "effects/PixelEffects.h"

#include "effects/EffectRandom.h"
#include "effects/EffectSupport.h"
#include "effects/Filters.h"

using namespace effects;

namespace {

// After this many draws in a row that all hit used entries, the next free entry after the last draw is
// taken, so a generator that cannot reach some entry still ends the effect.
constexpr int kMaxMisses = 100000;

// The zoom blur's sample counts: 36 - 9 f entering and 9 f leaving, so at most 27.
constexpr int kMostZoomSamples = 27;

} // namespace

// ---- mosaic ----

void CMosaicEffect::InitEffect(AnimationRecord& record)
{
    // Tiles are square and sized by the longer side: 640 by 480 gives tiles of 64, 10 columns and
    // 8 rows, the last row half height. One tile per frame makes 80 frames.
    tileWidth = tileHeight = std::max(1, std::max(record.width, record.height) / 10);
    columns = CeilDiv(record.width, tileWidth);
    rows = CeilDiv(record.height, tileHeight);
    usedTiles.assign(static_cast<std::size_t>(columns) * rows, 0);
    frameCount = columns * rows;
    EffectSrandFromTime();
}

void CMosaicEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    if (IsEntering(record) && FrameOf(record) == 1)
        ClearAll(p);
    // Keeps the search below finite: with one tile used per frame, a free one remains up to
    // frameCount. Without a free tile neither loop would end.
    if (FrameOf(record) <= frameCount) {
        int column = 0, row = 0, misses = 0;
        for (;;) {
            column = EffectRand() % columns;
            row = EffectRand() % rows;
            if (!usedTiles[static_cast<std::size_t>(row) * columns + column])
                break;
            if (++misses >= kMaxMisses) {
                std::size_t i = static_cast<std::size_t>(row) * columns + column;
                while (usedTiles[i])
                    i = (i + 1) % usedTiles.size();
                row = static_cast<int>(i / columns);
                column = static_cast<int>(i % columns);
                break;
            }
        }
        usedTiles[static_cast<std::size_t>(row) * columns + column] = 1;
        int x0 = column * tileWidth, y0 = row * tileHeight;
        // Tiles in the last column or row may reach past the picture and are cut here.
        int x1 = std::min(x0 + tileWidth, p.width), y1 = std::min(y0 + tileHeight, p.height);
        if (IsEntering(record))
            CopyColumns(p, x0, x1, x0, y0, y1);
        else
            ClearBox(p, x0, y0, x1, y1);
    }
    FinishAt(record, frameCount);
}

void CMosaicEffect::ReleaseEffect()
{
    usedTiles.clear();
}

// ---- dissolve ----

void CDissolveEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 8;
    pixelCount = record.width * record.height;
    usedPixels.assign(static_cast<std::size_t>(pixelCount), 0);
    // The division drops up to seven pixels: 100 pixels give 12 per frame, 96 after eight frames.
    pixelsPerFrame = pixelCount / 8;
    EffectSrandFromTime();
}

void CDissolveEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    bool entering = IsEntering(record);
    // Has to stay ahead of the draw loop: when the pixel count is a multiple of 8, eight frames
    // use up every entry and a further search would not end.
    if (EndPastLastFrame(record, p, frameCount))
        return;
    if (entering && f == 1)
        ClearAll(p);
    for (int taken = 0; taken < pixelsPerFrame; ++taken) {
        int index = 0, misses = 0;
        for (;;) {
            int a = EffectRand();
            int b = EffectRand();
            // A product of two draws reaches indexes beyond a single draw's range. Zero draws lead
            // to index 0, and repeated hits are caught by the miss count.
            index = (a * b) % pixelCount;
            if (!usedPixels[index])
                break;
            if (++misses >= kMaxMisses) {
                while (usedPixels[index])
                    index = (index + 1) % pixelCount;
                break;
            }
        }
        usedPixels[index] = 1;
        if (entering)
            p.out[index] = p.src[index];
        else
            p.out[index] &= 0x00ffffffu;
    }
}

void CDissolveEffect::ReleaseEffect()
{
    usedPixels.clear();
}

// ---- noise ----

void CNoiseEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 25;
    amplitude = IsEntering(record) ? 100 : 0;
    EffectSrandFromTime();
}

void CNoiseEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    CopyAll(p);
    // Changed before use, so entering runs from 96 at frame 1 to 0 at frame 25 and leaving from 4
    // to 100. Copying the source first keeps the noise of earlier frames from adding up.
    amplitude += IsEntering(record) ? -4 : 4;
    std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    for (std::size_t i = 0; i < count; ++i) {
        // Maps a draw of 0 to -1 and one of 32767 to about 1, then scales by the amplitude.
        int n = static_cast<int>((EffectRand() * 6.1037019e-5 - 1.0) * amplitude);
        std::uint32_t pixel = p.out[i];
        std::uint32_t result = pixel & 0xff000000u;
        for (int c = 0; c < 3; ++c) {
            // One offset serves all three colours. Sums wrap within the byte instead of stopping
            // at its limits: 250 + 10 gives 4, and 5 - 10 gives 251.
            std::uint32_t value = ((pixel >> (8 * c)) + static_cast<std::uint32_t>(n)) & 0xffu;
            result |= value << (8 * c);
        }
        p.out[i] = result;
    }
    FinishAt(record, frameCount);
}

// ---- fading family ----

void CFadeEffect::InitEffect(AnimationRecord&)
{
    frameCount = 10;
}

void CFadeEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    double f = FrameOf(record);
    if (IsEntering(record)) {
        CopyAll(p);
        ScalePictureAlpha(p.out, p.width, p.height, f * 0.1);
    } else {
        // Leaving does not copy the source again, so the factors multiply up: 0.9, then 0.9 * 0.8
        // = 0.72, down to 0 at frame 10.
        ScalePictureAlpha(p.out, p.width, p.height, 1.0 - f * 0.1);
    }
    FinishAt(record, frameCount);
}

void CColorFadeEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 13;
    // Entering begins with the saturation lowered, which the positive increments in ComputeFrame
    // then raise again.
    if (IsEntering(record))
        AdjustSaturation(record.pixels, record.width, record.height, -200);
}

void CColorFadeEffect::ComputeFrame(AnimationRecord& record)
{
    int f = FrameOf(record);
    // Increments add up in record.pixels, which is not reloaded here: 60, 55 down to 0 entering,
    // -5, -10 down to -65 leaving.
    int increment = IsEntering(record) ? (13 - f) * 5 : -5 * f;
    AdjustSaturation(record.pixels, record.width, record.height, std::clamp(increment, -255, 255));
    FinishAt(record, frameCount);
}

void CBlurEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 10;
    scratch.Reserve(record.width, record.height);
}

void CBlurEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    CopyAll(p);
    // The last frame skips the filter: entering keeps the plain copy, leaving clears it.
    if (f >= frameCount) {
        if (!IsEntering(record))
            ClearAll(p);
    } else if (IsEntering(record)) {
        // The blur falls from 9 to 1 while alpha rises from 205/255 to 245/255; leaving goes from
        // 0 to 8 with alpha falling from 255/255 to 215/255.
        GaussianBlur(p.out, p.width, p.height, 10 - f, 2.0, scratch);
        ScalePictureAlpha(p.out, p.width, p.height, (5.0 * f + 200.0) / 255.0);
    } else {
        GaussianBlur(p.out, p.width, p.height, f - 1, 2.0, scratch);
        ScalePictureAlpha(p.out, p.width, p.height, (260.0 - 5.0 * f) / 255.0);
    }
    FinishAt(record, frameCount);
}

void CBlurEffect::ReleaseEffect()
{
    scratch = CBlurScratch();
}

void CZoomBlurEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 4;
    blur.SetSource(record.source.get(), record.width, record.height);
    // The table must cover the largest count ComputeFrame asks for, so a change to the factor 9 or
    // to frameCount has to reach the constant too.
    blur.Tabulate(kMostZoomSamples);
}

void CZoomBlurEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    if (IsEntering(record)) {
        // Counts run 27, 18, 9, 0, and alpha reaches 255/255 at frame 4, so entering needs no
        // separate last frame.
        blur.Apply(p.out, 36 - 9 * f);
        ScalePictureAlpha(p.out, p.width, p.height, (25.0 * f + 155.0) / 255.0);
    } else if (f >= frameCount) {
        ClearAll(p);
    } else {
        blur.Apply(p.out, 9 * f);
        ScalePictureAlpha(p.out, p.width, p.height, (255.0 - 25.0 * f) / 255.0);
    }
    FinishAt(record, frameCount);
}

void CZoomBlurEffect::ReleaseEffect()
{
    blur = CRadialZoomBlur();
}

void CWhirlPoolEffect::InitEffect(AnimationRecord& record)
{
    // Entering reaches a twist of 0 at frame 10. Leaving starts from 0, reaches 0.9 at frame 10
    // and needs one more frame to end empty.
    frameCount = IsEntering(record) ? 10 : 11;
}

void CWhirlPoolEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    ClearAll(p);
    if (IsEntering(record))
        Whirl(p.src, p.width, p.height, p.out, static_cast<float>((10 - f) * 0.1));
    else if (f < frameCount)
        Whirl(p.src, p.width, p.height, p.out, static_cast<float>((f - 1) * 0.1));
    FinishAt(record, frameCount);
}

void CWaveEffect::InitEffect(AnimationRecord& record)
{
    frameCount = 51;
    ripple = std::make_unique<RippleField>(record.width, record.height);
    ripple->Drop();
    // The settling steps only prepare the field; they are run back to back.
    for (int i = 0; i < 5; ++i)
        ripple->Step(record.source.get(), record.pixels);
}

void CWaveEffect::ComputeFrame(AnimationRecord& record)
{
    _tagPicture p = PictureOf(record);
    int f = FrameOf(record);
    if (f >= frameCount) {
        if (IsEntering(record))
            CopyAll(p);
        else
            ClearAll(p);
    } else {
        // Each call advances the ripple by one step, so the field depends on how many frames have
        // run, not on f.
        ripple->Step(p.src, p.out);
        // Entering climbs to 50 / 58 = 0.86 before frame 51 shows the full picture; leaving falls
        // from 250/255 to 5/255 before it is cleared.
        double factor = IsEntering(record) ? f / 58.0 : (255.0 - 5.0 * f) / 255.0;
        ScalePictureAlpha(p.out, p.width, p.height, factor);
    }
    FinishAt(record, frameCount);
}

void CWaveEffect::ReleaseEffect()
{
    // The check lets this run without a field, for instance a second time.
    if (ripple)
        ripple->Release();
    ripple.reset();
}
