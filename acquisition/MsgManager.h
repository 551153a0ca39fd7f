#pragma once
// The pipeline controller: fetches the manifest, keeps the planned download jobs, reports their progress twice a
// second, merges the finished parts, queues one installer driver per file and runs the drivers in order.
#include "acquisition/ConnectionPool.h"
#include "acquisition/DownloadFile.h"
#include "acquisition/DownloadTypes.h"
#include "acquisition/FStream.h"
#include "acquisition/ManifestParser.h"
#include "acquisition/TransferPool.h"

#include <boost/signals2.hpp>

#include "common/JoiningThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CInstallPublic;
class IOLInteract;
class OLInteractFactory;

using FilesMap = std::map<std::wstring, std::wstring>;
using InfoSlot = std::function<void(const _tagDownloadInfo&)>;
using StepSlot = std::function<void(const FilesMap&, const E_MSG_STEP&)>;
using ErrorSlot = std::function<void(const int&, const E_MSG_STEP&)>;
// Receives the manifest map on the manifest thread; the answer is not used.
using ManifestCallback = std::function<bool(const ManifestMap&)>;
// Makes the driver for one file (spec, progress file, installer path, progress callable); null for none.
using DriverMaker = std::function<std::unique_ptr<IOLInteract>(const std::wstring&, const std::wstring&, const std::wstring&,
                                               const std::function<void(const std::wstring&, const double&)>&)>;

// The connections that Start() made; a receiver that may go away before the controller keeps them in
// scoped_connections.
struct _tagPipelineConnections {
    boost::signals2::connection info, step, error;
};

class CMsgManager {
public:
    // A controller that takes the driver specs, the work folder, the installation folder and the program name
    // from `context`, writes the manifest's offline link and the servers' file times there, makes its drivers
    // with `drivers` (unless SetDriverMaker replaces it) and has `merger` join the finished parts. All three
    // must outlive the controller (the merger's result calls back into it).
    CMsgManager(CInstallPublic& context, OLInteractFactory& drivers, CFStream& merger);
    // The process-wide controller: the run's while it is under way, else created on first use over the
    // process-wide context, driver registry and merger. Never null.
    static CMsgManager* Instance();
    // A lease on the process-wide controller when it exists, else null; never creates it. The controller
    // outlives the lease.
    static std::shared_ptr<CMsgManager> Existing();
    // Unpublishes the process-wide controller, waits for its leases and deletes the one made on first use
    // (see the destructor).
    static void DestroyInstance();

    // Abandons a manifest still being fetched (waiting for a delivery under way), joins the report, stop-all
    // and restart-all threads, stops running jobs, waits for a merge in progress, then joins the installation
    // thread and every manifest thread. Runs on the thread that destroys the controller, never on one of its own.
    ~CMsgManager();
    CMsgManager(const CMsgManager&) = delete;
    CMsgManager& operator=(const CMsgManager&) = delete;

    // Connects the three slots (an empty one is skipped), sets STAGE_DOWNLOADING and starts the report loop
    // unless it runs already; answers the connections made. The slots run on the emitting threads.
    _tagPipelineConnections Start(const InfoSlot& infoSlot, const StepSlot& stepSlot, const ErrorSlot& errorSlot);
    // Ends the report loop and waits for it; a manifest result that has not been delivered yet is dropped, and
    // so are the jobs waiting for their turn.
    void Stop();
    // Points the job's callbacks at this controller and appends it. Every job of a run is added before Start().
    void AddDownload(const std::shared_ptr<CDownloadFile>& job);
    // Starts the added jobs in list order, at most GetTransferLimit() at once; the others wait their turn and
    // start as running ones end (done or given up). Returns at once; the jobs start on the pool's thread.
    void StartDownloads();
    // The bound on jobs transferring at once (CTransferPool::kDefaultLimit unless changed; 0 counts as 1).
    void SetTransferLimit(size_t limit);
    size_t GetTransferLimit() const;
    // Jobs transferring now, and jobs waiting for their turn.
    size_t RunningTransfers() const;
    size_t WaitingTransfers() const;
    // Drops the waiting jobs at once (none of them starts), then waits for an earlier stop-all walk and stops
    // every job whose worker runs, on a thread of its own.
    void StopAllDownloads();
    // Waits for an earlier restart-all walk, then, on a thread of its own, queues every job that is neither done
    // nor transferring, in list order, under the same bound as StartDownloads().
    void RestartAllDownloads();
    // Fetches and parses `url` (UTF-8), probes every listed file and calls `onManifest` once with the map, on
    // a new manifest thread; returns at once. A result whose fetch was overtaken by a newer FetchManifest, or
    // that finishes after Stop() or AbandonManifest(), is dropped without calling `onManifest`.
    void FetchManifest(const std::string& url, const ManifestCallback& onManifest);
    // Why the last delivered manifest came empty when its fetch knew (a body beyond kMaxManifestBytes); empty
    // otherwise. Any thread.
    std::string GetManifestFault() const;
    // Drops every manifest result not delivered yet (the window is closing). A delivery under way is waited for.
    void AbandonManifest();
    // Queues the driver for the file at `filePath`; a file for which no driver is made stays uninstalled.
    void AddInstaller(const std::wstring& filePath);
    // Destroys the queued drivers.
    void ClearInstallers();
    // Sets STAGE_INSTALLING and starts the installation thread (once per run; a second call does nothing, and
    // so does a call while the controller is being destroyed).
    void StartInstall();
    PipelineStage GetStage() const { return static_cast<PipelineStage>(stage.load()); }

    // The job handlers and the merger's and drivers' callables.
    void OnJobProgress(const _tagDownloadInfo& info);
    void OnJobFinished(const std::wstring& targetPath);
    void OnJobError(const int& curlCode);
    void OnFilesReady(const FilesMap& files);
    void OnInstallProgress(const std::wstring& label, const double& value);

    // Replaces how drivers are made (the factory by default); the command-line tool queues none this way.
    void SetDriverMaker(const DriverMaker& maker);
    // The download report of the jobs as they stand now (what the report loop emits).
    _tagDownloadInfo BuildProgressReport();

    boost::signals2::signal<void(const _tagDownloadInfo&)> InfoSignal;
    boost::signals2::signal<void(const FilesMap&, const E_MSG_STEP&)> StepSignal;
    boost::signals2::signal<void(const int&, const E_MSG_STEP&)> ErrorSignal;

private:
    template <typename T> friend class CSingletonHolder;
    // Over the objects the three callables answer, looked up each time they are used.
    CMsgManager(std::function<CInstallPublic&()> context, std::function<OLInteractFactory&()> drivers,
                std::function<CFStream&()> merger);

    void ReportLoop();
    void ReportProgress();
    void ReportComplete();
    void InstallLoop();
    // Ends the installation early: no further driver runs, and the running one ends its installer.
    void CancelInstall();
    void ManifestThread(std::string url, ManifestCallback onManifest, uint64_t generation,
                        std::shared_ptr<CConnectionPool> pool);
    // The run's connection pool, made on first use after the last one was let go. Any thread.
    std::shared_ptr<CConnectionPool> RunConnections();
    // Sets stopFlag and wakes the report loop.
    void SetStopFlag();
    // True while a manifest fetched under `generation` may still be delivered.
    bool IsCurrentFetch(uint64_t generation) const;

    const std::function<CInstallPublic&()> context_;
    const std::function<OLInteractFactory&()> drivers_;
    const std::function<CFStream&()> merger_;
    std::atomic<bool> stopFlag{false};
    std::mutex sleepMutex;               // the report loop's pause ends early when stopFlag is set
    std::condition_variable sleepWake;
    std::mutex listMutex;
    std::string manifestUrl;
    ManifestCallback manifestCallback;
    std::atomic<int64_t> lastReportTime{0};
    std::vector<std::shared_ptr<CDownloadFile>> jobs;
    std::atomic<int> stage{STAGE_IDLE};
    std::mutex completionMutex;
    bool completionHandled = false;
    std::deque<std::unique_ptr<IOLInteract>> drivers;  // run and destroyed one by one by the installation thread
    std::mutex driversMutex;                            // drivers, driverMaker, runningDriver, installCancelled
    IOLInteract* runningDriver = nullptr;               // the driver whose Run() is under way
    bool installCancelled = false;
    DriverMaker driverMaker;
    std::atomic<bool> installStarted{false};
    std::atomic<bool> shuttingDown{false};  // the destructor has begun

    std::mutex manifestMutex;                  // manifestUrl, manifestCallback, manifestThreads
    mutable std::mutex manifestFaultMutex;     // manifestFault
    std::string manifestFault;
    std::mutex deliveryMutex;                  // held while a manifest result is delivered
    std::atomic<uint64_t> fetchGeneration{0};  // the newest FetchManifest
    std::atomic<bool> abandoned{false};

    std::mutex connectionsMutex;                  // connections
    std::shared_ptr<CConnectionPool> connections;  // held from the first manifest fetch to the last segment's end
    CTransferPool transfers;  // starts the jobs; shut down by the destructor before the jobs are stopped

    // Declared last: they end before the state their work uses is released.
    CJoiningThread reportThread, installThread, stopAllThread, restartAllThread;
    // Every manifest fetch not yet joined, the newest last; an overtaken fetch runs to its own end and its
    // result is dropped.
    std::vector<std::unique_ptr<CJoiningThread>> manifestThreads;
};
