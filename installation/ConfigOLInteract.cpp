/*
 * Runs the product installer silently and turns the progress file it writes into callbacks. Run
 * ends old copies of the product, builds the parameters, starts the installer and waits for its
 * exit, while a second thread calls GetPercent about every 100 milliseconds. The two threads meet
 * in the finished flag: either may set it, and the poller leaves its loop once it is set. Joining
 * that thread is left to WaitFinished, which the destructor also calls.
 */
#include "installation/ConfigOLInteract.h"

#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "installation/InstallerTrust.h"
#include "installation/ProgressFile.h"
#include "platform/CommandLine.h"
#include "platform/FileAccess.h"
#include "platform/KillProcess.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <mutex>

namespace {

// The runner's one text reader: only one driver polls at a time, and the copy's name is shared.
std::mutex& ReaderLock()
{
    // A local static is initialised once even when threads race to it, so all drivers share this
    // one lock.
    static std::mutex lock;
    return lock;
}

// Copies the regular file `from` (at most kMaxProgressFileBytes) to a new file `to` that only this user may
// read, failing when `to` exists. A FIFO or a device planted at `from` fails at once instead of blocking the
// poller or filling the work folder.
bool CopyNew(const std::wstring& from, const std::wstring& to)
{
    std::string bytes;
    std::string error;
    if (ReadRegularFile(from, kMaxProgressFileBytes, bytes, error) != READ_OK)
        return false;
    CPlatformFile out;
    if (!out.CreateNewPrivate(to))
        return false;
    bool written = out.Write(bytes);
    // Close comes first in the expression so that the file is closed even after a failed write;
    // both must succeed for the copy to count.
    return out.Close() && written;
}

std::wstring Lower(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

} // namespace

CConfigOLInteract::CConfigOLInteract(CInstallPublic& context, const std::wstring& installerPath,
                                     const std::wstring& progressFile, const std::wstring& label,
                                     const ProgressCallback& onProgress)
    : IOLInteract(installerPath, progressFile, label, onProgress), context_(context)
{
}

CConfigOLInteract::~CConfigOLInteract()
{
    // The flag must be set before the join, or the wait could last as long as the polling. Joining
    // here, not later in the base class, keeps this class's GetPercent alive for the poller.
    finished = true;
    WaitFinished();
}

std::wstring CConfigOLInteract::BuildParameters(const std::wstring& workDir, const std::wstring& installDir,
                                                const std::wstring& language, bool agreeImprove)
{
    // For the work folder "/tmp/w/" and the installation folder "/opt/App", the text starts with
    // /progress="/tmp/w/progress.txt" and names the log "/opt/App/Innosetuplog.txt".
    std::wstring text = L"/progress=\"" + EscapeQuotedArgument(workDir + L"progress.txt") + L"\" /VERYSILENT /LOG=\"" +
                        EscapeQuotedArgument(installDir + L"/Innosetuplog.txt") + L"\" /NORESTART /DIR=\"" +
                        EscapeQuotedArgument(installDir) + L"\" /LANG=" + Lower(language) +
                        L" /agreeImprove=" + (agreeImprove ? L"1" : L"0") + L" /online";
    if (text.size() > kMaxParameterChars)
        return {};
    return text;
}

double CConfigOLInteract::ParsePercent(const std::string& line) { return ParseProgressPercent(line); }

double CConfigOLInteract::ClampPercent(double value) { return ClampProgressPercent(value); }

std::wstring CConfigOLInteract::ProductProgramPath(const std::wstring& installDir)
{
    std::wstring name = kProductProcessName;
    const std::wstring ext = L".exe";
    // The extension is removed only when a name remains before it. A trailing "/" on the folder
    // makes no difference: "/opt/App/" and "/opt/App" give the same path.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        name.resize(name.size() - ext.size());
    return TrimTrailing(installDir, L'/') + L"/" + name;
}

bool CConfigOLInteract::Run()
{
    std::wstring installDir = context_.GetInstallDir();
    EndProgramInstances(ProductProgramPath(installDir), kInstallerGrace);

    std::wstring workDir = context_.GetWorkDir();
    std::wstring language = context_.GetInstallerLanguage();
    bool agreeImprove = context_.GetAgreeImprove();

    // The folder has to exist before the start, because the log path given to the installer lies
    // inside it.
    if (!IsExistingFolder(installDir))
        CreateFolderChain(installDir);

    _tagInstallerStart started;
    std::wstring parameters = BuildParameters(workDir, installDir, language, agreeImprove);
    // Cancellation is tested after the steps above, which can take time, so that a cancel arriving
    // during them still prevents the start.
    if (cancelled) {
        started.outcome = START_NOT_TRIED;
        started.reason = "the setup is ending";
    } else if (parameters.empty()) {
        started.outcome = START_FAILED;
        started.reason = "the installation folder's name is too long for the installer's parameters";
    } else {
        _tagProcessStart start;
        // The installer's path goes in as a ready argument and needs no quoting; only the
        // parameter text is split, where the quotes keep a folder with spaces in one piece.
        start.argv.push_back(WideToUtf8(installerPath));
        for (const std::wstring& arg : SplitCommandLine(parameters))
            start.argv.push_back(WideToUtf8(arg));
        start.hidden = true;
        started = StartTrustedInstaller(start, context_.GetConfigPath(), workDir);
    }
    RecordStart(started.outcome, started.reason);

    // The poller also starts after a refusal; the finished flag set below then ends it within
    // about one round.
    worker = std::thread(&CConfigOLInteract::PollProgress, this);
    if (started.outcome == START_STARTED) {
        int status = WaitProcessUnless(started.pid, cancelled, kInstallerGrace);
        RecordExit(status, status == 0);
    }
    finished = true;
    return started.outcome == START_STARTED;
}

void CConfigOLInteract::PollProgress()
{
    while (!finished) {
        if (GetPercent() >= 100) {
            // Reaching 100 ends only the polling; Run still waits for the process, since success
            // depends on its exit status.
            finished = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

double CConfigOLInteract::GetPercent()
{
    if (progressFile.empty())
        return 0;
    double value = 0;
    {
        std::lock_guard<std::mutex> guard(ReaderLock());
        const std::wstring copy = progressFile + L"1";
        // CopyNew refuses an existing target, so the copy left by the previous round has to go
        // first. For "progress.txt" the copy is "progress.txt1".
        RemoveFile(copy);
        if (!CopyNew(progressFile, copy))
            return 0;
        std::string text;
        std::string error;
        if (ReadRegularFile(copy, kMaxProgressFileBytes, text, error) != READ_OK || !ReadProgressText(text, value))
            return 0;
    }
    // The callback runs after the reader lock is released, so a slow one does not hold up another
    // driver, and one that calls GetPercent again does not deadlock.
    if (onProgress)
        onProgress(DisplayName(), value);
    return value;
}
