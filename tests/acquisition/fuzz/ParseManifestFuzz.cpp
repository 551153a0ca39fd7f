// libFuzzer target: the manifest parser takes any bytes a server may send.
#include "acquisition/ManifestParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!ManifestListText(body, text))
        return 0;
    std::string offline;
    ManifestMap map;
    bool listed = ParseManifest(text, ",", offline, map);
    // Every address and the offline link are pieces of the body.
    if (listed != !map.empty())
        __builtin_trap();
    for (const auto& [address, size] : map) {
        if (size != 0 || address.size() > body.size() || body.find(address) == std::string::npos)
            __builtin_trap();
    }
    if (offline.size() > body.size() || (!offline.empty() && body.find(offline) == std::string::npos))
        __builtin_trap();
    return 0;
}
