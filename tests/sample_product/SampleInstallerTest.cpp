// The sample product's installer, run as the setup runs it, in a folder where the program file cannot be
// written whole: it fails, and leaves no partial program file behind.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the sample installer into `folder` with every write past `fileLimit` bytes refused (EFBIG; 0: no
// limit); returns its exit status (128 + signal).
int RunInstaller(const std::string& folder, const std::string& work, rlim_t fileLimit)
{
    std::string program = rsxtest::BinaryDir() + "/bin/sample_product/BrindlexRestorixSetup.run";
    std::vector<std::string> args = {program,
                                     "/progress=" + work + "progress.txt",
                                     "/VERYSILENT",
                                     "/LOG=" + work + "Innosetuplog.txt",
                                     "/NORESTART",
                                     "/DIR=" + folder,
                                     "/LANG=english",
                                     "/agreeImprove=0",
                                     "/online"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (fileLimit != 0) {
            rlimit limit{fileLimit, fileLimit};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SampleInstaller, AProgramFileThatCannotBeWrittenWholeLeavesNothingBehind)
{
    rsxtest::CIsolatedUser user;
    user.Env().Set("RSX_SAMPLE_INSTALL_MS", "0");
    rsxtest::CTempFolder work{"rsx-sample-work"};
    struct _tagCase {
        const char* what;
        bool smallDisk;   // the folder is a 16 KiB file system that fills up
        rlim_t fileLimit; // the largest file the installer may write
    };
    const _tagCase cases[] = {
        {"a full disk", true, 0},
        {"a file size limit", false, 16 * 1024},
    };
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        rsxtest::CTempFolder folder{"rsx-sample-target"};
        std::string target = folder.Folder() + "Brindlex Restorix";
        std::unique_ptr<rsxtest::CSmallTmpfs> disk;
        if (c.smallDisk) {
            disk = std::make_unique<rsxtest::CSmallTmpfs>(target, 16);
            if (!disk->Mounted()) {
                std::printf("skipped \"%s\": mounting a small file system needs root\n", c.what);
                continue;
            }
        }
        EXPECT_EQ(RunInstaller(target, work.Folder(), c.fileLimit), 1);
        EXPECT_FALSE(fs::exists(target + "/Brindlex Restorix.installing")) << "the partial program file stayed";
        EXPECT_FALSE(fs::exists(target + "/Brindlex Restorix"));
    }
}

} // namespace
