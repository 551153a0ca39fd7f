#include "acquisition/MsgManager.h"

#include "acquisition/DownloadTotals.h"
#include "acquisition/Manifest.h"
#include "acquisition/PartRecord.h"
#include "acquisition/ProgressText.h"
#include "acquisition/RemoteProbes.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/Singleton.h"
#include "common/TextHelpers.h"
#include "installation/InstallLock.h"
#include "installation/OLInteract.h"

#include <chrono>
#include <cstdio>

namespace {

using Holder = CSingletonHolder<CMsgManager>;

// Monotonic: a change of the wall clock neither stalls nor hurries the reports.
int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CMsgManager* CMsgManager::Instance()
{
    // Made on first use when no run has published its own: over the shared context, driver registry and
    // merger, looked up each time they are used (tests replace the context between runs).
    return Holder::Instance([] {
        return new CMsgManager([]() -> CInstallPublic& { return *CInstallPublic::Instance(); },
                               []() -> OLInteractFactory& { return *OLInteractFactory::Instance(); },
                               []() -> CFStream& { return *CFStream::Instance(); });
    });
}
std::shared_ptr<CMsgManager> CMsgManager::Existing() { return Holder::Existing(); }
void CMsgManager::DestroyInstance() { Holder::Destroy(); }

CMsgManager::CMsgManager(CInstallPublic& context, OLInteractFactory& drivers, CFStream& merger)
    : CMsgManager([shared = &context]() -> CInstallPublic& { return *shared; },
                  [registry = &drivers]() -> OLInteractFactory& { return *registry; },
                  [joiner = &merger]() -> CFStream& { return *joiner; })
{
}

CMsgManager::CMsgManager(std::function<CInstallPublic&()> context, std::function<OLInteractFactory&()> drivers,
                         std::function<CFStream&()> merger)
    : context_(std::move(context)), drivers_(std::move(drivers)), merger_(std::move(merger))
{
}

CMsgManager::~CMsgManager()
{
    // From here on nothing is installed: a merge that still ends queues its drivers, but none of them runs.
    shuttingDown = true;
    AbandonManifest();
    SetStopFlag();
    reportThread.Join();
    stopAllThread.Join();
    restartAllThread.Join();
    transfers.Shutdown();
    // Jobs and the merger call back into this object; none of them may outlive it.
    {
        std::lock_guard<std::mutex> guard(listMutex);
        for (const auto& job : jobs) {
            if (job->IsWorkerAlive())
                job->Stop();
        }
    }
    merger_().WaitMerge();
    // A running installer is ended (SIGTERM, then SIGKILL after its grace) rather than waited for: the
    // program must end in bounded time, and the installer would not outlive it anyway.
    CancelInstall();
    installThread.Join();
    {
        std::lock_guard<std::mutex> guard(manifestMutex);
        for (const auto& thread : manifestThreads)
            thread->Join();
    }
    for (const auto& job : jobs) {
        job->Stop();
        job->onProgress = nullptr;
        job->onFinished = nullptr;
        job->onError = nullptr;
        job->onRemoteTime = nullptr;
        job->connections.reset();
    }
    ClearInstallers();
}

_tagPipelineConnections CMsgManager::Start(const InfoSlot& infoSlot, const StepSlot& stepSlot,
                                           const ErrorSlot& errorSlot)
{
    _tagPipelineConnections connections;
    if (infoSlot)
        connections.info = InfoSignal.connect(infoSlot);
    if (stepSlot)
        connections.step = StepSignal.connect(stepSlot);
    if (errorSlot)
        connections.error = ErrorSignal.connect(errorSlot);
    stage = STAGE_DOWNLOADING;
    reportThread.Start([this] {
        lastReportTime = NowMilliseconds();
        ReportLoop();
    });
    return connections;
}

void CMsgManager::SetStopFlag()
{
    std::lock_guard<std::mutex> lock(sleepMutex);
    stopFlag = true;
    sleepWake.notify_all();
}

void CMsgManager::Stop()
{
    SetStopFlag();
    AbandonManifest();
    transfers.CancelWaiting();
    reportThread.Join();
}

void CMsgManager::AddDownload(const std::shared_ptr<CDownloadFile>& job)
{
    const CDownloadFile* raw = job.get();
    job->onProgress = [this](const _tagDownloadInfo& info) { OnJobProgress(info); };
    job->connections = RunConnections();
    job->onRemoteTime = [this](const std::string& fileName, int64_t time) {
        context_().SetRemoteFileTime(fileName, time);
    };
    // A job's place in the pool goes to the next one once it is done or has given up.
    job->onFinished = [this, raw](const std::wstring& target) {
        transfers.Finished(raw);
        OnJobFinished(target);
    };
    job->onError = [this, raw](const int& code) {
        transfers.Finished(raw);
        OnJobError(code);
    };
    std::lock_guard<std::mutex> guard(listMutex);
    jobs.push_back(job);
}

void CMsgManager::StartDownloads()
{
    std::lock_guard<std::mutex> list(listMutex);
    for (const auto& job : jobs)
        transfers.Enqueue(job);
}

void CMsgManager::SetTransferLimit(size_t limit) { transfers.SetLimit(limit); }
size_t CMsgManager::GetTransferLimit() const { return transfers.GetLimit(); }
size_t CMsgManager::RunningTransfers() const { return transfers.RunningCount(); }
size_t CMsgManager::WaitingTransfers() const { return transfers.WaitingCount(); }

void CMsgManager::StopAllDownloads()
{
    // On the caller's thread: from here on no waiting job starts, and every started one runs and is stopped below.
    transfers.CancelWaiting();
    stopAllThread.Restart([this] {
        std::lock_guard<std::mutex> list(listMutex);
        for (const auto& job : jobs) {
            if (job->IsWorkerAlive())
                job->Stop();
            transfers.Finished(job.get());
        }
    });
}

void CMsgManager::RestartAllDownloads()
{
    restartAllThread.Restart([this] {
        std::lock_guard<std::mutex> list(listMutex);
        // A job that holds its place (still transferring) keeps running; one that gave up is started again
        // after its worker has ended.
        for (const auto& job : jobs) {
            if (!job->IsDone())
                transfers.Enqueue(job);
        }
    });
}

void CMsgManager::FetchManifest(const std::string& url, const ManifestCallback& onManifest)
{
    std::lock_guard<std::mutex> guard(manifestMutex);
    uint64_t generation = ++fetchGeneration;
    manifestUrl = url;
    manifestCallback = onManifest;
    std::shared_ptr<CConnectionPool> pool = RunConnections();
    // Overtaken fetches that have ended are joined here, so retries do not pile up threads.
    std::erase_if(manifestThreads, [](const std::unique_ptr<CJoiningThread>& thread) {
        if (!thread->Finished())
            return false;
        thread->Join();
        return true;
    });
    manifestThreads.push_back(std::make_unique<CJoiningThread>(
        [this, url, onManifest, generation, pool] { ManifestThread(url, onManifest, generation, pool); }));
}

std::string CMsgManager::GetManifestFault() const
{
    std::lock_guard<std::mutex> guard(manifestFaultMutex);
    return manifestFault;
}

void CMsgManager::AbandonManifest()
{
    // Marked before the wait, so that a fetch still probing its files gives up at once.
    abandoned = true;
    std::lock_guard<std::mutex> guard(deliveryMutex);
}

bool CMsgManager::IsCurrentFetch(uint64_t generation) const
{
    return !abandoned && generation == fetchGeneration;
}

std::shared_ptr<CConnectionPool> CMsgManager::RunConnections()
{
    // From the manifest to the last segment the run's requests share the pool's connections.
    std::lock_guard<std::mutex> lease(connectionsMutex);
    if (!connections)
        connections = std::make_shared<CConnectionPool>();
    return connections;
}

void CMsgManager::ManifestThread(std::string url, ManifestCallback onManifest, uint64_t generation,
                                 std::shared_ptr<CConnectionPool> pool)
{
    ManifestMap map;
    std::string offline;
    std::string fault;
    std::string body = FetchText(url, fault, pool.get());
    std::string listText;
    bool listed = ManifestListText(body, listText) && ParseManifest(listText, ",", offline, map);
    if (listed) {
        std::vector<std::string> addresses;
        for (const auto& entry : map)
            addresses.push_back(entry.first);
        auto stillCurrent = [this, generation] { return IsCurrentFetch(generation); };
        std::vector<_tagRemoteFile> found = ProbeRemoteFiles(addresses, kParallelProbes, stillCurrent, pool.get());
        if (!IsCurrentFetch(generation))
            return;
        // The answers count in map order, so of two addresses with one file name the later one's time stays.
        size_t i = 0;
        for (auto& [address, size] : map) {
            const _tagRemoteFile& file = found[i++];
            if (file.time >= 0)
                context_().SetRemoteFileTime(FileNameFromUrl(address), file.time);
            size = ManifestSize(file.size);
        }
    }
    std::lock_guard<std::mutex> guard(deliveryMutex);
    if (!IsCurrentFetch(generation))
        return;
    if (listed && !offline.empty())
        context_().SetOfflineLink(Utf8ToWide(offline));
    {
        std::lock_guard<std::mutex> faultGuard(manifestFaultMutex);
        manifestFault = fault;
    }
    if (onManifest)
        onManifest(map);
}

void CMsgManager::SetDriverMaker(const DriverMaker& maker)
{
    std::lock_guard<std::mutex> guard(driversMutex);
    driverMaker = maker;
}

void CMsgManager::AddInstaller(const std::wstring& filePath)
{
    CInstallPublic* context = &context_();
    std::wstring spec = context->GetConfigValue(FileNameFromPath(filePath));
    std::wstring progressFile = context->GetWorkDir() + L"progress.txt";
    std::function<void(const std::wstring&, const double&)> onProgress =
        [this](const std::wstring& label, const double& value) { OnInstallProgress(label, value); };
    DriverMaker maker;
    {
        std::lock_guard<std::mutex> guard(driversMutex);
        maker = driverMaker;
    }
    std::unique_ptr<IOLInteract> driver =
        maker ? maker(spec, progressFile, filePath, onProgress)
              : drivers_().CreateOLInteract(spec, progressFile, filePath, onProgress);
    if (!driver)
        return;
    std::lock_guard<std::mutex> guard(driversMutex);
    drivers.push_back(std::move(driver));
}

void CMsgManager::ClearInstallers()
{
    std::deque<std::unique_ptr<IOLInteract>> dropped;
    {
        std::lock_guard<std::mutex> guard(driversMutex);
        dropped.swap(drivers);
    }
}

void CMsgManager::StartInstall()
{
    if (shuttingDown || installStarted.exchange(true))
        return;
    stage = STAGE_INSTALLING;
    installThread.Start([this] { InstallLoop(); });
}

void CMsgManager::CancelInstall()
{
    std::lock_guard<std::mutex> guard(driversMutex);
    installCancelled = true;
    if (runningDriver)
        runningDriver->Cancel();
}

void CMsgManager::InstallLoop()
{
    CInstallPublic* context = &context_();
    std::wstring progressFile = context->GetWorkDir() + L"progress.txt";
    bool failed = false;
    std::string busy;
    const bool locked = AcquireInstallLock(context->GetWorkDir(), busy);
    if (!locked) {
        // Another setup's installer still writes into the folder and the progress file: none of ours may start.
        std::fprintf(stderr, "restorix-setup: cannot install: %s\n", busy.c_str());
        ClearInstallers();
        failed = true;
    } else {
        RemoveFile(progressFile);
    }
    for (;;) {
        std::unique_ptr<IOLInteract> driver;
        {
            std::lock_guard<std::mutex> guard(driversMutex);
            if (drivers.empty() || installCancelled)
                break;
            driver = std::move(drivers.front());
            drivers.pop_front();
            runningDriver = driver.get();
        }
        driver->Run();
        driver->WaitFinished();
        {
            std::lock_guard<std::mutex> guard(driversMutex);
            runningDriver = nullptr;
        }
        if (driver->GetStartOutcome() == START_REFUSED)
            DiscardRefusedDownload(context_(), driver->GetInstallerPath());
        // An installer that reports failure failed the installation, whatever files an earlier one left.
        if (driver->GetInstallResult() == INSTALL_FAILED)
            failed = true;
    }
    if (locked) {
        RemoveFile(progressFile);
        RemoveFile(progressFile + L"1");
        ReleaseInstallLock();
    }
    {
        std::lock_guard<std::mutex> guard(driversMutex);
        failed = failed || installCancelled;
    }
    stage = STAGE_FINISHED;
    SetStopFlag();
    std::wstring program = context->GetInstallDir() + context->GetDefaultExeName();
    E_MSG_STEP step = !failed && IsExistingFile(program) ? MSG_STEP_INSTALL_SUCCEEDED : MSG_STEP_INSTALL_FAILED;
    StepSignal(FilesMap(), step);
}

void CMsgManager::ReportLoop()
{
    while (!stopFlag) {
        int64_t elapsed = NowMilliseconds() - lastReportTime;
        if (elapsed <= 500) {
            std::unique_lock<std::mutex> lock(sleepMutex);
            sleepWake.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopFlag.load(); });
            continue;
        }
        if (stage == STAGE_DOWNLOADING)
            ReportProgress();
        lastReportTime = NowMilliseconds();
    }
}

_tagDownloadInfo CMsgManager::BuildProgressReport()
{
    const _tagDownloadTotals& totals = DownloadTotals();
    const double weight = totals.fileWeight.load();
    double speedSum = 0.0;
    uint32_t bytesSum = 0;
    double percentSum = 0.0;
    for (const auto& job : jobs) {
        double percent = 0.0, speed = 0.0;
        uint32_t bytes = 0;
        job->GetProgress(percent, speed, bytes);
        speedSum += speed;
        bytesSum += bytes;
        percentSum += weight * percent;
    }
    _tagDownloadInfo info;
    info.percent = percentSum;
    info.speedText = FormatSpeed(speedSum);
    info.timeLeftText = FormatTimeLeft(static_cast<double>(static_cast<uint32_t>(totals.totalBytes - bytesSum)),
                                       speedSum);
    info.kind = INFO_KIND_DOWNLOAD;
    return info;
}

void CMsgManager::ReportProgress() { InfoSignal(BuildProgressReport()); }

void CMsgManager::ReportComplete()
{
    _tagDownloadInfo info;
    info.percent = 100.0;
    info.timeLeftText = "00:00:00";
    info.speedText = FormatSpeed(0.0);
    info.kind = INFO_KIND_DOWNLOAD;
    InfoSignal(info);
}

void CMsgManager::OnJobProgress(const _tagDownloadInfo&) {}

void CMsgManager::OnJobFinished(const std::wstring&)
{
    std::lock_guard<std::mutex> guard(completionMutex);
    for (const auto& job : jobs) {
        if (!job->IsDone())
            return;
    }
    std::multimap<std::wstring, std::wstring> parts;
    for (const auto& job : jobs)
        parts.emplace(job->GetTargetPath(), job->GetPartPath());
    if (completionHandled)
        return;
    completionHandled = true;
    {
        // Nothing is downloaded after the last segment: the run's connections close.
        std::lock_guard<std::mutex> lease(connectionsMutex);
        connections.reset();
    }
    stage = STAGE_DOWNLOADED;
    ReportComplete();
    SetStopFlag();
    StepSignal(FilesMap(), MSG_STEP_DOWNLOAD_FINISHED);
    // The merge moves and frees the parts' bytes: from here on they are no longer what their record vouches for.
    for (auto it = parts.begin(); it != parts.end(); it = parts.upper_bound(it->first))
        RemovePartRecord(it->first);
    merger_().Merge(parts, [this](const MergedFiles& files) { OnFilesReady(files); });
}

void CMsgManager::OnJobError(const int& curlCode) { ErrorSignal(curlCode, MSG_STEP_INSTALL_BEGIN); }

void CMsgManager::OnFilesReady(const FilesMap& files)
{
    for (const auto& [target, lastPart] : files) {
        int64_t time = context_().GetRemoteFileTime(WideToUtf8(FileNameFromPath(target)));
        if (IsExistingFile(target))
            SetFileWriteTime(target, time);
        AddInstaller(target);
    }
    StepSignal(files, MSG_STEP_INSTALL_BEGIN);
    StartInstall();
}

void CMsgManager::OnInstallProgress(const std::wstring&, const double& value)
{
    _tagDownloadInfo info;
    info.statusText = L" ";
    info.percent = value;
    info.kind = INFO_KIND_INSTALL;
    InfoSignal(info);
}
