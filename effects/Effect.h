#pragma once
// The effect contract: the record an animation is played through, the effect interface every transition
// implements, and the factory that turns an effect number into an effect object.
//
// Pictures are width x height pixels of 4 bytes (blue, green, red, alpha; premultiplied alpha), rows from
// top to bottom, each row directly after the previous one. A pixel is held as one 32-bit word in native
// (little-endian) order, so the word reads 0xAARRGGBB.
#include <bit>
#include <cstdint>
#include <memory>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian BGRA words");

class IEffect;

// What a caller passes to IUIEffect::AddAnimation.
struct EffectRequest {
    const void* owner = nullptr;     // identifies the requester in callbacks and in RemoveAnimation
    void* bitmap = nullptr;          // carried along, not used by the manager or the effects
    void* memoryDC = nullptr;        // carried along, not used by the manager or the effects
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t* pixels = nullptr; // the output buffer, width x height pixels; owned by the caller
    std::uint32_t effectNumber = 0;  // 2 to 85
    std::uint32_t frameInterval = 50; // milliseconds between two frames
    std::int32_t entering = 1;       // 1: the picture enters (shown at the end); 0: it leaves
};

// The manager's copy of a request and the state of one running animation.
struct AnimationRecord : EffectRequest {
    std::unique_ptr<std::uint32_t[]> source; // the untouched picture, copied when the animation is added
    std::uint32_t frameIndex = 0;            // frame being computed, from 1; 0 before the first frame
    std::int32_t finished = 0;               // set by the effect in the call that computes its last frame
    std::unique_ptr<IEffect> effect;
};

class IEffect {
public:
    // Computes frame record.frameIndex into record.pixels; sets record.finished with the last frame.
    virtual void ComputeFrame(AnimationRecord& record) = 0;
    // Prepares for this animation (frame count, tables, scratch pictures); may already change
    // record.pixels, and record.source for the page peel. Called once before the first frame.
    virtual void InitEffect(AnimationRecord& record) = 0;
    // Frees what InitEffect allocated. Called once after the last frame.
    virtual void ReleaseEffect() = 0;
    virtual ~IEffect() = default;
};

// The base of every effect: all operations do nothing; frameCount is the number of frames planned.
class CEffect : public IEffect {
public:
    void ComputeFrame(AnimationRecord&) override {}
    void InitEffect(AnimationRecord&) override {}
    void ReleaseEffect() override {}
    std::int32_t frameCount = 0;
};

// The smallest side, in pixels, that an animation accepts: several effects cut the picture into tenths.
constexpr std::int32_t kMinEffectSide = 10;

// A new effect object for effectNumber, or null for a number outside 2 to 85.
std::unique_ptr<IEffect> CreateEffect(std::uint32_t effectNumber);

// Fills record from request: copies the picture into record.source, creates the effect and calls its
// InitEffect. Returns false, leaving record without source and effect, for an effect number outside
// 2 to 85, a null pixel buffer, a side under kMinEffectSide or a picture too large to copy.
bool PrepareAnimationRecord(AnimationRecord& record, const EffectRequest& request);
