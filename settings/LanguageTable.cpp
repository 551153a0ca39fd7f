#include "settings/LanguageTable.h"

#include "common/FileHelpers.h"
#include "common/Singleton.h"
#include "common/TextHelpers.h"
#include "platform/RegularFile.h"
#include "platform/Folders.h"
#include "platform/SystemInfo.h"
#include "settings/ProfileSection.h"

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/info.hpp>
#include <boost/locale/message.hpp>
#include <boost/locale/util.hpp>

#include <cstdint>
#include <locale>
#include <vector>

namespace {

// The list file is read into a zeroed buffer of this size, so at most one byte less arrives.
constexpr size_t kListBufferBytes = 1024;

// True when every table and string that the header of the compiled catalogue `bytes` names lies inside it.
// The catalogue reader trusts the header, so a catalogue that lies about its sizes would be read out of bounds.
bool IsWholeCatalogue(const std::string& bytes)
{
    const uint64_t size = bytes.size();
    if (size < 28)
        return false;
    auto raw = [&](uint64_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t magic = raw(0);
    const bool swapped = magic == 0xde120495u;
    if (magic != 0x950412deu && !swapped)
        return false;
    auto word = [&](uint64_t at) {
        uint32_t v = raw(at);
        return swapped ? (v >> 24 | (v >> 8 & 0xff00u) | (v << 8 & 0xff0000u) | v << 24) : v;
    };
    const uint64_t count = word(8), keys = word(12), texts = word(16), hashSize = word(20), hashAt = word(24);
    if (keys + count * 8 > size || texts + count * 8 > size || hashAt + hashSize * 4 > size)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        for (uint64_t table : {keys, texts}) {
            uint64_t length = word(table + i * 8), at = word(table + i * 8 + 4);
            if (at + length + 1 > size)
                return false;
        }
    }
    return true;
}

} // namespace

CLanguageTable* CLanguageTable::Instance() { return CSingletonHolder<CLanguageTable>::Instance(); }

void CLanguageTable::ReadLanguageList(const std::wstring& exeFolder)
{
    ReadLanguageListFile(SkinFolderBelow(exeFolder) + L"Language.ini");
}

bool CLanguageTable::ReadLanguageListFile(const std::wstring& path, std::string* error)
{
    std::string bytes;
    std::string readError;
    if (ReadRegularFile(path, kMaxProfileFileBytes, bytes, readError) != READ_OK) {
        if (error)
            *error = readError;
        return false;
    }
    if (!bytes.empty())
        ParseLanguageList(bytes);
    return true;
}

void CLanguageTable::ParseLanguageList(const std::string& bytes)
{
    std::string text = bytes.substr(0, std::min(bytes.size(), kListBufferBytes - 1));
    text = text.substr(0, text.find('\0'));
    size_t eol = text.find("\r\n");
    if (eol == std::string::npos)
        return;
    text = text.substr(eol + 2);
    // A line of its own ends at CR LF; an empty line or a last line without CR LF ends the list.
    while ((eol = text.find("\r\n")) != std::string::npos && eol >= 1) {
        std::string line = text.substr(0, eol);
        text = text.substr(eol + 2);
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::wstring display = Utf8ToWide(line.substr(0, eq));
        std::string rest = line.substr(eq + 1);
        size_t eq2 = rest.find('=');
        std::wstring code;
        if (eq2 != std::string::npos && eq2 >= 1) {
            code = Utf8ToWide(rest.substr(0, eq2));
            installerLanguages.emplace(code, Utf8ToWide(rest.substr(eq2 + 1)));
        } else {
            code = Utf8ToWide(rest);
        }
        displayNames.emplace(display, code);
    }
}

void CLanguageTable::SelectCatalog(const std::string& code, const std::wstring& folder)
{
    if (code.empty())
        return;
    // The catalogue is read through our own reader, so that a FIFO or a device planted in the catalogue
    // folder counts as a missing catalogue instead of stalling or exhausting the program.
    boost::locale::gnu_gettext::messages_info catalog;
    catalog.paths.push_back(WideToUtf8(folder));
    catalog.domains.push_back(boost::locale::gnu_gettext::messages_info::domain(code));
    catalog.callback = [](const std::string& file, const std::string&) {
        std::string bytes;
        std::string error;
        if (ReadRegularFile(file, kMaxCatalogBytes, bytes, error) != READ_OK || !IsWholeCatalogue(bytes))
            return std::vector<char>();
        return std::vector<char>(bytes.begin(), bytes.end());
    };
    try {
        // Only the locale name's facts are needed (the catalogue facets are made here). A generator would build
        // every category through ICU (collation, formatting, boundaries), which no text of the program uses
        // and which costs the window megabytes of memory before its first paint.
        std::locale base = boost::locale::util::create_info(std::locale::classic(), code + ".UTF-8");
        const auto& facts = std::use_facet<boost::locale::info>(base);
        catalog.language = facts.language();
        catalog.country = facts.country();
        catalog.variant = facts.variant();
        catalog.encoding = facts.encoding();
        // As the generator does, the wide facet is made too: making it converts every entry, which is what
        // finds a catalogue whose header lies about its size.
        std::locale narrow(base, boost::locale::gnu_gettext::create_messages_facet<char>(catalog));
        std::locale::global(std::locale(narrow, boost::locale::gnu_gettext::create_messages_facet<wchar_t>(catalog)));
    } catch (const std::exception&) {
        // A damaged catalogue, or a code that names no locale ("de.latin1"), makes boost throw: such a
        // language has no catalogue, so the English texts show.
        std::locale::global(std::locale::classic());
    }
}

std::wstring CLanguageTable::GetInstallerLanguage(const std::string& code) const
{
    auto it = installerLanguages.find(Utf8ToWide(code));
    return it == installerLanguages.end() ? std::wstring() : it->second;
}

std::wstring Translate(const std::wstring& messageId)
{
    // The catalogue is asked directly: boost's own fallback for a missing entry drops every non-ASCII
    // character of the id, where the id itself is to be shown.
    std::string id = WideToUtf8(messageId);
    std::locale current;
    if (id.empty() || !std::has_facet<boost::locale::message_format<char>>(current))
        return messageId;
    const char* text = std::use_facet<boost::locale::message_format<char>>(current).get(0, nullptr, id.c_str());
    return text ? Utf8ToWide(text) : messageId;
}

std::string GetUserLanguageCode() { return GetUserLocaleLanguage(); }

std::wstring CatalogFolder(const std::wstring& exeFolder) { return SkinFolderBelow(exeFolder) + L"lang"; }
