/*
 * Holds the list of languages on offer and makes one language's catalogue the source of translated
 * texts. List bytes go through ParseLanguageList into two maps, display name to code and code to
 * installer name, and LanguageListFaults runs the same parser on a scratch table to explain a bad
 * list. SelectCatalog works apart from these maps: it wraps a parsed catalogue in a locale facet
 * and installs it as the process's global locale. Translate finds it there, so until a catalogue
 * is selected it returns the message ids themselves.
 */
#include "settings/LanguageTable.h"

#include "common/FileHelpers.h"
#include "common/Singleton.h"
#include "common/TextHelpers.h"
#include "platform/RegularFile.h"
#include "platform/Folders.h"
#include "platform/SystemInfo.h"
#include "settings/MessageCatalogue.h"
#include "settings/ProfileSection.h"

#include <algorithm>
#include <locale>
#include <optional>
#include <utility>

namespace {

// The list file is read into a zeroed buffer of this size, so at most one byte less arrives.
constexpr size_t kListBufferBytes = 1024;

// The selected catalogue travels in the global locale, as a facet of its own.
class CCatalogueFacet : public std::locale::facet {
public:
    // std::locale finds a facet by the address of its type's `id`; the member must be public,
    // static and of this type alone for has_facet and use_facet to work.
    static std::locale::id id;
    explicit CCatalogueFacet(CMessageCatalogue catalogue) : catalogue(std::move(catalogue)) {}
    // Const because all copies of the locale share this one facet, and Translate may read it from
    // several threads.
    const CMessageCatalogue catalogue;
};

std::locale::id CCatalogueFacet::id;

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
    // An empty file still counts as read: the maps stay as they are and the result is true.
    if (!bytes.empty())
        ParseLanguageList(bytes);
    return true;
}

// "Deutsch=de=German" gives display name "Deutsch", code "de" and installer name "German";
// "Deutsch=de" gives no installer name. Entries are added to what the maps hold, and for a
// repeated key the first one stays.
void CLanguageTable::ParseLanguageList(const std::string& bytes)
{
    std::string text = bytes.substr(0, std::min(bytes.size(), kListBufferBytes - 1));
    text = text.substr(0, text.find('\0'));
    // The first line is skipped whatever it says, so a language written there is not offered.
    size_t eol = text.find("\r\n");
    if (eol == std::string::npos)
        return;
    text = text.substr(eol + 2);
    // A line of its own ends at CR LF; an empty line or a last line without CR LF ends the list.
    while ((eol = text.find("\r\n")) != std::string::npos && eol >= 1) {
        std::string line = text.substr(0, eol);
        text = text.substr(eol + 2);
        size_t eq = line.find('=');
        // Skips a line without "=" or without a name but goes on with the next; unlike an empty
        // line, it does not end the list.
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

std::vector<std::string> CLanguageTable::LanguageListFaults(const std::string& bytes)
{
    std::vector<std::string> faults;
    const size_t read = kListBufferBytes - 1;
    // What the reader takes of the file: the first bytes up to the first NUL.
    std::string text = bytes.substr(0, std::min(bytes.size(), read));
    text = text.substr(0, text.find('\0'));
    size_t bareLineFeeds = 0, firstBare = 0, line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        // The count rises only for an LF without CR before it, and `firstBare` is set when the
        // count was still 0. `line` counts each LF, so it is the number an editor shows.
        if ((i == 0 || text[i - 1] != '\r') && bareLineFeeds++ == 0)
            firstBare = line;
        ++line;
    }
    if (bareLineFeeds)
        faults.push_back(std::to_string(bareLineFeeds) + " line(s) end with LF alone, the first line " +
                         std::to_string(firstBare) + "; the program reads only lines that end with CR LF " +
                         "(save the file with Windows line ends)");
    if (bytes.size() > read) {
        // One more than the line feeds among the bytes read gives the line in which the limit
        // falls.
        size_t cutLine = 1 + static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + read, '\n'));
        faults.push_back("the file has " + std::to_string(bytes.size()) + " bytes; the program reads only the first " +
                         std::to_string(read) + ", so the list is cut in line " + std::to_string(cutLine));
    }
    size_t lastEnd = text.rfind("\r\n");
    // Left out when the size limit or bare line feeds have been reported, since those already
    // explain an unread end. For "a\r\nb=c" the last CR LF is at 1 and 3 < 6, so "b=c" is
    // reported.
    if (bytes.size() <= read && !bareLineFeeds && lastEnd != std::string::npos && lastEnd + 2 < text.size())
        faults.push_back("the last line does not end with CR LF, so the program does not read it");
    size_t nul = bytes.find('\0');
    if (nul != std::string::npos && nul < read)
        faults.push_back("a NUL byte at offset " + std::to_string(nul) +
                         " ends the text there (is the file UTF-16? the program reads UTF-8)");
    // Running the real parser on a local table keeps this verdict in step with what the program
    // reads and leaves the process-wide table alone.
    CLanguageTable table;
    table.ParseLanguageList(bytes);
    if (table.displayNames.empty())
        faults.push_back("the program reads no language from it (after the first line, lines of "
                         "\"name=code\" or \"name=code=installer language\", each ending with CR LF), so the setup "
                         "window offers no language");
    return faults;
}

void CLanguageTable::SelectCatalog(const std::string& code, const std::wstring& folder)
{
    if (code.empty())
        return;
    // The first candidate file that is a usable catalogue is taken. Only regular files are read, so that a FIFO
    // or a device planted in the catalogue folder counts as a missing catalogue instead of stalling or
    // exhausting the program.
    std::optional<CMessageCatalogue> catalogue;
    for (const std::string& file : CatalogueCandidates(code, WideToUtf8(folder))) {
        std::string bytes;
        std::string error;
        // A file that can be read but not parsed leaves `catalogue` empty, and the loop moves on
        // to the next, less specific candidate.
        if (ReadRegularFile(file, kMaxCatalogBytes, bytes, error) == READ_OK &&
            (catalogue = CMessageCatalogue::Parse(bytes)))
            break;
    }
    if (!catalogue) {
        // Also removes a catalogue selected earlier, so that a failed change of language does not
        // leave the old one showing.
        std::locale::global(std::locale::classic());
        return;
    }
    // The locale takes ownership of the facet, whose reference count starts at 0, and deletes it
    // with the last locale that uses it. Everything else comes from the classic locale, so number
    // formats do not change with the language.
    std::locale::global(std::locale(std::locale::classic(), new CCatalogueFacet(std::move(*catalogue))));
}

std::wstring CLanguageTable::GetInstallerLanguage(const std::string& code) const
{
    // The map's keys are wide text, hence the conversion of the UTF-8 code.
    auto it = installerLanguages.find(Utf8ToWide(code));
    return it == installerLanguages.end() ? std::wstring() : it->second;
}

std::wstring Translate(const std::wstring& messageId)
{
    std::string id = WideToUtf8(messageId);
    // A copy of the global locale. It keeps the facet, and the text Find points to, alive until
    // the return even if SelectCatalog installs another one meanwhile.
    std::locale current;
    // The facet test is needed because std::use_facet throws std::bad_cast when the facet is
    // missing.
    if (id.empty() || !std::has_facet<CCatalogueFacet>(current))
        return messageId;
    const std::string* text = std::use_facet<CCatalogueFacet>(current).catalogue.Find(id);
    return text ? Utf8ToWide(*text) : messageId;
}

std::string GetUserLanguageCode() { return GetUserLocaleLanguage(); }

std::wstring CatalogFolder(const std::wstring& exeFolder) { return SkinFolderBelow(exeFolder) + L"lang"; }
