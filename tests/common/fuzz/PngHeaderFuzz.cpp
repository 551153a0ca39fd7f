// libFuzzer target: the PNG header reader takes any bytes a picture file may hold.
#include "common/PngHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    _tagPngHeader header;
    std::string fault;
    if (ReadPngHeader(bytes, header, fault)) {
        // A header that is read gives sides PNG allows and no fault text; its size verdict is consistent.
        if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu ||
            header.interlace > 1)
            __builtin_trap();
        bool large = header.width > kMaxPictureSide || header.height > kMaxPictureSide;
        if (PictureSizeFault(header).empty() == large)
            __builtin_trap();
    } else if (fault.empty()) {
        __builtin_trap();
    }
    return 0;
}
