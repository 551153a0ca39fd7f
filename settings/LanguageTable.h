#pragma once
// The language table: the list of languages the user may pick ("Language.ini"), the GNU gettext catalogues
// below "skin_anima/lang", and the lookup of message ids (the English texts) in the selected catalogue.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CLanguageTable {
public:
    // A compiled catalogue larger than this is refused unread.
    static constexpr size_t kMaxCatalogBytes = 8 << 20;

    // The process-wide table: the run's while it is under way, else created on first use under its own lock.
    // Never null.
    static CLanguageTable* Instance();

    // Parses "Language.ini" of the skin folder below `exeFolder` (ending with "/"; SkinFolderBelow) into the
    // two maps. A missing, empty or unreadable file, or one without a CR LF, leaves the maps as they are.
    void ReadLanguageList(const std::wstring& exeFolder);
    // The same for a list file at any path. Only a regular file of at most kMaxProfileFileBytes is read;
    // false otherwise (a missing file too), with `error` (if given) naming the file and the fault.
    bool ReadLanguageListFile(const std::wstring& path, std::string* error = nullptr);
    // Parses the bytes of a language list (at most the first 1,023 are read) into the two maps.
    void ParseLanguageList(const std::string& bytes);
    // What keeps the language list `bytes` from giving the languages its author wrote, as ParseLanguageList
    // reads it: lines that end with LF alone, a file longer than the 1,023 bytes read, a last line without
    // its CR LF, a NUL byte that ends the text early, and a list that gives no language at all. One line each, in that order; empty when
    // the list is read as written.
    static std::vector<std::string> LanguageListFaults(const std::string& bytes);
    // Makes the catalogue of `code` (domain `code`, locale "<code>.UTF-8") below `folder` the process's
    // global locale. An empty code does nothing. When the catalogue cannot be read (a damaged file, a code
    // that names no locale, a catalogue that is no regular file or larger than kMaxCatalogBytes) no catalogue
    // is selected and the English message ids show.
    void SelectCatalog(const std::string& code, const std::wstring& folder);
    // The installer's name of the language `code`, or the empty text when the code is not listed.
    std::wstring GetInstallerLanguage(const std::string& code) const;
    // Display name → language code, for the language combo.
    const std::map<std::wstring, std::wstring>& GetDisplayNames() const { return displayNames; }
    const std::map<std::wstring, std::wstring>& GetInstallerLanguages() const { return installerLanguages; }

private:
    std::map<std::wstring, std::wstring> displayNames;
    std::map<std::wstring, std::wstring> installerLanguages;
};

// The text of message id `messageId` in the selected catalogue, or the message id itself when there is no
// catalogue or no entry.
std::wstring Translate(const std::wstring& messageId);
// The ISO 639 code of the user's language as UTF-8 text ("de"); the empty text when unknown.
std::string GetUserLanguageCode();
// The catalogue folder of the skin folder below the executable's folder: "<exeFolder>skin_anima/lang", or
// "lang" in the skin folder the program named (SkinFolderBelow).
std::wstring CatalogFolder(const std::wstring& exeFolder);
