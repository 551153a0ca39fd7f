#include "installation/InnosetupOLInteract.h"

#include "install_context/InstallPublic.h"
#include "common/TextHelpers.h"
#include "installation/ChainerSection.h"
#include "installation/InstallerTrust.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <chrono>
#include <cstdio>
#include <cwctype>

namespace {

// The process-wide time stamp of the last accepted progress report; kNoStamp before the first report.
constexpr uint64_t kNoStamp = UINT64_MAX;
std::atomic<uint64_t> g_progressStamp{kNoStamp};

} // namespace

CCInnosetupOLInteract::CCInnosetupOLInteract(CInstallPublic& context, const std::wstring& installerPath,
                                             const std::wstring& progressFile, const std::wstring& label,
                                             const ProgressCallback& onProgress)
    : IOLInteract(installerPath, progressFile, label, onProgress), context_(context)
{
}

CCInnosetupOLInteract::~CCInnosetupOLInteract() = default;

bool CCInnosetupOLInteract::IsPrerequisitePresent()
{
    uint32_t release = 0;
    auto value = CRegistry::QueryValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release");
    if (value) {
        if (value->type != REG_DWORD)
            return false;
        release = value->number;
    } else {
        auto install = CRegistry::QueryValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Install");
        if (!install || install->type != REG_DWORD || install->number != 1)
            return false;
        release = 0;
    }
    return release >= kFirstRelease452;
}

long CCInnosetupOLInteract::ParseSetting(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        if (value > 100000000L)
            break;
        value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

DWORD CCInnosetupOLInteract::AnswerFor(DWORD code)
{
    // Closing the applications would throw away whatever unsaved work they hold, and asking again would loop
    // with nobody to answer; "no" lets the chainee replace the files in use at the next restart.
    return code == ChainerSample::kMessageCloseApplications ? ChainerSample::kIDNO : 0;
}

void CCInnosetupOLInteract::ResetProgressThinning() { g_progressStamp = kNoStamp; }

uint64_t CCInnosetupOLInteract::TickCount() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool CCInnosetupOLInteract::Run()
{
    if (IsPrerequisitePresent()) {
        RecordStart(START_NOT_TRIED, "the .NET Framework 4.5.2 or later is already installed");
        return false;
    }
    if (ParseSetting(context_.GetInstallNetframe()) == 1) {
        RecordStart(START_NOT_TRIED, "switched off by install_netframe=1");
        return false;
    }

    // Names of this driver's own: another chainer's objects (a queued driver, another setup) stay untouched.
    std::wstring sectionName = UniqueObjectName(ChainerSample::kSectionName);
    std::wstring commandLine = L"\"" + installerPath + L"\" /q /verysilent /norestart /pipe " + sectionName;
    std::vector<std::wstring> args = SplitCommandLine(commandLine, true);
    // A path the quoting cannot carry whole (it holds a quote) would start something else: refuse it.
    if (args.empty() || args[0] != installerPath) {
        RecordStart(START_FAILED, "its path cannot be passed as one argument");
        return false;
    }

    if (cancelled) {
        RecordStart(START_NOT_TRIED, "the setup is ending");
        return false;
    }
    _tagProcessStart start;
    for (const std::wstring& arg : args)
        start.argv.push_back(WideToUtf8(arg));
    start.hidden = true;
    Create(sectionName, ChainerSample::kSectionSize, UniqueObjectName(ChainerSample::kEventName));
    _tagInstallerStart started = StartTrustedInstaller(start, context_.GetConfigPath(), context_.GetWorkDir());
    RecordStart(started.outcome, started.reason);
    if (started.outcome != START_STARTED)
        return false;
    int pid = started.pid;

    MmioChainer::Run(pid, *this, &cancelled, kInstallerGrace);

    HRESULT result = GetResult();
    HRESULT internal = GetInternalResult();
    (void)internal;
    // The chainee may still be on its way out after setting its flags; its exit status is part of the verdict.
    int status = ProcessEnded() ? ExitCode() : WaitProcessUnless(pid, cancelled, kInstallerGrace);
    RecordExit(status, IsSuccessfulOutcome(status, result));
    return true;
}

bool CCInnosetupOLInteract::IsSuccessfulOutcome(int exitStatus, HRESULT result)
{
    auto rebootOrSuccess = [](long long code) { return code == 0 || code == kRebootRequired || code == kRebootInitiated; };
    if (!rebootOrSuccess(exitStatus))
        return false;
    // A result the chainee wrote must not be a failure; the same reboot codes count as success in their
    // HRESULT form. A result never written leaves the verdict to the exit status.
    if (result >= 0 || result == ChainerSample::kE_PENDING)
        return true;
    const uint32_t code = static_cast<uint32_t>(result);
    return code == (0x80070000u | kRebootRequired) || code == (0x80070000u | kRebootInitiated);
}

void CCInnosetupOLInteract::OnProgress(unsigned char progress)
{
    uint64_t now = TickCount();
    uint64_t stamp = g_progressStamp.load();
    if (stamp == kNoStamp) {
        g_progressStamp = now;
        return;
    }
    if (now - stamp < 100)
        return;
    g_progressStamp = now;
    percent = static_cast<double>(progress) / 255.0 * 100.0;
    if (onProgress)
        onProgress(DisplayName(), percent.load());
}

void CCInnosetupOLInteract::OnFinished(HRESULT)
{
    percent = 100.0;
    finished = true;
    if (onProgress)
        onProgress(DisplayName(), 100.0);
}

DWORD CCInnosetupOLInteract::OnMessage(DWORD code, const void*, DWORD)
{
    std::printf("recieved message: %d\n", static_cast<int>(code));
    std::fflush(stdout);
    return AnswerFor(code);
}
