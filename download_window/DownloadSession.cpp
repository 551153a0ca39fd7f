#include "download_window/DownloadSession.h"

#include "acquisition/DownloadSettings.h"
#include "acquisition/DownloadTotals.h"
#include "acquisition/FStream.h"
#include "acquisition/Manifest.h"
#include "acquisition/MsgManager.h"
#include "acquisition/PartRecord.h"
#include "acquisition/SegmentPlan.h"
#include "install_context/InstallPublic.h"
#include "common/CallGate.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/FileAccess.h"
#include "platform/SystemInfo.h"

#include <algorithm>

CDownloadSession::CDownloadSession(IDownloadView& view, CMsgManager& controller, CDownloadSettings& settings,
                                   CInstallPublic& context, _tagDownloadTotals& totals)
    : view_(view), controller_(controller), settings_(settings), context_(context), totals_(totals),
      gate_(std::make_shared<CCallGate>())
{
    // The server and the extra trust anchors come from the skin's settings file, read at start-up.
    if (!context_.GetConfigPath().empty())
        settings_.Load(context_.GetConfigPath());
}

CDownloadSession::~CDownloadSession()
{
    gate_->Close();
    std::lock_guard<std::mutex> guard(planLock_);
    infoConnection_.disconnect();
    stepConnection_.disconnect();
    errorConnection_.disconnect();
}

std::string CDownloadSession::ThisMachinesManifest() const
{
    return settings_.GetManifestUrl(IsNative64BitSystem());
}

void CDownloadSession::DownloadRequest()
{
    controller_.FetchManifest(ThisMachinesManifest(), [this, gate = gate_](const ManifestMap& manifest) {
        bool accepted = false;
        gate->Pass([&] { accepted = OnManifest(manifest); });
        return accepted;
    });
}

bool CDownloadSession::RejectManifest()
{
    {
        std::lock_guard<std::mutex> guard(planLock_);
        manifestUrl.clear();
        downloadJobs.clear();
    }
    controller_.ClearInstallers();
    totals_.totalBytes = 0;
    totals_.fileCount = 0;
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

bool CDownloadSession::HasRoomFor(uint64_t needed)
{
    const std::wstring downloads = GetDownloadsDir();
    uint64_t available = 0;
    if (needed == 0 || !GetFreeSpace(downloads, available) || available >= needed)
        return true;
    std::lock_guard<std::mutex> guard(planLock_);
    shortfall_ = {downloads, needed, available};
    return false;
}

_tagSpaceShortfall CDownloadSession::GetSpaceShortfall() const
{
    std::lock_guard<std::mutex> guard(planLock_);
    return shortfall_;
}

bool CDownloadSession::OnManifest(const ManifestMap& manifest)
{
    {
        std::lock_guard<std::mutex> guard(planLock_);
        shortfall_ = {};
    }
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
    // Every entry is checked before the first one's part files are touched.
    for (const auto& [address, size] : manifest) {
        if (size == 0 || !IsUsableDownloadName(FileNameFromUrl(Utf8ToWide(address))))
            return RejectManifest();
    }
    bool allPresent = true;
    bool joined = false;
    uint64_t needed = 0;
    const std::wstring downloads = GetDownloadsDir();
    for (const auto& [address, size] : manifest) {
        std::wstring name = FileNameFromUrl(Utf8ToWide(address));
        std::wstring target = downloads + name;
        {
            std::lock_guard<std::mutex> guard(planLock_);
            manifestUrl = Utf8ToWide(ThisMachinesManifest());
            currentFileSize = size;
        }
        if (FileMatches(target, context_.GetRemoteFileTime(WideToUtf8(name)), size)) {
            DropPartRecord(target);
            controller_.AddInstaller(target);
        } else {
            allPresent = false;
            needed += size - std::min<uint64_t>(size, PlanFile(address, name));
            joined = joined || PlanSegments(size, GetLogicalProcessorCount()).count > 1;
        }
    }
    // Measured after planning, which deleted the earlier run's part files that no longer match and counted the
    // bytes of those it resumes: a download that cannot fit stops here rather than fail at its last bytes or at
    // the merge.
    if (!HasRoomFor(needed + (joined ? kMergeStepBytes : 0)))
        return RejectManifest();
    StartPipeline(allPresent);
    return true;
}

uint64_t CDownloadSession::PlanFile(const std::string& address, const std::wstring& name)
{
    _tagDownloadTotals& totals = totals_;
    std::lock_guard<std::mutex> guard(planLock_);
    totals.totalBytes += currentFileSize;
    int count = ++totals.fileCount;
    totals.fileWeight = static_cast<float>(1.0 / count);

    const uint32_t size = currentFileSize;
    const _tagSegmentPlan plan = PlanSegments(size, GetLogicalProcessorCount());
    const std::wstring target = GetDownloadsDir() + name;
    const std::string fileName = WideToUtf8(name);
    _tagPartRecord wanted;
    wanted.address = address;
    wanted.size = size;
    wanted.time = context_.HasRemoteFileTime(fileName) ? context_.GetRemoteFileTime(fileName) : -1;
    wanted.plan = plan;
    _tagPartRecord held;
    const bool hadRecord = ReadPartRecord(target, held);
    const bool resume = hadRecord && wanted.time >= 0 && held == wanted;
    if (!resume) {
        // The record goes before its part files, so no record ever vouches for bytes of another file or plan.
        RemovePartRecord(target);
        if (hadRecord)
            RemovePartFiles(target, held.plan.count);
    }
    uint64_t resumed = 0;
    bool stale = false;
    for (uint32_t i = 0; i < plan.count; ++i) {
        auto job = std::make_shared<CDownloadFile>(address, target);
        downloadJobs.push_back(job);
        job->Setup(SegmentStart(plan, i), SegmentLength(plan, size, i), plan.unit, resume);
        job->SetRemoteSize(size);
        stale = stale || job->HoldsStalePart();
        if (resume)
            resumed += static_cast<uint64_t>(
                std::clamp<int64_t>(GetFileSize(job->GetPartPath()), 0, job->GetSegmentLength()));
    }
    // Without the server's time there is nothing to match a later run against; a part file that could not be
    // deleted must not be vouched for.
    if (!resume && wanted.time >= 0 && !stale)
        WritePartRecord(target, wanted);
    return resumed;
}

void CDownloadSession::DropPartRecord(const std::wstring& target)
{
    _tagPartRecord held;
    if (ReadPartRecord(target, held))
        RemovePartFiles(target, held.plan.count);
    RemovePartRecord(target);
}

void CDownloadSession::StartPipeline(bool allPresent)
{
    // The slots hold the gate, not the session alone: a signal under way when the session goes finds it closed.
    auto info = [this, gate = gate_](const _tagDownloadInfo& record) {
        gate->Pass([&] { OnDownloadInfo(record); });
    };
    auto step = [this, gate = gate_](const std::map<std::wstring, std::wstring>& files, const E_MSG_STEP& value) {
        gate->Pass([&] { OnStep(files, value); });
    };
    auto error = [this, gate = gate_](const int& code, const E_MSG_STEP& value) {
        gate->Pass([&] { OnError(code, value); });
    };
    auto connect = [&] {
        _tagPipelineConnections made = controller_.Start(info, step, error);
        std::lock_guard<std::mutex> guard(planLock_);
        infoConnection_ = made.info;
        stepConnection_ = made.step;
        errorConnection_ = made.error;
    };
    // The carousel is asked for before the controller starts, so no step of its threads can overtake it.
    if (allPresent) {
        view_.PostPrepareInstall();
        view_.PostRestartCarousel();
        connect();
        controller_.StartInstall();
        return;
    }
    // Every job joins the controller's list before the first one starts: a small file that finished while
    // later jobs were still being added would otherwise be merged alone, and the rest never.
    view_.PostRestartCarousel();
    std::vector<std::shared_ptr<CDownloadFile>> jobs = GetDownloadJobs();
    for (const auto& job : jobs)
        controller_.AddDownload(job);
    controller_.StartDownloads();
    connect();
}

bool CDownloadSession::RestartDownloads()
{
    if (GetManifestUrl().empty())
        return false;
    controller_.RestartAllDownloads();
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
    controller_.Stop();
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
