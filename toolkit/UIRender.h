#pragma once
// Drawing services shared by the controls and by custom controls: colours, images, text (Pango), text
// measurement, and rendering a control into a 32-bit picture.
#include "toolkit/UIManager.h"

#include <string>

namespace DuiLib {

class CControlUI;

class CRenderEngine {
public:
    // Fills `rc` with an ARGB colour (alpha-blended over what is there).
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
    static void DrawRect(HDC hDC, const RECT& rc, int size, DWORD color);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int size, int width, int height, DWORD color);
    static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color);
    // Draws an image attribute string (see CControlUI::SetBkImage) into `rcItem`; false when the image
    // cannot be loaded or the string names no file.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                const std::wstring& image);
    // Draws plain text in font `iFont` with the DT_* style (alignment, DT_SINGLELINE, DT_WORDBREAK,
    // DT_END_ELLIPSIS). With DT_CALCRECT nothing is drawn and `rc` gets the text's extent.
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, const std::wstring& text, DWORD color,
                         int iFont, UINT uStyle);
    // Like DrawText, for text with the markup <f N>, <c #RRGGBB>, <b>, <n> and their closing tags.
    static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, const std::wstring& text,
                             DWORD color, int iFont, UINT uStyle);
    // Width and height of `text` on one line in font `iFont` of the manager (line breaks are not
    // interpreted); (0, 0) for an empty text or a null manager.
    static SIZE GetTextSize(HDC hDC, CPaintManagerUI* pManager, const std::wstring& text, int iFont, UINT uStyle = 0);
    // Renders `pControl` and its children, as they would be painted now, into a new picture of the size of
    // `rc` (the control's rectangle): premultiplied ARGB32, rows top to bottom, row length width × 4, pixel
    // memory writable through GetBitmapBits. The caller frees it with DeleteObject. Null when the size is
    // empty or the control or manager is missing.
    static HBITMAP GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc);
    // Pixel memory, width and height of a bitmap (null / 0 for a null bitmap). Call MarkBitmapDirty after
    // writing to the memory directly and before painting the bitmap.
    static BYTE* GetBitmapBits(HBITMAP hBitmap);
    static int GetBitmapWidth(HBITMAP hBitmap);
    static int GetBitmapHeight(HBITMAP hBitmap);
    static void MarkBitmapDirty(HBITMAP hBitmap);
    // Blends a premultiplied bitmap over `hDC` at (x, y) with per-pixel alpha and a constant alpha 0..255.
    static void AlphaBlendBitmap(HDC hDC, int x, int y, HBITMAP hBitmap, BYTE constantAlpha = 255);
    // Converts toolkit markup to Pango markup (exposed for tests).
    static std::string HtmlToPangoMarkup(const std::wstring& text, CPaintManagerUI* pManager);
};

} // namespace DuiLib
