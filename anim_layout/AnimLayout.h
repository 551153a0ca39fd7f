#pragma once
// AnimLayout: the vertical layout that the download window's carousel shows its slides in, and that plays a
// transition over itself when a slide changes. Layouts name it "AnimLayout" in any case.
//
// A transition captures what the control paints now into a picture of its size, lets the effect manager
// turn that picture into frames in a blocking loop on the window thread, and shows each frame by repainting
// the control's rectangle of the window at once: while it plays the control paints only the current frame,
// blended over what lies beneath it, and none of its children.
#include "effects/WndEffect.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UIControlRegistry.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace DuiLib {

class AnimLayout : public CVerticalLayoutUI, public IUIEffectCallBack {
public:
    // Creates the control with its own effect manager (steady clock).
    AnimLayout();
    // Ends a transition that is still playing (possible only when something inside the play destroys the
    // control, e.g. its window): the running loop stops after its current pass and StartEffect returns false.
    ~AnimLayout() override;

    // "AnimLayoutUI".
    std::wstring GetClass() const override;
    // The control itself for "AnimLayout" (exact spelling), else what the vertical layout answers.
    void* GetInterface(const std::wstring& name) override;
    // Normal painting (background, border, children) when idle; while a transition plays, only the current
    // frame, alpha-blended (premultiplied, source-over) at the control's rectangle.
    void DoPaint(HDC hDC, const RECT& rcPaint) override;

    // Plays a randomly chosen entering transition (PickTransitionNumber) of what the control paints now
    // (its background image and children) and returns when it is over. False, changing nothing, when a
    // transition is already playing or nothing could be captured (no manager, empty or too small a
    // rectangle); false also when the control was destroyed during the play, in which case the caller must
    // not touch it again. A play whose window is destroyed or never existed ends after its current frame.
    // Window thread only; blocks it for the transition (frames every 50 ms by the manager's clock).
    bool StartEffect();
    // The same with a given effect number (2 to 85); false as well for a number the manager refuses. For
    // previews and tests.
    bool StartEffect(std::uint32_t effectNumber);
    // Whether a transition is playing (between the start of StartEffect's loop and the end callback).
    bool IsPlaying() const { return playing; }
    // Replaces the effect manager, e.g. by one with its own clock. Ignored for null and while playing. The
    // control owns the manager from then on and frees it after removing its animations.
    void SetEffectManager(std::unique_ptr<IUIEffect> manager);

    // IUIEffectCallBack, called by the manager's loop on the window thread.
    // Nothing.
    void OnEffectBegin(const void* owner, std::uint32_t effectNumber) override;
    // For a non-null owner: ends the transition (normal painting again, the captured picture freed) and
    // invalidates the control.
    void OnEffectEnd(const void* owner, std::uint32_t effectNumber) override;
    // Repaints the control's rectangle of the window synchronously, so the current frame is on screen when
    // this returns. When the window is gone it ends the transition instead.
    void OnEffectDraw() override;

private:
    struct _tagManagerRelease {
        void operator()(IUIEffect* manager) const;
    };
    using EffectManagerPtr = std::unique_ptr<IUIEffect, _tagManagerRelease>;
    struct _tagBitmapRelease {
        void operator()(HBITMAP bitmap) const;
    };
    using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, _tagBitmapRelease>;
    // What StartEffect keeps on its stack while the loop runs, so a control destroyed inside the loop can
    // hand its manager over to the running call instead of freeing it under the loop.
    struct _tagPlay {
        bool controlGone = false;
        EffectManagerPtr orphanedManager;
    };

    // Captures, adds the animation (number 0: picked at random after the capture) and runs the loop.
    bool Play(std::uint32_t effectNumber);
    // Back to normal painting: frees the capture and invalidates the control.
    void EndPlay();

    bool playing = false;
    // The picture the effects write their frames into; exists exactly while playing.
    BitmapPtr captureBitmap;
    // Declared after the capture so that it goes first: its animations point into the capture.
    EffectManagerPtr effectManager;
    _tagPlay* activePlay = nullptr;
};

} // namespace DuiLib

// Registers AnimLayout with `registry` for the element "AnimLayout" in any case. Programs and tools that
// build layouts naming it call this once at start, with the registry they build from.
void RegisterAnimLayout(DuiLib::CControlRegistry& registry);
