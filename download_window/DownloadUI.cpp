#include "download_window/DownloadUI.h"

#include "toolkit/UIControlRegistry.h"

void RegisterDownloadWindowControls()
{
    DuiLib::RegisterControlClass<CDownloadUI>(L"DownloadCtrl", DuiLib::CLASSNAME_EXACT);
}
