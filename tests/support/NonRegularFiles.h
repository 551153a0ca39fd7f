#pragma once
// The things a hostile skin or user can put at a file's name that are no regular file: a FIFO (opening it to
// read blocks until a writer comes), a link to /dev/zero (reading it never ends) and a folder. A bounded
// reader refuses each with the reason given here; tests add their own rows (missing, oversized) beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rsxtest {

inline void PlantFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

inline void PlantLinkToDevZero(const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path; }

inline void PlantFolder(const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)) << path; }

struct _tagNonRegularFile {
    const char* what;
    void (*plant)(const std::string& path);
    const char* reason;  // part of the reader's error message
};

inline constexpr _tagNonRegularFile kNonRegularFiles[] = {
    {"FIFO", PlantFifo, "not a regular file"},
    {"link to /dev/zero", PlantLinkToDevZero, "not a regular file"},
    {"folder", PlantFolder, "a folder, not a regular file"},
};

} // namespace rsxtest
