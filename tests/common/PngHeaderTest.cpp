// The PNG header reader: what it takes, what it refuses and why, and the picture size bound.
#include "common/PngHeader.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Appends the value with its highest byte first, as PNG stores numbers: 13 becomes 00 00 00 0D.
void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The signature and an IHDR chunk with a correct CRC; `tail` is bit depth, colour type and the three methods.
std::string Header(std::uint32_t width, std::uint32_t height, std::string tail = std::string("\x08\x06\x00\x00\x00", 5))
{
    // The body holds the chunk type and its data, the part that the CRC covers; the length in
    // front is left out of it.
    std::string body = "IHDR";
    Put32(body, width);
    Put32(body, height);
    body += tail;
    std::string out("\x89PNG\r\n\x1A\n", 8);
    // 13 counts the data alone: 4 bytes of width, 4 of height and 5 of tail. With signature,
    // length, type and CRC the whole header is 33 bytes, so the 32 bytes of the "cut short" row
    // lack just the last CRC byte.
    Put32(out, 13);
    out += body;
    Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

TEST(PngHeader, ReadsSidesAndRefusesWhatPngDoesNotAllow)
{
    std::string damaged = Header(16, 16);
    // Offset 20 follows 8 bytes of signature, 4 of length, 4 of type and 4 of width. The flip
    // turns the height 16 into 16777232, still a side PNG allows, so only the CRC can give the
    // damage away.
    damaged[20] ^= 1;  // the height's lowest byte, under the old CRC
    std::string longChunk = Header(16, 16);
    // Offset 11 is the last byte of the chunk length, which goes from 13 to 14. The CRC does not
    // cover it, so the length itself must be refused.
    longChunk[11] = 14;
    // The strings with zero bytes are built with an explicit length, since a plain literal would
    // end at the first zero.
    struct _tagCase {
        const char* what;
        std::string bytes;
        const char* fault;  // empty: read
        std::uint32_t width, height;
    } cases[] = {
        {"RGBA", Header(640, 480) + "more chunks", "", 640, 480},
        {"one bit grey, interlaced", Header(1, 1, std::string("\x01\x00\x00\x00\x01", 5)), "", 1, 1},
        {"largest side", Header(0x7FFFFFFF, 3), "", 0x7FFFFFFF, 3},
        {"empty", "", "no PNG signature", 0, 0},
        {"other file", "GIF89a and so on, long enough to be a header......", "no PNG signature", 0, 0},
        {"cut short", Header(16, 16).substr(0, 32), "the header is cut short", 0, 0},
        {"damaged", damaged, "the IHDR chunk is damaged (CRC mismatch)", 0, 0},
        {"chunk of 14 bytes", longChunk, "the first chunk is no IHDR chunk of 13 bytes", 0, 0},
        {"width 0", Header(0, 16), "the header gives a side of 0 or more than 2^31 - 1 pixels", 0, 0},
        {"height beyond 2^31 - 1", Header(16, 0x80000000u), "the header gives a side of 0", 0, 0},
        {"RGB of 4 bits", Header(16, 16, std::string("\x04\x02\x00\x00\x00", 5)), "the header names a colour type", 0, 0},
        {"colour type 5", Header(16, 16, std::string("\x08\x05\x00\x00\x00", 5)), "the header names a colour type", 0, 0},
        {"interlace 2", Header(16, 16, std::string("\x08\x06\x00\x00\x02", 5)), "the header names a colour type", 0, 0},
        {"filter 1", Header(16, 16, std::string("\x08\x06\x00\x01\x00", 5)), "the header names a colour type", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _tagPngHeader header;
        std::string fault;
        bool read = ReadPngHeader(c.bytes, header, fault);
        EXPECT_EQ(read, *c.fault == '\0') << fault;
        if (read) {
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
        } else {
            // Compares only the start of the message, so a row may give a shortened text.
            EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
        }
    }
}

TEST(PngHeader, PicturesUpTo8192PixelsASideAreDecoded)
{
    // The bound holds for each side by itself, not for the area: 1 x 8193 is refused although 8192
    // x 8192 has far more pixels.
    struct _tagCase {
        std::uint32_t width, height;
        const char* fault;
    } cases[] = {
        {8192, 8192, ""},
        {1, 8192, ""},
        {8193, 1, "8193 x 1 pixels, more than the 8192 x 8192 a picture may have"},
        {1, 8193, "1 x 8193 pixels, more than the 8192 x 8192 a picture may have"},
        {20000, 20000, "20000 x 20000 pixels, more than the 8192 x 8192 a picture may have"},
    };
    for (const auto& c : cases) {
        // Only the sides are filled in, with no bytes parsed, because the verdict is on the size
        // alone.
        _tagPngHeader header;
        header.width = c.width;
        header.height = c.height;
        EXPECT_EQ(PictureSizeFault(header), c.fault) << c.width << " x " << c.height;
    }
}

} // namespace
