#pragma once
// A private X server (Xvfb on a display number it picks itself) and the few X tools the screenshot test
// drives it with: xdotool to find windows and click, xwd to take a window's picture.
#include <string>
#include <vector>

class CXServerSession {
public:
    CXServerSession() = default;
    ~CXServerSession();
    CXServerSession(const CXServerSession&) = delete;
    CXServerSession& operator=(const CXServerSession&) = delete;

    // Starts Xvfb with a 1280 × 1024 screen; false with `error` set when a tool is missing or it fails.
    bool Start(std::string& error);
    // ":N", the display to put in DISPLAY.
    const std::string& Display() const { return display_; }
    // The id of the visible window titled exactly `title`, waiting up to `seconds` for it; empty when none.
    std::string WaitForWindow(const std::string& title, int seconds = 30) const;
    // Waits until no visible window is titled `title`; false when one is still there after `seconds`.
    bool WaitUntilGone(const std::string& title, int seconds = 30) const;
    // Clicks the left button at (x, y) inside the window.
    bool Click(const std::string& window, int x, int y) const;
    // Writes the window's picture to a PNG file, retrying until it is painted (not a single colour); returns
    // the picture's size in `width` and `height` and whether it shows more than a plain fill.
    bool Screenshot(const std::string& window, const std::string& pngPath, int& width, int& height) const;

    // Runs a program with DISPLAY set; its standard output in `output`; returns the exit code (-1: not started).
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

private:
    int pid_ = -1;
    std::string display_;
    std::string xdotool_, xwd_;
};
