/*
 * Runs the setup program from start to exit. RunSetupProgram prepares the toolkit and the crash
 * handler, builds the CSetupRun, reads the settings into its context, then shows the setup window
 * and, when the context's choice is 1, the download window. ShutdownProcess takes the run over at
 * the end, whether or not a window was shown. CrashDumpPath stands apart from this sequence: the
 * crash handler calls it, and it finds the install folder through the published context.
 */
#include "app/ProcessShell.h"

#include "install_context/InstallPublic.h"
#include "platform/Com.h"
#include "platform/CrashDump.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "settings/DownloadSection.h"

#include <cstdio>
#include <curl/curl.h>

namespace {

// Runs inside the fatal-signal handler: reads installDir's characters in place and encodes them without
// allocating.
bool CrashDumpPath(char* buffer, unsigned long capacity)
{
    CInstallPublic* context = CInstallPublic::PeekForCrashHandler();
    if (!context || capacity < 2)
        return false;
    const std::wstring& folder = context->InstallDirInPlace();
    unsigned long n = 0;
    for (wchar_t wc : folder) {
        // wchar_t is 32 bits wide here, so one element is a whole code point. U+00E9 takes the
        // two-byte branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        auto cp = static_cast<uint32_t>(wc);
        unsigned char bytes[4];
        int len;
        if (cp < 0x80) {
            bytes[0] = static_cast<unsigned char>(cp), len = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), len = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), len = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), len = 4;
        }
        // A path that does not fit is refused, not cut short, and one byte stays free for the
        // terminator: with capacity 16 and n = 14, a one-byte character gives 16 >= 16.
        if (n + len + 1 >= capacity)
            return false;
        for (int i = 0; i < len; ++i)
            buffer[n++] = static_cast<char>(bytes[i]);
    }
    if (n == 0 || buffer[n - 1] != '/') {
        if (n + 2 >= capacity)
            return false;
        buffer[n++] = '/';
    }
    for (const char* p = kCrashDumpName; *p; ++p) {
        if (n + 1 >= capacity)
            return false;
        buffer[n++] = *p;
    }
    buffer[n] = '\0';
    return true;
}

} // namespace

bool SuppressCompatibilityAssistant()
{
    if (!CRegistry::KeyExists(HKEY_CURRENT_USER, kCompatibilityKey))
        return false;
    std::wstring exe = GetExecutablePath();
    return CRegistry::SetDword(HKEY_CURRENT_USER, kCompatibilityKey, exe, 1, false);
}

namespace {

// True only between a successful curl_global_init and its cleanup, which keeps the two calls
// paired. A failed set-up leaves it false, so a later call tries again.
bool g_transfersReady = false;

} // namespace

void InitializeProcess(CInstallPublic& context)
{
    GetDownloadsDir();
    // The defaults stand in for settings that cannot be read, as for a missing file, and the built-in download
    // server for a server host that cannot be used; the reason goes to the error stream, on one line.
    bool read = context.LoadConfig(GetExecutableFolder());
    _tagDownloadSection download = ReadDownloadSection(context.GetConfigPath());
    std::string note = HostFallbackNote(download, context.GetConfigPath(),
                                        download.serverHost.empty() ? kDefaultServerHost : download.serverHost);
    // The host note goes first; the load error is used only when there is none, so at most one
    // message is printed.
    if (note.empty() && !read)
        note = context.GetConfigError();
    if (!note.empty())
        std::fprintf(stderr, "restorix-setup: %s\n", note.c_str());
    SetProcessDpiUnaware();
}

void InitializeTransfers()
{
    if (!g_transfersReady)
        g_transfersReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void ShutdownProcess(std::unique_ptr<CSetupRun> run)
{
    // No worker outlives this: nothing uses COM or libcurl afterwards.
    run.reset();
    ComUninitialize();
    if (g_transfersReady)
        curl_global_cleanup();
    g_transfersReady = false;
}

int RunSetupProgram(const _tagRunHooks& hooks)
{
    if (hooks.initToolkit)
        hooks.initToolkit(SkinFolderBelow(GetExecutableFolder()));
    InstallCrashHandler(&CrashDumpPath);
    SuppressCompatibilityAssistant();
    auto run = std::make_unique<CSetupRun>();
    InitializeProcess(run->Context());

    if (ComInitialize()) {
        // Static, so the object lives until the process exits, past ShutdownProcess. When the call
        // returns true, neither window is shown and the exit code is still 0.
        static CInstallPublicPtr singleInstance;
        if (!singleInstance.OpenSingleInstanceMapping(kSingleInstanceName)) {
            if (hooks.runSetupWindow)
                hooks.runSetupWindow(*run);
            // Checked after the setup window has returned, since that window works on the same
            // context.
            if (run->Context().GetChoice() == 1 && hooks.runDownloadWindow) {
                InitializeTransfers();
                hooks.runDownloadWindow(*run);
            }
        }
    }
    ShutdownProcess(std::move(run));
    return 0;
}
