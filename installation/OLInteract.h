#pragma once
// Installer drivers: objects that run one downloaded installer silently and report its progress.
#include "installation/InstallerTrust.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CInstallPublic;

// Progress report: (display name, percent). Called on the driver's worker thread or on the thread that
// called Run(), never on a window's thread.
using ProgressCallback = std::function<void(const std::wstring&, const double&)>;

// How long an installer asked to end (SIGTERM to its process group) may take before it is killed.
inline constexpr std::chrono::milliseconds kInstallerGrace(5000);

// What became of the installation a driver ran, judged from its installer's exit status.
enum E_INSTALL_RESULT {
    INSTALL_NOT_RUN,    // no installer ran: nothing to do, refused for its signature, or it could not start
    INSTALL_SUCCEEDED,  // the installer ran and its exit status says it succeeded
    INSTALL_FAILED,     // it ended with a failure status or by a signal (Cancel() included), or another run's
                        // installer held the installation lock so it could not run
};

class IOLInteract {
public:
    virtual ~IOLInteract() = default;
    // Runs the installer to its end. What true means is the driver's (the product driver: its installer was
    // started; the prerequisite driver: its installer ran); the controller judges by GetInstallResult() and
    // the program file.
    virtual bool Run() = 0;
    // Joins the driver's worker thread when it has one that can be joined.
    virtual void WaitFinished();
    // The installer's progress in percent, as last read (not clamped).
    virtual double GetPercent() = 0;
    // What Run() did with the installer (started, refused with the trust verdict's reason, failed to start, or
    // nothing to start) and the reason in one line. Read after Run() has returned, on any thread.
    E_START_OUTCOME GetStartOutcome() const { return startOutcome.load(); }
    const std::wstring& GetInstallerPath() const { return installerPath; }
    std::string GetStartReason() const;
    // The installation's result and the installer's exit status (128 + the signal that ended it; -1 when it
    // did not run). Read after Run() has returned, on any thread.
    E_INSTALL_RESULT GetInstallResult() const { return installResult.load(); }
    int GetExitStatus() const { return exitStatus.load(); }
    // Asks Run() to end early: an installer not started yet is not started, a running one's process group
    // gets SIGTERM and, kInstallerGrace later, SIGKILL; Run() returns once it has ended. Thread-safe; returns
    // at once; works before, during and after Run().
    void Cancel() { cancelled = true; }

protected:
    IOLInteract(const std::wstring& installerPath, const std::wstring& progressFile, const std::wstring& label,
                const ProgressCallback& onProgress);
    // label when not empty, else installerPath.
    std::wstring DisplayName() const;
    // Records what became of the installer for GetStartOutcome()/GetStartReason().
    void RecordStart(E_START_OUTCOME outcome, const std::string& reason);
    // Records the installer's exit status and whether it means success.
    void RecordExit(int status, bool succeeded);

    std::wstring installerPath;
    std::wstring progressFile;
    std::wstring label;
    std::thread worker;
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};  // Cancel() was called
    ProgressCallback onProgress;

private:
    std::atomic<E_START_OUTCOME> startOutcome{START_NOT_TRIED};
    std::atomic<E_INSTALL_RESULT> installResult{INSTALL_NOT_RUN};
    std::atomic<int> exitStatus{-1};
    mutable std::mutex startLock;  // startReason
    std::string startReason;
};

// Makes a driver; the caller owns the result. Null when the creator refuses.
using OLInteractCreator = std::function<IOLInteract*(const std::wstring& installerPath, const std::wstring& progressFile,
                                                     const std::wstring& label, const ProgressCallback& onProgress)>;

// Splits a driver spec at its first comma into the class name and the label. A comma in first place (or none)
// leaves the whole text as the class name and the label empty.
void SplitDriverSpec(const std::wstring& spec, std::wstring& className, std::wstring& label);

class OLInteractFactory {
public:
    // A registry with the two product drivers, which are given `context` (it must outlive the registry and
    // every driver made from it).
    explicit OLInteractFactory(CInstallPublic& context);
    // The process-wide registry: the run's while it is under way, else created on first use with its two
    // entries, whose drivers are given the process-wide install context as it is when each driver is made
    // (tests replace the context). Never null.
    static OLInteractFactory* Instance();
    // Splits the driver spec ("Class" or "Class,label"), looks the class up and calls its creator. Null for an
    // unknown class name, including an empty spec. Thread-safe; the creator runs on the calling thread.
    std::unique_ptr<IOLInteract> CreateOLInteract(const std::wstring& spec, const std::wstring& progressFile,
                                  const std::wstring& installerPath, const ProgressCallback& onProgress);
    // Adds or replaces a creator (tests register stand-in drivers this way).
    void Register(const std::wstring& className, const OLInteractCreator& creator);

private:
    // The two product drivers, given the context `context` answers when each is made.
    explicit OLInteractFactory(const std::function<CInstallPublic&()>& context);

    std::mutex lock_;
    std::map<std::wstring, OLInteractCreator> creators_;
};
