/*
 * Keeps the animation records and plays them in passes. AddAnimation queues a prepared record, and
 * RunAnimations computes the frames that are due, reports them once, takes out the finished
 * records, sleeps and reads the clock again. Records leave by removal, by finishing or with the
 * manager, and Free releases their source and effect each time. Clock and sleep are passed in, so
 * playback can run on a simulated time.
 */
#include "effects/WndEffect.h"

#include <thread>

namespace {
// Taken during static initialisation, as close to the process start as a library can get.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();
}

std::uint64_t CWndEffect::ProcessMilliseconds()
{
    auto elapsed = std::chrono::steady_clock::now() - g_processStart;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

CWndEffect::CWndEffect()
    : CWndEffect(&CWndEffect::ProcessMilliseconds,
                 [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CWndEffect::CWndEffect(Clock clock, Sleep sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

CWndEffect::~CWndEffect()
{
    RemoveAllAnimations();
}

void CWndEffect::Free(AnimationRecord& record)
{
    record.source.reset();
    if (record.effect) {
        record.effect->ReleaseEffect();
        record.effect.reset();
    }
}

bool CWndEffect::AddAnimation(const EffectRequest& request)
{
    AnimationRecord record;
    // A record that could not be prepared is a local and goes away here, leaving the list
    // unchanged.
    if (!PrepareAnimationRecord(record, request))
        return false;
    records_.push_back(std::move(record));
    return true;
}

bool CWndEffect::RemoveAnimation(const void* owner)
{
    bool removed = false;
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->owner == owner) {
            Free(*it);
            it = records_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool CWndEffect::RemoveAllAnimations()
{
    for (AnimationRecord& record : records_)
        Free(record);
    records_.clear();
    return true;
}

bool CWndEffect::RunAnimations(IUIEffectCallBack* callback)
{
    if (!callback)
        return false;
    // All records share this starting time, whenever they were added.
    std::uint64_t start = clock_();
    std::uint64_t elapsed = 0;
    while (!records_.empty()) {
        bool computed = false;
        for (AnimationRecord& record : records_) {
            if (record.frameIndex == 0) {
                record.frameIndex = 1;
                record.effect->ComputeFrame(record);
                callback->OnEffectBegin(record.owner, record.effectNumber);
                // With an interval of 40, frame 2 is due at 40 ms and frame 3 at 80 ms. A pass
                // advances a record by one frame at most, so a late one catches up over several
                // passes without skipping frames.
                computed = true;
            } else if (record.frameInterval == 0 || elapsed / record.frameInterval >= record.frameIndex) {
                ++record.frameIndex;
                record.effect->ComputeFrame(record);
                computed = true;
            }
        }
        // A pass that computed no frame has nothing new to show: the passes between two frames only wait.
        if (computed)
            callback->OnEffectDraw();
        // Finished records leave the list before their end callback, so a callback never sees a record
        // that is being freed.
        std::list<AnimationRecord> done;
        for (auto it = records_.begin(); it != records_.end();) {
            // The successor is taken first, because splicing moves the node and its iterator into
            // the other list.
            auto next = std::next(it);
            if (it->finished)
                done.splice(done.end(), records_, it);
            it = next;
        }
        for (AnimationRecord& record : done) {
            callback->OnEffectEnd(record.owner, record.effectNumber);
            Free(record);
        }
        // Keeps the waiting passes from spinning at full speed.
        sleep_(1);
        elapsed = clock_() - start;
    }
    return true;
}
