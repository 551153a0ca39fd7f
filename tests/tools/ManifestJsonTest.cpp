// restorix-tool manifest prints valid JSON whatever bytes the manifest holds.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the manifest command of restorix-tool on files written to a temporary folder and checks its
// exit code and output. Printable UTF-8 must come out unchanged, while bytes that form no valid
// UTF-8 are escaped and flagged in the JSON. The second test puts a FIFO in the manifest's place
// and expects a refusal.
TEST(ManifestJson, BytesThatAreNoUtf8BecomeByteEscapesAndAreFlagged)
{
    struct _tagCase {
        const char* what;
        std::string body;
        std::string json;
    };
    const _tagCase cases[] = {
        {"well-formed UTF-8 stays as it is", "x=h/\xC3\xA9t\xC3\xA9.run",
         "{\"addresses\": [\"h/\xC3\xA9t\xC3\xA9.run\"], \"offline\": null}\n"},
        {"stray bytes", "x=h/\xFF\xFE.run off=h/\x80",
         "{\"addresses\": [\"h/\\u00ff\\u00fe.run\"], \"offline\": \"h/\\u0080\", \"rawBytes\": true}\n"},
        {"a sequence cut short", "x=h/\xE2\x82.run",
         "{\"addresses\": [\"h/\\u00e2\\u0082.run\"], \"offline\": null, \"rawBytes\": true}\n"},
        {"overlong form", "x=h/\xC0\xAF.run",
         "{\"addresses\": [\"h/\\u00c0\\u00af.run\"], \"offline\": null, \"rawBytes\": true}\n"},
        {"surrogate", "x=h/\xED\xA0\x80.run",
         "{\"addresses\": [\"h/\\u00ed\\u00a0\\u0080.run\"], \"offline\": null, \"rawBytes\": true}\n"},
        {"beyond U+10FFFF", "x=h/\xF4\x90\x80\x80.run",
         "{\"addresses\": [\"h/\\u00f4\\u0090\\u0080\\u0080.run\"], \"offline\": null, \"rawBytes\": true}\n"},
        {"four-byte character", "x=h/\xF0\x9F\x98\x80.run",
         "{\"addresses\": [\"h/\xF0\x9F\x98\x80.run\"], \"offline\": null}\n"},
        {"control characters", "x=h/\x01\x1f.run",
         "{\"addresses\": [\"h/\\u0001\\u001f.run\"], \"offline\": null}\n"},
    };
    rsxtest::CTempFolder folder;
    for (const auto& c : cases) {
        std::string path = folder.Folder() + "manifest.ini";
        rsxtest::WriteFile(path, c.body);
        rsxtest::ProgramRun run = rsxtest::RunTool({"manifest", path});
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, c.json) << c.what;
    }
}

TEST(ManifestJson, AFifoIsNoManifest)
{
    rsxtest::CTempFolder folder;
    std::string path = folder.Folder() + "manifest.ini";
    // No process writes to this FIFO, so a plain blocking open for reading would wait without end.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    rsxtest::ProgramRun run = rsxtest::RunTool({"manifest", path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(path + ": not a regular file"), std::string::npos) << run.err;
}

} // namespace
