#pragma once
// An INI section reader in the manner of the system profile functions.
#include <cstddef>
#include <string>
#include <vector>

// Reads the lines of section `section` (name compared without regard to ASCII case; the first such section
// counts) of the INI file at `path`, each trimmed of white space, empty lines left out, as a buffer of
// `capacity` characters would receive them: every line followed by a NUL, the whole ended by one more NUL.
// When they do not fit, the text is cut to `capacity` - 2 characters (the last line then arrives cut short).
// The file may be UTF-8, with or without a byte-order mark, or UTF-16LE with a byte-order mark; a file that is
// neither reads as Windows-1252. Returns the lines that arrived; empty when the file or the section is missing
// or unreadable. Only a regular file of at most kMaxProfileFileBytes is read; when the file cannot be read,
// `readError` (if given) names it and the fault.
std::vector<std::wstring> ReadProfileSection(const std::wstring& path, const std::wstring& section, size_t capacity,
                                             std::string* readError = nullptr);
// Settings files are small; a larger one is refused unread.
inline constexpr size_t kMaxProfileFileBytes = 1 << 20;

// How a text file's bytes are read.
enum E_TEXT_ENCODING {
    TEXT_UTF8,          // valid UTF-8 (also plain ASCII and the empty file)
    TEXT_UTF8_BOM,      // UTF-8 after a byte-order mark
    TEXT_UTF16LE,       // UTF-16LE after a byte-order mark
    TEXT_WINDOWS_1252,  // not valid UTF-8 and no UTF-16 mark: the Windows ANSI code page of Western Europe
};
E_TEXT_ENCODING DetectTextEncoding(const std::string& bytes);
// Decodes a text file's bytes as DetectTextEncoding tells. Windows-1252 maps every byte: 0x80-0x9F through the
// code page's table (its five unassigned bytes to the control characters of the same value, as Windows does),
// every other byte to the character of the same value.
std::wstring DecodeTextFile(const std::string& bytes);
