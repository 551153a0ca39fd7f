#pragma once
// The setup window: install folder with a folder picker and a collapsible custom-install panel, language
// combo, licence line with its check box, experience-programme check box and "Install Now". It writes the
// user's choices into the install context and ends with choice 1 ("Install Now" completed) or 0.
// Its creator owns the object, which outlives the window.
#include "window_common/BaseImpi.h"
#include "toolkit/UIBase.h"

#include <string>

class CInstallPublic;
class CLanguageTable;

class CMainWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    // A window that writes the user's choices into `context` and takes its languages from `languages`; both
    // must outlive it.
    CMainWindow(CInstallPublic& context, CLanguageTable& languages);

    DuiLib::LPCTSTR GetWindowClassName() const override { return L"MainFrame"; }
    DuiLib::UINT GetClassStyle() const override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    virtual void OnTimer(DuiLib::UINT_PTR id);

    DuiLib::CPaintManagerUI& GetPaintManager() { return m_PaintManager; }

    // Timer that lays out the licence line and selects the first language once the window runs.
    static constexpr DuiLib::UINT_PTR kTimerInit = 4;
    // How much the custom-install panel adds to the window's height.
    static constexpr int kCustomPanelHeight = 120;

protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

private:
    DuiLib::LRESULT OnCreate();
    void InitControls();
    void FillLanguageCombo(const std::string& currentCode);
    void SwitchLanguageTo(const std::string& code);
    void LayoutLicenseLine();
    void PlaceAfter(DuiLib::CControlUI* left, int leftFont, DuiLib::CControlUI* right, int rightFont, int gap);
    void OnLanguageSelected(DuiLib::TNotifyUI& msg);
    void OnLicenseCheck();
    void OnToggleCustom();
    void OnBrowseFolder();
    void OnInstallNow();
    bool AskQuit();
    // Shows the message `messageId` (translated) on the line under the folder field, expanding the custom
    // panel so the field and the line are in view; HideFolderNote takes the line away.
    void ShowFolderNote(const wchar_t* messageId);
    void HideFolderNote();
    // The folder text of the edit as "Install Now" takes it: trimmed, made absolute and created, with the
    // product's folder name as its last component. A text that names no absolute folder falls back to the
    // Program Files folder. False when the folder cannot be created or written.
    bool ResolveInstallFolder(const std::wstring& text, std::wstring& folder) const;

    CInstallPublic& context_;
    CLanguageTable& languages_;
    int32_t installChosen = 0;
};

// The product's folder name (the context's defaultDirName) without its leading separator ("Brindlex Restorix"
// for "/Brindlex Restorix").
std::wstring ProductFolderName(const CInstallPublic& context);
// `base` with trailing separators removed and the product folder appended unless `base` already ends in it.
std::wstring WithProductFolder(const CInstallPublic& context, const std::wstring& base);
