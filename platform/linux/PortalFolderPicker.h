#pragma once
// Internal to the Linux folder picker: the desktop portal's file chooser (org.freedesktop.portal.FileChooser)
// over the session bus, through sd-bus, waited for in a loop of our own.
#include <functional>
#include <string>

enum class E_PORTAL_ANSWER { Unavailable, Chosen, Cancelled };

// Whether the session bus has a desktop portal (running or startable on demand).
bool IsPortalFolderPickerAvailable();
// Asks the portal for one folder, titled `title`, opened at `startFolder` (empty: the portal's choice), calling
// `idle` about every 50 ms while the user chooses. Chosen: `chosen` holds the absolute folder. Cancelled: the
// user closed the chooser. Unavailable: there is no session bus or no portal (or it failed), so another
// picker may be asked.
E_PORTAL_ANSWER PickFolderThroughPortal(const std::string& title, const std::string& startFolder, std::string& chosen,
                                        const std::function<void()>& idle);
// The local path of a "file://" URI with its percent escapes decoded; empty for any other URI.
std::string PathFromFileUri(const std::string& uri);
