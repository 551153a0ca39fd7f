#pragma once
// Apartment and DPI set-up have no meaning on this platform; the run sequence keeps the calls.

// Always succeeds here.
bool ComInitialize();
void ComUninitialize();
// Asks for the system's DPI handling; nothing to do here.
void SetProcessDpiUnaware();
