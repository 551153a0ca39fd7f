#pragma once
// The header of a PNG file: the signature and the IHDR chunk that must follow it. A picture's size is known
// from these first 33 bytes, so a picture too large to decode is refused before anything is decoded.
#include <cstdint>
#include <string>
#include <string_view>

// The largest width and the largest height of a picture that is decoded (skin pictures, transition
// pictures): 8192 x 8192 takes 256 MiB decoded; a larger side is refused unread.
inline constexpr std::uint32_t kMaxPictureSide = 8192;

struct _tagPngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colorType = 0;
    std::uint8_t interlace = 0;
};

// Reads the header at the start of `bytes` (the file's first bytes; more may follow). True with `header`
// filled when the bytes start with the PNG signature and an IHDR chunk of 13 bytes whose CRC matches and
// whose values PNG allows (sides of 1 to 2^31 - 1, a colour type with a bit depth it allows, compression,
// filter and interlace methods PNG defines). False otherwise, with `fault` saying what is wrong in a few
// words ("no PNG signature"). Reads nothing past `bytes`; any thread.
bool ReadPngHeader(std::string_view bytes, _tagPngHeader& header, std::string& fault);

// Why a picture of this header is not decoded ("20000 x 20000 pixels, more than the 8192 x 8192 a picture
// may have"); empty when both sides are at most kMaxPictureSide.
std::string PictureSizeFault(const _tagPngHeader& header);
