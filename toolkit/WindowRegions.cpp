// Window regions: round rectangles, the shape they give a native window and the test of a point against them.
#include "toolkit/WindowTable.h"

#include "toolkit/backend/SdlBackend.h"

#include <algorithm>
#include <vector>

namespace DuiLib {

using namespace WindowTable;

namespace WindowSystem {

bool GetRegion(HWND hWnd, _tagRegion* region)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec || !rec->hasRegion)
        return false;
    *region = rec->region;
    return true;
}

bool InsideRegion(const _tagRegion& region, int x, int y)
{
    // The region covers [left, right - 1) × [top, bottom - 1), as a Win32 round-rectangle region does.
    const RECT& r = region.rc;
    if (x < r.left || y < r.top || x >= r.right - 1 || y >= r.bottom - 1)
        return false;
    double rx = region.ellipseWidth / 2.0, ry = region.ellipseHeight / 2.0;
    if (rx <= 0 || ry <= 0)
        return true;
    double px = x + 0.5, py = y + 0.5;
    double cx = px < r.left + rx ? r.left + rx : (px > r.right - 1 - rx ? r.right - 1 - rx : px);
    double cy = py < r.top + ry ? r.top + ry : (py > r.bottom - 1 - ry ? r.bottom - 1 - ry : py);
    double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace WindowSystem

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    auto* region = new _tagRegion;
    region->rc = RECT{x1, y1, x2, y2};
    region->ellipseWidth = w;
    region->ellipseHeight = h;
    return region;
}

namespace {

// The window-sized mask of `region`, one byte per pixel (1 inside). A round rectangle is convex, so each row is
// inside on one run, found from both ends with the pixel test itself instead of testing every pixel.
std::vector<BYTE> RegionMask(const _tagRegion& region, int width, int height)
{
    std::vector<BYTE> mask(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        int left = 0;
        while (left < width && !WindowSystem::InsideRegion(region, left, y))
            ++left;
        int right = width;
        while (right > left && !WindowSystem::InsideRegion(region, right - 1, y))
            --right;
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * width + left, right - left, BYTE(1));
    }
    return mask;
}

} // namespace

int SetWindowRgn(HWND hWnd, HRGN hRgn, bool bRedraw)
{
    _tagWindowRecord* rec = Find(hWnd);
    if (!rec)
        return 0;
    rec->hasRegion = hRgn != nullptr;
    if (hRgn)
        rec->region = *hRgn;
    int w = rec->rect.right - rec->rect.left, h = rec->rect.bottom - rec->rect.top;
    if (hRgn && w > 0 && h > 0) {
        std::vector<BYTE> mask = RegionMask(*hRgn, w, h);
        Backend::SetNativeShape(rec->native, mask.data(), w, h);
    }
    if (bRedraw)
        MarkInvalid(*rec);
    return 1;
}

bool DeleteObject(HRGN hRgn)
{
    delete hRgn;
    return hRgn != nullptr;
}

} // namespace DuiLib
