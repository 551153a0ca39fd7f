#pragma once
// The folders the program works with. Every folder text ends with "/".
#include <string>

// Full path of the running executable; the empty text when it cannot be determined.
std::wstring GetExecutablePath();
// Folder of the running executable, ending with "/"; "./" when it cannot be determined.
std::wstring GetExecutableFolder();
// The user's home folder ($HOME, else the password database), ending with "/"; empty when unknown.
std::wstring GetHomeFolder();
// The user's Downloads folder from the XDG user dirs (XDG_DOWNLOAD_DIR in $XDG_CONFIG_HOME/user-dirs.dirs),
// else $HOME/Downloads/. Created with its parents when missing (a failure is ignored). Empty when no home is known.
std::wstring GetUserDownloadsFolder();
// The temporary folder ($TMPDIR, else "/tmp/"), ending with "/". False only when no usable folder exists.
bool GetTempFolder(std::wstring& folder);
// Where programs are installed: "/opt" for root, else $HOME/.local/opt. No trailing "/". False when unknown.
bool GetProgramFolder(std::wstring& folder);
// This user's private work folder below the temporary folder ("<temp>restorix-setup-<uid>/"): created with
// mode 0700 when missing; refused (false) when something else is there, a link, or a folder of another owner.
// Its mode is tightened to 0700 when looser. The temporary folder is shared between users, so files that
// another user must not plant or read live here. Any thread.
bool GetPrivateWorkFolder(std::wstring& folder);
// $XDG_RUNTIME_DIR when it is a usable folder, else the private work folder (GetPrivateWorkFolder); ends with
// "/". Empty when neither is usable: names kept here must then not be used.
std::wstring GetRuntimeFolder();
// The skin folder below `exeFolder` (ending with "/"): "<exeFolder>skin_anima/", unless the program named
// another skin folder at start-up with SetSkinFolderOverride. Ends with "/".
std::wstring SkinFolderBelow(const std::wstring& exeFolder);
// Makes SkinFolderBelow answer `folder` (a "/" is added when missing) for the rest of the process; the empty
// text goes back to "skin_anima/" below the given folder. Called before any window or worker exists.
void SetSkinFolderOverride(const std::wstring& folder);
