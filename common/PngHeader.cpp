/*
 * Checks the fixed-size start of a PNG file and copies its fields out, then judges separately
 * whether the picture is small enough to decode. The checks run from the outside in: signature,
 * length, chunk type, checksum, and last the values themselves. Each relies on those before it, so
 * the fixed offsets are read only once the length is known to suffice.
 */
#include "common/PngHeader.h"

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;  // signature, length, type, data, CRC

std::uint32_t BigEndian32(std::string_view bytes, size_t at)
{
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // higher bits. The caller must make sure that four bytes exist at `at`.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // The mask is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied just for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

bool BitDepthAllowed(std::uint8_t colorType, std::uint8_t depth)
{
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
    case 2:                                                                              // RGB
    case 4:                                                                              // grey and alpha
    case 6: return depth == 8 || depth == 16;                                            // RGBA
    default: return false;
    }
}

} // namespace

bool ReadPngHeader(std::string_view bytes, _tagPngHeader& header, std::string& fault)
{
    // Tested before the full length, so a short text that is no PNG is reported as such and not as
    // a cut header.
    if (bytes.size() < kSignature.size() || bytes.substr(0, kSignature.size()) != kSignature) {
        fault = "no PNG signature";
        return false;
    }
    if (bytes.size() < kHeaderBytes) {
        fault = "the header is cut short";
        return false;
    }
    if (BigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") {
        fault = "the first chunk is no IHDR chunk of 13 bytes";
        return false;
    }
    // The checksum covers the chunk's type and data but not its length field: bytes 12 to 28, with
    // the stored value at 29.
    if (Crc32(bytes.substr(12, 4 + 13)) != BigEndian32(bytes, 29)) {
        fault = "the IHDR chunk is damaged (CRC mismatch)";
        return false;
    }
    // Filled aside and copied out at the end, so the caller's header stays as it was on every
    // failure.
    _tagPngHeader read;
    read.width = BigEndian32(bytes, 16);
    read.height = BigEndian32(bytes, 20);
    read.bitDepth = static_cast<std::uint8_t>(bytes[24]);
    read.colorType = static_cast<std::uint8_t>(bytes[25]);
    read.interlace = static_cast<std::uint8_t>(bytes[28]);
    if (read.width == 0 || read.height == 0 || read.width > 0x7FFFFFFFu || read.height > 0x7FFFFFFFu) {
        fault = "the header gives a side of 0 or more than 2^31 - 1 pixels";
        return false;
    }
    if (!BitDepthAllowed(read.colorType, read.bitDepth) || bytes[26] != 0 || bytes[27] != 0 || read.interlace > 1) {
        fault = "the header names a colour type, bit depth or method PNG does not define";
        return false;
    }
    header = read;
    return true;
}

std::string PictureSizeFault(const _tagPngHeader& header)
{
    // The limit itself is allowed: 8192 x 8192 passes, while 8193 x 10 is refused although it has
    // far fewer pixels.
    if (header.width <= kMaxPictureSide && header.height <= kMaxPictureSide)
        return {};
    return std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels, more than the " +
           std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) + " a picture may have";
}
