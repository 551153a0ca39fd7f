/*
 * Turns an effect request into a record ready to play. PrepareAnimationRecord checks the request,
 * copies its picture, gets the effect object from CreateEffect and lets that object initialise
 * itself on the filled record. The record then owns the picture copy and the effect, while the
 * output pixels stay the caller's.
 */
#include "effects/Effect.h"
#include "effects/LineEffects.h"
#include "effects/PixelEffects.h"
#include "effects/SlideEffects.h"
#include "effects/WarpedEffects.h"
#include "effects/WipeEffects.h"

#include <cstring>
#include <limits>
#include <new>

std::unique_ptr<IEffect> CreateEffect(std::uint32_t n)
{
    // Both ends are inclusive: in(2, 5) accepts 2, 3, 4 and 5.
    auto in = [n](std::uint32_t first, std::uint32_t last) { return n >= first && n <= last; };
    // The constructors get no number, so a class that serves a range has to tell its variants
    // apart by record.effectNumber; 7 and 10 both yield the same plain CSlideEffect.
    if (in(2, 5)) return std::make_unique<CFlipEffect>();
    if (n == 6) return std::make_unique<CMosaicEffect>();
    if (in(7, 10)) return std::make_unique<CSlideEffect>();
    if (in(11, 12)) return std::make_unique<CBandSlideEffect>();
    if (in(13, 14)) return std::make_unique<CBlindsEffect>();
    if (in(15, 16)) return std::make_unique<CSepcialBlindsEffect>();
    if (in(17, 20)) return std::make_unique<CScanEffect>();
    if (in(21, 24)) return std::make_unique<CInertiaSlideEffect>();
    if (n == 25) return std::make_unique<CFadeEffect>();
    if (n == 26) return std::make_unique<CZoomEffect>();
    if (n == 27) return std::make_unique<CShrinkEffect>();
    if (n == 28) return std::make_unique<CSwingEffect>();
    if (n == 29) return std::make_unique<CFunnelEffect>();
    if (n == 30) return std::make_unique<CNoiseEffect>();
    if (in(31, 34)) return std::make_unique<CCubeEffect>();
    if (in(35, 38)) return std::make_unique<CGradualEraseEffect>();
    if (in(39, 42)) return std::make_unique<CPushEffect>();
    if (n == 43) return std::make_unique<CDissolveEffect>();
    if (n == 44) return std::make_unique<CCurtainEffect>();
    if (in(45, 48)) return std::make_unique<CTriangularprismEffect>();
    if (in(49, 52)) return std::make_unique<CCubeInsideEffect>();
    if (in(53, 56)) return std::make_unique<CSpatialmotionEffect>();
    if (n == 57) return std::make_unique<CPatchFlipEffect>();
    if (in(58, 61)) return std::make_unique<CSpatialRotateEffect>();
    if (n == 62) return std::make_unique<CDoorEffect>();
    if (n == 63) return std::make_unique<CWhirlPoolEffect>();
    if (n == 64) return std::make_unique<CScatterEffect>();
    if (n == 65) return std::make_unique<CColorFadeEffect>();
    if (in(66, 73)) return std::make_unique<CDampSlideEffect>();
    if (n == 74) return std::make_unique<CClockWipeEffect>();
    if (n == 75) return std::make_unique<CPinWheelEffect>();
    if (n == 76) return std::make_unique<CPagePeelEffect>();
    if (n == 77) return std::make_unique<CBlurEffect>();
    if (n == 78) return std::make_unique<CWaveEffect>();
    if (n == 79) return std::make_unique<CZoomBlurEffect>();
    if (in(80, 81)) return std::make_unique<CFoldEffect>();
    if (in(82, 85)) return std::make_unique<CStackEffect>();
    // Reached for 0, 1 and numbers above 85; the ranges before it leave no gap.
    return nullptr;
}

bool PrepareAnimationRecord(AnimationRecord& record, const EffectRequest& request)
{
    if (request.effectNumber < 2 || request.effectNumber > 85 || !request.pixels)
        return false;
    if (request.width < kMinEffectSide || request.height < kMinEffectSide)
        return false;
    // Effects index pixels with 32-bit integers.
    if (static_cast<long long>(request.width) * request.height > std::numeric_limits<std::int32_t>::max() / 4)
        return false;
    // Only the request part is assigned; source, effect, frameIndex and finished keep their values
    // until both allocations have succeeded.
    static_cast<EffectRequest&>(record) = request;
    // The limit above allows at most 536,870,911 pixels, so count * 4 stays below 2^31 bytes.
    std::size_t count = static_cast<std::size_t>(request.width) * request.height;
    // With nothrow a failed picture allocation gives null and ends in the false return instead of
    // an exception.
    std::unique_ptr<std::uint32_t[]> source(new (std::nothrow) std::uint32_t[count]);
    std::unique_ptr<IEffect> effect = CreateEffect(request.effectNumber);
    if (!source || !effect)
        return false;
    std::memcpy(source.get(), request.pixels, count * 4);
    record.source = std::move(source);
    record.frameIndex = 0;
    record.finished = 0;
    record.effect = std::move(effect);
    // InitEffect comes last because it works on the whole record and may already change pixels;
    // source must hold the untouched picture by then.
    record.effect->InitEffect(record);
    return true;
}
