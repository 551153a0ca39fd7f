// libFuzzer target: the catalogue reader takes any bytes a catalogue file may hold.
#include "settings/MessageCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::optional<CMessageCatalogue> catalogue = CMessageCatalogue::Parse(bytes)) {
        for (const char* id : {"Install Now", "", "a"})
            catalogue->Find(id);
    }
    CatalogueCandidates(bytes.substr(0, 64), "/lang");
    return 0;
}
