#pragma once
// The effect manager: a list of running animations, one per request, played frame by frame in a blocking
// loop on the calling thread, with the caller told through IUIEffectCallBack. Free of any window toolkit:
// the caller shows frames from its own buffer when OnEffectDraw comes.
#include "effects/Effect.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>

class IUIEffectCallBack {
public:
    // The animation of owner has computed its first frame.
    virtual void OnEffectBegin(const void* owner, std::uint32_t effectNumber) = 0;
    // The animation of owner has finished and is about to be removed.
    virtual void OnEffectEnd(const void* owner, std::uint32_t effectNumber) = 0;
    // A pass of the play loop has computed at least one new frame; the frames are to be shown before this
    // returns. Passes that compute nothing (waiting for the next frame's time) do not call it.
    virtual void OnEffectDraw() = 0;

protected:
    ~IUIEffectCallBack() = default;
};

class IUIEffect {
public:
    // Copies the picture, creates the effect and initialises it (which may already change the pixels).
    // False, adding nothing, for a number outside 2 to 85, a side under kMinEffectSide, a null buffer or a
    // failed allocation. The caller keeps owning request.pixels and must keep it alive while it plays.
    virtual bool AddAnimation(const EffectRequest& request) = 0;
    // Removes every animation of owner without callbacks; true when at least one was removed.
    virtual bool RemoveAnimation(const void* owner) = 0;
    // Removes every animation without callbacks; always true.
    virtual bool RemoveAllAnimations() = 0;
    // Plays every animation to its end, blocking; false at once for a null callback, else true.
    // Callbacks run on this thread. They must not add animations; OnEffectDraw and OnEffectEnd may remove
    // them (the loop then ends once the list is empty), OnEffectBegin must not.
    virtual bool RunAnimations(IUIEffectCallBack* callback) = 0;
    virtual ~IUIEffect() = default;
};

class CWndEffect : public IUIEffect {
public:
    // Milliseconds of elapsed time; the default counts from process start on the monotonic clock.
    using Clock = std::function<std::uint64_t()>;
    // Sleeps for the given milliseconds; the default really sleeps.
    using Sleep = std::function<void(std::uint32_t)>;

    CWndEffect();
    CWndEffect(Clock clock, Sleep sleep);
    ~CWndEffect() override;
    CWndEffect(const CWndEffect&) = delete;
    CWndEffect& operator=(const CWndEffect&) = delete;

    bool AddAnimation(const EffectRequest& request) override;
    bool RemoveAnimation(const void* owner) override;
    bool RemoveAllAnimations() override;
    bool RunAnimations(IUIEffectCallBack* callback) override;

    // Number of animations in the list.
    std::size_t AnimationCount() const { return records_.size(); }

    // Milliseconds since the process started, from the monotonic clock.
    static std::uint64_t ProcessMilliseconds();

private:
    static void Free(AnimationRecord& record);

    std::list<AnimationRecord> records_;
    Clock clock_;
    Sleep sleep_;
};
