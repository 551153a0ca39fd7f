#include "common/TextHelpers.h"
#include "installation/InstallLock.h"
#include "tests/installation/InstallerFixtures.h"

#include <chrono>
#include <functional>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>


namespace {

using rsxtest::ReadText;

// Runs restorix-tool with `args`; its standard output lands in `out`. Returns the exit code.
int RunTool(const std::vector<std::string>& args, std::string& out)
{
    rsxtest::ProgramRun run = rsxtest::RunTool(args);
    out = run.out;
    return run.exitCode;
}

class ToolCommands : public rsxtest::CInstallerTestBase {
protected:
    // The installer fixture's process ids, one line each, as it writes them when started.
    std::string pidFile = folder.Folder() + "installer-pids";
    // Never made: an installer told to wait for it runs until it is ended.
    std::string neverMade = folder.Folder() + "never-made";

    int InstallerPid()
    {
        return std::atoi(ReadText(pidFile).c_str());
    }
};

// restorix-tool started in the background, its output in files.
class CToolInBackground {
public:
    explicit CToolInBackground(const std::vector<std::string>& args) : out_("rsx-tool-out")
    {
        std::vector<std::string> argv{rsxtest::ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = rsxtest::SpawnProgram(argv, out_.Folder() + "out", out_.Folder() + "err");
    }
    ~CToolInBackground()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    // Its exit code (128 + signal), or -1 when it has not ended within `seconds` (a hang, not a measure).
    int Wait(int seconds)
    {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
             std::chrono::steady_clock::now() < until;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string Out() const { return ReadText(out_.Folder() + "out"); }
    std::string Err() const { return ReadText(out_.Folder() + "err"); }

private:
    rsxtest::CTempFolder out_;
    pid_t pid_ = -1;
};

// True once `condition` holds, checked every 20 ms; false after a minute (a hang guard, not a measure).
bool Eventually(const std::function<bool()>& condition)
{
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < until;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// True once process `pid` (not a child of this one) is gone or a zombie.
bool ProcessGone(int pid)
{
    std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.compare(close + 1, 2, " Z") == 0;
}

TEST_F(ToolCommands, SignAndVerify)
{
    std::string file = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run", false);
    std::string out;
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 1);
    EXPECT_NE(out.find("not trusted (the file carries no signature)"), std::string::npos) << out;
    EXPECT_EQ(RunTool({"sign", "--key", signer + ".key", "--cert", signer + ".crt", file}, out), 0) << out;
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 0);
    EXPECT_NE(out.find(": trusted ("), std::string::npos) << out;
    Tamper(file);
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 1);
    EXPECT_NE(out.find("does not match"), std::string::npos) << out;
    EXPECT_EQ(RunTool({"sign", file}, out), 2);
}

TEST_F(ToolCommands, InstallRunsEachDriverAndChecksTheProgramFile)
{
    std::string prerequisite = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    std::string product = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string target = folder.Folder() + "target dir";
    std::string out;
    EXPECT_EQ(RunTool({"install", "--dir", target, skinFolder, prerequisite, product}, out), 0) << out;
    EXPECT_NE(out.find(prerequisite + ": started\n"), std::string::npos) << out;
    EXPECT_NE(out.find(product + ": started\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Brindlex Restorix: "), std::string::npos) << out;
    EXPECT_NE(out.find(target + "/Brindlex Restorix: installed\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(target + "/Brindlex Restorix"));

    // Untrusted: nothing is installed and the tool says so.
    std::string other = folder.Folder() + "other dir";
    Tamper(product);
    EXPECT_EQ(RunTool({"install", "--dir", other, skinFolder, product}, out), 1) << out;
    EXPECT_NE(out.find(other + "/Brindlex Restorix: missing\n"), std::string::npos) << out;
    EXPECT_NE(out.find(product + ": refused: "), std::string::npos) << out;
}

// A FIFO given as the installer is not waited on: verify and install refuse it at once.
TEST_F(ToolCommands, AFifoAsTheInstallerIsRefusedAtOnce)
{
    std::string fifo = downloads + "BrindlexRestorixSetup.run";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0700), 0);
    std::string out;
    EXPECT_EQ(RunTool({"verify", skinFolder, fifo}, out), 1);
    EXPECT_NE(out.find("not trusted (the file cannot be read (" + fifo + ": not a regular file))"), std::string::npos)
        << out;
    std::string target = folder.Folder() + "target dir";
    EXPECT_EQ(RunTool({"install", "--dir", target, skinFolder, fifo}, out), 1) << out;
    EXPECT_NE(out.find(target + "/Brindlex Restorix: missing\n"), std::string::npos) << out;
}

// The installer's exit status is its verdict: a failing installer over an earlier installation is a failed
// installation, whatever files exist; the prerequisite counts 0 and the restart codes as success, and a
// failure result it writes as failure. What an installer writes to its error stream goes nowhere.
TEST_F(ToolCommands, InstallJudgesEachInstallerByItsExitStatus)
{
    struct _tagCase {
        const char* what;
        const char* fixture;
        const char* name;
        const char* variable;  // set to `value` for the installer
        const char* value;
        int toolExit;
        const char* line;  // the installer's line after "FILE: "
    };
    const _tagCase cases[] = {
        {"product succeeds", RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run", "RSX_PRODUCT_EXIT_CODE", nullptr, 0,
         "started\n"},
        {"product fails over an earlier installation", RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run",
         "RSX_PRODUCT_EXIT_CODE", "1", 1, "started, failed: exit status 1\n"},
        {"prerequisite writes a failure result", RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run",
         "RSX_CHAINEE_PLAN", "fail", 1, "started, failed: exit status 0\n"},
    };
    std::string target = folder.Folder() + "target dir";
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier installation left the program file.
        std::filesystem::create_directories(target);
        rsxtest::WriteFile(target + "/Brindlex Restorix", "#!/bin/sh\n");
        user.Env().Set(c.variable, c.value ? std::optional<std::string>(c.value) : std::nullopt);
        std::string installer = SignedCopy(c.fixture, c.name);
        rsxtest::ProgramRun run = rsxtest::RunTool({"install", "--dir", target, skinFolder, installer});
        const std::string& out = run.out;
        EXPECT_EQ(run.exitCode, c.toolExit) << out;
        EXPECT_NE(out.find(installer + ": " + c.line), std::string::npos) << out;
        EXPECT_EQ(run.err.find("fixture"), std::string::npos) << "the installer wrote into the tool's streams";
        EXPECT_EQ(out.find(target + "/Brindlex Restorix: installed\n") != std::string::npos, c.toolExit == 0) << out;
        user.Env().Set(c.variable, std::nullopt);
    }
}

// SIGTERM or SIGINT while an installer runs that never ends: the tool ends the installer's process group
// (SIGKILL after the grace when it ignores SIGTERM), says it was interrupted and exits non-zero; the next run
// installs as usual.
TEST_F(ToolCommands, InstallEndsTheRunningInstallerOnSigtermOrSigint)
{
    struct _tagCase {
        int signal;
        bool ignoresTerm;
        const char* name;
    };
    const _tagCase cases[] = {{SIGTERM, false, "SIGTERM"}, {SIGINT, true, "SIGINT"}};
    std::string product = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string target = folder.Folder() + "target dir";
    user.Env().Set("RSX_PRODUCT_PID_FILE", pidFile);
    user.Env().Set("RSX_PRODUCT_HOLD_FILE", neverMade);
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pidFile);
        user.Env().Set("RSX_PRODUCT_IGNORE_TERM", c.ignoresTerm ? "1" : "0");
        CToolInBackground tool({"install", "--dir", target, skinFolder, product});
        ASSERT_GT(tool.Pid(), 0);
        ASSERT_TRUE(Eventually([&] { return InstallerPid() > 0; })) << "the installer never started";
        int installer = InstallerPid();
        ASSERT_EQ(kill(tool.Pid(), c.signal), 0);
        EXPECT_EQ(tool.Wait(60), 128 + c.signal) << tool.Out() << tool.Err();
        EXPECT_NE(tool.Err().find(std::string("install interrupted by ") + c.name), std::string::npos) << tool.Err();
        EXPECT_TRUE(ProcessGone(installer)) << "the installer outlived the tool";
    }
    user.Env().Set("RSX_PRODUCT_HOLD_FILE", std::nullopt);
    user.Env().Set("RSX_PRODUCT_IGNORE_TERM", std::nullopt);
    std::string out;
    EXPECT_EQ(RunTool({"install", "--dir", target, skinFolder, product}, out), 0) << out;
    EXPECT_NE(out.find(target + "/Brindlex Restorix: installed\n"), std::string::npos) << out;
}

// kill -9 of the tool while its installer runs: the installer dies with it. A later run that finds the
// installation lock held (here by a stand-in for an installer of an earlier run that lives on) starts no
// second installer and says why.
TEST_F(ToolCommands, InstallerEndsWithAKilledToolAndAHeldLockStartsNoSecond)
{
    std::string product = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string target = folder.Folder() + "target dir";
    user.Env().Set("RSX_PRODUCT_PID_FILE", pidFile);
    user.Env().Set("RSX_PRODUCT_HOLD_FILE", neverMade);
    {
        CToolInBackground tool({"install", "--dir", target, skinFolder, product});
        ASSERT_TRUE(Eventually([&] { return InstallerPid() > 0; })) << "the installer never started";
        int installer = InstallerPid();
        ASSERT_EQ(kill(tool.Pid(), SIGKILL), 0);
        EXPECT_EQ(tool.Wait(60), 128 + SIGKILL);
        EXPECT_TRUE(Eventually([&] { return ProcessGone(installer); })) << "the installer outlived the killed tool";
        if (!ProcessGone(installer))
            kill(installer, SIGKILL);
    }

    std::filesystem::remove(pidFile);
    user.Env().Set("RSX_PRODUCT_HOLD_FILE", std::nullopt);
    const std::string lockFile = WideToUtf8(CInstallPublic::Instance()->GetWorkDir()) + WideToUtf8(kInstallLockName);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        pause();
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(Eventually([&] {
        int fd = open(lockFile.c_str(), O_RDWR);
        bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            close(fd);
        return held;
    }));
    rsxtest::ProgramRun run = rsxtest::RunTool({"install", "--dir", target, skinFolder, product});
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("an installer started by an earlier setup is still running"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(pidFile)) << "a second installer was started";
}

} // namespace
