#pragma once
// AnimLayout: the vertical layout that the download window's carousel shows its slides in, and that plays a
// transition over itself when a slide changes. Layouts name it "AnimLayout" in any case.
#include "toolkit/UIContainer.h"

namespace DuiLib {

class AnimLayout : public CVerticalLayoutUI {
public:
    // "AnimLayoutUI".
    std::wstring GetClass() const override;
    // The control itself for "AnimLayout" (exact spelling), else what the vertical layout answers.
    void* GetInterface(const std::wstring& name) override;

    // Plays a randomly chosen entering transition of what the control paints now (its background image and
    // children) and returns when it is over. False when a transition is already playing or nothing could
    // be captured; the control then simply paints its new content. Window thread only.
    bool StartEffect();
};

} // namespace DuiLib

// Registers AnimLayout with the control registry for the element "AnimLayout" in any case. Programs and
// tools that build layouts naming it call this once at start, before building them.
void RegisterAnimLayout();
