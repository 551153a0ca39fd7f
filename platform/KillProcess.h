#pragma once
// Ending the running copies of one program file before it is replaced.
#include <chrono>
#include <string>

// Ends every process of this process's user (real and effective user id both this process's real one) whose
// executable is the program file `programPath` itself (UTF-8 or not, a full path): the same file, or a file of
// that path that was replaced or deleted while the process ran. A program of the same name in another folder,
// and any process of another user, is never touched. Each one gets SIGTERM; one still running `grace` later
// gets SIGKILL. Blocks until they have ended (at most about `grace` plus a second); returns how many were
// signalled. A process id is held through a pidfd from the check to the signal, so a reused id is never hit.
int EndProgramInstances(const std::wstring& programPath, std::chrono::milliseconds grace);
