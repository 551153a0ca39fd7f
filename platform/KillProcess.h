#pragma once
// Ending a running program by the file name of its executable.
#include <string>

// Walks the running processes and terminates (SIGKILL, as an exit without clean-up) the first one whose
// executable's file name equals `name`, ignoring case and a trailing ".exe" on either side. The name comes from
// the executable the process runs, not from the 15-character process name. True when that process was
// signalled; false when none matches, the process list cannot be read, or the signal is refused (a process of
// another user). Only the first match is terminated.
bool KillProcessByName(const std::wstring& name);
