#pragma once
// Reading files whose contents come from outside the program (skin files, installers, an installer's
// progress file): only regular files are read, and only up to a bound the caller names for that kind of file.
// A FIFO, a device (such as a link to /dev/zero) or a folder at the path is refused instead of waited on or
// read without end.
#include <cstddef>
#include <string>

enum E_READ_FAULT {
    READ_OK,
    READ_MISSING,      // nothing at the path (or a dangling link)
    READ_NOT_REGULAR,  // a FIFO, socket, device or folder
    READ_TOO_LARGE,    // more than the caller's bound
    READ_FAILED,       // no permission, an I/O error and the like
};

// Reads the whole file at `path` (UTF-8; symbolic links are followed) into `bytes` when it is a regular file
// of at most `maxBytes` bytes. The file is opened without blocking, so a FIFO never stalls the caller.
// Returns READ_OK, or the fault with `bytes` empty and `error` set to one line that names the file
// ("PATH: not a regular file", "PATH: larger than N bytes", "PATH: <system error text>").
// Thread-safe; no descriptor stays open after the call.
E_READ_FAULT ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);
// The same for a wide path (converted with NativePath).
E_READ_FAULT ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string& bytes, std::string& error);
