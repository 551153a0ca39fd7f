#pragma once
// The state-image part of the controls whose picture follows their state (buttons, combos, edits): the
// layout's normalimage, hotimage, pushedimage, focusedimage and disabledimage, the one rule that picks
// among them, and the hover tracking that sets and clears UISTATE_HOT.
#include "toolkit/UIControl.h"

#include <string>
#include <vector>

namespace DuiLib {

class CStateImages {
public:
    // Takes a layout attribute that names one of the five pictures; false for any other attribute.
    bool SetAttribute(const std::wstring& name, const std::wstring& value);
    // The picture for a control in `state` (UISTATE_* bits): the first of disabled, pushed, hot and focused
    // whose bit is set and for which the skin gives a picture; else the normal picture (empty when none).
    const std::wstring& Pick(UINT state) const;
    // Whether the skin gives a picture for the focused state.
    bool HasFocusedImage() const { return !m_focused.empty(); }
    // Draws the picked picture over the control; when that one cannot be drawn, the normal picture.
    // False when nothing was drawn.
    bool Draw(CControlUI& control, HDC hDC, UINT state) const;

    // The five attribute names.
    static const wchar_t* const kAttributeNames[5];

private:
    std::wstring m_normal, m_hot, m_pushed, m_focused, m_disabled;
};

// The five picture attributes as attribute-table entries of control class TControl, which keeps its
// pictures in `images` (a member pointer taken where the member is accessible); the control is repainted
// after a change when `repaint` is true.
template <class TControl>
std::vector<CAttributeTable::_tagEntry> StateImageAttributes(CStateImages TControl::*images, bool repaint)
{
    std::vector<CAttributeTable::_tagEntry> entries;
    for (const wchar_t* name : CStateImages::kAttributeNames) {
        std::wstring key = name;
        entries.push_back(AttributeOf<TControl>(name, [images, repaint, key](TControl& c, const std::wstring& v) {
            (c.*images).SetAttribute(key, v);
            if (repaint)
                c.Invalidate();
        }));
    }
    return entries;
}

// The state bits a control is drawn in: `inputBits` (UISTATE_HOT, UISTATE_PUSHED as its input set them)
// with UISTATE_DISABLED and UISTATE_FOCUSED taken from the control.
UINT VisualState(const CControlUI& control, UINT inputBits);

// Mouse entering or leaving the control: sets (only while the control is enabled) or clears UISTATE_HOT in
// `inputBits` and repaints the control. False, changing nothing, for any other event.
bool TrackHover(CControlUI& control, const TEventUI& event, UINT& inputBits);

} // namespace DuiLib
