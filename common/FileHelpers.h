#pragma once
// File helpers on wide paths. Times are last-write times in whole seconds since 1 January 1970.
#include <cstdint>
#include <string>

// True when `path` names an existing file that is not a directory.
bool IsExistingFile(const std::wstring& path);
// True when `path` names an existing directory.
bool IsExistingFolder(const std::wstring& path);
// True when a new file can be made in the existing folder `path` (a probe file is created and removed).
bool IsWritableFolder(const std::wstring& path);
// The file's last-write time; 0 when the file cannot be examined.
int64_t GetFileWriteTime(const std::wstring& path);
// Sets the file's last-write time (the access time is left alone). False when the file cannot be changed.
bool SetFileWriteTime(const std::wstring& path, int64_t seconds);
// The file's size in bytes; -1 when the file cannot be examined.
int64_t GetFileSize(const std::wstring& path);
// Removes the file. True when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::wstring& path);
// True for an existing non-directory file whose last-write time equals `time` and whose size equals `size`.
bool FileMatches(const std::wstring& path, int64_t time, uint64_t size);
// The path in the form the system calls take (UTF-8).
std::string NativePath(const std::wstring& path);
