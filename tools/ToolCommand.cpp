// The command registry and the usage text shared by restorix-tool and restorix-tool-window.
#include "tools/ToolCommand.h"

#include "acquisition/DownloadSettings.h"
#include "common/TextHelpers.h"
#include "install_context/InstallPublic.h"
#include "installation/OLInteract.h"
#include "settings/LanguageTable.h"

#include <curl/curl.h>

#include <cstring>
#include <iostream>

// The list lives inside the function, so the first call builds it. Registrars are static objects
// in several source files, and C++ fixes no construction order between files; a plain global
// vector could still be unbuilt when the first registrar calls push_back.
std::vector<_tagToolCommand>& CToolCommands::All()
{
    static std::vector<_tagToolCommand> commands;
    return commands;
}

int ToolFail(const std::string& message, int code)
{
    std::cerr << "restorix-tool: " << message << '\n';
    return code;
}

void PrintCommandList(std::FILE* out, const std::vector<_tagToolCommandSummary>& commands)
{
    for (const auto& c : commands)
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.help);
}

std::vector<_tagToolCommandSummary> RegisteredCommandSummaries()
{
    std::vector<_tagToolCommandSummary> summaries;
    for (const auto& c : CToolCommands::All())
        summaries.push_back({c.name, c.usage, c.help});
    return summaries;
}

bool SkinListsLanguage(const std::wstring& skinFolder, const std::string& code)
{
    std::wstring folder = skinFolder.empty() || skinFolder.back() == L'/' ? skinFolder : skinFolder + L"/";
    CLanguageTable table;
    table.ReadLanguageListFile(folder + L"Language.ini");
    // A code that does not convert comes back empty; the test for that in the loop keeps it from
    // matching an entry whose listed code is empty.
    std::wstring wide = Utf8ToWide(code);
    for (const auto& [name, listed] : table.GetDisplayNames())
        if (!wide.empty() && listed == wide)
            return true;
    return false;
}

bool RunRegisteredCommand(int argc, char** argv, int& exitCode)
{
    for (const auto& c : CToolCommands::All()) {
        // Reads argv[1] unchecked, so callers must make sure that argc is at least 2; both mains
        // answer the shorter case with the usage text first.
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        // Set up only after a name has matched. The inner block ends every object of the run
        // before curl_global_cleanup takes libcurl's global state away.
        curl_global_init(CURL_GLOBAL_ALL);
        {
            // Declared in the order they depend on each other, so each goes before what it uses.
            CInstallPublic context;
            CDownloadSettings settings;
            CLanguageTable languages;
            OLInteractFactory drivers(context);
            _tagToolRun run{context, settings, languages, drivers};
            exitCode = c.run(run, std::vector<std::string>(argv + 2, argv + argc));
        }
        curl_global_cleanup();
        return true;
    }
    return false;
}
