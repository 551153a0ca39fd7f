#pragma once
// A private X server (Xvfb on a display number it picks itself) with a window manager (openbox) running on
// it, as on a desktop, and the few X tools the real-window tests drive it with: xdotool to find windows and
// click and type, xwd to take a window's picture, xprop to read what the window manager made of a window,
// xclip to put text on the clipboard.
#include <string>
#include <vector>

class CXServerSession {
public:
    CXServerSession() = default;
    ~CXServerSession();
    CXServerSession(const CXServerSession&) = delete;
    CXServerSession& operator=(const CXServerSession&) = delete;

    // Starts Xvfb with a 1280 × 1024 screen and openbox on it, and waits until openbox manages the screen;
    // false with `error` set when a tool is missing or either fails.
    bool Start(std::string& error);
    // ":N", the display to put in DISPLAY.
    const std::string& Display() const { return display_; }
    // The id of the visible window titled exactly `title`, waiting up to `seconds` for it; empty when none.
    std::string WaitForWindow(const std::string& title, int seconds = 30) const;
    // Waits until no visible window is titled `title`; false when one is still there after `seconds`.
    bool WaitUntilGone(const std::string& title, int seconds = 30) const;
    // Clicks the left button at (x, y) inside the window.
    bool Click(const std::string& window, int x, int y) const;
    // Activates the window and types the keys into it (xdotool key names: "Tab", "shift+Tab", "ctrl+v").
    bool Keys(const std::string& window, const std::vector<std::string>& keys) const;
    // Puts the contents of the text file on the clipboard (xclip keeps serving it in the background).
    bool SetClipboard(const std::string& textFile) const;
    // The window's property `name` as xprop prints it ("NAME(TYPE) = value"); empty when it has none.
    std::string Property(const std::string& window, const std::string& name) const;
    // The windows the window manager manages, bottom to top (its _NET_CLIENT_LIST_STACKING), as xdotool
    // names them (decimal ids).
    std::vector<std::string> StackingOrder() const;
    // Writes the window's picture to a PNG file, retrying until it is painted (not a single colour); returns
    // the picture's size in `width` and `height` and whether it shows more than a plain fill.
    bool Screenshot(const std::string& window, const std::string& pngPath, int& width, int& height) const;

    // One rectangle of a window's shape, in the window's coordinates.
    struct _tagShapeRect {
        int x, y, width, height;
    };
    // The window's bounding shape (the X shape extension's rectangles); false when it cannot be read. A window
    // without a shape of its own answers its whole area.
    bool BoundingShape(const std::string& window, std::vector<_tagShapeRect>& rects) const;

    // Runs a program with DISPLAY set; its standard output in `output`; returns the exit code (-1: not started).
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

private:
    int pid_ = -1;
    int windowManagerPid_ = -1;
    std::string display_;
    std::string xdotool_, xwd_, xprop_, xclip_;
};
