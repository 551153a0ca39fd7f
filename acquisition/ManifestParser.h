#pragma once
// Reading the setup manifest's text. No network and no shared state here, so the parser can be fuzzed alone.
#include <cstddef>
#include <map>
#include <string>

// A manifest names a few files; a body larger than this is none, whether fetched or read from a file.
inline constexpr size_t kMaxManifestBytes = 16 << 20;

// The manifest map: download address (bytes as written) -> file size, 0 while unknown.
using ManifestMap = std::map<std::string, unsigned int>;

// The text after the first "=" of `body` in `listText`; false (listText untouched) when there is no "=".
bool ManifestListText(const std::string& body, std::string& listText);

// Splits `text` (the body after its first "=") at `separator` into addresses, each entered in `map` with size 0.
// The last item ends at its first space (not at its start), else at its first CR LF (not at its start);
// when what follows holds "=" past its first character with text after it, that text to the end is written to
// `offline` (untouched otherwise). Returns true when `map` holds at least one entry afterwards.
bool ParseManifest(const std::string& text, const std::string& separator, std::string& offline, ManifestMap& map);
