// First-paint probe: starts a windowed program on the X server in DISPLAY and measures the time from its start
// to the first painted frame of its first top-level window, with its resident memory and CPU time at that moment.
//
// The probe watches the root window for new top-level windows and puts a damage monitor (the X DAMAGE
// extension) on each, so the X server itself reports every drawing into them. A frame counts as painted when
// the window is viewable and its picture, read back with XGetImage, holds at least --min-colours different
// colours (an unpainted or merely cleared window holds one or two). The time taken is that of the damage
// report that led to the painted picture, so reading the picture back is not counted. Resident memory and CPU
// time are read at that moment. The probe then follows the window until nothing has been drawn into it for
// --settle-ms (default 500): last_draw_ms is the time of the last drawing, draws counts the drawings from the
// first painted frame on, and changes the later pictures seen to differ from the one before (a first frame
// whose layout still moves; a lower bound, as a picture drawn over before the probe looks is not seen).
//
// --smaps FILE copies the program's /proc/PID/smaps at the first painted frame, to see where its resident
// memory goes (bench/startup/smaps-summary.py sums it by mapping).
//
// Usage: rsx_first_paint_probe [--timeout SECONDS] [--min-colours N] [--settle-ms MS] [--save FRAME.ppm]
//                              [--smaps FILE] PROGRAM [ARGS...]
// Prints one line: first_paint_ms=... rss_kib=... cpu_ms=... window=WxH colours=N last_draw_ms=... draws=N changes=N;
// exit status 1 when no painted frame came within the timeout (default 20 s) or the program ended first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace {

struct _tagOptions {
    double timeoutSeconds = 20;
    double settleMs = 500;
    size_t minColours = 16;
    std::string savePath;
    std::string smapsPath;
    std::vector<char*> argv;
};

struct _tagFrame {
    bool painted = false;
    int width = 0;
    int height = 0;
    size_t colours = 0;
    uint64_t digest = 0;  // of the picture's bytes, to tell a changed picture from the same one drawn again
};

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "first-paint probe: %s\n", what.c_str());
    std::exit(1);
}

// Windows may vanish between a report and the look at them; such errors only mean "not painted yet".
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

_tagOptions ParseOptions(int argc, char** argv)
{
    _tagOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            Fail(arg + " needs a value");
        if (arg == "--timeout")
            options.timeoutSeconds = std::atof(argv[++i]);
        else if (arg == "--min-colours")
            options.minColours = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--settle-ms")
            options.settleMs = std::atof(argv[++i]);
        else if (arg == "--save")
            options.savePath = argv[++i];
        else if (arg == "--smaps")
            options.smapsPath = argv[++i];
        else
            Fail("unknown option " + arg);
    }
    if (i >= argc)
        Fail("usage: rsx_first_paint_probe [--timeout S] [--min-colours N] [--settle-ms MS] [--save FRAME.ppm] "
             "[--smaps FILE] PROGRAM [ARGS...]");
    for (; i < argc; ++i)
        options.argv.push_back(argv[i]);
    options.argv.push_back(nullptr);
    return options;
}

void SavePpm(XImage* image, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image->width << " " << image->height << "\n255\n";
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            char rgb[3] = {static_cast<char>((pixel & image->red_mask) >> 16),
                           static_cast<char>((pixel & image->green_mask) >> 8),
                           static_cast<char>(pixel & image->blue_mask)};
            out.write(rgb, 3);
        }
}

// Reads the window's picture back; saves it to `savePath` (when not empty) if it is painted.
_tagFrame LookAt(Display* display, Window window, size_t minColours, const std::string& savePath)
{
    _tagFrame frame;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return frame;
    frame.width = attributes.width;
    frame.height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return frame;
    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < image->height && colours.size() < minColours; ++y)
        for (int x = 0; x < image->width && colours.size() < minColours; ++x)
            colours.insert(XGetPixel(image, x, y));
    frame.colours = colours.size();
    frame.digest = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->data);
    for (size_t i = 0, n = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height); i < n; ++i)
        frame.digest = (frame.digest ^ bytes[i]) * 1099511628211ull;
    frame.painted = frame.colours >= minColours;
    if (frame.painted && !savePath.empty())
        SavePpm(image, savePath);
    XDestroyImage(image);
    return frame;
}

long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// CPU time of all the program's threads so far, from the scheduler's nanosecond accounting.
double CpuMs(pid_t pid)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += static_cast<double>(ns) / 1e6;
    }
    closedir(dir);
    return total;
}

pid_t Start(const _tagOptions& options)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, options.argv[0], &actions, nullptr, options.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        Fail(std::string("cannot start ") + options.argv[0] + ": " + std::strerror(rc));
    return pid;
}

void Stop(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    _tagOptions options = ParseOptions(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        Fail("cannot open the display in DISPLAY");
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
        Fail("the X server has no DAMAGE extension");
    XSetErrorHandler(IgnoreXError);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double started = NowMs();
    pid_t pid = Start(options);
    // Waits for the next event until `deadline` (milliseconds after the start); false at the deadline.
    auto nextEvent = [&](double deadline, XEvent& event) {
        while (!XPending(display)) {
            double left = deadline - (NowMs() - started);
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, left < 100 ? static_cast<int>(left) + 1 : 100);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                Fail("the program ended while it was watched");
        }
        XNextEvent(display, &event);
        return true;
    };
    const double timeoutMs = options.timeoutSeconds * 1e3;
    std::map<Window, Damage> watched;
    double firstPaint = -1;
    Window painted = 0;
    _tagFrame frame;
    XEvent event;
    while (firstPaint < 0) {
        if (!nextEvent(timeoutMs, event)) {
            Stop(pid);
            Fail("no painted frame within the timeout");
        }
        double at = NowMs();
        Window window = 0;
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Drawing may already have happened by the time the monitor exists: look at once as well.
            window = event.xcreatewindow.window;
            watched[window] = XDamageCreate(display, window, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && event.xmap.event == root && watched.count(event.xmap.window)) {
            window = event.xmap.window;
        } else if (event.type == damageEvent + XDamageNotify) {
            auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
            window = damage->drawable;
            XDamageSubtract(display, damage->damage, None, None);
        } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
            watched.erase(event.xdestroywindow.window);
        }
        if (!window)
            continue;
        frame = LookAt(display, window, options.minColours, options.savePath);
        if (frame.painted) {
            firstPaint = at - started;
            painted = window;
        }
    }
    long rss = ResidentKib(pid);
    double cpu = CpuMs(pid);
    if (!options.smapsPath.empty()) {
        std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream copy(options.smapsPath);
        copy << smaps.rdbuf();
    }

    // A first frame may be followed by more drawing (a layout settling, pictures arriving, a repaint on
    // exposure): follow the window until it has been drawn into no more for the settle time, or the timeout.
    // Pictures are compared where the look lands between two drawings; a change that is drawn over before
    // the look is not seen, so `changes` is a lower bound.
    double lastDraw = firstPaint;
    uint64_t shown = frame.digest;
    int draws = 1, changes = 0;
    while (nextEvent(std::min(lastDraw + options.settleMs, timeoutMs), event)) {
        if (event.type != damageEvent + XDamageNotify)
            continue;
        auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        XDamageSubtract(display, damage->damage, None, None);
        if (damage->drawable != painted)
            continue;
        lastDraw = NowMs() - started;
        ++draws;
        _tagFrame again = LookAt(display, painted, options.minColours, "");
        if (again.digest != shown) {
            shown = again.digest;
            ++changes;
        }
    }
    bool quiet = NowMs() - started < timeoutMs;
    Stop(pid);
    std::printf("first_paint_ms=%.2f rss_kib=%ld cpu_ms=%.2f window=%dx%d colours=%zu last_draw_ms=%.2f draws=%d "
                "changes=%d%s\n",
                firstPaint, rss, cpu, frame.width, frame.height, frame.colours, lastDraw, draws, changes,
                quiet ? "" : " quiet=no");
    XCloseDisplay(display);
    return 0;
}
