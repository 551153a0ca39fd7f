#pragma once
// The four modal message dialogs. Each is built from its own layout, re-texts five controls, shows an icon
// in "msg_img" and has three answers: its close button ("closebtn": choice 0, code IDCLOSE), the first
// button (choice 1, code IDOK) and the second button (choice 2, code IDCANCEL). The answer goes into the
// `choice` of the install context the dialog is given; openers read it there. The creating code owns the
// dialog object.
#include "window_common/BaseImpi.h"
#include "toolkit/WindowImplBase.h"

class CInstallPublic;

// What distinguishes one dialog from another.
struct _tagDialogKind {
    const wchar_t* className;    // window class name
    const wchar_t* skinFile;     // layout file in the skin folder
    const wchar_t* firstButton;  // answer 1
    const wchar_t* secondButton; // answer 2
    const wchar_t* image;        // image string of "msg_img"
    bool imageFirst;             // set the image before re-texting
};

// The image string a dialog's layout file shows in "msg_img"; null for a layout that is no dialog's.
const wchar_t* DialogImageForLayout(const std::wstring& skinFile);

class CMessageDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    // A dialog of `kind` that writes its answer into `context`, which must outlive it.
    CMessageDialog(const _tagDialogKind& kind, CInstallPublic& context);

    DuiLib::LPCTSTR GetWindowClassName() const override { return kind_.className; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnClick(DuiLib::TNotifyUI& msg) override { WindowImplBase::OnClick(msg); }

    // Creates the dialog owned by `owner` with the dialog style and the given size at (0, 0); the layout
    // then sets its real size. False when the window cannot be made (for example a broken layout).
    bool CreateOwned(DuiLib::HWND owner, const wchar_t* title, int cx, int cy);
    // Moves the dialog, keeping its size, so its centre is the owner's centre (integer halves).
    void CentreOver(DuiLib::HWND owner);

protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND) override {}
    std::wstring GetSkinFile() override { return kind_.skinFile; }
    std::wstring GetSkinFolder() override { return {}; }
    // Return and Escape close nothing; Escape is swallowed so that no control acts on it either.
    DuiLib::LRESULT ResponseDefaultKeyEvent(DuiLib::WPARAM wParam) override;
    DuiLib::LRESULT OnCreate(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam, bool& bHandled) override;
    // The session ends: the dialog closes as by its own close button (answer 0).
    DuiLib::LRESULT OnEndSession(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam, bool& bHandled) override;

private:
    void SetMessageImage();
    // Writes the answer into the install context's `choice` and closes the dialog with `code`.
    void Answer(int choice, DuiLib::UINT code);

    _tagDialogKind kind_;
    CInstallPublic& context_;
};

// Leave the setup window? "Quitbtn" 1, "Cancelbtn" 2.
class CQuitDialog : public CMessageDialog {
public:
    explicit CQuitDialog(CInstallPublic& context);
};

// Close the download window now ("Quitbtn" 1), or start the installed program and close ("Cancelbtn" 2)?
class CCloseDialog : public CMessageDialog {
public:
    explicit CCloseDialog(CInstallPublic& context);
};

// Install despite the data-loss caution? "Yesbtn" 1, "Nobtn" 2.
class CWarnDialog : public CMessageDialog {
public:
    explicit CWarnDialog(CInstallPublic& context);
};

// The product is installed: reinstall ("Quitbtn" 1) or open it ("Cancelbtn" 2)?
class CInstallCheckDialog : public CMessageDialog {
public:
    explicit CInstallCheckDialog(CInstallPublic& context);
};

inline constexpr int kDialogWidth = 454;
inline constexpr int kDialogHeight = 242;
