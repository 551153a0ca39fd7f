#pragma once
// An INI section reader in the manner of the system profile functions.
#include <cstddef>
#include <string>
#include <vector>

// Reads the lines of section `section` (name compared without regard to ASCII case; the first such section
// counts) of the INI file at `path`, each trimmed of white space, empty lines left out, as a buffer of
// `capacity` characters would receive them: every line followed by a NUL, the whole ended by one more NUL.
// When they do not fit, the text is cut to `capacity` - 2 characters (the last line then arrives cut short).
// The file may be UTF-8, with or without a byte-order mark, or UTF-16LE with a byte-order mark. Returns the
// lines that arrived; empty when the file or the section is missing or unreadable. Only a regular file of at
// most kMaxProfileFileBytes is read; when the file cannot be read, `readError` (if given) names it and the fault.
std::vector<std::wstring> ReadProfileSection(const std::wstring& path, const std::wstring& section, size_t capacity,
                                             std::string* readError = nullptr);
// Settings files are small; a larger one is refused unread.
inline constexpr size_t kMaxProfileFileBytes = 1 << 20;
// Decodes a text file's bytes as above (UTF-16LE with BOM, else UTF-8 with or without BOM).
// Invalid UTF-8 yields the empty text.
std::wstring DecodeTextFile(const std::string& bytes);
