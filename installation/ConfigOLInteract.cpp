#include "installation/ConfigOLInteract.h"

#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "installation/InstallerTrust.h"
#include "platform/CommandLine.h"
#include "platform/FileAccess.h"
#include "platform/KillProcess.h"
#include "platform/Process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <mutex>

namespace {

// The runner's one text reader: only one driver polls at a time, and the copy's name is shared.
std::mutex& ReaderLock()
{
    static std::mutex lock;
    return lock;
}

// Copies `from` to a new file `to` that only this user may read, failing when `to` exists.
bool CopyNew(const std::wstring& from, const std::wstring& to)
{
    CPlatformFile in, out;
    if (!in.OpenForReading(from) || !out.CreateNewPrivate(to))
        return false;
    std::string buffer;
    bool copied = out.AppendFrom(in, buffer, 4096);
    return out.Close() && copied;
}

std::wstring Lower(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

} // namespace

CConfigOLInteract::CConfigOLInteract(const std::wstring& installerPath, const std::wstring& progressFile,
                                     const std::wstring& label, const ProgressCallback& onProgress)
    : IOLInteract(installerPath, progressFile, label, onProgress)
{
}

CConfigOLInteract::~CConfigOLInteract()
{
    finished = true;
    WaitFinished();
}

std::wstring CConfigOLInteract::BuildParameters(const std::wstring& workDir, const std::wstring& installDir,
                                                const std::wstring& language, bool agreeImprove)
{
    std::wstring text = L"/progress=\"" + EscapeQuotedArgument(workDir + L"progress.txt") + L"\" /VERYSILENT /LOG=\"" +
                        EscapeQuotedArgument(installDir + L"/Innosetuplog.txt") + L"\" /NORESTART /DIR=\"" +
                        EscapeQuotedArgument(installDir) + L"\" /LANG=" + Lower(language) +
                        L" /agreeImprove=" + (agreeImprove ? L"1" : L"0") + L" /online";
    if (text.size() > kMaxParameterChars)
        return {};
    return text;
}

double CConfigOLInteract::ParsePercent(const std::string& line)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale ? strtod_l(line.c_str(), nullptr, cLocale) : std::strtod(line.c_str(), nullptr);
}

bool CConfigOLInteract::Run()
{
    KillProcessByName(kProductProcessName);

    CInstallPublic* context = CInstallPublic::Instance();
    std::wstring installDir = context->installDir;
    std::wstring workDir = context->GetWorkDir();
    std::wstring language = context->installerLanguage;
    bool agreeImprove = context->agreeImprove;

    if (!IsExistingFolder(installDir))
        CreateFolderChain(installDir);

    int pid = -1;
    std::wstring parameters = BuildParameters(workDir, installDir, language, agreeImprove);
    if (!parameters.empty() && CheckInstallerTrust(installerPath).Trusted()) {
        _tagProcessStart start;
        start.argv.push_back(WideToUtf8(installerPath));
        for (const std::wstring& arg : SplitCommandLine(parameters))
            start.argv.push_back(WideToUtf8(arg));
        start.hidden = true;
        pid = StartProcess(start);
    }

    worker = std::thread(&CConfigOLInteract::PollProgress, this);
    if (pid > 0)
        WaitProcess(pid);
    finished = true;
    return true;
}

void CConfigOLInteract::PollProgress()
{
    while (!finished) {
        if (GetPercent() >= 100) {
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
        RemoveFile(copy);
        if (!CopyNew(progressFile, copy))
            return 0;
        FILE* file = std::fopen(NativePath(copy).c_str(), "r");
        if (!file)
            return 0;
        char line[128];
        bool read = std::fgets(line, sizeof(line), file) != nullptr;
        std::fclose(file);
        if (!read)
            return 0;
        value = ParsePercent(line);
    }
    if (onProgress)
        onProgress(DisplayName(), value);
    return value;
}
