#include "installation/ConfigOLInteract.h"

CConfigOLInteract::CConfigOLInteract(const std::wstring& installerPath, const std::wstring& progressFile,
                                     const std::wstring& label, const ProgressCallback& onProgress)
    : IOLInteract(installerPath, progressFile, label, onProgress)
{
}

CConfigOLInteract::~CConfigOLInteract() { WaitFinished(); }

bool CConfigOLInteract::Run()
{
    finished = true;
    return true;
}

double CConfigOLInteract::GetPercent() { return 0; }

void CConfigOLInteract::PollProgress() {}
