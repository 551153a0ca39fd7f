#pragma once
// Children that nobody waits for (an opened document's viewer, a started program, an installer on its way out)
// are collected by the process's reaper, so that none is left as a zombie and no caller is held up.

// Hands the started child `pid` to the reaper, which collects it on its own thread once it has ended; returns
// at once. Thread-safe. The reaper's thread belongs to the reaper and is joined at program exit; children still
// running then are left to the system, which collects them after this process has gone.
void ReapWhenEnded(int pid);
