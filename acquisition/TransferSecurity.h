#pragma once
// Certificate checks shared by every transfer: the peer and its host name are always verified, against the
// system's CA store plus the optional bundle named in the download settings. Only HTTPS is spoken, also after a
// redirect.

// On the libcurl easy handle `handle`: allows the https scheme alone for the request and its redirects, sets
// CURLOPT_SSL_VERIFYPEER 1, CURLOPT_SSL_VERIFYHOST 2 and the hook that gives the connection the shared trust
// store (the system's anchors plus the settings' CA bundle, made once per bundle setting). Returns the first
// failing option's libcurl code, 0 (CURLE_OK) when all were set. Call on the thread that owns the handle.
int ApplyTransferSecurity(void* handle);
