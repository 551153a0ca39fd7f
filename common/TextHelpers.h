#pragma once
// Text helpers shared by every subsystem. Program texts are wide (std::wstring, UTF-32 here);
// network addresses, catalogue lookups and report texts are UTF-8 narrow strings.
#include <optional>
#include <string>
#include <string_view>

// UTF-32 wide text to UTF-8. Returns the empty text when the input holds an invalid code point.
std::string WideToUtf8(const std::wstring& text);
// UTF-8 to wide text. Returns the empty text when the input is not valid UTF-8.
std::wstring Utf8ToWide(const std::string& text);

// Removes space, form feed, line feed, carriage return, tab and vertical tab at both ends.
std::wstring TrimWhitespace(const std::wstring& text);
std::string TrimWhitespace(const std::string& text);

// The whole number at the start of `text`: leading white space, an optional sign and at least one digit;
// what follows the digits is ignored ("12px" is 12). Empty when there is no digit there or the number
// does not fit an int. Never throws.
std::optional<int> ParseLeadingInt(std::wstring_view text);
std::optional<int> ParseLeadingInt(std::string_view text);
