#pragma once
// The language switch a window performs at start with the user's code and whenever the user picks a language.
#include <functional>
#include <string>

// For the code "zh" nothing happens (false). Otherwise selects the code's catalogue below the executable's
// folder `exeFolder`, calls `applyLanguage` to re-text the window, and makes the code's installer language,
// when listed, the install context's installerLanguage; true.
bool SwitchLanguage(const std::string& code, const std::wstring& exeFolder, const std::function<void()>& applyLanguage);
