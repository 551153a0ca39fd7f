#include "settings/ProfileSection.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/RegularFile.h"

#include <fstream>
#include <sstream>

namespace {

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x += 32;
        if (y >= L'A' && y <= L'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::wstring DecodeTextFile(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                uint32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF)
                unit = 0xFFFD;
            out += static_cast<wchar_t>(unit);
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Utf8ToWide(bytes.substr(3));
    return Utf8ToWide(bytes);
}

std::vector<std::wstring> ReadProfileSection(const std::wstring& path, const std::wstring& section, size_t capacity,
                                             std::string* readError)
{
    std::string raw;
    std::string error;
    if (ReadRegularFile(path, kMaxProfileFileBytes, raw, error) != READ_OK) {
        if (readError)
            *readError = error;
        return {};
    }
    if (capacity < 2)
        return {};
    std::wstring text = DecodeTextFile(raw);

    std::vector<std::wstring> lines;
    bool inSection = false;
    bool seenSection = false;
    std::wistringstream stream(text);
    std::wstring line;
    while (std::getline(stream, line)) {
        line = TrimWhitespace(line);
        if (line.empty())
            continue;
        if (line.front() == L'[') {
            size_t close = line.find(L']');
            std::wstring name = close == std::wstring::npos ? line.substr(1) : line.substr(1, close - 1);
            if (inSection)
                break;
            if (!seenSection && EqualsNoCase(TrimWhitespace(name), section)) {
                inSection = seenSection = true;
            }
            continue;
        }
        if (inSection)
            lines.push_back(line);
    }

    // Fit the lines into the caller's buffer the way the system function does.
    size_t used = 0;
    const size_t room = capacity - 2;
    std::vector<std::wstring> arrived;
    for (auto& l : lines) {
        if (used + l.size() + 1 <= capacity - 1) {
            used += l.size() + 1;
            arrived.push_back(std::move(l));
            continue;
        }
        if (used < room)
            arrived.push_back(l.substr(0, room - used));
        break;
    }
    return arrived;
}
