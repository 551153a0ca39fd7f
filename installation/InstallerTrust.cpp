/*
 * Puts a downloaded installer through a fixed sequence before it runs: signature check,
 * installation lock, execute permission, process start. The first step that fails ends the
 * sequence, and its outcome and reason go back to the caller in the result. The trust anchors are
 * read from the settings file anew for each check.
 */
#include "installation/InstallerTrust.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "installation/InstallLock.h"
#include "settings/ProfileSection.h"

#include <vector>

namespace {

constexpr size_t kSectionBufferChars = 4096;

} // namespace

_tagTrustResult CheckInstallerTrust(const std::wstring& installerPath, const std::wstring& configPath)
{
    std::vector<std::wstring> anchors;
    if (!configPath.empty()) {
        std::wstring skinFolder = ParentFolder(configPath);
        for (const std::wstring& line : ReadProfileSection(configPath, L"Trust", kSectionBufferChars)) {
            size_t eq = line.find(L'=');
            // The key must match exactly, case included, and may appear on several lines, each
            // adding an anchor. With the settings in /skin, "publisher_ca = ca.pem" adds
            // "/skin/ca.pem".
            if (eq == std::wstring::npos || TrimWhitespace(line.substr(0, eq)) != L"publisher_ca")
                continue;
            std::wstring file = TrimWhitespace(line.substr(eq + 1));
            if (!file.empty() && !skinFolder.empty())
                anchors.push_back(skinFolder + L"/" + file);
        }
    }
    return VerifyFileSignature(installerPath, anchors, true);
}

_tagInstallerStart StartTrustedInstaller(const _tagProcessStart& start, const std::wstring& configPath,
                                         const std::wstring& workDir)
{
    _tagInstallerStart result;
    if (start.argv.empty() || start.argv[0].empty()) {
        result.outcome = START_FAILED;
        result.reason = "no installer named";
        return result;
    }
    _tagTrustResult trust = CheckInstallerTrust(Utf8ToWide(start.argv[0]), configPath);
    if (!trust.Trusted()) {
        result.outcome = START_REFUSED;
        result.reason = trust.reason;
        return result;
    }
    std::string error;
    // A lock file that cannot be made also ends as START_BUSY; only the reason tells it from a
    // lock held elsewhere.
    if (!AcquireInstallLock(workDir, error)) {
        result.outcome = START_BUSY;
        result.reason = error;
        return result;
    }
    if (!MakeExecutableForOwner(start.argv[0], error)) {
        result.outcome = START_FAILED;
        result.reason = error;
        return result;
    }
    _tagProcessStart installer = start;
    installer.installer = true;
    installer.sharedLock = HeldInstallLock();
    result.pid = StartProcess(installer);
    // The pid that signalled the failure stays in the result, so callers must go by the outcome.
    if (result.pid <= 0) {
        result.outcome = START_FAILED;
        result.reason = "the system could not start it";
        return result;
    }
    result.outcome = START_STARTED;
    return result;
}
