// libFuzzer target: a part record is read from whatever bytes stand at its name; what is taken must write back
// to a text that reads as the same record.
#include "acquisition/PartRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    _tagPartRecord record;
    if (!ParsePartRecord(text, record))
        return 0;
    if (record.address.empty() || record.address.find('\n') != std::string::npos || record.time < 0)
        __builtin_trap();
    _tagPartRecord again;
    if (!ParsePartRecord(FormatPartRecord(record), again) || !(again == record))
        __builtin_trap();
    return 0;
}
