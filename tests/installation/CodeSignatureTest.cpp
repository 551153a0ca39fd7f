/*
 * Signs small payload files with certificates from a test PKI, then checks both the bytes that
 * signing appends and the verdict that verification gives. The fixture owns a temporary folder, a
 * PKI living in it and a helper that writes the payload and signs it on request. The verdict table
 * damages, replaces or withholds such files and compares the answers case by case. The last tests
 * cover anchor paths that are no regular files and a signing attempt whose key is absent.
 */
#include "platform/CodeSignature.h"
#include "tests/installation/TestPki.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Widens byte by byte without decoding UTF-8, so it fits ASCII paths.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class CodeSignature : public ::testing::Test {
protected:
    rsxtest::CTempFolder folder;
    // Must stay below folder: members are built in declaration order, and the PKI takes the
    // folder's path in its initializer.
    rsxtest::CTestPki pki{folder.Folder()};
    // The script head is 25 bytes, so the payload has 5025 bytes and offsets from 25 on fall into
    // the 0x01 filler.
    const std::string payload = std::string("#!/bin/sh\necho installer\n") + std::string(5000, '\x01');

    // A file holding the payload, signed by the leaf at `leafBase` (not signed when empty).
    std::string MakeFile(const std::string& name, const std::string& leafBase)
    {
        std::string path = folder.Folder() + name;
        rsxtest::WriteFile(path, payload);
        if (!leafBase.empty()) {
            std::string error;
            // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used
            // in a function that returns a string.
            EXPECT_TRUE(SignFile(W(path), W(leafBase + ".key"), W(leafBase + ".crt"), error)) << error;
        }
        return path;
    }
};

TEST_F(CodeSignature, AppendsTheKernelModuleLayout)
{
    std::string path = MakeFile("layout.run", pki.MakeLeaf("signer", rsxtest::CTestPki::LEAF_CODE_SIGNING));
    std::string bytes = rsxtest::ReadFile(path);
    const std::string marker = "~Module signature appended~\n";
    // Also keeps the offsets below in range: the trailer and marker take 12 + 28 = 40 bytes at the
    // end of the file.
    ASSERT_GT(bytes.size(), payload.size() + 12 + marker.size());
    EXPECT_EQ(bytes.compare(0, payload.size(), payload), 0) << "the file's own bytes stay in front";
    EXPECT_EQ(bytes.substr(bytes.size() - marker.size()), marker);
    const auto* trailer = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - marker.size() - 12);
    EXPECT_EQ(trailer[2], 2) << "PKCS#7";
    // The signature's length is big-endian in the last four trailer bytes, so 00 00 05 DC means
    // 1500.
    size_t length = (size_t(trailer[8]) << 24) | (size_t(trailer[9]) << 16) | (size_t(trailer[10]) << 8) | trailer[11];
    EXPECT_EQ(payload.size() + length + 12 + marker.size(), bytes.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[payload.size()]), 0x30) << "a DER sequence";

    // Signing again replaces the signature instead of stacking a second one.
    std::string error;
    // Rebuilds the base path of the leaf made above, so the same key signs the file twice.
    std::string leaf = folder.Folder() + "signer";
    ASSERT_TRUE(SignFile(W(path), W(leaf + ".key"), W(leaf + ".crt"), error)) << error;
    std::string again = rsxtest::ReadFile(path);
    EXPECT_EQ(again.compare(0, payload.size(), payload), 0);
    EXPECT_TRUE(VerifyFileSignature(W(path), {W(pki.CaFile())}, false).Trusted());
}

// Each case makes its file when the loop reaches it, under a name of its own, so no case sees
// another's damage.
TEST_F(CodeSignature, Verdicts)
{
    using rsxtest::CTestPki;
    std::string good = pki.MakeLeaf("good", CTestPki::LEAF_CODE_SIGNING);
    struct _tagCase {
        const char* what;
        std::function<std::string()> make;
        bool withAnchor;
        E_TRUST_VERDICT verdict;
    };
    std::vector<_tagCase> cases = {
        {"trusted", [&] { return MakeFile("a.run", good); }, true, TRUST_TRUSTED},
        {"no anchor for the publisher", [&] { return MakeFile("b.run", good); }, false, TRUST_UNTRUSTED},
        {"unsigned", [&] { return MakeFile("c.run", ""); }, true, TRUST_UNSIGNED},
        {"tampered",
         [&] {
             std::string path = MakeFile("d.run", good);
             std::string bytes = rsxtest::ReadFile(path);
             // Offset 30 lies in the filler, where 0x01 becomes 0x21. The size stays the same, so
             // the trailer still describes the signature and just the signed content differs.
             bytes[30] ^= 0x20;
             rsxtest::WriteFile(path, bytes);
             return path;
         },
         true, TRUST_BAD_SIGNATURE},
        {"bytes added in front",
         [&] {
             std::string path = MakeFile("e.run", good);
             // The trailer still ends the file and its length still holds, so the signature is
             // found, but the content before it has grown by one byte.
             rsxtest::WriteFile(path, "x" + rsxtest::ReadFile(path));
             return path;
         },
         true, TRUST_BAD_SIGNATURE},
        {"expired signer", [&] { return MakeFile("f.run", pki.MakeLeaf("old", CTestPki::LEAF_EXPIRED)); }, true,
         TRUST_EXPIRED},
        {"self-signed signer",
         [&] { return MakeFile("g.run", pki.MakeLeaf("self", CTestPki::LEAF_CODE_SIGNING, true)); }, true,
         TRUST_UNTRUSTED},
        {"e-mail certificate", [&] { return MakeFile("h.run", pki.MakeLeaf("mail", CTestPki::LEAF_EMAIL_ONLY)); }, true,
         TRUST_WRONG_PURPOSE},
        {"length beyond the file",
         [&] {
             std::string path = MakeFile("i.run", good);
             std::string bytes = rsxtest::ReadFile(path);
             // 28 is the marker's length, and the four bytes before it hold the signature length.
             // A top byte of 0x7F claims at least 0x7F000000 bytes, about 2 GB.
             bytes[bytes.size() - 28 - 4] = '\x7f';
             rsxtest::WriteFile(path, bytes);
             return path;
         },
         true, TRUST_MALFORMED},
        {"garbage signature",
         [&] {
             // The count of 12 is required, since the literal starts with a NUL and would
             // otherwise give an empty string. The last byte, 0x10, matches the 16 filler bytes,
             // so the layout adds up and the signature itself is what cannot be parsed.
             std::string trailer("\0\0\2\0\0\0\0\0\0\0\0\x10", 12);
             std::string path = folder.Folder() + "j.run";
             rsxtest::WriteFile(path, payload + std::string(16, '\x55') + trailer + "~Module signature appended~\n");
             return path;
         },
         true, TRUST_MALFORMED},
        {"missing file", [&] { return folder.Folder() + "absent.run"; }, true, TRUST_UNREADABLE},
        {"intermediate CA for code signing",
         [&] { return MakeFile("l.run", pki.MakeLeafBelowIntermediate("mid-code", "codeSigning")); }, true,
         TRUST_TRUSTED},
        {"intermediate CA without key usages",
         [&] { return MakeFile("m.run", pki.MakeLeafBelowIntermediate("mid-any", nullptr)); }, true, TRUST_TRUSTED},
        {"intermediate CA for web servers only",
         [&] { return MakeFile("n.run", pki.MakeLeafBelowIntermediate("mid-web", "serverAuth")); }, true,
         TRUST_UNTRUSTED},
    };
    int planted = 0;
    for (const auto& kind : rsxtest::kNonRegularFiles) {
        // These lambdas run after this loop has ended, so the planter and number are captured by
        // value. A number read through a reference would be the final count for each of them, and
        // the paths would collide.
        cases.push_back({kind.what, [&, plant = kind.plant, n = planted++] {
                             std::string path = folder.Folder() + "planted" + std::to_string(n) + ".run";
                             plant(path);
                             return path;
                         },
                         true, TRUST_UNREADABLE});
    }
    for (const auto& c : cases) {
        std::string path = c.make();
        std::vector<std::wstring> anchors;
        if (c.withAnchor)
            anchors.push_back(W(pki.CaFile()));
        _tagTrustResult result = VerifyFileSignature(W(path), anchors, true);
        EXPECT_EQ(result.verdict, c.verdict) << c.what << ": " << result.reason;
        // A trusted result has to carry a reason too.
        EXPECT_FALSE(result.reason.empty()) << c.what;
    }
}

// Anchor files are skin files: one that is no regular file adds nothing and stalls nothing.
TEST_F(CodeSignature, AnchorFilesThatAreNoRegularFilesAreSkipped)
{
    std::string path = MakeFile("o.run", pki.MakeLeaf("anchored", rsxtest::CTestPki::LEAF_CODE_SIGNING));
    std::string fifo = folder.Folder() + "anchor.fifo";
    // Opening a FIFO for reading normally blocks until a writer comes, and none comes here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string zero = folder.Folder() + "anchor-zero.pem";
    // Reading /dev/zero never reaches an end, and the link puts it behind an ordinary .pem name.
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    EXPECT_EQ(VerifyFileSignature(W(path), {W(fifo), W(zero), W(folder.Path())}, false).verdict, TRUST_UNTRUSTED);
    // The real CA comes last, which shows that the unusable entries are passed over and do not end
    // the search.
    EXPECT_TRUE(VerifyFileSignature(W(path), {W(fifo), W(zero), W(pki.CaFile())}, false).Trusted());
}

TEST_F(CodeSignature, SigningFailuresLeaveTheFileAlone)
{
    std::string path = MakeFile("k.run", "");
    std::string error;
    // The certificate path exists and the key does not, so signing has to fail with the file still
    // equal to the payload, byte for byte.
    EXPECT_FALSE(SignFile(W(path), W(folder.Folder() + "none.key"), W(pki.CaFile()), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(rsxtest::ReadFile(path), payload);
}

} // namespace
