/*
 * Reports the processor count, whether the machine is 64-bit and the user's language code, with a
 * fallback where the system gives no answer.
 */
#include "platform/SystemInfo.h"

#include <cstdlib>
#include <sys/utsname.h>
#include <thread>

unsigned GetLogicalProcessorCount()
{
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

bool IsNative64BitSystem()
{
    utsname info {};
    // The name comes from the kernel, so a 32-bit build can still report a 64-bit system; pointer
    // size decides only if the call fails.
    if (uname(&info) != 0)
        return sizeof(void*) == 8;
    std::string machine = info.machine;
    return machine == "x86_64" || machine == "aarch64" || machine == "arm64" || machine == "ppc64le" ||
           machine == "s390x" || machine == "riscv64";
}

std::string GetUserLocaleLanguage()
{
    const char* value = nullptr;
    // The first non-empty variable wins, and an empty one counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    // The C (POSIX) locale, also when nothing names one, is the untranslated program: English.
    if (!value)
        return "en";
    std::string locale = value;
    if (locale == "C" || locale == "POSIX" || locale.compare(0, 2, "C.") == 0 || locale.compare(0, 2, "C@") == 0)
        return "en";
    // "de_DE.UTF-8" gives "de"; without a separator the whole text is taken. "english" passes the
    // letter check but is too long, so the result is empty.
    size_t end = locale.find_first_of("_.@");
    std::string code = locale.substr(0, end);
    for (char c : code)
        if (c < 'a' || c > 'z')
            return {};
    return code.size() >= 2 && code.size() <= 3 ? code : std::string();
}
