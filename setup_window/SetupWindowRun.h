#pragma once
// Start-up's step for the setup window.

// Creates the setup window ("Online installation", 650 × 520, centred), shows it and runs the message loop
// until the window ends. The install context's `choice` then holds its outcome (1: "Install Now" completed).
// When the window cannot be created nothing is shown and `choice` stays as it was.
void RunSetupWindow();
