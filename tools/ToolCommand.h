#pragma once
// Commands of restorix-tool. The files under tools/commands/ each hold the commands of one subject and register
// them with RSX_TOOL_COMMAND; the tool's main dispatches on the first argument.
#include <string>
#include <vector>

// Runs a command with the arguments after its name; returns the process exit code. Errors go to standard
// error with a clear message and a non-zero result.
using ToolCommandFn = int (*)(const std::vector<std::string>& args);

struct _tagToolCommand {
    const char* name;
    const char* usage;  // arguments, e.g. "SKIN_DIR"
    const char* help;   // one line
    ToolCommandFn run;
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

// Prints "restorix-tool: <message>" to standard error; returns 2 for a usage error, 1 otherwise.
int ToolFail(const std::string& message, int code = 1);

// Whether the skin folder's "Language.ini" lists the language code (a language the program offers, shown
// in English when the skin has no catalogue for it).
bool SkinListsLanguage(const std::wstring& skinFolder, const std::string& code);
