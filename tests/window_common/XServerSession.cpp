/*
 * Starts a private X server and window manager as child processes, then drives them mostly through
 * command-line tools, one short-lived process per query or action. Start has to succeed first: it
 * finds the tools' paths and sets DISPLAY, which later children inherit through environ. Run is
 * the common path: Spawn launches the program, a pipe collects its output and the exit status is
 * reaped, while Property and the window searches interpret the text. Screenshot goes through a
 * dump file that XwdToPng decodes; BoundingShape opens its own Xlib connection instead.
 */
#include "tests/window_common/XServerSession.h"

#include "platform/FindProgram.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Returns the child's pid, which the caller must reap, or -1. A negative stdoutFd discards
// standard output. argv[0] must be a path, because posix_spawn, unlike posix_spawnp, does not
// search PATH.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers borrow the strings of argv, which outlive the call; posix_spawn wants the list
    // closed by a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// XWD header words are stored most significant byte first: 00 00 00 64 gives 100. Each byte is
// widened before its shift, since a promoted int could not hold 0x80 << 24.
uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Converts an XWD dump of a 24/32-bit true-colour window to a PNG; false when the dump has another form.
// `distinct` receives the number of different colours (capped), telling a painted window from a blank one.
bool XwdToPng(const std::string& xwd, const std::string& png, int& width, int& height, size_t& distinct)
{
    // The fixed part of an XWD header is 25 words of 4 bytes, so a shorter dump has no complete
    // header.
    if (xwd.size() < 100)
        return false;
    // The index counts words, not bytes: field(4) reads bytes 16 to 19.
    auto field = [&](int i) { return BigEndian32(reinterpret_cast<const unsigned char*>(xwd.data()) + 4 * i); };
    uint32_t headerSize = field(0), format = field(2), w = field(4), h = field(5), byteOrder = field(7);
    uint32_t bpp = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15);
    uint32_t blueMask = field(16), ncolors = field(19);
    if (format != 2 || bpp != 32 || w == 0 || h == 0 || w > 10000 || h > 10000)
        return false;
    // Pixels follow the header, whose size includes the window name, and a colour map of 12 bytes
    // per entry: a header of 110 bytes and 256 entries put them at 110 + 3072 = 3182.
    size_t offset = size_t(headerSize) + size_t(ncolors) * 12;
    if (offset + size_t(bytesPerLine) * h > xwd.size())
        return false;
    // Counts the zero bits below a channel's mask: 0xFF0000 gives 16 and 0xFF gives 0. The test of
    // mask itself ends the loop for a zero mask.
    auto shiftOf = [](uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1))
            mask >>= 1, ++s;
        return s;
    };
    int rs = shiftOf(redMask), gs = shiftOf(greenMask), bs = shiftOf(blueMask);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w), int(h));
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo chooses its own row length, so output rows are addressed by this stride and input rows
    // by bytesPerLine.
    int stride = cairo_image_surface_get_stride(surface);
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(xwd.data()) + offset + size_t(y) * bytesPerLine;
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned char* p = row + 4 * x;
            // Byte order 0 means least significant byte first: bytes 33 22 11 00 become
            // 0x00112233, the same value the other branch reads from 00 11 22 33.
            uint32_t v = byteOrder == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                                        : BigEndian32(p);
            uint32_t r = (v & redMask) >> rs, g = (v & greenMask) >> gs, b = (v & blueMask) >> bs;
            out[x] = (r << 16) | (g << 8) | b;
            // The cap bounds the set for colourful windows; Screenshot only asks whether there are
            // more than 16.
            if (colours.size() < 4096)
                colours.insert(out[x]);
        }
    }
    // The pixels were written directly into the surface's memory, so cairo must be told before it
    // reads them again.
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    width = int(w), height = int(h), distinct = colours.size();
    return ok;
}

} // namespace

// The window manager goes first because it is a client of the server. The test for a positive pid
// matters: kill with -1 would signal every process this user may signal.
CXServerSession::~CXServerSession()
{
    for (int pid : {windowManagerPid_, pid_}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
}

bool CXServerSession::Start(std::string& error)
{
    std::string xvfb = FindProgramInPath("Xvfb");
    std::string openbox = FindProgramInPath("openbox");
    xdotool_ = FindProgramInPath("xdotool");
    xwd_ = FindProgramInPath("xwd");
    xprop_ = FindProgramInPath("xprop");
    xclip_ = FindProgramInPath("xclip");
    // Checked before anything is launched, so a missing tool leaves no child behind.
    if (xvfb.empty() || openbox.empty() || xdotool_.empty() || xwd_.empty() || xprop_.empty() || xclip_.empty()) {
        error = "Xvfb, openbox, xdotool, xwd, xprop and xclip are needed (packages xvfb, openbox, xdotool, x11-apps, "
                "x11-utils, xclip)";
        return false;
    }
    // Xvfb picks a free display itself and writes its number to the descriptor once it accepts clients.
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    // Only the read end is closed on exec; Xvfb must inherit the write end, whose number it gets
    // after -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // With -noreset the server keeps its state when its last client leaves, which suits tools that
    // connect and disconnect for each command.
    pid_ = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"},
                 -1);
    // Once this copy is closed, Xvfb holds the write end, so its early death shows as end of file
    // instead of a 30-second wait.
    close(fds[1]);
    if (pid_ <= 0) {
        close(fds[0]);
        error = "Xvfb did not start";
        return false;
    }
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time up to the newline, allowing 30 seconds for each: "99" and a newline
    // give display ":99".
    while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not report its display";
        return false;
    }
    display_ = ":" + number;
    // Must come before openbox is spawned, since Spawn passes on the environment as it is at that
    // moment.
    setenv("DISPLAY", display_.c_str(), 1);
    windowManagerPid_ = Spawn({openbox, "--sm-disable"}, -1);
    if (windowManagerPid_ <= 0) {
        error = "openbox did not start";
        return false;
    }
    // A window manager announces itself on the root window once it manages the screen.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Property("-root", "_NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
        // waitpid with WNOHANG returns 0 while openbox is running, so any other result ends the
        // wait before the deadline.
        if (std::chrono::steady_clock::now() > until || waitpid(windowManagerPid_, nullptr, WNOHANG) != 0) {
            error = "openbox did not take over the screen";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string CXServerSession::Property(const std::string& window, const std::string& name) const
{
    std::vector<std::string> argv{xprop_};
    if (window == "-root")
        argv.push_back("-root");
    else
        argv.insert(argv.end(), {"-id", window});
    argv.push_back(name);
    std::string out;
    Run(argv, &out);
    // The printed text decides, not the exit code: xprop reports an absent property in words.
    bool missing = out.empty() || out.find("not found") != std::string::npos || out.find("no such atom") != std::string::npos;
    return missing ? std::string() : out;
}

std::vector<std::string> CXServerSession::StackingOrder() const
{
    std::string out = Property("-root", "_NET_CLIENT_LIST_STACKING");
    std::vector<std::string> ids;
    // "0x1a00003, 0x1a00007" yields "27262979" first: stoul stops at the comma, and the search
    // resumes past the "0x" just read.
    for (size_t pos = out.find("0x"); pos != std::string::npos; pos = out.find("0x", pos + 2))
        ids.push_back(std::to_string(std::stoul(out.substr(pos), nullptr, 16)));
    return ids;
}

// Output is appended to what the string already holds. A child ended by a signal also gives -1.
int CXServerSession::Run(const std::vector<std::string>& argv, std::string* output) const
{
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = Spawn(argv, output ? fds[1] : -1);
    if (output) {
        // Without closing this copy of the write end, the loop below would never see end of file.
        close(fds[1]);
        char buffer[4096];
        ssize_t n;
        // Drains the pipe before waiting for the exit, because a child blocked on a full pipe
        // would never finish. A read interrupted by a signal is repeated.
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                output->append(buffer, size_t(n));
        close(fds[0]);
    }
    if (pid <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CXServerSession::WaitForWindow(const std::string& title, int seconds) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::string out;
        // xdotool matches names as regular expressions; the anchors keep "Main" from finding "Main
        // 2". If several windows match, the first id printed is returned.
        if (Run({xdotool_, "search", "--onlyvisible", "--name", "^" + title + "$"}, &out) == 0) {
            std::istringstream lines(out);
            std::string id;
            if (std::getline(lines, id) && !id.empty())
                return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

bool CXServerSession::WaitUntilGone(const std::string& title, int seconds) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::string out;
        Run({xdotool_, "search", "--onlyvisible", "--name", "^" + title + "$"}, &out);
        if (out.empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool CXServerSession::Click(const std::string& window, int x, int y) const
{
    // One xdotool run chains the steps; the 0.2-second pause gives the window time to handle the
    // pointer's arrival before the press.
    return Run({xdotool_, "mousemove", "--window", window, std::to_string(x), std::to_string(y), "sleep", "0.2",
                "click", "1"}) == 0;
}

bool CXServerSession::Keys(const std::string& window, const std::vector<std::string>& keys) const
{
    // Activated first, so the keys go the way a user's typing goes: to the focused window.
    std::vector<std::string> argv = {xdotool_, "windowactivate", window, "sleep", "0.3", "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return Run(argv) == 0;
}

bool CXServerSession::SetClipboard(const std::string& textFile) const
{
    // Run gets no output string here: the xclip left in the background could hold a pipe open, and
    // Run would wait for its end of file.
    return Run({xclip_, "-selection", "clipboard", "-i", textFile}) == 0;
}

bool CXServerSession::Screenshot(const std::string& window, const std::string& pngPath, int& width, int& height) const
{
    std::string xwdPath = pngPath + ".xwd";
    size_t distinct = 0;
    // At most 50 tries with 200 ms pauses, about 10 seconds plus the tools' own time. Each decoded
    // dump overwrites the PNG, so a picture may remain even when the result is false.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Run({xwd_, "-silent", "-id", window, "-out", xwdPath}) == 0) {
            std::ifstream in(xwdPath, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (XwdToPng(bytes.str(), pngPath, width, height, distinct) && distinct > 16)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    unlink(xwdPath.c_str());
    return distinct > 16;
}

bool CXServerSession::BoundingShape(const std::string& window, std::vector<_tagShapeRect>& rects) const
{
    ::Display* display = XOpenDisplay(display_.c_str());
    if (!display)
        return false;
    int count = 0, ordering = 0;
    // The id is the decimal text that WaitForWindow and StackingOrder return. The list belongs to
    // the caller and is released with XFree.
    XRectangle* shape = XShapeGetRectangles(display, std::stoul(window), ShapeBounding, &count, &ordering);
    rects.clear();
    for (int i = 0; i < count; ++i)
        rects.push_back({shape[i].x, shape[i].y, shape[i].width, shape[i].height});
    if (shape)
        XFree(shape);
    XCloseDisplay(display);
    return count > 0;
}
