// Whole windowless runs as a publisher makes them: `restorix-tool download` fetches the manifest's files from
// the loopback servers into the Downloads folder, then `restorix-tool install` runs the real drivers on the
// files the downloader produced.
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/CodeSignature.h"
#include "platform/FolderLock.h"
#include "tests/acquisition/ServerFixture.h"
#include "tests/installation/TestPki.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace acqtest;

namespace {

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class WindowlessRun : public CServerTest {
protected:
    void SetUp() override
    {
        CServerTest::SetUp();
        if (IsSkipped())
            return;
        skin_ = user_->Root() + "/skin";
        std::filesystem::create_directories(skin_);
        pki_ = std::make_unique<rsxtest::CTestPki>(user_->Root() + "/");
        signer_ = pki_->MakeLeaf("publisher", rsxtest::CTestPki::LEAF_CODE_SIGNING);
        std::filesystem::copy_file(pki_->CaFile(), skin_ + "/publisher-ca.pem");
    }

    // Both architectures' manifests list `addresses`; the skin names the drivers and trusts the test publisher.
    void Publish(const std::vector<std::string>& addresses)
    {
        std::string list;
        for (const std::string& address : addresses)
            list += (list.empty() ? "" : ",") + address;
        for (const char* arch : {"x86", "x64"})
            ServeFromNginx(std::string("download/rsx8/rsx_setup_trial_") + arch + ".ini", "[setup]\r\nurl=" + list + "\r\n");
        WriteFile(skin_ + "/Config.ini",
                  "[Config]\r\ninstall_software_defaultexe_name=/Brindlex Restorix\r\n"
                  "exe=CConfigOLInteract,Brindlex Restorix\r\n" + extraConfig_ +
                      "[Trust]\r\npublisher_ca=publisher-ca.pem\r\n"
                      "[Download]\r\nserver_host=127.0.0.1:" + std::to_string(Servers().nginxPort) +
                      "\r\nca_bundle=" + CaBundle() + "\r\n");
    }

    // The fixture installer's bytes, signed by the test publisher (or not).
    std::string InstallerBytes(const std::string& fixture, bool sign)
    {
        std::string path = user_->Root() + "/signing-" + UniqueName("copy");
        std::filesystem::copy_file(fixture, path);
        if (sign) {
            std::string error;
            EXPECT_TRUE(SignFile(W(path), W(signer_ + ".key"), W(signer_ + ".crt"), error)) << error;
        }
        std::string bytes = ReadFile(path);
        std::filesystem::remove(path);
        return bytes;
    }

    std::string Downloaded(const std::string& name) const { return user_->Home() + "/Downloads/" + name; }

    rsxtest::ProgramRun Tool(const std::vector<std::string>& args) { return rsxtest::RunTool(args); }

    // The manifest's addresses, published with the skin; then one `restorix-tool download`.
    rsxtest::ProgramRun Download(const std::vector<std::string>& addresses)
    {
        Publish(addresses);
        return Tool({"download", skin_});
    }

    std::string skin_;
    std::string extraConfig_;
    std::unique_ptr<rsxtest::CTestPki> pki_;
    std::string signer_;
};

TEST_F(WindowlessRun, DownloadedInstallersStartOnlyWhenTrusted)
{
    std::string product = UniqueName("BrindlexRestorixSetup") + ".run";
    std::string prerequisite = UniqueName("NDP452-Prerequisite") + ".run";
    std::string unsignedOne = UniqueName("Unsigned") + ".run";
    extraConfig_ = prerequisite + "=CCInnosetupOLInteract\r\n";
    Publish({ServeFromNginx(product, InstallerBytes(RSX_PRODUCT_FIXTURE, true)),
             ServeFromNginx(prerequisite, InstallerBytes(RSX_PREREQUISITE_FIXTURE, true)),
             ServeFromNginx(unsignedOne, InstallerBytes(RSX_PRODUCT_FIXTURE, false))});

    rsxtest::ProgramRun run = Tool({"download", skin_});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct stat info {};
    ASSERT_EQ(stat(Downloaded(unsignedOne).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "downloads arrive without an execute bit";

    std::string target = user_->Root() + "/programs";
    run = Tool({"install", "--dir", target, skin_, Downloaded(unsignedOne), Downloaded(prerequisite),
                Downloaded(product)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(Downloaded(prerequisite) + ": started\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Downloaded(product) + ": started\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Downloaded(unsignedOne) + ": refused: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(target + "/Brindlex Restorix: installed\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(unsignedOne))) << "a refused download is deleted, never run";
    ASSERT_EQ(stat(Downloaded(product).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0100u) << "only its owner may execute a trusted installer";
}

TEST_F(WindowlessRun, AddressesSharingAFileNameRejectTheManifest)
{
    std::string name = UniqueName("Shared") + ".run";
    Publish({ServeFromNginx("one/" + name, RandomBytes(4000)), ServeFromNginx("two/" + name, RandomBytes(5000))});
    rsxtest::ProgramRun run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("two addresses would write the same file \"" + name + "\" (manifest rejected)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(name)));
    EXPECT_FALSE(std::filesystem::exists(Downloaded(name + "_0")));

    run = Tool({"check-server", skin_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("FAIL  https://127.0.0.1:" + std::to_string(Servers().nginxPort) +
                           "/download/rsx8/rsx_setup_trial_x86.ini: every address has a file name of its own (\"" +
                           name + "\" is taken twice)"),
              std::string::npos)
        << run.out;
}

} // namespace

namespace {

// A file the user's Downloads folder should end up with, as the server has it.
struct _tagServed {
    std::string address;
    std::string name;
    std::string bytes;
    int64_t mtime = 0;
};

_tagServed FromNginx(size_t size, const std::string& stem, int64_t mtime = 1705000000)
{
    std::string name = UniqueName(stem) + ".run";
    std::string bytes = RandomBytes(size);
    return {ServeFromNginx(name, bytes, mtime), name, bytes, mtime};
}

} // namespace

TEST_F(WindowlessRun, AnotherRunInTheSameDownloadsFolderIsRefused)
{
    _tagServed file = FromNginx(100000, "locked");
    Publish({file.address});
    std::filesystem::create_directories(user_->Home() + "/Downloads");
    CFolderLock other;
    ASSERT_EQ(other.TryLock(Downloaded(".restorix-setup.lock")), FOLDER_LOCK_HELD);
    rsxtest::ProgramRun run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("another run is in progress in " + user_->Home() + "/Downloads"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(file.name)));
    EXPECT_FALSE(std::filesystem::exists(Downloaded(file.name + "_0")));
    other.Unlock();
    run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Downloaded(file.name)), file.bytes);
}

TEST_F(WindowlessRun, InstallerRefusedForItsSignatureIsDeletedAndFetchedAgain)
{
    // Right size and time, wrong bytes: a later run would take it from the cache for good.
    std::string name = UniqueName("BrindlexRestorixSetup") + ".run";
    std::string good = InstallerBytes(RSX_PRODUCT_FIXTURE, true);
    Publish({ServeFromNginx(name, good, 1707000000)});
    ASSERT_EQ(Tool({"download", skin_}).exitCode, 0);
    std::string damaged = good;
    damaged[damaged.size() / 2] ^= 0x5A;
    WriteFile(Downloaded(name), damaged);
    SetFileWriteTime(Utf8ToWide(Downloaded(name)), 1707000000);

    std::string target = user_->Root() + "/programs";
    rsxtest::ProgramRun run = Tool({"install", "--dir", target, skin_, Downloaded(name)});
    EXPECT_NE(run.out.find(Downloaded(name) + ": refused: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Downloaded(name) + ": deleted from the Downloads folder"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(name)));

    run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Downloaded(name)), good);
    size_t gets = 0;
    for (const auto& line : AccessLog(name))
        gets += line.rfind("GET ", 0) == 0;
    EXPECT_EQ(gets, 2u);
}
