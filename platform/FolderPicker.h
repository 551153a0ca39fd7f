#pragma once
// The desktop's folder picker.
#include <functional>
#include <string>
#include <vector>

// Shows a folder picker titled `title`, opened at `startFolder` when that folder exists, and waits for the
// user. Asks the desktop portal's file chooser on the session bus first; without a portal it starts `zenity`,
// else `kdialog`, whichever is installed, with an argument vector. While it
// waits, `idle` (when given) is called about every 50 ms on the calling thread, so a window can keep
// painting. Returns true with the chosen absolute folder (starting with "/") in `chosen`; false, with
// `chosen` untouched, when the user cancelled, no picker is installed, or the answer is not an absolute path.
bool PickFolder(const std::wstring& title, const std::wstring& startFolder, std::wstring& chosen,
                const std::function<void()>& idle = {});

// Whether a folder picker program is installed (PickFolder can ask the user at all).
bool IsFolderPickerAvailable();

// The argument vectors the picker would use for each known program, with the program path first; empty when
// `program` is not a known picker. Exposed for tests.
std::vector<std::string> FolderPickerArguments(const std::string& program, const std::string& title,
                                               const std::string& startFolder);
