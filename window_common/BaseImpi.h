#pragma once
// The re-texting mix-ins: a window lists the controls whose text comes from the language table, and
// ApplyLanguage sets each one's text to the translation of its user data (the message id).
#include "toolkit/UIManager.h"

#include <string>
#include <vector>

// Re-texts the named controls of `manager`: for each name, in order, a control that exists gets
// Translate(its user data) as its text; names without a control, or controls
// without user data, are skipped. A null manager does nothing.
void ApplyLanguageTo(DuiLib::CPaintManagerUI* manager, const std::vector<std::wstring>& names);

// Mix-in of the top-level windows: the re-text list and the window's own paint manager.
class CBaseImpi {
public:
    virtual ~CBaseImpi() = default;
    void ApplyLanguage() { ApplyLanguageTo(&m_PaintManager, retextNames); }

protected:
    std::vector<std::wstring> retextNames;
    DuiLib::CPaintManagerUI m_PaintManager;
};

// Mix-in of the message dialogs: the re-text list and the dialog's paint manager, which the dialog's
// toolkit base owns.
class CBaseImpiEx {
public:
    explicit CBaseImpiEx(DuiLib::CPaintManagerUI* manager) : paintManager(manager) {}
    virtual ~CBaseImpiEx() = default;
    void ApplyLanguage() { ApplyLanguageTo(paintManager, retextNames); }

protected:
    std::vector<std::wstring> retextNames;
    DuiLib::CPaintManagerUI* paintManager;
};
