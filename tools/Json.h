#pragma once
// A small JSON text writer for the tool's output (UTF-8).
#include <string>

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);
std::string JsonString(const std::wstring& text);
