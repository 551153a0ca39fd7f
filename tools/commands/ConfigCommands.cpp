// config, languages, translate: what the program reads from a skin folder.
#include "app/InstallPublic.h"
#include "common/TextHelpers.h"
#include "settings/LanguageTable.h"
#include "tools/Json.h"
#include "tools/ToolCommand.h"

#include <filesystem>
#include <iostream>

namespace {

// The folder that holds SKIN_DIR, as the program's executable folder would ("…/"), or empty when
// SKIN_DIR is no folder.
std::wstring ExeFolderOfSkin(const std::string& skinDir)
{
    std::error_code ec;
    std::filesystem::path skin = std::filesystem::weakly_canonical(skinDir, ec);
    if (ec || !std::filesystem::is_directory(skin, ec))
        return {};
    return Utf8ToWide(skin.parent_path().string() + "/");
}

// LoadConfig and the language table read "skin_anima/…" below the executable's folder; a skin folder
// under another name is reached through a private link named skin_anima.
std::wstring PrepareExeFolder(const std::string& skinDir, std::string& error)
{
    std::wstring folder = ExeFolderOfSkin(skinDir);
    if (folder.empty()) {
        error = "'" + skinDir + "' is not a folder";
        return {};
    }
    std::filesystem::path skin = std::filesystem::weakly_canonical(skinDir);
    if (skin.filename() == "skin_anima")
        return folder;
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec) / ("restorix-tool-" + std::to_string(getpid()));
    std::filesystem::create_directories(temp, ec);
    std::filesystem::remove(temp / "skin_anima", ec);
    std::filesystem::create_directory_symlink(skin, temp / "skin_anima", ec);
    if (ec) {
        error = "cannot prepare a view of '" + skinDir + "': " + ec.message();
        return {};
    }
    return Utf8ToWide(temp.string() + "/");
}

int RunConfig(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool config SKIN_DIR", 2);
    std::string error;
    std::wstring exeFolder = PrepareExeFolder(args[0], error);
    if (exeFolder.empty())
        return ToolFail(error);
    CInstallPublic context;
    context.LoadConfig(exeFolder);
    std::cout << "{\n"
              << "  \"defaultDirName\": " << JsonString(context.defaultDirName) << ",\n"
              << "  \"defaultExeName\": " << JsonString(context.defaultExeName) << ",\n"
              << "  \"licenseLink\": " << JsonString(context.licenseLink) << ",\n"
              << "  \"privacyLink\": " << JsonString(context.privacyLink) << ",\n"
              << "  \"installNetframe\": " << JsonString(context.installNetframe) << ",\n"
              << "  \"configExtras\": [";
    const char* sep = "";
    for (const auto& [key, value] : context.configExtras) {
        std::cout << sep << "\n    [" << JsonString(key) << ", " << JsonString(value) << "]";
        sep = ",";
    }
    std::cout << (context.configExtras.empty() ? "]" : "\n  ]") << "\n}\n";
    return 0;
}

void PrintPairs(const char* name, const std::map<std::wstring, std::wstring>& pairs, bool last)
{
    std::cout << "  " << JsonString(std::string(name)) << ": [";
    const char* sep = "";
    for (const auto& [key, value] : pairs) {
        std::cout << sep << "\n    [" << JsonString(key) << ", " << JsonString(value) << "]";
        sep = ",";
    }
    std::cout << (pairs.empty() ? "]" : "\n  ]") << (last ? "\n" : ",\n");
}

int RunLanguages(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool languages SKIN_DIR", 2);
    std::string error;
    std::wstring exeFolder = PrepareExeFolder(args[0], error);
    if (exeFolder.empty())
        return ToolFail(error);
    CLanguageTable table;
    table.ReadLanguageList(exeFolder);
    std::cout << "{\n";
    PrintPairs("displayNames", table.GetDisplayNames(), false);
    PrintPairs("installerLanguages", table.GetInstallerLanguages(), true);
    std::cout << "}\n";
    return 0;
}

int RunTranslate(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return ToolFail("usage: restorix-tool translate SKIN_DIR CODE MESSAGE_ID", 2);
    std::string error;
    std::wstring exeFolder = PrepareExeFolder(args[0], error);
    if (exeFolder.empty())
        return ToolFail(error);
    std::wstring id = Utf8ToWide(args[2]);
    if (id.empty() && !args[2].empty())
        return ToolFail("the message id is not valid UTF-8");
    CLanguageTable::Instance()->SelectCatalog(args[1], CatalogFolder(exeFolder));
    std::cout << WideToUtf8(Translate(id)) << '\n';
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(config, "config", "SKIN_DIR", "print the settings of the skin's Config.ini as JSON", RunConfig);
RSX_TOOL_COMMAND(languages, "languages", "SKIN_DIR", "print the skin's language list as JSON", RunLanguages);
RSX_TOOL_COMMAND(translate, "translate", "SKIN_DIR CODE MESSAGE_ID", "print a message id's translation", RunTranslate);
