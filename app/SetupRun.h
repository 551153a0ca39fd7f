#pragma once
// The objects of one setup run, built once by the entry point and handed down by reference: the install
// context, the download settings, the language table, the driver registry, the part-file merger and the
// pipeline controller, and the download window while the controller may still post into it.
#include "acquisition/DownloadSettings.h"
#include "acquisition/FStream.h"
#include "acquisition/MsgManager.h"
#include "common/Singleton.h"
#include "install_context/InstallPublic.h"
#include "installation/OLInteract.h"
#include "settings/LanguageTable.h"

#include <memory>

class CDownloadFrame;

class CSetupRun {
public:
    // Builds the run's objects and publishes each as the process-wide one (CInstallPublic::Instance() and its
    // kind answer them, and the fatal-signal handler finds the context) until the run ends. Main thread.
    CSetupRun();
    // Ends the run in the one order that works, each object withdrawn from the process-wide accessors just
    // before it goes: the controller first (it stops the jobs, waits for a merge under way, whose result calls
    // back into it, and joins its threads), then the download window its threads posted into, the merger, the
    // driver registry, the language table, the settings and the install context last. Main thread, never on a
    // thread of the controller's.
    ~CSetupRun();
    CSetupRun(const CSetupRun&) = delete;
    CSetupRun& operator=(const CSetupRun&) = delete;

    CInstallPublic& Context() { return context_; }
    CDownloadSettings& Settings() { return settings_; }
    CLanguageTable& Languages() { return languages_; }
    OLInteractFactory& Drivers() { return drivers_; }
    CFStream& Merger() { return merger_; }
    CMsgManager& Controller() { return controller_; }

    // Keeps the download window (null: none) until the controller is gone; a window kept before goes first.
    void KeepDownloadWindow(std::unique_ptr<CDownloadFrame> window);

private:
    // Declared in the order they depend on each other: each is destroyed before what it uses.
    CInstallPublic context_;
    CPublication<CInstallPublic> contextShared_{context_};
    CDownloadSettings settings_;
    CPublication<CDownloadSettings> settingsShared_{settings_};
    CLanguageTable languages_;
    CPublication<CLanguageTable> languagesShared_{languages_};
    OLInteractFactory drivers_{context_};
    CPublication<OLInteractFactory> driversShared_{drivers_};
    CFStream merger_;
    CPublication<CFStream> mergerShared_{merger_};
    std::unique_ptr<CDownloadFrame> downloadWindow_;
    CMsgManager controller_{context_, drivers_, merger_};
    CPublication<CMsgManager> controllerShared_{controller_};
};
