#pragma once
// The prerequisite's driver: installs the .NET Framework through the chainer protocol when it is missing.
#include "installation/MmioChainer.h"
#include "installation/OLInteract.h"

#include <atomic>
#include <string>

class CCInnosetupOLInteract : public IOLInteract, public ChainerSample::MmioChainer, public ChainerSample::IProgressObserver {
public:
    CCInnosetupOLInteract(const std::wstring& installerPath, const std::wstring& progressFile,
                          const std::wstring& label, const ProgressCallback& onProgress);

    // False when nothing was done (prerequisite present or switched off) or the installer could not be started
    // (untrusted signature included); true when it ran, whatever its outcome. Blocks until the chainee is done.
    bool Run() override;
    double GetPercent() override { return percent.load(); }

    // True when the registry store holds a release of 4.5.2 or later; false on any failure.
    static bool IsPrerequisitePresent();

    void OnProgress(unsigned char progress) override;
    void OnFinished(HRESULT result) override;
    DWORD OnMessage(DWORD code, const void* data, DWORD length) override;

private:
    std::atomic<double> percent{0.0};
};
