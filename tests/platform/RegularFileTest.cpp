/*
 * Checks ReadRegularFile by planting one kind of file at a path and comparing the fault, the bytes
 * and the error text. Every case runs in its own temporary folder, with a bound of 64 bytes. The
 * kinds that are not regular files come from a table in the test support code and are added to the
 * local cases. A second test covers the overload for wide paths.
 */
#include "platform/RegularFile.h"

#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RegularFile, KindsOfFile)
{
    struct _tagCase {
        const char* what;
        std::function<void(const std::string&)> plant;
        E_READ_FAULT fault;
        const char* reason;  // part of the error text after the path
    };
    std::vector<_tagCase> cases = {
        {"regular file", [](const std::string& p) { rsxtest::WriteFile(p, "[Config]\n"); }, READ_OK, ""},
        {"empty file", [](const std::string& p) { rsxtest::WriteFile(p, ""); }, READ_OK, ""},
        {"exactly the bound", [](const std::string& p) { rsxtest::WriteFile(p, std::string(64, 'x')); }, READ_OK, ""},
        {"link to a regular file",
         [](const std::string& p) {
             // The target is written first and the link then takes the tested name, so the read
             // has to follow it.
             rsxtest::WriteFile(p + ".target", "[Config]\n");
             symlink((p + ".target").c_str(), p.c_str());
         },
         READ_OK, ""},
        {"missing", [](const std::string&) {}, READ_MISSING, "No such file"},
        {"dangling link", [](const std::string& p) { symlink((p + ".gone").c_str(), p.c_str()); }, READ_MISSING,
         "No such file"},
        {"one byte beyond the bound", [](const std::string& p) { rsxtest::WriteFile(p, std::string(65, 'x')); },
         READ_TOO_LARGE, "larger than 64 bytes"},
    };
    // All of these must be refused with READ_NOT_REGULAR, and the error must hold the reason given
    // in the table.
    for (const auto& kind : rsxtest::kNonRegularFiles)
        cases.push_back({kind.what, kind.plant, READ_NOT_REGULAR, kind.reason});
    for (const auto& c : cases) {
        rsxtest::CTempFolder folder;
        std::string path = folder.Folder() + "Config.ini";
        c.plant(path);
        // Starts with content so that a failed read has to clear the buffer; a caller must not be
        // left with old bytes.
        std::string bytes = "stale";
        std::string error;
        EXPECT_EQ(ReadRegularFile(path, 64, bytes, error), c.fault) << c.what;
        if (c.fault == READ_OK) {
            EXPECT_EQ(bytes, rsxtest::ReadFile(path)) << c.what;
            EXPECT_EQ(error, "") << c.what;
        } else {
            EXPECT_EQ(bytes, "") << c.what;
            // The error begins with the path and ": ", so the message names the file it is about.
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.what << ": " << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(RegularFile, WidePathsAreRead)
{
    rsxtest::CTempFolder folder;
    // C3 A4 is the UTF-8 form of U+00E4, so this narrow name and the wide one below mean the same
    // file.
    std::string path = folder.Folder() + "Sprache-\xC3\xA4.ini";
    rsxtest::WriteFile(path, "de");
    std::string bytes, error;
    EXPECT_EQ(ReadRegularFile(folder.WFolder() + L"Sprache-\u00e4.ini", 16, bytes, error), READ_OK) << error;
    EXPECT_EQ(bytes, "de");
}

} // namespace
