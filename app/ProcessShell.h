#pragma once
// The program's outermost control flow: process-wide preparation, the two windows in turn, clean-up.
#include "app/SetupRun.h"

#include <functional>
#include <memory>
#include <string>

// What the entry point plugs into the run sequence. Every member may be empty. The window steps get the run's
// objects.
struct _tagRunHooks {
    std::function<void(const std::wstring& skinFolder)> initToolkit;  // point the toolkit at the skin folder
    std::function<void(CSetupRun& run)> runSetupWindow;     // create, show and run the setup window until it ends
    // Create at windowPos, show and run the download window; the window object goes to run.KeepDownloadWindow.
    std::function<void(CSetupRun& run)> runDownloadWindow;
};

// The Downloads folder, the skin settings read into `context`, DPI.
void InitializeProcess(CInstallPublic& context);
// libcurl's global set-up (and so OpenSSL's), once, on the main thread before any transfer thread exists. The
// run sequence calls it just before the download window, the first user of the network: the setup window
// needs none, and leaving it out until then keeps its start-up megabytes smaller.
void InitializeTransfers();
// Ends the run (its controller and merger first, joining their threads, its install context last; see
// ~CSetupRun), then COM and libcurl (when InitializeTransfers set it up). `run` may be null.
void ShutdownProcess(std::unique_ptr<CSetupRun> run);
// Marks the running executable as dealt with in the Compatibility Assistant's key; false when the key is
// missing or the write fails. The key is never created.
bool SuppressCompatibilityAssistant();
// The whole run sequence; returns the exit code, always 0.
int RunSetupProgram(const _tagRunHooks& hooks);

inline constexpr const wchar_t* kSingleInstanceName = L"TollivexApp";
inline constexpr const char* kCrashDumpName = "Tollivax_dmp.dmp";
inline constexpr const wchar_t* kCompatibilityKey =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
