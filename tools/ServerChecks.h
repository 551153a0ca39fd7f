#pragma once
// The checks a download tree must pass before the setup can use it, shared by `check-server` (over HTTPS)
// and `publish` (on the tree it is about to publish).
#include "acquisition/ManifestParser.h"

#include <cstdint>
#include <string>

// Prints one line per finding ("ok    …" / "FAIL  …") to standard output and counts the failures.
class CFindings {
public:
    // Records and prints one finding.
    void Add(bool ok, const std::string& what);
    // How many findings failed so far.
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
};

// Checks a manifest body as the setup reads it: every line ends in CR LF and it lists at least one address.
// `where` labels the findings. Returns the listed addresses (empty when none) and their offline link.
ManifestMap CheckManifestBody(const std::string& where, const std::string& body, std::string& offline,
                              CFindings& findings);
// Checks that a listed address names a file the setup can save, and that its length (-1: unknown) is one the
// manifest can carry (at least 1 byte, under 4 GiB).
void CheckListedFile(const std::string& address, int64_t length, CFindings& findings);

// The manifest at `url` and every file it lists, over HTTPS with the download settings' trust: the manifest
// fetched with status 200 and CheckManifestBody; for every file CheckListedFile on the HEAD answer, a HEAD
// without redirect, a modification time and a range request answered 206.
void CheckServedManifest(const std::string& url, CFindings& findings);

// The manifest paths on the server, for 32-bit and 64-bit machines.
inline constexpr const char* kManifestPathX86 = "/download/rsx8/rsx_setup_trial_x86.ini";
inline constexpr const char* kManifestPathX64 = "/download/rsx8/rsx_setup_trial_x64.ini";
