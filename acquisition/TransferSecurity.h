#pragma once
// Certificate checks shared by every transfer: the peer and its host name are always verified, against the
// system's CA store plus the optional bundle named in the download settings. Only HTTPS is spoken, also after a
// redirect.
#include <string>

// On the libcurl easy handle `handle`: allows the https scheme alone for the request and its redirects, sets
// CURLOPT_SSL_VERIFYPEER 1, CURLOPT_SSL_VERIFYHOST 2 and the hook that gives the connection the shared trust
// store (the system's anchors plus the settings' CA bundle, made once per bundle setting). Returns the first
// failing option's libcurl code, 0 (CURLE_OK) when all were set. Call on the thread that owns the handle.
int ApplyTransferSecurity(void* handle);

// The extra CA bundle that transfers trust beside the system's store; empty for none. One setting for the
// whole process, because every connection shares the one trust store: the download settings set it whenever
// their CA bundle changes (CDownloadSettings::SetCaBundle, Load). Any thread; a connection set up afterwards
// uses the new bundle.
void SetTrustedCaBundle(const std::string& path);
std::string GetTrustedCaBundle();
