#pragma once
// Whether a downloaded installer may be started: its appended signature must be valid and made by a
// code-signing certificate that chains to the skin's publisher CA (section "Trust", key "publisher_ca" of
// Config.ini, a PEM file relative to the skin folder) or to the system's certificate store.
#include "platform/CodeSignature.h"

#include <string>

// Checks `installerPath` against the anchors named by the settings file `configPath` ("…/skin_anima/Config.ini";
// empty: the system store alone).
_tagTrustResult CheckInstallerTrust(const std::wstring& installerPath, const std::wstring& configPath);
// The same with the settings file the install context loaded.
_tagTrustResult CheckInstallerTrust(const std::wstring& installerPath);
