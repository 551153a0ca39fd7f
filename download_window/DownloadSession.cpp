#include "download_window/DownloadSession.h"

#include "acquisition/DownloadSettings.h"
#include "acquisition/DownloadTotals.h"
#include "acquisition/Manifest.h"
#include "acquisition/MsgManager.h"
#include "acquisition/SegmentPlan.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/SystemInfo.h"

namespace {

// The run lock's file in the Downloads folder.
constexpr const wchar_t* kRunLockName = L".restorix-setup.lock";

std::string ThisMachinesManifest() { return CDownloadSettings::Instance()->GetManifestUrl(IsNative64BitSystem()); }

} // namespace

CDownloadSession::CDownloadSession(IDownloadView& view) : view_(view)
{
    // The server and the extra trust anchors come from the skin's settings file, read at start-up.
    const std::wstring& configPath = CInstallPublic::Instance()->configPath;
    if (!configPath.empty())
        CDownloadSettings::Instance()->Load(configPath);
}

void CDownloadSession::DownloadRequest()
{
    CMsgManager::Instance()->FetchManifest(ThisMachinesManifest(),
                                           [this](const ManifestMap& manifest) { return OnManifest(manifest); });
}

bool CDownloadSession::RejectManifest()
{
    {
        std::lock_guard<std::mutex> guard(planLock_);
        manifestUrl.clear();
        downloadJobs.clear();
    }
    CMsgManager::Instance()->ClearInstallers();
    DownloadTotals().totalBytes = 0;
    DownloadTotals().fileCount = 0;
    view_.PostDownloadFailed(0);
    return false;
}

bool CDownloadSession::HoldDownloadsFolder()
{
    std::lock_guard<std::mutex> guard(runLockGuard_);
    E_FOLDER_LOCK state = runLock_.TryLock(NativePath(GetDownloadsDir() + kRunLockName));
    lockRefusal_ = state;
    return state == FOLDER_LOCK_HELD;
}

bool CDownloadSession::OnManifest(const ManifestMap& manifest)
{
    if (manifest.empty()) {
        view_.PostDownloadFailed(0);
        return false;
    }
    // One run per Downloads folder: a second one would delete and rewrite the first one's part files.
    if (!HoldDownloadsFolder())
        return RejectManifest();
    // Two addresses writing one file would mix their bytes into it.
    if (!FindClashingDownloadName(manifest).empty())
        return RejectManifest();
    bool allPresent = true;
    const std::wstring downloads = GetDownloadsDir();
    for (const auto& [address, size] : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(address));
        if (size == 0 || !IsUsableDownloadName(name))
            return RejectManifest();
        std::wstring target = downloads + name;
        {
            std::lock_guard<std::mutex> guard(planLock_);
            manifestUrl = Utf8ToWide(ThisMachinesManifest());
            currentFileSize = size;
        }
        if (FileMatches(target, LookupRemoteFileTime(WideToUtf8(name)), size)) {
            CMsgManager::Instance()->AddInstaller(target);
        } else {
            allPresent = false;
            PlanFile(address, name);
        }
    }
    StartPipeline(allPresent);
    view_.PostRestartCarousel();
    return true;
}

void CDownloadSession::PlanFile(const std::string& address, const std::wstring& name)
{
    _tagDownloadTotals& totals = DownloadTotals();
    std::lock_guard<std::mutex> guard(planLock_);
    totals.totalBytes += currentFileSize;
    int count = ++totals.fileCount;
    totals.fileWeight = static_cast<float>(1.0 / count);

    const uint32_t size = currentFileSize;
    const _tagSegmentPlan plan = PlanSegments(size, GetLogicalProcessorCount());
    const std::wstring target = GetDownloadsDir() + name;
    for (uint32_t i = 0; i < plan.count; ++i) {
        auto job = std::make_shared<CDownloadFile>(address, target);
        downloadJobs.push_back(job);
        job->Setup(SegmentStart(plan, i), SegmentLength(plan, size, i), plan.unit);
    }
}

void CDownloadSession::StartPipeline(bool allPresent)
{
    CMsgManager* controller = CMsgManager::Instance();
    auto info = [this](const _tagDownloadInfo& record) { OnDownloadInfo(record); };
    auto step = [this](const std::map<std::wstring, std::wstring>& files, const E_MSG_STEP& value) {
        OnStep(files, value);
    };
    auto error = [this](const int& code, const E_MSG_STEP& value) { OnError(code, value); };
    if (allPresent) {
        view_.PostPrepareInstall();
        controller->Start(info, step, error);
        controller->StartInstall();
        return;
    }
    // Every job joins the controller's list before the first one starts: a small file that finished while
    // later jobs were still being added would otherwise be merged alone, and the rest never.
    std::vector<std::shared_ptr<CDownloadFile>> jobs = GetDownloadJobs();
    for (const auto& job : jobs)
        controller->AddDownload(job);
    for (const auto& job : jobs)
        job->Start();
    controller->Start(info, step, error);
}

bool CDownloadSession::RestartDownloads()
{
    if (GetManifestUrl().empty())
        return false;
    CMsgManager::Instance()->RestartAllDownloads();
    return true;
}

void CDownloadSession::StopRunningJobs()
{
    for (const auto& job : GetDownloadJobs()) {
        if (job->IsWorkerAlive())
            job->Stop();
    }
}

void CDownloadSession::EndRun()
{
    CMsgManager::Instance()->Stop();
    StopRunningJobs();
    std::lock_guard<std::mutex> guard(runLockGuard_);
    runLock_.Unlock();
}

_tagDownloadInfo CDownloadSession::GetLatestInfo() const
{
    std::lock_guard<std::mutex> guard(infoLock_);
    return latestInfo;
}

std::vector<std::shared_ptr<CDownloadFile>> CDownloadSession::GetDownloadJobs() const
{
    std::lock_guard<std::mutex> guard(planLock_);
    return downloadJobs;
}

std::wstring CDownloadSession::GetManifestUrl() const
{
    std::lock_guard<std::mutex> guard(planLock_);
    return manifestUrl;
}

void CDownloadSession::OnDownloadInfo(const _tagDownloadInfo& info)
{
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        latestInfo = info;
    }
    view_.PostDownloadInfo();
}

void CDownloadSession::OnStep(const std::map<std::wstring, std::wstring>&, const E_MSG_STEP& step)
{
    view_.PostStep(step);
}

void CDownloadSession::OnError(const int&, const E_MSG_STEP& step) { view_.PostDownloadFailed(step); }
