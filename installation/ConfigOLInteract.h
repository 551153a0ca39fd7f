#pragma once
// The product installer's driver: runs the installer silently and follows the progress file it writes.
#include "installation/OLInteract.h"

#include <string>

// The running product that the installer must not find in its way: this program file in the installation
// folder (without the ".exe" that the name carries elsewhere).
inline constexpr const wchar_t* kProductProcessName = L"Brindlex Restorix.exe";
// The longest parameter text the installer is given; a longer one is never cut (it would name a cut folder).
inline constexpr size_t kMaxParameterChars = 1024;

// Drives the product installer, not a configuration: the name is the key the skin's driver table (Config.ini)
// uses, so it stays.
class CConfigOLInteract : public IOLInteract {
public:
    // Run() reads the installation folder, language, choices, work folder and settings file from `context`,
    // which must outlive the driver.
    CConfigOLInteract(CInstallPublic& context, const std::wstring& installerPath, const std::wstring& progressFile,
                      const std::wstring& label, const ProgressCallback& onProgress);
    // Joins the poller when the caller did not (a joinable thread must never be destroyed).
    ~CConfigOLInteract() override;

    // Ends the running copies of the product in the installation folder (this user's only), starts the
    // installer when its signature is trusted and its parameter text fits, and waits for it to end (or for
    // Cancel()). True when the installer was started; its exit status gives GetInstallResult() (0 succeeded,
    // anything else or a signal failed). False when it was refused or could not be started, with the reason in
    // GetStartReason(). The poller runs until the installer ends or reports 100.
    bool Run() override;
    // The percent on the first line of a fresh copy of the progress file (the name followed by "1"), clamped
    // with ClampPercent; 0 and no report when the file is missing, unreadable, empty, not a regular file or
    // larger than a progress line can be. Reports (display name, value) otherwise.
    double GetPercent() override;

    // The installer's parameter text for the work folder (ending with "/"), the installation folder, the
    // installer language (lower-cased here) and the consent. Paths are quoted so the installer receives each
    // as one argument whatever it holds. Empty when the text would exceed kMaxParameterChars.
    static std::wstring BuildParameters(const std::wstring& workDir, const std::wstring& installDir,
                                        const std::wstring& language, bool agreeImprove);
    // The leading decimal number of `line`, as the C function atof reads it (in the C locale); 0 when none.
    static double ParsePercent(const std::string& line);
    // `value` brought into 0..100 for showing: NaN and negatives become 0, anything above 100 (infinity too) 100.
    static double ClampPercent(double value);

    // The product's program file in `installDir`: kProductProcessName without its ".exe".
    static std::wstring ProductProgramPath(const std::wstring& installDir);

private:
    void PollProgress();

    CInstallPublic& context_;
};
