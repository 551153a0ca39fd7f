// config, languages, translate: what the program reads from a skin folder.
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/RegularFile.h"
#include "settings/DownloadSection.h"
#include "settings/LanguageTable.h"
#include "tools/Json.h"
#include "tools/ToolCommand.h"

#include <filesystem>
#include <iostream>

namespace {

// SKIN_DIR as a folder path ending with "/", or empty (with `error` set) when it is no folder.
std::wstring SkinFolder(const std::string& skinDir, std::string& error)
{
    // With the error_code overload a path that cannot be examined counts as no folder and raises
    // no exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(skinDir, ec)) {
        error = "'" + skinDir + "' is not a folder";
        return {};
    }
    // The path is kept as given, relative or not, so the files below it are looked up from the
    // current directory.
    std::wstring folder = Utf8ToWide(skinDir);
    if (folder.empty()) {
        error = "the folder name is not valid UTF-8";
        return {};
    }
    return folder.back() == L'/' ? folder : folder + L"/";
}

// Prints `  "name": [[key, value], ...]` in map order, with a comma after it unless it is the last member.
void PrintPairs(const char* name, const std::map<std::wstring, std::wstring>& pairs, bool last)
{
    // An empty map prints as "name": [] on one line. Otherwise each pair gets its own line and the
    // closing bracket goes on a line below; sep starts empty, so a comma comes only between pairs.
    std::cout << "  " << JsonString(std::string(name)) << ": [";
    const char* sep = "";
    for (const auto& [key, value] : pairs) {
        std::cout << sep << "\n    [" << JsonString(key) << ", " << JsonString(value) << "]";
        sep = ",";
    }
    std::cout << (pairs.empty() ? "]" : "\n  ]") << (last ? "\n" : ",\n");
}

int RunConfig(_tagToolRun&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool config SKIN_DIR", 2);
    std::string error;
    std::wstring skin = SkinFolder(args[0], error);
    if (skin.empty())
        return ToolFail(error);
    // A folder named Config.ini passes this test on purpose of the message: it does exist, so "no
    // Config.ini" would be untrue, and the loader's own error is shown if loading fails.
    if (!IsExistingFile(skin + L"Config.ini") && !IsExistingFolder(skin + L"Config.ini"))
        return ToolFail("no Config.ini in '" + args[0] + "'");
    // Works on a context of its own, not the run's. Loading happens before the first output, so a
    // failure leaves no half-written JSON on standard output.
    CInstallPublic context;
    if (!context.LoadConfigFile(skin + L"Config.ini"))
        return ToolFail(context.GetConfigError());
    _tagDownloadSection download = ReadDownloadSection(skin + L"Config.ini");
    // Reports the host in effect, not just the one written down: an empty setting gives
    // kDefaultServerHost. Any note about it goes to standard error, which keeps standard output
    // parseable.
    std::string serverHost = download.serverHost.empty() ? kDefaultServerHost : download.serverHost;
    std::string note = HostFallbackNote(download, skin + L"Config.ini", serverHost);
    if (!note.empty())
        std::cerr << "restorix-tool: " << note << '\n';
    std::cout << "{\n"
              << "  \"defaultDirName\": " << JsonString(context.GetDefaultDirName()) << ",\n"
              << "  \"defaultExeName\": " << JsonString(context.GetDefaultExeName()) << ",\n"
              << "  \"licenseLink\": " << JsonString(context.GetLicenseLink()) << ",\n"
              << "  \"privacyLink\": " << JsonString(context.GetPrivacyLink()) << ",\n"
              << "  \"installNetframe\": " << JsonString(context.GetInstallNetframe()) << ",\n"
              << "  \"serverHost\": " << JsonString(serverHost) << ",\n";
    PrintPairs("configExtras", context.GetConfigExtras(), true);
    std::cout << "}\n";
    return 0;
}

// Uses a table of its own and reads the list completely before printing, so errors come without
// partial JSON. Both maps are printed as pairs; the second is passed as the last member and gets
// no comma after it.
int RunLanguages(_tagToolRun&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool languages SKIN_DIR", 2);
    std::string error;
    std::wstring skin = SkinFolder(args[0], error);
    if (skin.empty())
        return ToolFail(error);
    if (!IsExistingFile(skin + L"Language.ini") && !IsExistingFolder(skin + L"Language.ini"))
        return ToolFail("no Language.ini in '" + args[0] + "'");
    CLanguageTable table;
    if (!table.ReadLanguageListFile(skin + L"Language.ini", &error))
        return ToolFail(error);
    std::cout << "{\n";
    PrintPairs("displayNames", table.GetDisplayNames(), false);
    PrintPairs("installerLanguages", table.GetInstallerLanguages(), true);
    std::cout << "}\n";
    return 0;
}

// Prints the translation from the skin's catalogue if there is one. Without one, the code must at
// least be in Language.ini; a code found in neither place is an error.
int RunTranslate(_tagToolRun& run, const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return ToolFail("usage: restorix-tool translate SKIN_DIR CODE MESSAGE_ID", 2);
    std::string error;
    std::wstring skin = SkinFolder(args[0], error);
    if (skin.empty())
        return ToolFail(error);
    std::wstring id = Utf8ToWide(args[2]);
    // An empty id is let through. Only an argument that had bytes and came out empty is reported
    // as invalid UTF-8.
    if (id.empty() && !args[2].empty())
        return ToolFail("the message id is not valid UTF-8");
    std::wstring code = Utf8ToWide(args[1]);
    // The code is used as both a folder and a file name, so a slash would change which path is
    // built. "de" gives lang/de/LC_MESSAGES/de.mo under the skin folder.
    if (code.empty() || code.find(L'/') != std::wstring::npos)
        return ToolFail("'" + args[1] + "' is no language code");
    const std::wstring catalogue = skin + L"lang/" + code + L"/LC_MESSAGES/" + code + L".mo";
    if (IsExistingFile(catalogue) || IsExistingFolder(catalogue)) {
        std::string bytes;
        // The bytes read are not used afterwards. This read is here for its error text:
        // SelectCatalog below is called without looking at a result, so a catalogue that cannot be
        // read within kMaxCatalogBytes has to be reported first.
        if (ReadRegularFile(catalogue, CLanguageTable::kMaxCatalogBytes, bytes, error) != READ_OK)
            return ToolFail(error);
        run.languages.SelectCatalog(args[1], skin + L"lang");
    } else if (!SkinListsLanguage(skin, args[1])) {
        return ToolFail("no catalogue for '" + args[1] + "' in '" + args[0] + "' (lang/" + args[1] + "/LC_MESSAGES/" +
                        args[1] + ".mo), and Language.ini does not list it");
    }
    // A listed language without a catalogue shows the message ids, as the program does.
    std::cout << WideToUtf8(Translate(id)) << '\n';
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(config, "config", "SKIN_DIR", "print the settings of the skin's Config.ini as JSON", RunConfig);
RSX_TOOL_COMMAND(languages, "languages", "SKIN_DIR", "print the skin's language list as JSON", RunLanguages);
RSX_TOOL_COMMAND(translate, "translate", "SKIN_DIR CODE MESSAGE_ID", "print a message id's translation", RunTranslate);
