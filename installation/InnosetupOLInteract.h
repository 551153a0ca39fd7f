#pragma once
// The prerequisite's driver: installs the .NET Framework through the chainer protocol when it is missing.
#include "installation/MmioChainer.h"
#include "installation/OLInteract.h"

#include <atomic>
#include <cstdint>
#include <string>

// Where the .NET Framework 4 records its release, and the first release of 4.5.2.
inline constexpr const wchar_t* kNetFrameworkKey = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
inline constexpr uint32_t kFirstRelease452 = 379893;
// The installer's exit codes (and their HRESULT forms) that mean success with a restart to come.
inline constexpr int kRebootRequired = 3010;
inline constexpr int kRebootInitiated = 1641;

// Drives the .NET prerequisite, not an Inno Setup installer: the name is the key the skin's driver table
// (Config.ini) uses, so it stays.
class CCInnosetupOLInteract : public IOLInteract,
                              public ChainerSample::MmioChainer,
                              public ChainerSample::IProgressObserver {
public:
    // Creates no named objects: Run() creates them, under names of this driver's own, when it starts the
    // installer; they live until the driver is destroyed.
    // Run() reads "install_netframe", the work folder and the settings file from `context`, which must outlive
    // the driver.
    CCInnosetupOLInteract(CInstallPublic& context, const std::wstring& installerPath,
                          const std::wstring& progressFile, const std::wstring& label,
                          const ProgressCallback& onProgress);
    ~CCInnosetupOLInteract() override;

    // False when nothing was done (prerequisite present or switched off by "install_netframe" = 1) or the
    // installer could not be started (an untrusted signature included); true when it ran, whatever its outcome,
    // which GetInstallResult() gives (IsSuccessfulOutcome). Blocks until the chainee is done and its process
    // has ended (or Cancel() has ended it); reports on the calling thread.
    bool Run() override;
    double GetPercent() override { return percent.load(); }

    // True when the registry store holds a .NET Framework 4 release of 4.5.2 or later; false on any failure.
    static bool IsPrerequisitePresent();
    // The setting "install_netframe" read as a decimal integer (leading blanks and a sign allowed, reading
    // stops at the first non-digit; 0 when there is no number).
    static long ParseSetting(const std::wstring& text);
    // The answer to a chainee's question: the close-applications question is answered "no" (7), every other
    // code 0.
    static DWORD AnswerFor(DWORD code);
    // Whether the chainee succeeded: its exit status is 0, kRebootRequired or kRebootInitiated, and the result
    // it wrote (when it wrote one) is no failure other than those two codes as HRESULTs.
    static bool IsSuccessfulOutcome(int exitStatus, HRESULT result);
    // Forgets the process-wide time stamp of the progress thinning (a new run starts afresh).
    static void ResetProgressThinning();

    void OnProgress(unsigned char progress) override;
    void OnFinished(HRESULT result) override;
    DWORD OnMessage(DWORD code, const void* data, DWORD length) override;

protected:
    // Milliseconds of a steady clock; tests give their own.
    virtual uint64_t TickCount() const;

private:
    std::atomic<double> percent{0.0};
    CInstallPublic& context_;
};
