// check-skin: the publisher's check of a skin folder before shipping.
#include "setup_window/SkinCheck.h"
#include "settings/ProfileSection.h"
#include "toolkit/ToolkitContext.h"
#include "tools/ToolCommand.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

int RunCheckSkin(_tagToolRun&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return ToolFail("usage: restorix-tool check-skin SKIN_DIR", 2);
    std::vector<_tagSkinFinding> findings = CheckSkin(args[0], DuiLib::CToolkitContext::Current().Controls());
    for (const auto& finding : findings)
        std::cout << (finding.file.empty() ? args[0] : finding.file) << ": " << finding.message << '\n';
    // The program still reads such a file, so this is a warning, not a finding.
    std::ifstream config(args[0] + "/Config.ini", std::ios::binary);
    if (config) {
        std::stringstream bytes;
        bytes << config.rdbuf();
        if (DetectTextEncoding(bytes.str()) == TEXT_WINDOWS_1252)
            std::cout << "Config.ini: warning: not UTF-8, read as Windows-1252 (save it as UTF-8)\n";
    }
    return findings.empty() ? 0 : 1;
}

} // namespace

RSX_TOOL_COMMAND(check_skin, "check-skin", "SKIN_DIR",
                 "check a skin's layouts, named controls, images, fonts and catalogues; prints each finding", RunCheckSkin);
