#pragma once
// The language switch a window performs at start with the user's code and whenever the user picks a language.
#include <functional>
#include <string>

class CInstallPublic;
class CLanguageTable;

// For the code "zh" nothing happens (false). Otherwise selects the code's catalogue of `table` below the
// executable's folder `exeFolder`, calls `applyLanguage` to re-text the window, and makes the code's installer
// language, when listed, the installerLanguage of `context`; true. Runs on the window's thread, before the
// pipeline's workers start.
bool SwitchLanguage(CInstallPublic& context, CLanguageTable& table, const std::string& code,
                    const std::wstring& exeFolder, const std::function<void()>& applyLanguage);
