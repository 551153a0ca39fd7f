// libFuzzer target: the appended-signature check takes any bytes a downloaded file may hold; without trust
// anchors nothing is ever trusted.
#include "platform/CodeSignature.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    _tagTrustResult result = VerifySignedBytes(bytes, {}, false);
    if (result.Trusted() || result.reason.empty())
        __builtin_trap();
    return 0;
}
