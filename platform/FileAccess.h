#pragma once
// File work beyond the standard library for the portable core: files opened by path that the system can copy
// between directly, files created for this user alone, and files written whole. Paths are the program's wide texts.
#include <cstddef>
#include <cstdint>
#include <string>

enum E_OPEN_FAULT {
    OPEN_OK,
    OPEN_NOT_REGULAR,  // a symbolic link, FIFO, socket, device or folder at the path: never opened through
    OPEN_FAILED,       // no permission, a missing folder, a full disk and the like (ErrorNumber() tells)
};

// One open file, closed at destruction. Movable, not copyable; used by one thread at a time.
class CPlatformFile {
public:
    CPlatformFile() = default;
    ~CPlatformFile();
    CPlatformFile(CPlatformFile&& other) noexcept;
    CPlatformFile& operator=(CPlatformFile&& other) noexcept;
    CPlatformFile(const CPlatformFile&) = delete;
    CPlatformFile& operator=(const CPlatformFile&) = delete;

    // Opens an existing regular file for reading from its start (closing what this object held). False when it
    // cannot be opened or is no regular file; a symbolic link at the path is not followed.
    bool OpenForReading(const std::wstring& path);
    // The same for reading and writing from its start (a file whose ranges AppendRangeAndFree may free).
    bool OpenForReadWrite(const std::wstring& path);
    // Opens an existing regular file for writing, positioned at its end (not in append mode, which the system's
    // direct copy refuses). False when it cannot be opened or is no regular file; a symbolic link is not followed.
    bool OpenAtEnd(const std::wstring& path);
    // Opens the regular file at `path` for appending, creating it when missing (closing what this object held).
    // A symbolic link, FIFO, device or folder at the path is neither followed nor waited on: OPEN_NOT_REGULAR.
    E_OPEN_FAULT OpenForAppending(const std::wstring& path);
    // Creates a new file that only this user may read and write. False when the name exists already, a link
    // included, or the file cannot be made.
    bool CreateNewPrivate(const std::wstring& path);
    bool IsOpen() const { return handle_ >= 0; }
    // The open file's size in bytes, taken from the file itself (not its path); -1 when none is open or it fails.
    int64_t Size() const;
    // Cuts the open file to `bytes`. False when it fails.
    bool Truncate(uint64_t bytes);
    // True when `path` names this open file itself (not a link to it, not another file put in its place).
    bool IsAt(const std::wstring& path) const;
    // The system's error number of the last failed operation on this object (0 when none failed).
    int ErrorNumber() const { return error_; }

    // Appends to this file the `count` bytes that `source` holds at `offset`, then frees them in `source` (its
    // size stays; the range reads as zeros), so that moving a file's bytes needs little more room than one step.
    // `source` must be open for reading and writing. Through the system's direct copy where offered, else
    // through `buffer` (grown to `count` when smaller).
    // False when a read or write fails (ErrorNumber() tells, ENOSPC for a full disk); the range is then not
    // freed. Where the file system cannot free a range, the bytes stay and the copy still counts.
    bool AppendRangeAndFree(CPlatformFile& source, uint64_t offset, uint64_t count, std::string& buffer);
    // Reads from the file's position to its end into `bytes` (replacing them). False when a read fails or the
    // file holds more than `maxBytes` from there (`bytes` is then empty).
    bool ReadToEnd(std::string& bytes, size_t maxBytes);
    // Writes all of `bytes` at the file's position. False when a write fails (a full disk included).
    bool Write(const std::string& bytes);
    // Writes up to `count` bytes at the file's position; returns how many landed. Fewer only when a write
    // failed (ErrorNumber() tells why).
    size_t WriteSome(const char* data, size_t count);
    // Closes the file. False when the system reports that written data may be lost; true when none was open.
    bool Close();

private:
    int handle_ = -1;
    int error_ = 0;
};

// Moves the file `from` to `to`, replacing a file at `to`. False on failure (both stay as they were).
bool RenameFile(const std::wstring& from, const std::wstring& to);
// The bytes this user may still write on the file system of `folder`. False when it cannot be learned.
bool GetFreeSpace(const std::wstring& folder, uint64_t& bytes);
