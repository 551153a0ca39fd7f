#pragma once
// Opening links, documents and programs the way the desktop does, never through a shell.
#include <string>

// Opens `target`:
//  - an absolute path ("/…") to an executable regular file is started directly, without arguments, with
//    `workingFolder` as its working folder (the file's own folder when `workingFolder` is empty);
//  - an "http://" or "https://" link, or an absolute path to any other existing file or folder, is handed as
//    the single argument to the desktop's opener `xdg-open`.
// Every other target (empty, relative, another link scheme, a text starting with "-") is refused, because
// the opener would treat it as an option or hand it to an arbitrary handler. Returns true when a process was
// started; false when the target was refused or nothing could be started. The started process is not waited
// for by the caller; a helper thread reaps it.
bool ShellOpen(const std::wstring& target, const std::wstring& workingFolder = {});
