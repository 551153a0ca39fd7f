// manifest, download, check-server: the acquisition engine from the command line, without windows.
#include "acquisition/DownloadSettings.h"
#include "acquisition/DownloadTotals.h"
#include "acquisition/FStream.h"
#include "acquisition/Manifest.h"
#include "acquisition/MsgManager.h"
#include "acquisition/TransferSecurity.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "acquisition/SegmentPlan.h"
#include "download_window/DownloadSession.h"
#include "platform/FileAccess.h"
#include "platform/RegularFile.h"
#include "installation/OLInteract.h"
#include "platform/SystemInfo.h"
#include "tools/Json.h"
#include "tools/ServerChecks.h"
#include "tools/ToolCommand.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

// SKIN_DIR's "Config.ini" path, or empty (with `error` set).
std::wstring ConfigOfSkin(const std::string& skinDir, std::string& error)
{
    // The error_code overloads report a missing or unreadable path as a plain false instead of
    // throwing, so the caller gets a message and not an exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(skinDir, ec)) {
        error = "'" + skinDir + "' is not a folder";
        return {};
    }
    std::wstring folder = Utf8ToWide(std::filesystem::absolute(skinDir, ec).string());
    if (folder.empty()) {
        error = "the folder name is not valid UTF-8";
        return {};
    }
    std::wstring config = TrimTrailing(folder) + L"/Config.ini";
    if (!IsExistingFile(config)) {
        error = "no Config.ini in '" + skinDir + "'";
        return {};
    }
    return config;
}

// Loads the skin's download settings; a server host that cannot be used is named on standard error with
// the host used in its place.
void LoadDownloadSettings(CDownloadSettings& settings, const std::wstring& config)
{
    std::string note;
    if (!settings.Load(config, &note))
        std::cerr << "restorix-tool: " << note << '\n';
}

// Only a wrong argument count or an unreadable file is an error here. A body that ManifestListText
// turns down leaves the map and the link empty, so the output is {"addresses": [], "offline":
// null} and the exit code is still 0.
int RunManifest(_tagToolRun&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool manifest FILE", 2);
    std::string body;
    std::string error;
    if (ReadRegularFile(args[0], kMaxManifestBytes, body, error) != READ_OK)
        return ToolFail("cannot read " + error);
    std::string text;
    std::string offline;
    ManifestMap map;
    if (ManifestListText(body, text))
        ParseManifest(text, ",", offline, map);
    // Addresses are bytes as the server sent them; bytes that are no UTF-8 come out as \u0080-\u00ff escapes
    // and mark the object with "rawBytes": true.
    bool rawBytes = false;
    std::cout << "{\"addresses\": [";
    const char* sep = "";
    for (const auto& [address, size] : map) {
        std::cout << sep << JsonString(address, &rawBytes);
        sep = ", ";
    }
    std::cout << "], \"offline\": " << (offline.empty() ? std::string("null") : JsonString(offline, &rawBytes));
    // rawBytes has to be the last member: its value is known only after every address and the
    // offline link have gone through JsonString.
    std::cout << (rawBytes ? ", \"rawBytes\": true}\n" : "}\n");
    return 0;
}

// The download window's posts, received on the tool's main thread.
class CConsoleView : public IDownloadView {
public:
    void PostDownloadInfo() override { Notify([this] { infoWaiting = true; }); }
    void PostStep(int step) override
    {
        // Either install result ends the wait, without telling success from failure; RunDownload
        // then judges the outcome by the files on disk. A finished download only sets merging,
        // which stops the progress line while the parts are joined.
        Notify([&] {
            if (step == MSG_STEP_INSTALL_SUCCEEDED || step == MSG_STEP_INSTALL_FAILED)
                ended = true;
            if (step == MSG_STEP_DOWNLOAD_FINISHED)
                merging = true;
        });
    }
    void PostDownloadFailed(int) override { Notify([this] { failed = true; }); }
    void PostPrepareInstall() override {}
    void PostRestartCarousel() override {}

    // Changes the flags under the lock that the main loop holds while testing them, so a post
    // cannot slip in between its test and its wait. The change must not call Notify itself: the
    // mutex is not recursive and would block.
    template <typename F> void Notify(F change)
    {
        std::lock_guard<std::mutex> guard(lock);
        change();
        wake.notify_all();
    }

    std::mutex lock;
    std::condition_variable wake;
    bool infoWaiting = false, ended = false, failed = false, merging = false;
};

// Takes an int because the job error signal carries one. The range error gets its own wording,
// which tells a publisher more about the server than libcurl's short text; other codes use that
// text.
std::string CurlText(int code)
{
    if (code == CURLE_RANGE_ERROR)
        return "the server ignored the byte range asked for (it answered with the whole file or other bytes)";
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

// "N bytes (M MiB)".
std::string ByteCount(uint64_t bytes)
{
    // Dividing by 1 << 20 gives MiB: 1572864 becomes "1572864 bytes (1.5 MiB)". The largest 64-bit
    // count prints as 17592186044416.0, so 32 characters are enough.
    char mib[32];
    std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(bytes) / (1 << 20));
    return std::to_string(bytes) + " bytes (" + mib + " MiB)";
}

// The one message for a Downloads folder without room: what needs how much, and how much is free.
int FailNoSpace(const std::string& what, uint64_t needed, const std::wstring& folder, const char* needs = "needs")
{
    uint64_t available = 0;
    std::string free = GetFreeSpace(folder, available) ? ByteCount(available) + " are free" : "its free space is unknown";
    return ToolFail("no space left on the device: " + what + " " + needs + " " + ByteCount(needed) +
                    " in the Downloads folder " + WideToUtf8(folder) + "; " + free);
}

// Why the Downloads folder could not be locked: a broken link, no folder at all, or no writing there.
std::string UnusableFolderText(const std::wstring& downloads)
{
    // The trailing slash has to go: a path ending in "/" makes the system follow a symbolic link,
    // and symlink_status would then describe the link's target and not the link.
    std::filesystem::path folder(NativePath(TrimTrailing(downloads, L'/')));
    std::error_code ec;
    std::string shown = "the Downloads folder " + WideToUtf8(downloads);
    // symlink_status looks at the link itself while exists follows it, so a link that does not
    // "exist" is a broken one. This case must come before the plain existence test below, which a
    // broken link would fail as well.
    bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec));
    if (link && !std::filesystem::exists(folder, ec))
        return shown + " is a broken link (to " + std::filesystem::read_symlink(folder, ec).string() +
               ", which does not exist)";
    if (!std::filesystem::exists(folder, ec))
        return shown + " does not exist and cannot be made";
    if (!std::filesystem::is_directory(folder, ec))
        return shown + " is not a folder";
    // Reached by elimination: the path exists and is a folder, so the remaining explanation given
    // for the failed lock is missing write access.
    return shown + " is not writable";
}

// Starts the manifest fetch, sleeps on the view's flags until the run ends or fails, then shuts
// the parts down in a fixed order and turns what they recorded into one message. A failed run is
// explained by the first cause that fits; otherwise each listed file is checked on disk and that
// decides the exit code.
int RunDownload(_tagToolRun& run, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool download SKIN_DIR", 2);
    std::string error;
    std::wstring config = ConfigOfSkin(args[0], error);
    if (config.empty())
        return ToolFail(error);
    run.context.LoadConfigFile(config);
    LoadDownloadSettings(run.settings, config);
    const std::string manifestUrl = run.settings.GetManifestUrl(IsNative64BitSystem());
    const std::wstring downloads = GetDownloadsDir();
    if (downloads.empty())
        return ToolFail("no Downloads folder");

    // The controller goes first (it waits for a merge under way, whose result calls back into it), then the
    // session and the merger.
    CFStream merger;
    // Held by pointer so that it can be ended early with reset(). As a plain local it would
    // outlive the session, because locals are destroyed in reverse order of declaration. The
    // merger is declared before it and so outlives both.
    auto controller = std::make_unique<CMsgManager>(run.context, run.drivers, merger);
    CConsoleView view;
    CDownloadSession session(view, *controller, run.settings, run.context, DownloadTotals());
    // Files are fetched and joined here; nothing is installed.
    controller->SetDriverMaker([](auto&&...) -> std::unique_ptr<IOLInteract> { return nullptr; });
    // Guards manifest and jobErrors, which the callbacks below fill and the reporting code at the
    // end reads.
    std::mutex resultLock;
    ManifestMap manifest;
    std::vector<int> jobErrors;
    controller->ErrorSignal.connect([&](const int& code, const E_MSG_STEP&) {
        std::lock_guard<std::mutex> guard(resultLock);
        jobErrors.push_back(code);
    });
    std::cerr << "manifest: " << manifestUrl << "\n";
    // Keeps a copy of the manifest for the report. The inner block releases resultLock before
    // OnManifest runs, so an error signalled from within that call can take the lock without
    // blocking on itself.
    controller->FetchManifest(manifestUrl, [&](const ManifestMap& map) {
        {
            std::lock_guard<std::mutex> guard(resultLock);
            manifest = map;
        }
        return session.OnManifest(map);
    });

    bool failed = false;
    {
        std::unique_lock<std::mutex> lock(view.lock);
        // The flags are tested again after every wake, so a spurious wake or the 500 ms timeout
        // does no harm. The condition variable gives up view.lock while waiting, which lets posts
        // come in.
        while (!view.ended && !view.failed) {
            view.wake.wait_for(lock, std::chrono::milliseconds(500));
            // infoWaiting is a flag, not a queue: several posts between two wakes lead to one
            // redraw with the latest figures. "\r\033[K" returns to the start of the line and
            // clears it, so each redraw replaces the one before.
            if (view.infoWaiting && !view.merging) {
                view.infoWaiting = false;
                _tagDownloadInfo info = session.GetLatestInfo();
                if (info.kind == INFO_KIND_DOWNLOAD)
                    std::fprintf(stderr, "\r\033[K%6.2f%%  %s  %s left", info.percent, info.speedText.c_str(),
                                 info.timeLeftText.c_str());
            }
        }
        failed = view.failed;
    }
    std::fprintf(stderr, "\r\033[K");
    session.EndRun();
    std::vector<std::shared_ptr<CDownloadFile>> jobs = session.GetDownloadJobs();
    // The order matters from here on. Waiting for the merge first makes the fault read next that
    // of a finished merge, and the manifest fault must be copied while the controller still
    // exists. The jobs are shared pointers, so they stay valid for the report.
    merger.WaitMerge();
    const _tagMergeFault mergeFault = merger.GetLastFault();
    std::string manifestFault = controller->GetManifestFault();
    controller.reset();

    std::lock_guard<std::mutex> guard(resultLock);
    // The causes are tested from the outside in: the folder lock, the manifest, the file names,
    // the sizes, the disk space, and last the segments. Moving a later test up could blame a
    // segment for a run that was refused before any download began.
    if (failed) {
        if (session.GetDownloadsLockRefusal() == FOLDER_LOCK_BUSY)
            return ToolFail("another run is in progress in " + WideToUtf8(downloads) + "; nothing was changed");
        if (session.GetDownloadsLockRefusal() == FOLDER_LOCK_UNAVAILABLE)
            return ToolFail(UnusableFolderText(downloads));
        if (manifest.empty() && !manifestFault.empty())
            return ToolFail("no manifest from " + manifestUrl + ": " + manifestFault);
        if (manifest.empty())
            return ToolFail("no manifest from " + manifestUrl + " (no answer, a refused certificate or no list in it)");
        std::wstring clash = FindClashingDownloadName(manifest);
        if (!clash.empty())
            return ToolFail("two addresses would write the same file \"" + WideToUtf8(clash) + "\" (manifest rejected)");
        // A name that is not allowed was never asked for, so its missing size says nothing about the server.
        for (const auto& [address, size] : manifest) {
            std::string fault = DownloadNameFault(FileNameFromUrl(Utf8ToWide(address)), GetLogicalProcessorCount());
            if (!fault.empty())
                return ToolFail("the address " + JsonString(address) + " cannot be downloaded: " + fault +
                                " (manifest rejected)");
        }
        // A size of 0 stands for an unusable answer. This loop runs after the name check has
        // passed for the whole manifest, so a bad name further down the list is reported ahead of
        // a missing size.
        for (const auto& [address, size] : manifest) {
            if (size == 0)
                return ToolFail("the server gave no usable size for " + address + " (manifest rejected)");
        }
        // A needed value of 0 means that the session recorded no shortfall.
        _tagSpaceShortfall shortfall = session.GetSpaceShortfall();
        if (shortfall.needed != 0)
            return FailNoSpace("the download", shortfall.needed, shortfall.folder);
        uint64_t missing = 0;
        bool outOfSpace = false;
        for (const auto& job : jobs) {
            if (job->IsDone())
                continue;
            double percent = 0, speed = 0;
            uint32_t held = 0;
            job->GetProgress(percent, speed, held);
            // Adds what this segment still lacks. The min keeps the unsigned subtraction from
            // wrapping: with a length of 100, 30 held bytes add 70, and 120 held bytes add 0
            // instead of a huge number.
            missing += job->GetSegmentLength() - std::min(held, job->GetSegmentLength());
            // One segment that hit a full disk is enough to choose the space message, while the
            // missing bytes are summed over all unfinished segments.
            outOfSpace = outOfSpace || job->GetLastWriteError() == ENOSPC;
        }
        if (outOfSpace)
            return FailNoSpace("the rest of the download", missing, downloads);
        std::string message = "download failed:";
        // Segments still waiting for their turn when the run stopped were never tried: counted, not named.
        size_t notStarted = 0;
        for (const auto& job : jobs) {
            if (job->IsDone())
                continue;
            if (job->GetState() == SegmentState::Idle)
                ++notStarted;
            else
                message += " " + job->GetAddress() + " (segment " + std::to_string(job->GetSegmentIndex()) + ")";
        }
        // Just the first recorded error is spelled out, so many segments failing alike do not
        // repeat the same text. The loop below likewise stops at the first write error it finds.
        if (!jobErrors.empty())
            message += ": " + CurlText(jobErrors.front());
        for (const auto& job : jobs) {
            if (!job->IsDone() && job->GetLastWriteError() != 0) {
                message += " (" + std::string(std::strerror(job->GetLastWriteError())) + ")";
                break;
            }
        }
        if (notStarted)
            message += "; " + std::to_string(notStarted) + " more segment(s) not started";
        return ToolFail(message);
    }
    // From here on the run did not report a failure, but joining the parts may still have gone
    // wrong. A full disk ends the command with the bytes the merge still had to write.
    if (mergeFault.error == ENOSPC)
        return FailNoSpace("joining " + WideToUtf8(FileNameFromPath(mergeFault.target)) + " from its parts",
                           mergeFault.bytesLeft, downloads, "needs up to");
    // Other merge errors are only printed. The command goes on to the check of each file, which
    // names the incomplete ones and sets the exit code.
    if (mergeFault.error != 0)
        std::cout << "joining " << WideToUtf8(mergeFault.target) << " failed: " << std::strerror(mergeFault.error)
                  << "\n";
    bool complete = true;
    for (const auto& [address, size] : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(address));
        // Plain concatenation, so the Downloads path must already end with a slash.
        std::wstring target = downloads + name;
        // A file counts as complete when it matches both the listed size and the file time the
        // context holds for that name. The time is looked up by file name, not by address.
        if (FileMatches(target, run.context.GetRemoteFileTime(WideToUtf8(name)), size)) {
            std::cout << "complete: " << WideToUtf8(target) << " (" << size << " bytes)\n";
        } else {
            std::cout << "INCOMPLETE: " << WideToUtf8(target) << " (expected " << size << " bytes)\n";
            complete = false;
        }
    }
    return complete ? 0 : ToolFail("not every file is complete");
}

int RunCheckServer(_tagToolRun& run, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool check-server SKIN_DIR", 2);
    std::string error;
    std::wstring config = ConfigOfSkin(args[0], error);
    if (config.empty())
        return ToolFail(error);
    LoadDownloadSettings(run.settings, config);
    CFindings findings;
    // Both manifests are checked whatever this machine is, unlike in download, which picks one by
    // the system's own bitness. They share one findings object, so a failure in either makes the
    // command fail, and the second is still checked after the first has failed.
    CheckServedManifest(run.settings.GetManifestUrl(false), findings);
    CheckServedManifest(run.settings.GetManifestUrl(true), findings);
    if (findings.Failures())
        return ToolFail(std::to_string(findings.Failures()) + " finding(s) need attention");
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(manifest, "manifest", "FILE", "parse a manifest body and print its addresses and offline link as JSON",
                 RunManifest);
RSX_TOOL_COMMAND(download, "download", "SKIN_DIR",
                 "download the files of the skin's manifest into the Downloads folder, without windows", RunDownload);
// The first argument becomes part of a variable name, so it is written with an underscore; the
// string after it is what users type.
RSX_TOOL_COMMAND(check_server, "check-server", "SKIN_DIR",
                 "check the skin's download server against what the setup needs", RunCheckServer);
