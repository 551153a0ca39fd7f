// libFuzzer target: the INI section reader takes any bytes a settings file may hold.
#include "settings/ProfileSection.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per process, rewritten for every input and removed when the process ends.
struct _tagInputFile {
    std::string path;
    _tagInputFile()
    {
        const char* temp = std::getenv("TMPDIR");
        path = std::string(temp && *temp ? temp : "/tmp") + "/rsx-profile-fuzz-" + std::to_string(getpid()) + ".ini";
    }
    ~_tagInputFile() { unlink(path.c_str()); }
};

const std::string& InputPath()
{
    static const _tagInputFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::wstring path(InputPath().begin(), InputPath().end());
    for (size_t capacity : {size_t(0), size_t(2), size_t(16), size_t(1024)}) {
        size_t used = 1;
        for (const std::wstring& line : ReadProfileSection(path, L"Config", capacity)) {
            // Every line fits the buffer with its NUL, and none is empty or starts with white space.
            used += line.size() + 1;
            if (line.empty() || line.front() == L' ' || line.front() == L'\t')
                __builtin_trap();
        }
        if (capacity >= 2 && used > capacity)
            __builtin_trap();
    }
    return 0;
}
