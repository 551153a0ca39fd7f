#pragma once
// The carousel's slides on a download window layout, without the window: what the window's NextSlide shows
// before the transition plays, and what review tools draw.
#include "toolkit/UIManager.h"

#include <string>

// Shows slide `slide` (1 to 4) in `manager`'s tree: its caption (translated and placed) and its picture as
// the background of "AnimLayout". Out-of-range numbers do nothing. Window thread.
void ShowSlideOn(DuiLib::CPaintManagerUI& manager, int slide);
// Sets the caption's title and text (translated) and places them right-aligned at x 608 from y 95 down, the
// text 30 pixels below the title, each control keeping the width the layout gives it.
void ShowCaptionOn(DuiLib::CPaintManagerUI& manager, const std::wstring& title, const std::wstring& text);
