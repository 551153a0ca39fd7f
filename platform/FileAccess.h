#pragma once
// File work beyond the standard library for the portable core: files opened by path that the system can copy
// between directly, files created for this user alone, and files written whole. Paths are the program's wide texts.
#include <cstddef>
#include <string>

// One open file, closed at destruction. Movable, not copyable; used by one thread at a time.
class CPlatformFile {
public:
    CPlatformFile() = default;
    ~CPlatformFile();
    CPlatformFile(CPlatformFile&& other) noexcept;
    CPlatformFile& operator=(CPlatformFile&& other) noexcept;
    CPlatformFile(const CPlatformFile&) = delete;
    CPlatformFile& operator=(const CPlatformFile&) = delete;

    // Opens an existing file for reading from its start (closing what this object held). False when it cannot
    // be opened.
    bool OpenForReading(const std::wstring& path);
    // Opens an existing file for writing, positioned at its end (not in append mode, which the system's direct
    // copy refuses). False when it cannot be opened.
    bool OpenAtEnd(const std::wstring& path);
    // Creates a new file that only this user may read and write. False when the name exists already, a link
    // included, or the file cannot be made.
    bool CreateNewPrivate(const std::wstring& path);
    bool IsOpen() const { return handle_ >= 0; }

    // Appends to this file every byte that `source` holds from its current position: through the system's
    // direct copy where the file system offers it, else through `buffer`, grown to `bufferBytes` when smaller.
    // False when a read or write fails; what was copied stays.
    bool AppendFrom(CPlatformFile& source, std::string& buffer, size_t bufferBytes);
    // Writes all of `bytes` at the file's position. False when a write fails (a full disk included).
    bool Write(const std::string& bytes);
    // Closes the file. False when the system reports that written data may be lost; true when none was open.
    bool Close();

private:
    int handle_ = -1;
};

// Moves the file `from` to `to`, replacing a file at `to`. False on failure (both stay as they were).
bool RenameFile(const std::wstring& from, const std::wstring& to);
