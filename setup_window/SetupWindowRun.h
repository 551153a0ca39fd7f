#pragma once
// Start-up's step for the setup window.

class CInstallPublic;
class CLanguageTable;

// Creates the setup window ("Online installation", 650 × 520, centred) over the run's install context and
// language table, shows it and runs the message loop until the window ends. The context's `choice` then holds
// its outcome (1: "Install Now" completed). When the window cannot be created nothing is shown and `choice`
// stays as it was.
void RunSetupWindow(CInstallPublic& context, CLanguageTable& languages);
