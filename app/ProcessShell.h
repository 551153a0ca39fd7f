#pragma once
// The program's outermost control flow: process-wide preparation, the two windows in turn, clean-up.
#include <functional>
#include <string>

// What the entry point plugs into the run sequence. Every member may be empty.
struct _tagRunHooks {
    std::function<void(const std::wstring& skinFolder)> initToolkit;  // point the toolkit at the skin folder
    std::function<void()> runSetupWindow;     // create, show and run the setup window until it ends
    std::function<void()> runDownloadWindow;  // create at windowPos, show and run the download window
    std::function<void()> destroyWorkers;     // end the pipeline's workers (DestroyPipelineWorkers)
};

// The install context, the Downloads folder, the skin settings, DPI.
void InitializeProcess();
// libcurl's global set-up (and so OpenSSL's), once, on the main thread before any transfer thread exists. The
// run sequence calls it just before the download window, the first user of the network: the setup window
// needs none, and leaving it out until then keeps its start-up megabytes smaller.
void InitializeTransfers();
// Destroys the workers (joining their threads), then COM, libcurl (when InitializeTransfers set it up) and the
// install context.
void ShutdownProcess(const std::function<void()>& destroyWorkers);
// Marks the running executable as dealt with in the Compatibility Assistant's key; false when the key is
// missing or the write fails. The key is never created.
bool SuppressCompatibilityAssistant();
// The whole run sequence; returns the exit code, always 0.
int RunSetupProgram(const _tagRunHooks& hooks);

inline constexpr const wchar_t* kSingleInstanceName = L"TollivexApp";
inline constexpr const char* kCrashDumpName = "Tollivax_dmp.dmp";
inline constexpr const wchar_t* kCompatibilityKey =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
