#pragma once
// The download window's work that needs no window: asking for the manifest, deciding per listed file whether it
// is already complete, planning the segment jobs, starting the run, and turning the controller's signals into
// posts to the window (IDownloadView). The window drives one session for its whole life.
#include "acquisition/DownloadFile.h"
#include "acquisition/DownloadTypes.h"
#include "acquisition/ManifestParser.h"
#include "download_window/DownloadView.h"
#include "platform/FolderLock.h"

#include <atomic>
#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCallGate;
class CDownloadSettings;
class CInstallPublic;
class CMsgManager;
struct _tagDownloadTotals;

// The room a manifest's downloads need in the Downloads folder and the room there was when it arrived.
struct _tagSpaceShortfall {
    std::wstring folder;
    uint64_t needed = 0;
    uint64_t available = 0;
};

class CDownloadSession {
public:
    // A session on the given objects, which must outlive it; `view` receives the posts. Reads the download
    // settings from the context's settings file when one was loaded.
    CDownloadSession(IDownloadView& view, CMsgManager& controller, CDownloadSettings& settings,
                     CInstallPublic& context, _tagDownloadTotals& totals);
    // Disconnects from the controller and waits for a call into the session that is under way on another
    // thread; from then on the controller's signals and a manifest that arrives late reach nothing here.
    // Must not run on a thread that is inside such a call.
    ~CDownloadSession();
    CDownloadSession(const CDownloadSession&) = delete;
    CDownloadSession& operator=(const CDownloadSession&) = delete;

    // Asks the controller for this machine's manifest; OnManifest receives it on the manifest thread unless
    // the session has gone by then.
    void DownloadRequest();
    // The manifest callback (manifest thread). Rejects an empty manifest, an entry without a size, an address
    // without a usable file name, two addresses that would write one file, and downloads that the Downloads
    // folder has no room for (posting the failure, false); otherwise queues drivers for complete files, plans
    // the others, starts the run and asks for the carousel (true).
    bool OnManifest(const ManifestMap& manifest);
    // Adds the segment jobs of one file of currentFileSize bytes to downloadJobs, in segment order. An earlier
    // run's part files are resumed when their record names this address, the server's size and time and this
    // plan; otherwise they are deleted and the record is written anew. Returns the bytes the resumed part
    // files already hold.
    uint64_t PlanFile(const std::string& address, const std::wstring& name);
    // Deletes the part record of a file that is already complete, with the part files it names.
    void DropPartRecord(const std::wstring& target);
    // Starts the run: asks the view for the carousel, then installation at once when nothing needs downloading,
    // else every job and the report loop.
    // Connects the session's slots; the session keeps the connections.
    void StartPipeline(bool allPresent);

    // The retry button after a failure: restarts the jobs when a manifest was accepted (true: restart the
    // carousel); otherwise false (fetch the manifest again after a short delay).
    bool RestartDownloads();
    // Stops every job whose worker still runs; waits for them.
    void StopRunningJobs();
    // Closing or starting the program: the controller stops (a late manifest is dropped), then the jobs.
    void EndRun();

    // Why the last manifest could not start a run in the Downloads folder: FOLDER_LOCK_BUSY (another run
    // holds the folder), FOLDER_LOCK_UNAVAILABLE (no lock file can be made there: not writable), else
    // FOLDER_LOCK_HELD.
    E_FOLDER_LOCK GetDownloadsLockRefusal() const { return lockRefusal_.load(); }
    // When the last manifest was refused because its downloads would not fit in the Downloads folder: the
    // folder, the bytes they need (the files and one merge step) and the bytes free there; needed 0 otherwise.
    _tagSpaceShortfall GetSpaceShortfall() const;

    // The last progress record, whole.
    _tagDownloadInfo GetLatestInfo() const;
    std::vector<std::shared_ptr<CDownloadFile>> GetDownloadJobs() const;
    std::wstring GetManifestUrl() const;

    // The controller's slots: they copy and post only.
    void OnDownloadInfo(const _tagDownloadInfo& info);
    void OnStep(const std::map<std::wstring, std::wstring>& files, const E_MSG_STEP& step);
    void OnError(const int& code, const E_MSG_STEP& step);

private:
    // Resets the plan after a rejection and posts the failure.
    bool RejectManifest();
    std::string ThisMachinesManifest() const;

    // True when the Downloads folder has room for `needed` bytes, or its room cannot be learned; records the
    // shortfall otherwise.
    bool HasRoomFor(uint64_t needed);
    // Takes the Downloads folder's run lock for this session (kept until EndRun or destruction).
    bool HoldDownloadsFolder();

    IDownloadView& view_;
    CMsgManager& controller_;
    CDownloadSettings& settings_;
    CInstallPublic& context_;
    _tagDownloadTotals& totals_;
    // Every call that another thread makes into the session passes through it; closed by the destructor.
    std::shared_ptr<CCallGate> gate_;
    mutable std::mutex planLock_;  // downloadJobs, manifestUrl, currentFileSize, the connections
    std::vector<std::shared_ptr<CDownloadFile>> downloadJobs;
    mutable std::mutex infoLock_;
    _tagDownloadInfo latestInfo;
    uint32_t currentFileSize = 0;
    std::wstring manifestUrl;
    _tagSpaceShortfall shortfall_;
    std::mutex runLockGuard_;  // runLock_
    CFolderLock runLock_;
    std::atomic<E_FOLDER_LOCK> lockRefusal_{FOLDER_LOCK_HELD};
    boost::signals2::scoped_connection infoConnection_, stepConnection_, errorConnection_;
};
