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
#include <memory>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace acqtest;

namespace {

// Drives the `restorix-tool` program as a child process and judges it by its exit code, its
// output, the files it leaves and the servers' request logs. A test puts files on a server, writes
// the manifests and the skin's Config.ini, then runs download, install or check-server on that
// skin. The manifests sit at one fixed address, so a later publication replaces the earlier one,
// and tests that publish must not overlap. File names are made unique, which lets a log search by
// name find one test's requests. The fault table reuses one fixture for its rows, so files and
// configuration from earlier rows stay in place.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class WindowlessRun : public CServerTest {
protected:
    void SetUp() override
    {
        CServerTest::SetUp();
        // A skip in the base class returns from the base SetUp alone, so control still arrives
        // here. Without this check the PKI and skin would be built for a test that will not run.
        if (IsSkipped())
            return;
        skin_ = user_->Root() + "/skin";
        std::filesystem::create_directories(skin_);
        pki_ = std::make_unique<rsxtest::CTestPki>(user_->Root() + "/");
        signer_ = pki_->MakeLeaf("publisher", rsxtest::CTestPki::LEAF_CODE_SIGNING);
        // The CA goes next to Config.ini because Publish names it there by bare file name, as
        // publisher_ca=publisher-ca.pem.
        std::filesystem::copy_file(pki_->CaFile(), skin_ + "/publisher-ca.pem");
    }

    // Both architectures' manifests list `addresses`; the skin names the drivers and trusts the test publisher.
    void Publish(const std::vector<std::string>& addresses)
    {
        // The separator goes before every address but the first, so {"a", "b"} becomes "a,b" with
        // no trailing comma.
        std::string list;
        for (const std::string& address : addresses)
            list += (list.empty() ? "" : ",") + address;
        for (const char* arch : {"x86", "x64"})
            ServeFromNginx(std::string("download/rsx8/rsx_setup_trial_") + arch + ".ini", "[setup]\r\nurl=" + list + "\r\n");
        // extraConfig_ lands inside the [Config] section, just before [Trust], so its lines are
        // read as [Config] keys and must bring their own CR LF. It has to be set before this call;
        // a later change reaches the skin with the next Publish.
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
        // Signing is done on a copy in the user's folder, so the shared fixture file stays
        // unchanged. The unique name keeps several calls in one test apart.
        std::string path = user_->Root() + "/signing-" + UniqueName("copy");
        std::filesystem::copy_file(fixture, path);
        if (sign) {
            std::string error;
            // EXPECT is used because ASSERT needs a function that returns void. After a failed
            // signing the test is marked failed but still goes on with the bytes read below.
            EXPECT_TRUE(SignFile(W(path), W(signer_ + ".key"), W(signer_ + ".crt"), error)) << error;
        }
        std::string bytes = ReadFile(path);
        std::filesystem::remove(path);
        return bytes;
    }

    // Builds the path without looking at the disk, so it also serves for names that should not
    // exist, for part files such as name + "_0", and for the lock file.
    std::string Downloaded(const std::string& name) const { return user_->Home() + "/Downloads/" + name; }

    rsxtest::ProgramRun Tool(const std::vector<std::string>& args) { return rsxtest::RunTool(args); }

    // The manifest's addresses, published with the skin; then one `restorix-tool download`.
    rsxtest::ProgramRun Download(const std::vector<std::string>& addresses)
    {
        Publish(addresses);
        return Tool({"download", skin_});
    }

    // The folder with Config.ini and the publisher's CA; its path is the argument that download,
    // install and check-server take.
    std::string skin_;
    // Extra [Config] lines that a test sets before Publish; empty by default.
    std::string extraConfig_;
    std::unique_ptr<rsxtest::CTestPki> pki_;
    // Path stem of the publisher's leaf certificate; InstallerBytes appends ".key" and ".crt" to
    // it.
    std::string signer_;
};

// Takes three installers through download and install: a signed product, a signed prerequisite and
// an unsigned copy of the product. The unsigned one differs from the product in its missing
// signature and its name, so the refusal cannot come from what the program itself holds.
TEST_F(WindowlessRun, DownloadedInstallersStartOnlyWhenTrusted)
{
    std::string product = UniqueName("BrindlexRestorixSetup") + ".run";
    std::string prerequisite = UniqueName("NDP452-Prerequisite") + ".run";
    std::string unsignedOne = UniqueName("Unsigned") + ".run";
    // Maps the prerequisite's file name to its driver class. The name is made at run time, so the
    // line is too, and it must be in place before Publish writes Config.ini.
    extraConfig_ = prerequisite + "=CCInnosetupOLInteract\r\n";
    Publish({ServeFromNginx(product, InstallerBytes(RSX_PRODUCT_FIXTURE, true)),
             ServeFromNginx(prerequisite, InstallerBytes(RSX_PREREQUISITE_FIXTURE, true)),
             ServeFromNginx(unsignedOne, InstallerBytes(RSX_PRODUCT_FIXTURE, false))});

    rsxtest::ProgramRun run = Tool({"download", skin_});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct stat info {};
    ASSERT_EQ(stat(Downloaded(unsignedOne).c_str(), &info), 0);
    // Mask 0111 covers the execute bits of owner, group and others, so 0 means that nobody may run
    // the file yet.
    EXPECT_EQ(info.st_mode & 0111, 0u) << "downloads arrive without an execute bit";

    std::string target = user_->Root() + "/programs";
    // The unsigned file comes first on purpose of the check: the two trusted ones must still start
    // after a refusal, and the run as a whole must still exit with 0.
    run = Tool({"install", "--dir", target, skin_, Downloaded(unsignedOne), Downloaded(prerequisite),
                Downloaded(product)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(Downloaded(prerequisite) + ": started\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Downloaded(product) + ": started\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Downloaded(unsignedOne) + ": refused: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(target + "/Brindlex Restorix: installed\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(unsignedOne))) << "a refused download is deleted, never run";
    ASSERT_EQ(stat(Downloaded(product).c_str(), &info), 0);
    // The same mask now has to give exactly 0100. A mode of 0755 would give 0111 and fail here.
    EXPECT_EQ(info.st_mode & 0111, 0100u) << "only its owner may execute a trusted installer";
}

// The addresses differ in folder (one/ and two/) but end in the same file name, and both would
// land in the same place in Downloads. Both download and check-server must report it.
TEST_F(WindowlessRun, AddressesSharingAFileNameRejectTheManifest)
{
    std::string name = UniqueName("Shared") + ".run";
    Publish({ServeFromNginx("one/" + name, RandomBytes(4000)), ServeFromNginx("two/" + name, RandomBytes(5000))});
    rsxtest::ProgramRun run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("two addresses would write the same file \"" + name + "\" (manifest rejected)"),
              std::string::npos)
        << run.err;
    // Neither the finished file nor its first part file may exist, so the manifest was turned down
    // before anything was written for it.
    EXPECT_FALSE(std::filesystem::exists(Downloaded(name)));
    EXPECT_FALSE(std::filesystem::exists(Downloaded(name + "_0")));

    // check-server reports the same clash on a FAIL line of its standard output, while download
    // reported it on standard error.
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
    // Modification time in Unix seconds; together with the size it is what CacheKeeps compares.
    int64_t mtime = 0;
};

// Must equal the modification time the fault server sends. With another value CacheKeeps would
// compare against a time no download carries, and the cache check on those files would prove
// nothing.
constexpr int64_t kFaultServerTime = 1700000000;

// The mode is the first part of the path and selects the server's behaviour: ("reset", 500000,
// "truncated") asks for reset/500000/<unique name>.run. The expected bytes are the pattern from 0
// to size, so they are known here without asking the server.
_tagServed FromFaultServer(const std::string& mode, size_t size, const std::string& stem)
{
    std::string name = UniqueName(stem) + ".run";
    return {FaultUrl(mode + "/" + std::to_string(size) + "/" + name), name, PatternBytes(0, size), kFaultServerTime};
}

// Puts the random bytes on nginx at once and returns the same bytes and time, so callers can
// compare the download with what was served.
_tagServed FromNginx(size_t size, const std::string& stem, int64_t mtime = 1705000000)
{
    std::string name = UniqueName(stem) + ".run";
    std::string bytes = RandomBytes(size);
    return {ServeFromNginx(name, bytes, mtime), name, bytes, mtime};
}

// What a row's runs ended with.
struct _tagRunEnd {
    rsxtest::ProgramRun last;
    // Left empty when a row could not mount its small file system; the loop then reports the row
    // as skipped instead of checking it.
    std::vector<_tagServed> files;
    std::shared_ptr<rsxtest::CSmallTmpfs> disk;  // a small file system the files are on, kept for the checks
};

class WindowlessFaults : public WindowlessRun {
protected:
    // Starts `restorix-tool download` without waiting; its output goes nowhere.
    pid_t StartDownload()
    {
        // argv holds pointers into these strings, so args must stay alive and unchanged until
        // posix_spawn has returned.
        std::vector<std::string> args{rsxtest::ToolPath(), "download", skin_};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // posix_spawn returns the error number itself, and 0 on success. The child is not waited
        // for here, so the caller has to reap it with waitpid.
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    // True when the cache rule of a later run would take the file in the Downloads folder as complete.
    bool CacheKeeps(const _tagServed& file)
    {
        std::wstring path = Utf8ToWide(Downloaded(file.name));
        // The rule looks at time and size and not at the content. A damaged file with both right
        // would pass, which is why the table compares the bytes separately.
        return FileMatches(path, file.mtime, static_cast<uint32_t>(file.bytes.size()));
    }
};

} // namespace

// Every row: what the user sees, and that no file holding other bytes than the server's is ever reported
// complete or would be kept by the cache rule.
TEST_F(WindowlessFaults, EveryFaultEndsInAClearErrorOrACorrectFile)
{
    struct _tagRow {
        const char* fault;
        std::function<_tagRunEnd()> run;
        int exitCode;
        const char* says;  // in the tool's output
    };
    const std::string downloads = user_->Home() + "/Downloads";
    // A run of files from the fault server, one per (mode, stem), each of `size` bytes.
    auto faultServerRun = [&](std::vector<std::pair<std::string, std::string>> files, size_t size) {
        // files and size are captured by value because the outer call has ended by the time the
        // row runs; references to its parameters would dangle. The fixture and the helpers outlive
        // the loop, so the rest may be captured by reference.
        return [&, files, size] {
            _tagRunEnd end;
            std::vector<std::string> addresses;
            for (const auto& [mode, stem] : files) {
                end.files.push_back(FromFaultServer(mode, size, stem));
                addresses.push_back(end.files.back().address);
            }
            end.last = Download(addresses);
            return end;
        };
    };
    // Building the table starts nothing; a row's lambda runs when the loop reaches it. Order
    // matters, since rows share one user, one skin and one Downloads folder.
    const _tagRow rows[] = {
        {"full disk",
         [&] {
             _tagRunEnd end;
             // The size is in KiB, so this is 1 MiB against a file of 3 * 1024 * 1024 = 3145728
             // bytes, the number the message must name. The disk object ends with this lambda, so
             // files on it are checked in here and not in the loop.
             rsxtest::CSmallTmpfs disk(downloads, 1024);
             if (!disk.Mounted())
                 return end;
             end.files = {FromNginx(3 * 1024 * 1024, "full")};
             end.last = Download({end.files[0].address});
             EXPECT_FALSE(std::filesystem::exists(Downloaded(end.files[0].name)));
             return end;
         },
         1, "no space left on the device: the download needs 3145728 bytes"},
        {"a file that cannot fit is not fetched at all (110 MiB on 100 MiB)",
         [&] {
             _tagRunEnd end;
             rsxtest::CSmallTmpfs disk(downloads, 100 * 1024);
             if (!disk.Mounted())
                 return end;
             end.files = {FromNginx(110 << 20, "nofit")};
             end.last = Download({end.files[0].address});
             EXPECT_FALSE(std::filesystem::exists(Downloaded(end.files[0].name + "_0")));
             // rfind with position 0 matches at the start of the line only. A HEAD for the size is
             // allowed, but a GET would mean that the transfer was begun although the file cannot
             // fit.
             for (const auto& line : AccessLog(end.files[0].name))
                 EXPECT_NE(line.rfind("GET ", 0), 0u) << line;
             return end;
         },
         1, "no space left on the device: the download needs "},
        {"a file that fits is joined in place (110 MiB on 139.5 MiB)",
         [&] {
             _tagRunEnd end;
             // 142848 KiB is 139.5 MiB, which leaves 29.5 MiB beside the 110 MiB file: too little
             // for a second full copy while joining. The disk is held in `end` so the loop can
             // still read the finished file.
             end.disk = std::make_shared<rsxtest::CSmallTmpfs>(downloads, 142848);
             if (!end.disk->Mounted())
                 return end;
             end.files = {FromNginx(110 << 20, "fits")};
             end.last = Download({end.files[0].address});
             EXPECT_FALSE(std::filesystem::exists(Downloaded(end.files[0].name + "_1")));
             return end;
         },
         0, "complete: "},
        {"the manifest names the run's lock file",
         [&] {
             _tagRunEnd end;
             // The name is fixed rather than unique because it has to be the very name of the lock
             // file.
             end.files = {{FaultUrl("ok/100/.restorix-setup.lock"), ".restorix-setup.lock", PatternBytes(0, 100),
                           kFaultServerTime}};
             end.last = Download({end.files[0].address});
             return end;
         },
         1, "cannot be downloaded: its file name is not allowed: \".restorix-setup.lock\" is the lock file"},
        {"a manifest beyond the bound",
         [&] {
             _tagRunEnd end;
             end.files = {FromNginx(1000, "bounded")};
             // The padding alone is 17 << 20 = 17825792 bytes, beyond the bound of 16777216.
             std::string body = "[setup]\r\nurl=" + end.files[0].address + "\r\noff=" + std::string(17 << 20, 'x');
             for (const char* arch : {"x86", "x64"})
                 ServeFromNginx(std::string("download/rsx8/rsx_setup_trial_") + arch + ".ini", body);
             // Download would publish a normal manifest over the oversized one. Config.ini is the
             // one written by an earlier row's Publish, so this row must not come first.
             end.last = Tool({"download", skin_});
             return end;
         },
         1, "is larger than 16777216 bytes"},
        {"the server ignores the range of a resumed segment (200, whole file)",
         faultServerRun({{"resetwhole", "whole"}}, 300000),
         1, "the server ignored the byte range asked for"},
        {"the server answers a resumed segment with another range",
         faultServerRun({{"resetshifted", "shifted"}}, 300000),
         1, "the server ignored the byte range asked for"},
        {"a space in a file name", faultServerRun({{"ok", "spaced a"}, {"ok", "fine"}}, 100),
         1, "cannot be downloaded: its file name is not allowed: it holds a space"},
        {"a tab in a file name", faultServerRun({{"ok", "tabbed\ta"}, {"ok", "fine"}}, 100),
         1, "cannot be downloaded: its file name is not allowed: it holds a space"},
        {"a line feed in a file name", faultServerRun({{"ok", "broken\na"}, {"ok", "fine"}}, 100),
         1, "cannot be downloaded: its file name is not allowed: it holds a space"},
        {"the Downloads folder is a broken link",
         [&] {
             _tagRunEnd end;
             // The folder may not exist yet when the earlier rows could not mount anything, and
             // the rename needs something to move.
             std::filesystem::create_directories(downloads);
             std::filesystem::rename(downloads, downloads + ".away");
             std::filesystem::create_directory_symlink(user_->Root() + "/gone", downloads);
             end.files = {FromNginx(1000, "dangling")};
             end.last = Download({end.files[0].address});
             // remove deletes the link itself and does not follow it. The real folder is then
             // moved back, because the later rows download into it.
             std::filesystem::remove(downloads);
             std::filesystem::rename(downloads + ".away", downloads);
             return end;
         },
         1, "/Downloads/ is a broken link (to "},
        {"read-only Downloads folder",
         [&] {
             _tagRunEnd end;
             rsxtest::CSmallTmpfs disk(downloads, 1024, true);
             if (!disk.Mounted())
                 return end;
             end.files = {FromNginx(1000, "readonly")};
             end.last = Download({end.files[0].address});
             return end;
         },
         1, "is not writable"},
        {"kill -9 mid-run, then a rerun",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("stall", 600000, "killed")};
             // Published separately because Download would wait for the tool to end, and this row
             // has to kill it mid-transfer.
             Publish({end.files[0].address});
             pid_t pid = StartDownload();
             EXPECT_GT(pid, 0);
             std::string part = Downloaded(end.files[0].name) + "_0";
             // Waits until the part file holds at least one byte, for at most 3000 * 10 ms, about
             // 30 s. A kill before that would not test an interrupted transfer.
             for (int i = 0; i < 3000 && GetFileSize(Utf8ToWide(part)) <= 0; ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             EXPECT_GT(GetFileSize(Utf8ToWide(part)), 0) << "the run was cut mid-transfer";
             kill(pid, SIGKILL);
             // Reaps the killed process before the rerun, so the two runs cannot overlap in the
             // same folder.
             waitpid(pid, nullptr, 0);
             EXPECT_FALSE(CacheKeeps(end.files[0]));
             end.last = Tool({"download", skin_});
             return end;
         },
         0, "complete: "},
        {"server changes the file between runs (new time, same size)",
         [&] {
             _tagRunEnd end;
             _tagServed old = FromNginx(200000, "changed", 1705000000);
             EXPECT_EQ(Download({old.address}).exitCode, 0);
             // Name, address and size stay as they were and only bytes and time change, so the
             // time is the one thing by which the tool can notice the new file.
             _tagServed fresh = old;
             fresh.bytes = RandomBytes(old.bytes.size());
             fresh.mtime = 1706000000;
             ServeFromNginx(fresh.name, fresh.bytes, fresh.mtime);
             EXPECT_FALSE(CacheKeeps(fresh));
             end.files = {fresh};
             end.last = Tool({"download", skin_});
             return end;
         },
         0, "complete: "},
        {"truncated body (connection reset), resumed",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("reset", 500000, "truncated")};
             end.last = Download({end.files[0].address});
             return end;
         },
         0, "complete: "},
        {"lying Content-Length (the file holds half of it)",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("lying", 400000, "lying")};
             end.last = Download({end.files[0].address});
             return end;
         },
         1, "download failed: "},
        {"slow drip",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("drip", 300000, "drip")};
             end.last = Download({end.files[0].address});
             return end;
         },
         0, "complete: "},
        {"HTTPS to HTTP redirect",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("tohttp", 100000, "plain")};
             end.last = Download({end.files[0].address});
             EXPECT_TRUE(PlainLog(end.files[0].name).empty()) << "nothing was fetched over plain HTTP";
             return end;
         },
         1, "Unsupported protocol"},
        {"gzip content encoding on a range",
         [&] {
             _tagRunEnd end;
             end.files = {FromFaultServer("gzip", 300000, "gzip")};
             end.last = Download({end.files[0].address});
             return end;
         },
         1, "download failed: "},
        {"many files in one manifest",
         [&] {
             _tagRunEnd end;
             std::vector<std::string> addresses;
             for (int i = 0; i < 24; ++i) {
                 // Every third file comes from the fault server, 8 of the 24, and the rest from
                 // nginx. Adding i gives each file from one server its own size, so swapped
                 // contents would show.
                 end.files.push_back(i % 3 == 0 ? FromFaultServer("ok", 20000 + i, "many") : FromNginx(30000 + i, "many"));
                 addresses.push_back(end.files.back().address);
             }
             end.last = Download(addresses);
             return end;
         },
         0, "complete: "},
    };
    for (const _tagRow& row : rows) {
        SCOPED_TRACE(row.fault);
        _tagRunEnd end = row.run();
        if (end.files.empty()) {
            std::printf("[ SKIPPED  ] %s: mounting a small tmpfs is not permitted here\n", row.fault);
            continue;
        }
        std::string output = end.last.out + end.last.err;
        EXPECT_EQ(end.last.exitCode, row.exitCode) << output;
        EXPECT_NE(output.find(row.says), std::string::npos) << output;
        for (const _tagServed& file : end.files) {
            std::string path = Downloaded(file.name);
            // The space after the path keeps a longer path with the same beginning from counting
            // as this file.
            bool reported = end.last.out.find("complete: " + path + " ") != std::string::npos;
            bool exact = std::filesystem::exists(path) && ReadFile(path) == file.bytes;
            // A run is all or nothing here: with exit code 0 every file of the row must be
            // reported complete, otherwise none may be, not even the harmless "fine" next to a bad
            // name.
            EXPECT_EQ(reported, row.exitCode == 0) << path << "\n" << output;
            if (reported || CacheKeeps(file)) {
                EXPECT_TRUE(exact) << path << ": a file reported complete or kept by the cache holds the server's bytes";
            }
        }
    }
}

TEST_F(WindowlessRun, AnotherRunInTheSameDownloadsFolderIsRefused)
{
    _tagServed file = FromNginx(100000, "locked");
    Publish({file.address});
    // No download has run yet for this user, so the folder must be made before a lock file can be
    // created in it.
    std::filesystem::create_directories(user_->Home() + "/Downloads");
    CFolderLock other;
    // The test process itself plays the other run by holding the lock file the tool uses.
    ASSERT_EQ(other.TryLock(Downloaded(".restorix-setup.lock")), FOLDER_LOCK_HELD);
    rsxtest::ProgramRun run = Tool({"download", skin_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("another run is in progress in " + user_->Home() + "/Downloads"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(Downloaded(file.name)));
    EXPECT_FALSE(std::filesystem::exists(Downloaded(file.name + "_0")));
    other.Unlock();
    // The same command on the same manifest now succeeds, which shows that the held lock was the
    // reason for the refusal.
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
    // XOR with a nonzero value is certain to change the byte, and the length stays the same.
    damaged[damaged.size() / 2] ^= 0x5A;
    WriteFile(Downloaded(name), damaged);
    // Writing the file gave it a new time. Setting it back to the served 1707000000 makes size and
    // time match the server again, so the next download would keep the damaged file if install did
    // not delete it.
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
    // One GET for the first download and one after the deletion. A count of 1 would mean that the
    // second run had not fetched the file again.
    EXPECT_EQ(gets, 2u);
}

// A run asks the server for each file's size and time once, in its manifest probe; the segments reuse that.
// The next run probes again, so a file the server changed in between is fetched anew.
TEST_F(WindowlessRun, EachRunProbesEveryFileOnceAndSeesAChangeMadeBetweenRuns)
{
    _tagServed first = FromNginx(300001, "probed", 1706000000);
    _tagServed second = FromNginx(70000, "probed-too", 1706000000);
    // Counts log lines that begin with the method. Callers pass it with its trailing space, so
    // that the whole word has to match.
    auto count = [](const std::string& name, const char* method) {
        size_t n = 0;
        for (const auto& line : AccessLog(name))
            n += line.rfind(method, 0) == 0;
        return n;
    };
    rsxtest::ProgramRun run = Download({first.address, second.address});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const _tagServed* file : {&first, &second}) {
        EXPECT_EQ(count(file->name, "HEAD "), 1u) << file->name;
        EXPECT_EQ(count(file->name, "GET "), 1u) << file->name;
        EXPECT_EQ(ReadFile(Downloaded(file->name)), file->bytes);
    }

    // Same size, new bytes and a new time on the server.
    std::string changed = RandomBytes(first.bytes.size());
    ServeFromNginx(first.name, changed, 1707000000);
    run = Tool({"download", skin_});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Downloaded(first.name)), changed);
    // The local file must take over the server's time, because the next run's cache decision
    // compares the two.
    EXPECT_EQ(GetFileWriteTime(Utf8ToWide(Downloaded(first.name))), 1707000000);
    EXPECT_EQ(count(first.name, "HEAD "), 2u);
    EXPECT_EQ(count(first.name, "GET "), 2u);
    // The second run probes this file again but finds size and time unchanged, so HEAD rises to 2
    // while GET stays at 1.
    EXPECT_EQ(count(second.name, "HEAD "), 2u);
    EXPECT_EQ(count(second.name, "GET "), 1u) << "the unchanged file is kept from the first run";
}

// A run's requests to one server share connections: the probes and the segments that follow them arrive on fewer
// connections than there are requests (nginx logs the connection that carried each), never more than the
// transfers a run holds at once plus the manifest's.
TEST_F(WindowlessRun, RequestsOfARunShareConnections)
{
    std::vector<_tagServed> files = {FromNginx(300001, "shared-a"), FromNginx(70000, "shared-b"),
                                     FromNginx(5000, "shared-c")};
    rsxtest::ProgramRun run = Download({files[0].address, files[1].address, files[2].address});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    size_t requests = 0;
    std::set<std::string> connections;
    for (const _tagServed& file : files) {
        EXPECT_EQ(ReadFile(Downloaded(file.name)), file.bytes);
        for (const auto& line : AccessLog(file.name)) {
            ++requests;
            // The connection number is the last field of the log line, so it is what follows the
            // last space. The set keeps one entry per connection however many requests it carried.
            connections.insert(line.substr(line.rfind(' ') + 1));
        }
    }
    // Three files with one HEAD and one GET each make 6. The manifest's own requests are not in
    // this count, because the lines are picked by file name.
    EXPECT_EQ(requests, 6u) << "one probe and one segment per file";
    EXPECT_LT(connections.size(), requests);
    EXPECT_LE(connections.size(), 9u);
}
