// restorix-tool publish, run as a publisher would: the tree it writes (signed installers, both manifests in
// the format the setup reads) and the requests it refuses without leaving anything behind.
#include "common/TextHelpers.h"
#include "platform/CodeSignature.h"
#include "tests/installation/TestPki.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

using rsxtest::ReadFile;
using rsxtest::RunTool;
using rsxtest::WriteFile;

// Runs the publish command on two small installers, with a signing key and certificate made afresh
// for each test. The success tests build their command line with Args() and read the resulting
// tree back: manifests, signed copies and leftovers. The refusal tests are driven by a table whose
// entries prepare the work folder and supply their own arguments. They list the folder before and
// after the run, so the preparation has to be finished before the first listing.
class PublishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test PKI lives in its own folder, so the keys and certificates it makes do not
        // appear in Entries(), which walks only the work folder.
        pki_ = std::make_unique<rsxtest::CTestPki>(keys_.Folder());
        signer_ = pki_->MakeLeaf("signer", rsxtest::CTestPki::LEAF_CODE_SIGNING);
        WriteFile(work_.Folder() + "Product.run", "product installer bytes");
        WriteFile(work_.Folder() + "Prerequisite.run", "prerequisite installer bytes");
    }

    // Everything below the work folder, as relative paths (to see what a run left behind).
    std::set<std::string> Entries() const
    {
        std::set<std::string> entries;
        // Only paths are recorded, folders included, so comparing two listings shows what was
        // added, removed or renamed, not changed contents.
        for (const auto& entry : fs::recursive_directory_iterator(work_.Path()))
            entries.insert(fs::relative(entry.path(), work_.Path()).string());
        return entries;
    }

    std::vector<std::string> Args(std::vector<std::string> extra) const
    {
        std::vector<std::string> args{"publish", "--key", signer_ + ".key", "--cert", signer_ + ".crt", "--out", Out()};
        // The extra arguments go last because they end with the installer paths; options of a test
        // stand between the common ones and those paths.
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string Out() const { return work_.Folder() + "tree"; }

    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder keys_{"rsx-publish-keys"}, work_{"rsx-publish"};
    // Declared after keys_, so it is destroyed before the folder it was built on is.
    std::unique_ptr<rsxtest::CTestPki> pki_;
    std::string signer_;
};

TEST_F(PublishTest, WritesSignedInstallersAndBothManifestsAsTheSetupReadsThem)
{
    // The path of the base address decides where the installers land: /rsx/ puts them in tree/rsx,
    // while the manifests stay under download/rsx8. The slash at its end must not be doubled in
    // the addresses.
    rsxtest::ProgramRun run = RunTool(Args({"--base-url", "https://files.example:8443/rsx/", "--offline",
                                            "https://files.example/offline.zip", work_.Folder() + "Prerequisite.run",
                                            work_.Folder() + "Product.run"}));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The addresses keep the order of the command line, prerequisite first. The offline line ends
    // the file without a line break, whereas a manifest without one ends in CRLF after the url
    // line.
    const std::string manifest = "[Setup]\r\nurl=https://files.example:8443/rsx/Prerequisite.run,"
                                 "https://files.example:8443/rsx/Product.run\r\noffline=https://files.example/offline.zip";
    EXPECT_EQ(ReadFile(Out() + "/download/rsx8/rsx_setup_trial_x86.ini"), manifest);
    EXPECT_EQ(ReadFile(Out() + "/download/rsx8/rsx_setup_trial_x64.ini"), manifest);
    for (const char* name : {"Prerequisite.run", "Product.run"}) {
        std::string copy = Out() + "/rsx/" + name;
        // The signature may only add bytes after the installer's own, so the unsigned original has
        // to be a prefix of the copy.
        EXPECT_EQ(ReadFile(copy).rfind(ReadFile(work_.Folder() + name), 0), 0u) << name << " starts with the original";
        // The test CA is passed as the trusted root, because the signer's certificate was issued
        // by it and not by a public authority.
        _tagTrustResult trust = VerifyFileSignature(Utf8ToWide(copy), {Utf8ToWide(pki_->CaFile())}, false);
        EXPECT_TRUE(trust.Trusted()) << name << ": " << trust.reason;
    }
    EXPECT_EQ(ReadFile(work_.Folder() + "Product.run"), "product installer bytes") << "the original stays unsigned";
    EXPECT_NE(run.out.find("published 2 installer(s)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    // What "manifest" reads back is what was published.
    rsxtest::ProgramRun parsed = RunTool({"manifest", Out() + "/download/rsx8/rsx_setup_trial_x64.ini"});
    // The single url line is split at its comma into two addresses, so this also covers the
    // separator that publish writes.
    EXPECT_EQ(parsed.out, "{\"addresses\": [\"https://files.example:8443/rsx/Prerequisite.run\", "
                          "\"https://files.example:8443/rsx/Product.run\"], \"offline\": \"https://files.example/offline.zip\"}\n");
}

TEST_F(PublishTest, ForceReplacesAFilledTreeWhole)
{
    fs::create_directories(Out() + "/old");
    WriteFile(Out() + "/old/stale.run", "stale");
    // Without --base-url the default address applies; its path is /download/rsx8, so the installer
    // ends up beside the manifests.
    rsxtest::ProgramRun run = RunTool(Args({"--force", work_.Folder() + "Product.run"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(Out() + "/old"));
    EXPECT_EQ(ReadFile(Out() + "/download/rsx8/rsx_setup_trial_x86.ini"),
              "[Setup]\r\nurl=https://download.brindlex.example/download/rsx8/Product.run\r\n");
    EXPECT_TRUE(fs::exists(Out() + "/download/rsx8/Product.run"));
    EXPECT_EQ(Entries().count("tree"), 1u);
    // Looks through the whole work folder, not just the tree, so a leftover with this mark beside
    // the tree is found as well.
    for (const std::string& entry : Entries())
        EXPECT_EQ(entry.find(".publish-"), std::string::npos) << entry << " left behind";
}

// The table is built before any fixture exists, so prepare receives the work folder, the signer's
// path without extension and the PKI as parameters when its test runs.
struct RefusalCase {
    const char* name;
    // Prepares the case in the work folder; returns the arguments after "publish".
    std::function<std::vector<std::string>(const std::string& work, const std::string& signer,
                                           rsxtest::CTestPki& pki)> prepare;
    const char* message;  // part of the error line
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PublishRefusals : public PublishTest, public ::testing::WithParamInterface<RefusalCase> {};

// Key and certificate are separate parameters so that a case can pair files that do not belong
// together. "publish" is left out, as the test puts it in front.
std::vector<std::string> Base(const std::string& work, const std::string& key, const std::string& cert)
{
    return {"--key", key, "--cert", cert, "--out", work + "tree"};
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const RefusalCase kRefusals[] = {
    {"KeyOfAnotherCertificate",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki& pki) {
         // Both certificates are for code signing and come from the same CA, which leaves the
         // mismatched key as the only ground for refusal.
         std::string other = pki.MakeLeaf("other", rsxtest::CTestPki::LEAF_CODE_SIGNING);
         return With(Base(w, other + ".key", s + ".crt"), {w + "Product.run"});
     },
     "does not match the certificate"},
    {"CertificateNotForCodeSigning",
     [](const std::string& w, const std::string&, rsxtest::CTestPki& pki) {
         // The key does match this certificate, so the refusal must come from its purpose.
         std::string mail = pki.MakeLeaf("mail", rsxtest::CTestPki::LEAF_EMAIL_ONLY);
         return With(Base(w, mail + ".key", mail + ".crt"), {w + "Product.run"});
     },
     "not for code signing"},
    {"MissingInstaller",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         // The first installer is valid, so the run must leave no trace of it when the second one
         // is missing.
         return With(Base(w, s + ".key", s + ".crt"), {w + "Product.run", w + "Missing.run"});
     },
     "does not exist"},
    {"FilledOutputFolderWithoutForce",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         fs::create_directories(w + "tree");
         WriteFile(w + "tree/keep.txt", "keep");
         return With(Base(w, s + ".key", s + ".crt"), {w + "Product.run"});
     },
     "is not empty"},
    {"OutputIsAFile",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         WriteFile(w + "tree", "a file");
         // --force is given to show that it replaces a filled folder but not a file.
         return With(Base(w, s + ".key", s + ".crt"), {"--force", w + "Product.run"});
     },
     "is not a folder"},
    {"PlainHttpBase",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         return With(Base(w, s + ".key", s + ".crt"), {"--base-url", "http://files.example/rsx", w + "Product.run"});
     },
     "not an https://"},
    {"BaseClimbingOutOfTheTree",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         return With(Base(w, s + ".key", s + ".crt"), {"--base-url", "https://files.example/../../x", w + "Product.run"});
     },
     "climbs out of the tree"},
    {"BaseWithAComma",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         return With(Base(w, s + ".key", s + ".crt"), {"--base-url", "https://files.example/a,b", w + "Product.run"});
     },
     "holds characters"},
    {"OfflineAddressWithALineBreak",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         // The manifest is line-based: a CRLF inside the address would end the offline line early
         // and start another with "b".
         return With(Base(w, s + ".key", s + ".crt"), {"--offline", "https://x.example/a\r\nb", w + "Product.run"});
     },
     "control character"},
    {"InstallerNameWithASpace",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         WriteFile(w + "My Product.run", "bytes");
         return With(Base(w, s + ".key", s + ".crt"), {w + "My Product.run"});
     },
     "cannot be served as it is"},
    {"TwoInstallersOfOneName",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         // Installers are published under their bare file names, so these two from different
         // folders would claim the same place in the tree.
         fs::create_directories(w + "again");
         WriteFile(w + "again/Product.run", "other bytes");
         return With(Base(w, s + ".key", s + ".crt"), {w + "Product.run", w + "again/Product.run"});
     },
     "two installers are named"},
    {"EmptyInstaller",
     [](const std::string& w, const std::string& s, rsxtest::CTestPki&) {
         WriteFile(w + "Empty.run", "");
         return With(Base(w, s + ".key", s + ".crt"), {w + "Empty.run"});
     },
     "is empty"},
};

TEST_P(PublishRefusals, SaysWhyAndLeavesNothingBehind)
{
    const RefusalCase& c = GetParam();
    std::vector<std::string> args{"publish"};
    for (const std::string& a : c.prepare(work_.Folder(), signer_, *pki_))
        args.push_back(a);
    // Taken after prepare, so files a case plants itself, such as tree/keep.txt, count as present
    // before and must still be there after the refusal.
    std::set<std::string> before = Entries();
    rsxtest::ProgramRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("restorix-tool: ", 0), 0u) << run.err;
    EXPECT_EQ(Entries(), before) << "the work folder changed";
}

// The entry's name becomes part of the test name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PublishRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
