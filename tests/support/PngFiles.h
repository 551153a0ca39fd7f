#pragma once
// Real PNG files of any size for tests: one-bit grey pictures, all black, whose rows compress to almost
// nothing, so a 20000 x 20000 picture takes a few hundred kilobytes on disk and gigabytes once decoded.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace rsxtest {

namespace png_detail {

inline void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline void Chunk(std::string& out, const char* type, const std::string& data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

} // namespace png_detail

// Writes a valid PNG of `width` x `height` black pixels at `path`; false when zlib or the file fails.
inline bool WriteBlackPng(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    std::string ihdr;
    png_detail::Put32(ihdr, width);
    png_detail::Put32(ihdr, height);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, adaptive filters, no interlace
    // Each row: filter byte 0 and width / 8 (rounded up) zero bytes; deflated row by row.
    std::vector<unsigned char> row(1 + (width + 7) / 8, 0);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    std::string idat;
    std::vector<unsigned char> buffer(1 << 16);
    auto pump = [&](int flush) {
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            idat.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&stream);
    std::string file("\x89PNG\r\n\x1A\n", 8);
    png_detail::Chunk(file, "IHDR", ihdr);
    png_detail::Chunk(file, "IDAT", idat);
    png_detail::Chunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    return static_cast<bool>(out);
}

} // namespace rsxtest
