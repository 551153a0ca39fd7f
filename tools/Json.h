#pragma once
// A small JSON text writer for the tool's output (UTF-8).
#include <string>

// The text as a JSON string literal, quotes included; the result is always valid JSON. Well-formed UTF-8 is
// written as it is; a byte that belongs to no well-formed UTF-8 sequence is written as the escape \u0080 to
// \u00ff whose value is the byte itself (the bytes below 0x80 are all well-formed, so such an escape never
// stands for a character of the text), and `rawBytes`, when given, is then set to true (never reset).
// Control characters are escaped as JSON requires.
std::string JsonString(const std::string& text, bool* rawBytes = nullptr);
std::string JsonString(const std::wstring& text);
