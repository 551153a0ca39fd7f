// The sample prerequisite installer, standing in for the .NET Framework installer: it speaks the chainer
// protocol as a chainee (/q /verysilent /norestart /pipe SECTION): reads the progress event's name from the
// section, reports download and install progress over a few seconds, records the installed release in the
// registry and sets both results and finished flags.
#include "installation/ChainerSection.h"
#include "installation/InnosetupOLInteract.h"
#include "platform/NamedSync.h"
#include "platform/Registry.h"
#include "sample_product/SampleDuration.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace ChainerSample;

namespace {

std::wstring ReadEventName(const unsigned char* view, size_t size)
{
    std::wstring name;
    for (size_t i = 0; i < kEventNameUnits && kOffEventName + 2 * i + 1 < size; ++i) {
        wchar_t unit = static_cast<wchar_t>(view[kOffEventName + 2 * i] | (view[kOffEventName + 2 * i + 1] << 8));
        if (unit == 0)
            break;
        name += unit;
    }
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pipe;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "/pipe")
            pipe = argv[i + 1];
    }
    if (pipe.empty()) {
        std::fprintf(stderr, "NDP452-Prerequisite: missing /pipe SECTION (this installer is run by the setup program)\n");
        return 2;
    }
    CNamedSection section;
    if (!section.Open(std::wstring(pipe.begin(), pipe.end())) || section.Size() < kNeedQuestion) {
        std::fprintf(stderr, "NDP452-Prerequisite: no chainer section named %s\n", pipe.c_str());
        return 3;
    }
    unsigned char* view = section.View();
    std::wstring eventName = ReadEventName(view, section.Size());
    CNamedEvent progress;
    CNamedMutex mutex;
    if (!progress.Open(eventName) || !mutex.Open(eventName + kMutexSuffix)) {
        std::fprintf(stderr, "NDP452-Prerequisite: the chainer's event or mutex is missing\n");
        return 4;
    }
    auto report = [&](unsigned char download, unsigned char install) {
        mutex.Lock();
        view[kOffDownloadProgress] = download;
        view[kOffInstallProgress] = install;
        mutex.Unlock();
        progress.Set();
    };
    // Half the time "downloading", half "installing", in small steps the chainer can show.
    const int steps = 40;
    const auto pause = std::chrono::milliseconds(SampleInstallMilliseconds(2500) / steps);
    for (int step = 0; step <= steps; ++step) {
        int half = steps / 2;
        int download = step >= half ? 255 : step * 255 / half;
        int install = step <= half ? 0 : (step - half) * 255 / half;
        report(static_cast<unsigned char>(download), static_cast<unsigned char>(install));
        std::this_thread::sleep_for(pause);
    }
    bool recorded = CRegistry::SetDword(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release", kFirstRelease452);
    mutex.Lock();
    WriteU32(view, kOffDownloadResult, static_cast<uint32_t>(kS_OK));
    WriteU32(view, kOffInstallResult, static_cast<uint32_t>(recorded ? kS_OK : kE_FAIL));
    view[kOffDownloadFinished] = 1;
    view[kOffInstallFinished] = 1;
    mutex.Unlock();
    progress.Set();
    return recorded ? 0 : 1;
}
