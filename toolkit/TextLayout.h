#pragma once
// Internal: Pango layouts in a paint manager's fonts, for controls that need more than drawing (the edit's
// caret).
#include "toolkit/UIManager.h"

#include <string>

typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

// A layout of `text` in font `iFont` (markup when `markup`), for the Cairo context; free with g_object_unref.
PangoLayout* CreateTextLayout(cairo_t* cr, CPaintManagerUI* pManager, const std::wstring& text, int iFont, bool markup);

} // namespace DuiLib
