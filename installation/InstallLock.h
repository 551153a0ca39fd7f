#pragma once
// One installation at a time for each user: the run that installs holds an exclusive lock on a file in the
// user's private work folder, and every installer it starts holds the same lock through an inherited
// descriptor. An installer left running by a run that died therefore keeps the lock, and a later run refuses
// to start a second installer into the same folder while it lives.
#include <string>

class CFolderLock;

// The lock file's name in the work folder.
inline constexpr const wchar_t* kInstallLockName = L".restorix-install.lock";

// Takes the installation lock for this process (the lock file in the per-user work folder `workDir`, ending
// with "/") unless it holds it already. False when another run, or an installer of an earlier run, holds it, or the lock file
// cannot be made; `reason` then says so in one line for people. Thread-safe.
bool AcquireInstallLock(const std::wstring& workDir, std::string& reason);
// Lets the lock go (installers still running keep holding it). Thread-safe.
void ReleaseInstallLock();
// The held lock, for StartProcess to hand to an installer; null when this process does not hold it. The
// object stays valid for the life of the process.
const CFolderLock* HeldInstallLock();
