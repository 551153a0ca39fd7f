#pragma once
#include <string>

// Number of logical processors; at least 1.
unsigned GetLogicalProcessorCount();
// True when the machine's native architecture is 64-bit (x86_64, aarch64).
bool IsNative64BitSystem();
// The ISO 639 language code of the user's locale from LC_ALL, LC_MESSAGES or LANG, in that order of
// precedence ("de_DE.UTF-8" gives "de"); "en" for the C locale ("C", "C.UTF-8", "POSIX" or no setting);
// the empty text for a value that names no language.
std::string GetUserLocaleLanguage();
