#pragma once
// Commands of restorix-tool. The files under tools/commands/ (engine commands, built into restorix-tool) and
// tools/window_commands/ (commands that open or draw windows, built into restorix-tool-window) each hold the
// commands of one subject and register them with RSX_TOOL_COMMAND; each program's main dispatches on the first
// argument. restorix-tool hands the window commands to restorix-tool-window, so the engine commands never load
// the window libraries.
#include <cstdio>
#include <string>
#include <vector>

class CDownloadSettings;
class CInstallPublic;
class CLanguageTable;
class OLInteractFactory;

// What a command works on: built by RunRegisteredCommand for the one command it runs and ended after it. A
// command that runs downloads builds its own merger and controller over these.
struct _tagToolRun {
    CInstallPublic& context;
    CDownloadSettings& settings;
    CLanguageTable& languages;
    OLInteractFactory& drivers;
};

// Runs a command with the arguments after its name on `run`; returns the process exit code. Errors go to
// standard error with a clear message and a non-zero result. Main thread.
using ToolCommandFn = int (*)(_tagToolRun& run, const std::vector<std::string>& args);

struct _tagToolCommand {
    const char* name;
    const char* usage;  // arguments, e.g. "SKIN_DIR"
    const char* help;   // one line
    ToolCommandFn run;
};

// What the usage text shows of a command.
struct _tagToolCommandSummary {
    const char* name;
    const char* usage;
    const char* help;
};

class CToolCommands {
public:
    static std::vector<_tagToolCommand>& All();
    struct Registrar {
        explicit Registrar(const _tagToolCommand& command) { All().push_back(command); }
    };
};

#define RSX_TOOL_COMMAND(ident, name, usage, help, fn) \
    static const CToolCommands::Registrar ident##_registrar{_tagToolCommand{name, usage, help, fn}}

// Runs the registered command named by argv[1] with the arguments after it, inside libcurl's global set-up,
// on a fresh install context, download settings, language table and driver registry; false (and `exitCode`
// untouched) when this program has no such command.
bool RunRegisteredCommand(int argc, char** argv, int& exitCode);

// Prints "restorix-tool: <message>" to standard error; returns 2 for a usage error, 1 otherwise.
int ToolFail(const std::string& message, int code = 1);

// Prints each command as "  NAME USAGE" with its help line below.
void PrintCommandList(std::FILE* out, const std::vector<_tagToolCommandSummary>& commands);
// The commands registered in this program, in registration order.
std::vector<_tagToolCommandSummary> RegisteredCommandSummaries();

// The commands of restorix-tool-window, listed by that program when it was built (WindowCommandList.cpp is
// generated from its --list-commands output); restorix-tool shows them in its usage and hands them over.
const std::vector<_tagToolCommandSummary>& WindowCommandSummaries();

// Whether the skin folder's "Language.ini" lists the language code (a language the program offers, shown
// in English when the skin has no catalogue for it).
bool SkinListsLanguage(const std::wstring& skinFolder, const std::string& code);
