#pragma once
// Whether a downloaded installer may be started: its appended signature must be valid and made by a
// code-signing certificate that chains to the skin's publisher CA (section "Trust", key "publisher_ca" of
// Config.ini, a PEM file relative to the skin folder) or to the system's certificate store.
#include "platform/CodeSignature.h"
#include "platform/Process.h"

#include <string>

// Checks `installerPath` against the anchors named by the settings file `configPath` ("…/skin_anima/Config.ini";
// empty: the system store alone).
_tagTrustResult CheckInstallerTrust(const std::wstring& installerPath, const std::wstring& configPath);

// What became of an installer a driver was to start.
enum E_START_OUTCOME {
    START_NOT_TRIED,  // nothing was to be started (or Run() has not been called)
    START_STARTED,    // the installer runs (or ran)
    START_REFUSED,    // its signature is not trusted: it was not started
    START_FAILED,     // trusted, but the system could not start it
    START_BUSY,       // an installer of an earlier run still holds the installation lock: it was not started
};

struct _tagInstallerStart {
    E_START_OUTCOME outcome = START_NOT_TRIED;
    int pid = -1;        // the started child when outcome is START_STARTED; the caller waits for it
    std::string reason;  // for START_REFUSED and START_FAILED: one line for people
};

// Starts `start.argv[0]` only when its signature is trusted (CheckInstallerTrust with the settings file
// `configPath`) and this process holds, or can take, the installation lock in the work folder `workDir`
// (InstallLock.h). Downloaded files
// carry no execute bit: it is given to the owner here, after the check, so a file that fails the check never
// becomes executable. The installer starts as StartProcess's `installer` sharing the lock, so the calling
// thread must wait for it. Blocks for the check; never throws.
_tagInstallerStart StartTrustedInstaller(const _tagProcessStart& start, const std::wstring& configPath,
                                         const std::wstring& workDir);
