#include "platform/CrashDump.h"

// Placeholder until the core writer lands: installs nothing.
void InstallCrashHandler(CrashDumpPathProvider) {}
bool WriteCoreFile(const char*, int, const void*, const void*) { return false; }
