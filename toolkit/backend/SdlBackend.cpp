// SDL2 implementation of the native window layer.
#include "toolkit/backend/SdlBackend.h"

#include "common/TextHelpers.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace DuiLib::Backend {
namespace {

// Set once Initialize succeeds and not cleared afterwards. The clipboard functions,
// SetTextInputRect and PollEvents only read it, so they do nothing until something has started
// SDL; CreateNativeWindow and GetDisplayRects start it themselves.
bool g_initialized = false;
// One handler serves all windows. While it is empty, HitTestThunk answers "normal" for every
// point, so no window can be dragged by its caption.
HitTestHandler g_hitTest;
// Keys of the data SDL keeps with each window: the toolkit handle its events are reported for, and
// a non-null mark when it can take a shape. The data goes with the window, so no map has to be
// kept in step here.
constexpr const char* kHwndKey = "rsx.hwnd";
constexpr const char* kShapedKey = "rsx.shaped";

HWND HwndOf(SDL_Window* window)
{
    return window ? static_cast<HWND>(SDL_GetWindowData(window, kHwndKey)) : nullptr;
}

// Null when SDL no longer knows the id or the window carries no handle; callers then drop the
// event.
HWND HwndOfId(Uint32 id)
{
    return HwndOf(SDL_GetWindowFromID(id));
}

SDL_HitTestResult HitTestThunk(SDL_Window* window, const SDL_Point* area, void*)
{
    HWND hWnd = HwndOf(window);
    if (!hWnd || !g_hitTest)
        return SDL_HITTEST_NORMAL;
    int x = 0, y = 0;
    // SDL gives the point relative to the window, while the handler expects a screen point: a
    // window at (100, 50) hit at (5, 8) asks for (105, 58).
    SDL_GetWindowPosition(window, &x, &y);
    return g_hitTest(hWnd, x + area->x, y + area->y) == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// Left and right modifiers share one virtual key, as do the two Enter keys. A result of 0 means
// the key has no counterpart, and PollEvents then sends no key message for it.
WPARAM VirtualKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_F4: return VK_F4;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default:
        // SDL names letter keys by their lower-case character, Win32 by the upper-case one: SDLK_c
        // is two past SDLK_a and gives 'C'.
        if (key >= SDLK_a && key <= SDLK_z)
            return static_cast<WPARAM>('A' + (key - SDLK_a));
        // Digit keys have the same ASCII code on both sides and pass unchanged.
        if (key >= SDLK_0 && key <= SDLK_9)
            return static_cast<WPARAM>(key);
        return 0;
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& ev, const EventSink& sink)
{
    HWND hWnd = HwndOfId(ev.windowID);
    if (!hWnd)
        return;
    switch (ev.event) {
    case SDL_WINDOWEVENT_CLOSE: sink(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    // MAKELPARAM keeps 16 bits of each coordinate, so a receiver must read them back as signed: x
    // = -5, on a display left of the first one, travels as 0xFFFB.
    case SDL_WINDOWEVENT_MOVED: sink(hWnd, WM_MOVE, 0, MAKELPARAM(ev.data1, ev.data2)); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:  // the window surface has the new size only now
        sink(hWnd, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_LEAVE: sink(hWnd, WM_MOUSELEAVE, 0, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED: sink(hWnd, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_RESTORED: sink(hWnd, WM_SIZE, SIZE_RESTORED, 0); break;
    default: break;
    }
}

void TranslateText(const SDL_TextInputEvent& ev, const EventSink& sink)
{
    HWND hWnd = HwndOfId(ev.windowID);
    if (!hWnd)
        return;
    // An input method can commit several characters in one event; each wide character becomes a
    // WM_CHAR of its own, in order.
    for (wchar_t ch : Utf8ToWide(ev.text))
        sink(hWnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X display and window behind `window`; false when it is no X window.
bool X11WindowOf(SDL_Window* window, Display** display, Window* xwindow)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version in the structure and fails when it is not filled in
    // first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

// The inside of a mask (one byte per pixel, non-zero inside) as rectangles: every row's runs, consecutive rows
// with the same runs joined into one band, in the Y-X banded order the X shape extension takes fastest.
std::vector<XRectangle> MaskBands(const BYTE* mask, int width, int height)
{
    std::vector<XRectangle> bands;
    std::vector<XRectangle> row, previous;
    // Index in `bands` of the first rectangle of the band being extended; everything from there to
    // the end grows together.
    size_t bandStart = 0;
    for (int y = 0; y <= height; ++y) {
        row.clear();
        // The last pass, with y equal to height, reads nothing from the mask and yields an empty
        // row.
        for (int x = 0; y < height && x < width;) {
            if (!mask[static_cast<size_t>(y) * width + x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < width && mask[static_cast<size_t>(y) * width + end])
                ++end;
            // XRectangle has 16-bit fields, hence the casts. The row starts as a band one pixel
            // high.
            row.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y),
                                     static_cast<unsigned short>(end - x), 1});
            x = end;
        }
        // Only x and width are compared, because y and height differ between a row and the band
        // above it.
        bool same = y > 0 && row.size() == previous.size() &&
                    std::equal(row.begin(), row.end(), previous.begin(), [](const XRectangle& a, const XRectangle& b) {
                        return a.x == b.x && a.width == b.width;
                    });
        if (same) {
            // Example: the rows 0110, 0110, 1111 give {x 1, y 0, width 2, height 1}, whose height
            // the second row raises to 2, and then {x 0, y 2, width 4, height 1}.
            for (size_t i = bandStart; i < bands.size(); ++i)
                ++bands[i].height;
            continue;
        }
        // An empty row also ends the band: bandStart moves to the end, so the same runs below a
        // gap start new rectangles instead of stretching the old ones across it.
        bandStart = bands.size();
        bands.insert(bands.end(), row.begin(), row.end());
        previous = row;
    }
    return bands;
}
#endif

// Tells the window manager that the (not yet shown) window is modal for the window it is transient for, so
// that it keeps it above that window and gives it the focus a click on that window would take. SDL sets
// the transient hint and the task-bar state but has no modal state of its own.
void MarkModal(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11WindowOf(window, &display, &xwindow))
        return;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    // Appending keeps the states already in the property. Writing it directly works only before
    // the window is mapped; afterwards a window manager expects a client message instead. With
    // format 32 Xlib reads items of type long, which is the size of an Atom.
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&modal), 1);
    XFlush(display);
#else
    (void)window;
#endif
}

// True when the window can take a shape: an X window on a server with the shape extension.
bool CanTakeShape(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window xwindow = 0;
    int eventBase = 0, errorBase = 0;
    // XShapeQueryExtension runs only after X11WindowOf has filled in the display. The two base
    // numbers are required by the call but not used.
    return X11WindowOf(window, &display, &xwindow) && XShapeQueryExtension(display, &eventBase, &errorBase);
#else
    (void)window;
    return false;
#endif
}

} // namespace

bool Initialize(std::string* whyNot)
{
    if (g_initialized)
        return true;
    // Keeps the desktop's compositor running; by default SDL asks for it to be bypassed on X11.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Without this, the click that brings a window to the front would only focus it and not reach
    // the control under the mouse.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Windows show software pictures: no GPU renderer (and no GL libraries loaded) behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the last window is the window's own business (the download window refuses it while it
    // works); only a real request to stop becomes the end of the session.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Left to itself SDL falls back to its offscreen driver, and the program would run on unseen.
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // A driver named in the environment is left alone. Otherwise the built-in drivers are offered
    // in SDL's own order without the screenless ones: x11, wayland, offscreen becomes
    // "x11,wayland". This must come before SDL_Init, which chooses the driver.
    if (!requested || !*requested) {
        std::string visible;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            std::string name = SDL_GetVideoDriver(i);
            if (name != "offscreen" && name != "dummy" && name != "evdev")
                visible += (visible.empty() ? "" : ",") + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, visible.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // The reason is drawn from the environment, with DISPLAY taking precedence over
        // WAYLAND_DISPLAY. As g_initialized stays false, a later call tries again.
        if (whyNot) {
            const char* display = SDL_getenv("DISPLAY");
            const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
            *whyNot = display && *display   ? std::string("cannot open the display \"") + display + "\""
                      : wayland && *wayland ? std::string("cannot open the Wayland display \"") + wayland + "\""
                                            : "no graphical display to show windows on (DISPLAY is not set)";
        }
        return false;
    }
    // SDL sends SDL_TEXTINPUT only while text input is on, and WM_CHAR is made from nothing else.
    SDL_StartTextInput();
    g_initialized = true;
    return true;
}

bool IsInitialized()
{
    return g_initialized;
}

void* CreateNativeWindow(HWND hWnd, const std::wstring& title, const RECT& rc, void* owner)
{
    if (!Initialize())
        return nullptr;
    // An empty or inverted rectangle still gives a side of one pixel: left 10 and right 10 make w
    // = 1.
    int w = rc.right - rc.left > 0 ? rc.right - rc.left : 1;
    int h = rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 1;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (owner) {
        flags |= SDL_WINDOW_SKIP_TASKBAR;
        // SDL reads this hint while it creates the window, so it is set just around
        // SDL_CreateWindow.
        SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
    }
    std::string name = WideToUtf8(title);
    SDL_Window* window = SDL_CreateWindow(name.c_str(), rc.left, rc.top, w, h, flags);
    // Reset before the failure check, so that even after a failed creation the next window without
    // an owner does not become a dialog.
    if (owner)
        SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
    if (!window)
        return nullptr;
    // Rounded windows need a shape on an X server; the offscreen driver has no shapes (captures carry the
    // transparency instead).
    const bool shaped = CanTakeShape(window);
    SDL_SetWindowData(window, kHwndKey, hWnd);
    // The window's own pointer serves merely as a non-null mark; SetNativeShape tests it and does
    // not use its value.
    SDL_SetWindowData(window, kShapedKey, shaped ? window : nullptr);
    SDL_SetWindowPosition(window, rc.left, rc.top);
    SDL_SetWindowHitTest(window, HitTestThunk, nullptr);
    if (owner) {
        // Both steps happen while the window is still hidden, which MarkModal relies on. The owner
        // must be a live window of this layer, since it is cast without a check.
        SDL_SetWindowModalFor(window, static_cast<SDL_Window*>(owner));
        MarkModal(window);
    }
    return window;
}

void DestroyNativeWindow(void* native)
{
    if (native)
        SDL_DestroyWindow(static_cast<SDL_Window*>(native));
}

void ShowNativeWindow(void* native, bool show)
{
    if (!native)
        return;
    if (show)
        SDL_ShowWindow(static_cast<SDL_Window*>(native));
    else
        SDL_HideWindow(static_cast<SDL_Window*>(native));
}

void MoveNativeWindow(void* native, const RECT& rc)
{
    if (!native)
        return;
    auto* window = static_cast<SDL_Window*>(native);
    // The same one-pixel minimum as at creation; SDL refuses a size below 1 and would leave the
    // window at its old one.
    int w = rc.right - rc.left > 0 ? rc.right - rc.left : 1;
    int h = rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 1;
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, rc.left, rc.top);
}

void SetNativeTitle(void* native, const std::wstring& title)
{
    if (native)
        SDL_SetWindowTitle(static_cast<SDL_Window*>(native), WideToUtf8(title).c_str());
}

void MinimizeNativeWindow(void* native)
{
    if (native)
        SDL_MinimizeWindow(static_cast<SDL_Window*>(native));
}

void RestoreNativeWindow(void* native)
{
    if (native)
        SDL_RestoreWindow(static_cast<SDL_Window*>(native));
}

void RaiseNativeWindow(void* native)
{
    if (native)
        SDL_RaiseWindow(static_cast<SDL_Window*>(native));
}

void Present(void* native, const BYTE* pixels, int width, int height, int stride)
{
    if (!native || !pixels)
        return;
    auto* window = static_cast<SDL_Window*>(native);
    // Asked for at each call and not kept, because a change of the window's size invalidates the
    // surface.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target)
        return;
    // The picture was painted straight into the memory WindowPixels gave out, so there is nothing
    // to copy.
    if (pixels == target->pixels) {
        SDL_UpdateWindowSurface(window);
        return;
    }
    // Only the part common to picture and window is copied, as the two can differ in size during a
    // resize: a picture 800 wide in a window 780 wide copies 780 columns, while `stride` still
    // steps over whole picture rows.
    int w = width < target->w ? width : target->w;
    int h = height < target->h ? height : target->h;
    if (w <= 0 || h <= 0)
        return;
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, stride, target->format->format, target->pixels,
                      target->pitch);
    SDL_UpdateWindowSurface(window);
}

BYTE* WindowPixels(void* native, int width, int height, int* stride)
{
    if (!native || !stride)
        return nullptr;
    SDL_Surface* target = SDL_GetWindowSurface(static_cast<SDL_Window*>(native));
    // Each condition guards direct painting: another size would not match the painter's layout, a
    // surface that needs locking has valid pixels only while locked, and other formats order the
    // bytes differently. SDL's RGB888 is a 32-bit format with an unused top byte, despite its
    // name.
    if (!target || target->w != width || target->h != height || SDL_MUSTLOCK(target) ||
        (target->format->format != SDL_PIXELFORMAT_ARGB8888 && target->format->format != SDL_PIXELFORMAT_RGB888))
        return nullptr;
    *stride = target->pitch;
    return static_cast<BYTE*>(target->pixels);
}

bool SetNativeShape(void* native, const BYTE* mask, int width, int height)
{
    if (!native)
        return false;
    auto* window = static_cast<SDL_Window*>(native);
    if (!SDL_GetWindowData(window, kShapedKey) || !mask || width <= 0 || height <= 0)
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    // The shape goes to the server as a few bands of rectangles: a 1-bit picture of the whole window, built
    // pixel by pixel, cost the first paint several milliseconds.
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11WindowOf(window, &display, &xwindow))
        return false;
    std::vector<XRectangle> bands = MaskBands(mask, width, height);
    // ShapeSet replaces the former shape as a whole. YXBanded is a promise about the order of the
    // rectangles, which MaskBands keeps; a change there that breaks the order must change this
    // argument too.
    XShapeCombineRectangles(display, xwindow, ShapeBounding, 0, 0, bands.data(), static_cast<int>(bands.size()),
                            ShapeSet, YXBanded);
    XFlush(display);
    return true;
#else
    return false;
#endif
}

void GetDisplayRects(const RECT& rc, RECT* bounds, RECT* work)
{
    // The answer when SDL cannot start or reports no display, so callers get a usable rectangle in
    // any case.
    RECT b{0, 0, 1024, 768};
    RECT w = b;
    if (Initialize()) {
        int count = SDL_GetNumVideoDisplays();
        int best = 0;
        // Below any real area, so the first display whose bounds can be read is taken even when
        // `rc` touches none.
        long bestArea = -1;
        for (int i = 0; i < count; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) != 0)
                continue;
            int l = rc.left > r.x ? rc.left : r.x;
            int t = rc.top > r.y ? rc.top : r.y;
            int rr = rc.right < r.x + r.w ? rc.right : r.x + r.w;
            int bb = rc.bottom < r.y + r.h ? rc.bottom : r.y + r.h;
            // Example: with `rc` from x 900 to 1300 and 100 high, a display covering 0 to 1024
            // scores 124 * 100 and its right-hand neighbour 276 * 100, so the neighbour wins. On a
            // tie the lower index stays.
            long area = (rr > l && bb > t) ? static_cast<long>(rr - l) * (bb - t) : 0;
            if (area > bestArea) {
                bestArea = area;
                best = i;
            }
        }
        SDL_Rect r;
        if (count > 0 && SDL_GetDisplayBounds(best, &r) == 0) {
            b = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
            w = b;
            // If the usable area cannot be read or is empty, the work area remains the full
            // bounds.
            if (SDL_GetDisplayUsableBounds(best, &r) == 0 && r.w > 0 && r.h > 0)
                w = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
        }
    }
    // Either result may be left out by passing null.
    if (bounds)
        *bounds = b;
    if (work)
        *work = w;
}

bool GetClipboardText(std::wstring& text)
{
    if (!g_initialized || !SDL_HasClipboardText())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    text = Utf8ToWide(utf8);
    // SDL allocated the string, so SDL has to free it. On the failing paths above, `text` is left
    // as it was.
    SDL_free(utf8);
    return true;
}

bool SetClipboardText(const std::wstring& text)
{
    return g_initialized && SDL_SetClipboardText(WideToUtf8(text).c_str()) == 0;
}

void SetTextInputRect(void* native, const RECT& rc)
{
    if (!native || !g_initialized)
        return;
    // SDL's call takes no window, so `native` serves only as a check here. The rectangle is
    // converted from edges to position and size.
    SDL_Rect r{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
    SDL_SetTextInputRect(&r);
}

void PollEvents(const EventSink& sink)
{
    if (!g_initialized)
        return;
    SDL_Event ev;
    // Runs until SDL's queue is empty and calls the sink directly for each message, so whatever
    // the sink does happens inside this loop.
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_MOUSEMOTION:
            if (HWND h = HwndOfId(ev.motion.windowID))
                sink(h, WM_MOUSEMOVE, 0, MAKELPARAM(ev.motion.x, ev.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (HWND h = HwndOfId(ev.button.windowID)) {
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                // Stays 0 for the middle and extra buttons, which are dropped.
                UINT msg = 0;
                // SDL counts quick successive presses, so the second and any further one of a
                // series arrive as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN. The right button
                // has no double-click message.
                if (ev.button.button == SDL_BUTTON_LEFT)
                    msg = down ? (ev.button.clicks >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
                else if (ev.button.button == SDL_BUTTON_RIGHT)
                    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                if (msg)
                    sink(h, msg, 0, MAKELPARAM(ev.button.x, ev.button.y));
            }
            break;
        case SDL_MOUSEWHEEL:
            if (HWND h = HwndOfId(ev.wheel.windowID)) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                // One notch is 120, in the high word as Win32 has it. The cast to WORD comes first
                // so that a negative turn does not spill into higher bits: one notch back is -120,
                // or 0xFF88, and gives 0xFF880000.
                sink(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(ev.wheel.y * 120)) << 16,
                     MAKELPARAM(x, y));
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (HWND h = HwndOfId(ev.key.windowID)) {
                WPARAM vk = VirtualKey(ev.key.keysym.sym);
                // Alt+F4 becomes a close request in place of the key press; releasing F4 still
                // sends WM_KEYUP.
                if (ev.type == SDL_KEYDOWN && vk == VK_F4 && (ev.key.keysym.mod & KMOD_ALT))
                    sink(h, WM_SYSCOMMAND, SC_CLOSE, 0);
                else if (vk)
                    sink(h, ev.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, ev.key.repeat ? KF_REPEAT_BIT : 0);
            }
            break;
        case SDL_TEXTINPUT:
            TranslateText(ev.text, sink);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(ev.window, sink);
            break;
        case SDL_QUIT:  // SIGTERM, SIGINT (SDL's own handlers turn them into this event)
        case SDL_APP_TERMINATING:
            // The request concerns the whole program, so the sink must accept a null window here.
            sink(nullptr, WM_ENDSESSION, 1, 0);
            break;
        default:
            break;
        }
    }
}

void SetHitTestHandler(HitTestHandler handler)
{
    g_hitTest = std::move(handler);
}

} // namespace DuiLib::Backend
