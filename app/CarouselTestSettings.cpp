// Test settings of the download window's carousel, from the environment.
#include "app/CarouselTestSettings.h"

#include "download_window/DownloadFrame.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr unsigned long kShortestIntervalMs = 50;

// A plain decimal number within [low, high]; false for anything else (signs, spaces, overflow).
bool ParseMilliseconds(const char* text, unsigned long low, unsigned long high, unsigned long& value)
{
    if (!text || !*text)
        return false;
    unsigned long parsed = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        parsed = parsed * 10 + static_cast<unsigned long>(*c - '0');
        // Checked after each digit, so the value stays small before the next multiplication and a
        // long text cannot overflow: with high 8000, "80001" passes at 8000 and is refused at
        // 80001.
        if (parsed > high)
            return false;
    }
    // The lower bound has to wait for the whole text, since "500" begins with a 5 that is below
    // 50.
    if (parsed < low)
        return false;
    value = parsed;
    return true;
}

} // namespace

bool ParseCarouselIntervalMs(const char* text, unsigned& ms)
{
    unsigned long value = 0;
    if (!ParseMilliseconds(text, kShortestIntervalMs, CDownloadFrame::kCarouselIntervalMs, value))
        return false;
    ms = static_cast<unsigned>(value);
    return true;
}

void ApplyCarouselTestSettings()
{
    unsigned interval = 0;
    if (ParseCarouselIntervalMs(std::getenv("RSX_TEST_CAROUSEL_INTERVAL_MS"), interval))
        CDownloadFrame::SetCarouselIntervalForTests(interval);

    const char* tracePath = std::getenv("RSX_TEST_CAROUSEL_TRACE");
    if (!tracePath || !*tracePath)
        return;
    // The observer's copy of this pointer keeps the file open. A shared_ptr runs its deleter for a
    // null pointer too, so the deleter tests for a failed open before fclose.
    std::shared_ptr<std::FILE> trace(std::fopen(tracePath, "a"), [](std::FILE* file) {
        if (file)
            std::fclose(file);
    });
    if (!trace)
        return;
    CDownloadFrame::SetSlideObserverForTests([trace](int slide) {
        std::fprintf(trace.get(), "slide %d\n", slide);
        // Flushed per line, so a reader sees each slide while the program is still running.
        std::fflush(trace.get());
    });
}
