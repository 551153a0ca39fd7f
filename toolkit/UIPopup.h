#pragma once
// A popup: a part of a window that opens above everything else and takes the input while it is open (a
// combo box's list). The paint manager holds the open popup (one at a time), routes the window's input to
// it first and paints it last; the control that opened it owns it.
#include "toolkit/UIDefs.h"

namespace DuiLib {

class CControlUI;
struct TEventUI;

class IPopupUI {
public:
    virtual ~IPopupUI() = default;
    // The control that opened the popup and owns it; the manager forgets the popup when this control goes.
    virtual CControlUI* GetPopupOwner() const = 0;
    // Input (mouse events in client coordinates, key downs) while the popup is open; true when the popup took
    // the event, false to let it go on to the controls. UI thread only.
    virtual bool DoPopupEvent(TEventUI& event) = 0;
    // Paints the popup above the tree, on the window's picture.
    virtual void PaintPopup(HDC hDC) = 0;
    // Closes the popup without a choice (Tab, a resize, the window closing); the popup tells the manager
    // (SetPopup(nullptr)) as it closes.
    virtual void ClosePopup() = 0;
};

} // namespace DuiLib
