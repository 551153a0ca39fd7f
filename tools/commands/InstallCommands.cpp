// install, sign, verify: running downloaded installers as the setup does, and the installers' signatures.
#include "acquisition/Manifest.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "installation/InstallLock.h"
#include "installation/InstallerTrust.h"
#include "installation/OLInteract.h"
#include "platform/Folders.h"
#include "platform/StopSignals.h"
#include "tools/ToolCommand.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// The skin folder as a canonical path, or empty when SKIN_DIR is no folder.
std::string CanonicalSkin(const std::string& skinDir)
{
    // weakly_canonical also accepts a path that does not exist, so the folder test below is what
    // turns down a wrong name. Both calls report through ec instead of throwing.
    std::error_code ec;
    std::filesystem::path skin = std::filesystem::weakly_canonical(skinDir, ec);
    if (ec || !std::filesystem::is_directory(skin, ec))
        return {};
    return skin.string();
}

// What the driver did with its installer, in one line.
std::string DescribeStart(const IOLInteract& driver)
{
    std::string reason = driver.GetStartReason();
    switch (driver.GetStartOutcome()) {
    case START_STARTED: {
        // The exit status is the installer's verdict; a plain "started" means it ended with success.
        const int status = driver.GetExitStatus();
        // The driver's own result is asked first, so a non-zero status it counts as success is
        // reported as success, even one above 128.
        if (driver.GetInstallResult() == INSTALL_SUCCEEDED)
            return status == 0 ? "started" : "started, exit status " + std::to_string(status) + " (success)";
        // Statuses above 128 follow the shell convention of 128 plus the signal number: 143 gives
        // 143 - 128 = 15, which is SIGTERM. A status of exactly 128 is printed as a plain exit
        // status.
        if (status > 128)
            return "started, failed: ended by signal " + std::to_string(status - 128);
        return "started, failed: exit status " + std::to_string(status);
    }
    case START_BUSY:
        return "not started: " + reason;
    case START_REFUSED:
        return "refused: " + reason;
    case START_FAILED:
        return "failed to start: " + reason;
    case START_NOT_TRIED:
        break;
    }
    return reason.empty() ? std::string("not started") : "not started: " + reason;
}

// Prepares the install context, then runs the files one after another in the order given, under
// one lock. Ends with 2 for wrong usage, 128 plus the signal number when interrupted, and 0 only
// when the program file is there and no installer failed.
int RunInstall(_tagToolRun& run, const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string folder;
    std::string skinDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size())
            folder = args[++i];
        else if (skinDir.empty())
            skinDir = args[i];
        else
            files.push_back(args[i]);
    }
    if (skinDir.empty() || files.empty())
        return ToolFail("usage: restorix-tool install [--dir INSTALL_DIR] SKIN_DIR FILE...", 2);
    std::string skin = CanonicalSkin(skinDir);
    if (skin.empty())
        return ToolFail("'" + skinDir + "' is not a folder");
    // The skin is read where it lies, whatever its folder's name, as the program reads a skin it is pointed at.
    SetSkinFolderOverride(Utf8ToWide(skin));
    CInstallPublic* context = &run.context;
    context->LoadConfig(GetExecutableFolder());
    // A folder given with --dir is taken as it is. Without it the default folder name is joined
    // straight to the configured base, so that base must end in a separator.
    context->SetInstallDir(folder.empty() ? context->GetInstallDir() + context->GetDefaultDirName() : Utf8ToWide(folder));
    std::wstring progressFile = context->GetWorkDir() + L"progress.txt";

    // SIGTERM, SIGINT and SIGHUP end the running installer (its process group: SIGTERM, SIGKILL after the
    // grace) and start no other.
    std::mutex runningLock;
    // Points at the driver the loop below owns, and is set and cleared under runningLock so that
    // the callback never cancels a destroyed one. These three variables are declared before
    // stopSignals because its callback holds references to them.
    IOLInteract* running = nullptr;
    std::atomic<int> interruptedBy{0};
    CStopSignals stopSignals([&](int sig) {
        std::lock_guard<std::mutex> guard(runningLock);
        // The first signal is kept, as it decides the exit status; a later one still cancels the
        // running installer again.
        if (interruptedBy == 0)
            interruptedBy = sig;
        if (running)
            running->Cancel();
    });

    // One installation at a time: an installer of an earlier run still at work would meet ours in its folder.
    std::string error;
    if (!AcquireInstallLock(context->GetWorkDir(), error))
        return ToolFail("cannot install: " + error);
    // Removed only once the lock is held, since until then the file may belong to another run. A
    // leftover could show old progress for the first installer.
    RemoveFile(progressFile);

    bool failed = false;
    for (const std::string& file : files) {
        if (interruptedBy != 0)
            break;
        std::wstring path = Utf8ToWide(std::filesystem::absolute(file).string());
        // The driver is chosen by the installer's bare file name, so a renamed installer finds no
        // entry or another one's.
        std::wstring spec = context->GetConfigValue(FileNameFromPath(path));
        std::unique_ptr<IOLInteract> driver(run.drivers.CreateOLInteract(
            spec, progressFile, path, [](const std::wstring& name, const double& percent) {
                std::printf("%s: %.1f%%\n", WideToUtf8(name).c_str(), percent);
                std::fflush(stdout);
            }));
        if (!driver) {
            std::printf("%s: no driver for '%s'\n", file.c_str(), WideToUtf8(spec).c_str());
            continue;
        }
        {
            // A signal can arrive after the check at the top of the loop but before running is
            // set; its callback then finds nothing to cancel. Testing again under the same lock
            // closes that gap.
            std::lock_guard<std::mutex> guard(runningLock);
            running = driver.get();
            if (interruptedBy != 0)
                driver->Cancel();
        }
        driver->Run();
        driver->WaitFinished();
        {
            std::lock_guard<std::mutex> guard(runningLock);
            running = nullptr;
        }
        std::printf("%s: %s\n", file.c_str(), DescribeStart(*driver).c_str());
        if (driver->GetStartOutcome() == START_REFUSED && DiscardRefusedDownload(run.context, path))
            std::printf("%s: deleted from the Downloads folder; the next download fetches it again\n", file.c_str());
        if (driver->GetInstallResult() == INSTALL_FAILED)
            failed = true;
    }
    RemoveFile(progressFile);
    RemoveFile(progressFile + L"1");
    // Released after the progress files are gone, so that the next run's own file is not deleted.
    ReleaseInstallLock();

    if (int sig = interruptedBy.load()) {
        std::fflush(stdout);
        // sigabbrev_np gives the name without its prefix, such as TERM, and null for a number it
        // does not know. SIGTERM is 15, so the command ends with 128 + 15 = 143.
        const char* name = sigabbrev_np(sig);
        return ToolFail(std::string("install interrupted by ") + (name ? std::string("SIG") + name : "a signal") +
                            ": the running installer was ended and no other was started",
                        128 + sig);
    }
    std::wstring program = context->GetInstallDir() + context->GetDefaultExeName();
    // With no program name configured the path would be just the install folder, so that case
    // counts as missing.
    bool installed = !context->GetDefaultExeName().empty() && IsExistingFile(program);
    const char* verdict = !installed ? "missing" : failed ? "present, but an installer failed" : "installed";
    std::printf("%s: %s\n", WideToUtf8(program).c_str(), verdict);
    return installed && !failed ? 0 : 1;
}

// Signs one file per call; a second bare argument brings the usage text instead of being ignored.
// The options may stand before or after the file.
int RunSign(_tagToolRun&, const std::vector<std::string>& args)
{
    std::string key;
    std::string cert;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key" && i + 1 < args.size())
            key = args[++i];
        else if (args[i] == "--cert" && i + 1 < args.size())
            cert = args[++i];
        else if (file.empty())
            file = args[i];
        else
            return ToolFail("usage: restorix-tool sign --key KEY --cert CERT FILE", 2);
    }
    if (key.empty() || cert.empty() || file.empty())
        return ToolFail("usage: restorix-tool sign --key KEY --cert CERT FILE", 2);
    std::string error;
    if (!SignFile(Utf8ToWide(file), Utf8ToWide(key), Utf8ToWide(cert), error))
        return ToolFail(error);
    std::cout << file << ": signed\n";
    return 0;
}

int RunVerify(_tagToolRun&, const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return ToolFail("usage: restorix-tool verify SKIN_DIR FILE", 2);
    std::string skin = CanonicalSkin(args[0]);
    if (skin.empty())
        return ToolFail("'" + args[0] + "' is not a folder");
    // Trust is decided by the skin's own Config.ini, so the same file can pass for one skin and
    // not for another.
    _tagTrustResult result = CheckInstallerTrust(Utf8ToWide(args[1]), Utf8ToWide(skin + "/Config.ini"));
    std::cout << args[1] << ": " << (result.Trusted() ? "trusted" : "not trusted") << " (" << result.reason << ")\n";
    return result.Trusted() ? 0 : 1;
}

} // namespace

RSX_TOOL_COMMAND(install, "install", "[--dir INSTALL_DIR] SKIN_DIR FILE...",
                 "run each installer with the driver the skin names, then check the program file", RunInstall);
RSX_TOOL_COMMAND(sign, "sign", "--key KEY --cert CERT FILE", "append a code signature to a file", RunSign);
RSX_TOOL_COMMAND(verify, "verify", "SKIN_DIR FILE", "check a file's signature against the skin's trust", RunVerify);
