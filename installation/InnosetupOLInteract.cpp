#include "installation/InnosetupOLInteract.h"

CCInnosetupOLInteract::CCInnosetupOLInteract(const std::wstring& installerPath, const std::wstring& progressFile,
                                             const std::wstring& label, const ProgressCallback& onProgress)
    : IOLInteract(installerPath, progressFile, label, onProgress)
{
}

bool CCInnosetupOLInteract::Run() { return false; }
bool CCInnosetupOLInteract::IsPrerequisitePresent() { return false; }
void CCInnosetupOLInteract::OnProgress(unsigned char) {}
void CCInnosetupOLInteract::OnFinished(HRESULT) {}
DWORD CCInnosetupOLInteract::OnMessage(DWORD, const void*, DWORD) { return 0; }
