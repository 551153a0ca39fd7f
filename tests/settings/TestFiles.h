#pragma once
// File makers shared by the settings and app tests: raw bytes, UTF-16LE text, and gettext catalogues
// compiled with msgfmt into the skin's "lang/<code>/LC_MESSAGES/<code>.mo" layout.
#include "common/TextHelpers.h"
#include "platform/Process.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rsxtest {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    return raw.str();
}

// UTF-16LE with a byte-order mark; characters beyond the BMP become surrogate pairs.
inline std::string Utf16le(const std::wstring& text)
{
    std::string out = "\xFF\xFE";
    auto unit = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (wchar_t c : text) {
        uint32_t cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

inline std::string PoQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes a UTF-8 catalogue with the given (message id, translation) pairs and compiles it to
// "<langFolder>/<code>/LC_MESSAGES/<code>.mo". True when msgfmt succeeded.
inline bool CompileCatalogue(const std::string& langFolder, const std::string& code,
                             const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string po = "msgid \"\"\nmsgstr \"\"\n";
    for (const char* field : {"Project-Id-Version: test", "PO-Revision-Date: 2026-01-01 00:00+0000",
                              "Last-Translator: test", "Language-Team: test", "MIME-Version: 1.0",
                              "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit",
                              "Plural-Forms: nplurals=2; plural=(n != 1);"})
        po += "\"" + std::string(field) + "\\n\"\n";
    po += "\"Language: " + code + "\\n\"\n\n";
    for (const auto& [id, text] : entries)
        po += "msgid " + PoQuote(id) + "\nmsgstr " + PoQuote(text) + "\n\n";
    std::string folder = langFolder + "/" + code + "/LC_MESSAGES";
    std::filesystem::create_directories(folder);
    std::string poPath = folder + "/" + code + ".po";
    WriteBytes(poPath, po);
    _tagProcessStart start;
    start.argv = {RSX_MSGFMT, "--check", "-o", folder + "/" + code + ".mo", poPath};
    int pid = StartProcess(start);
    return pid > 0 && WaitProcess(pid) == 0;
}

} // namespace rsxtest
