#pragma once
// Folder-path helpers. "/" is the separator; "\" is an ordinary character.
#include <string>

inline constexpr wchar_t kPathSeparator = L'/';

// Removes `separator` from the end of `path` as often as it is there.
std::wstring TrimTrailing(const std::wstring& path, wchar_t separator = kPathSeparator);
// True when `path` holds a "/" that is not its last character and the text after the last "/" equals `name`.
bool LastComponentEquals(const std::wstring& path, const std::wstring& name);
// The text before the last "/" when that "/" is not the first character, else the empty text.
std::wstring ParentFolder(const std::wstring& path);
// The text after the last "/" up to the first "?" or "&" after it, at most 255 characters (bytes for the narrow form).
std::wstring FileNameFromPath(const std::wstring& path);
std::wstring FileNameFromUrl(const std::wstring& url);
std::string FileNameFromUrl(const std::string& url);
// Creates every missing folder of `path`. Refuses the empty text, the root alone and paths longer than the
// platform's path limit. False as soon as one creation fails; true when the whole chain exists afterwards.
bool CreateFolderChain(const std::wstring& path);
