// manifest, download, check-server: the acquisition engine from the command line, without windows.
#include "acquisition/DownloadSettings.h"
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
#include "installation/OLInteract.h"
#include "platform/SystemInfo.h"
#include "tools/Json.h"
#include "tools/ToolCommand.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// SKIN_DIR's "Config.ini" path, or empty (with `error` set).
std::wstring ConfigOfSkin(const std::string& skinDir, std::string& error)
{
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

int RunManifest(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool manifest FILE", 2);
    std::ifstream in(args[0], std::ios::binary);
    if (!in)
        return ToolFail("cannot read '" + args[0] + "'");
    std::stringstream body;
    body << in.rdbuf();
    std::string text;
    std::string offline;
    ManifestMap map;
    if (ManifestListText(body.str(), text))
        ParseManifest(text, ",", offline, map);
    std::cout << "{\"addresses\": [";
    const char* sep = "";
    for (const auto& [address, size] : map) {
        std::cout << sep << JsonString(address);
        sep = ", ";
    }
    std::cout << "], \"offline\": " << (offline.empty() ? std::string("null") : JsonString(offline)) << "}\n";
    return 0;
}

// The download window's posts, received on the tool's main thread.
class CConsoleView : public IDownloadView {
public:
    void PostDownloadInfo() override { Notify([this] { infoWaiting = true; }); }
    void PostStep(int step) override
    {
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

std::string CurlText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

int RunDownload(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool download SKIN_DIR", 2);
    std::string error;
    std::wstring config = ConfigOfSkin(args[0], error);
    if (config.empty())
        return ToolFail(error);
    CInstallPublic::Instance()->LoadConfigFile(config);
    CDownloadSettings::Instance()->Load(config);
    const std::string manifestUrl = CDownloadSettings::Instance()->GetManifestUrl(IsNative64BitSystem());
    const std::wstring downloads = GetDownloadsDir();
    if (downloads.empty())
        return ToolFail("no Downloads folder");

    CConsoleView view;
    CDownloadSession session(view);
    CMsgManager* controller = CMsgManager::Instance();
    // Files are fetched and joined here; nothing is installed.
    controller->SetDriverMaker([](auto&&...) -> std::unique_ptr<IOLInteract> { return nullptr; });
    std::mutex resultLock;
    ManifestMap manifest;
    std::vector<int> jobErrors;
    controller->ErrorSignal.connect([&](const int& code, const E_MSG_STEP&) {
        std::lock_guard<std::mutex> guard(resultLock);
        jobErrors.push_back(code);
    });
    std::cerr << "manifest: " << manifestUrl << "\n";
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
        while (!view.ended && !view.failed) {
            view.wake.wait_for(lock, std::chrono::milliseconds(500));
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
    DestroyPipelineWorkers();

    std::lock_guard<std::mutex> guard(resultLock);
    if (failed) {
        if (manifest.empty())
            return ToolFail("no manifest from " + manifestUrl + " (no answer, a refused certificate or no list in it)");
        for (const auto& [address, size] : manifest) {
            if (size == 0)
                return ToolFail("the server gave no usable size for " + address + " (manifest rejected)");
            if (!IsUsableDownloadName(FileNameFromUrl(Utf8ToWide(address))))
                return ToolFail("the address " + address + " names no file (manifest rejected)");
        }
        std::string message = "download failed:";
        for (const auto& job : jobs) {
            if (!job->IsDone())
                message += " " + job->GetAddress() + " (segment " + std::to_string(job->GetSegmentIndex()) + ")";
        }
        if (!jobErrors.empty())
            message += ": " + CurlText(jobErrors.front());
        return ToolFail(message);
    }
    bool complete = true;
    for (const auto& [address, size] : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(address));
        std::wstring target = downloads + name;
        if (FileMatches(target, LookupRemoteFileTime(WideToUtf8(name)), size)) {
            std::cout << "complete: " << WideToUtf8(target) << " (" << size << " bytes)\n";
        } else {
            std::cout << "INCOMPLETE: " << WideToUtf8(target) << " (expected " << size << " bytes)\n";
            complete = false;
        }
    }
    return complete ? 0 : ToolFail("not every file is complete");
}

// What one request answered.
struct _tagProbe {
    CURLcode code = CURLE_OK;
    long status = 0;
    curl_off_t length = -1;
    curl_off_t fileTime = -1;
    std::string body;
};

size_t KeepBody(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

_tagProbe Request(const std::string& url, bool head, const char* range)
{
    _tagProbe probe;
    CURL* handle = curl_easy_init();
    if (!handle) {
        probe.code = CURLE_FAILED_INIT;
        return probe;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &probe.body);
    if (range)
        curl_easy_setopt(handle, CURLOPT_RANGE, range);
    probe.code = ApplyTransferSecurity(handle);
    if (probe.code == CURLE_OK)
        probe.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &probe.length);
    curl_easy_getinfo(handle, CURLINFO_FILETIME_T, &probe.fileTime);
    curl_easy_cleanup(handle);
    return probe;
}

class CFindings {
public:
    void Add(bool ok, const std::string& what)
    {
        std::cout << (ok ? "ok    " : "FAIL  ") << what << "\n";
        failures_ += ok ? 0 : 1;
    }
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
};

void CheckManifest(const std::string& url, CFindings& findings)
{
    _tagProbe got = Request(url, false, nullptr);
    if (got.code != CURLE_OK || got.status != 200) {
        findings.Add(false, url + ": " + (got.code != CURLE_OK ? CurlText(got.code) : "status " + std::to_string(got.status)));
        return;
    }
    findings.Add(true, url + ": fetched (" + std::to_string(got.body.size()) + " bytes)");
    bool crlf = true;
    for (size_t i = 0; i < got.body.size(); ++i) {
        if (got.body[i] == '\n' && (i == 0 || got.body[i - 1] != '\r'))
            crlf = false;
    }
    findings.Add(crlf, url + ": every line ends in CR LF");
    std::string text, offline;
    ManifestMap map;
    bool listed = ManifestListText(got.body, text) && ParseManifest(text, ",", offline, map);
    findings.Add(listed, url + ": lists " + std::to_string(map.size()) + " address(es)" +
                             (offline.empty() ? ", no offline package" : ", offline package " + offline));
    for (const auto& [address, size] : map) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(address));
        findings.Add(IsUsableDownloadName(name), address + ": names a file (\"" + WideToUtf8(name) + "\")");
        _tagProbe head = Request(address, true, nullptr);
        if (head.code != CURLE_OK) {
            findings.Add(false, address + ": HEAD failed: " + CurlText(head.code));
            continue;
        }
        findings.Add(head.status >= 200 && head.status < 300,
                     address + ": HEAD answers " + std::to_string(head.status) + " without a redirect");
        findings.Add(head.length >= 1 && ManifestSize(head.length) != 0,
                     address + ": length " + std::to_string(head.length) + " (under 4 GiB)");
        findings.Add(head.fileTime >= 0, address + ": modification time " +
                                             (head.fileTime >= 0 ? std::to_string(head.fileTime) : "missing"));
        _tagProbe ranged = Request(address, false, "0-0");
        findings.Add(ranged.code == CURLE_OK && ranged.status == 206,
                     address + ": range request answers " + std::to_string(ranged.status) +
                         (ranged.code == CURLE_OK ? "" : " (" + CurlText(ranged.code) + ")"));
    }
}

int RunCheckServer(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool check-server SKIN_DIR", 2);
    std::string error;
    std::wstring config = ConfigOfSkin(args[0], error);
    if (config.empty())
        return ToolFail(error);
    CDownloadSettings::Instance()->Load(config);
    CFindings findings;
    CheckManifest(CDownloadSettings::Instance()->GetManifestUrl(false), findings);
    CheckManifest(CDownloadSettings::Instance()->GetManifestUrl(true), findings);
    if (findings.Failures())
        return ToolFail(std::to_string(findings.Failures()) + " finding(s) need attention");
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(manifest, "manifest", "FILE", "parse a manifest body and print its addresses and offline link as JSON",
                 RunManifest);
RSX_TOOL_COMMAND(download, "download", "SKIN_DIR",
                 "download the files of the skin's manifest into the Downloads folder, without windows", RunDownload);
RSX_TOOL_COMMAND(check_server, "check-server", "SKIN_DIR",
                 "check the skin's download server against what the setup needs", RunCheckServer);
