// Test helper: claims the named object given as argv[1], prints "first" or "second", then sleeps until killed
// (when first) or exits at once (when second).
#include "platform/SingleInstance.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string name = argv[1];
    _tagNamedObject object;
    bool other = OpenOrCreateNamedObject(std::wstring(name.begin(), name.end()), 12, object);
    std::printf("%s\n", other ? "second" : "first");
    std::fflush(stdout);
    if (other)
        return 0;
    for (;;)
        pause();
}
