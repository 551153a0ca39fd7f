/*
 * Starts programs, waits for them, stops them, or puts another program in place of this process.
 * StartProcess checks its input and fills a _tagChildSpawn for SpawnChild; the resulting pid goes
 * to one of the waiting functions, which reap the child and share ExitCodeOf. Once one of them has
 * reaped the child, the pid is spent and must not be waited for or signalled again.
 * WaitProcessUnless drives CProcessGroupStop step by step from its loop.
 */
#include "platform/Process.h"

#include "platform/FolderLock.h"
#include "platform/linux/ChildSpawn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

// A child ended by a signal gives 128 plus the signal's number, as shells report it: SIGKILL, 9,
// gives 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int StartProcess(const _tagProcessStart& start)
{
    if (start.argv.empty() || start.argv[0].empty())
        return -1;
    // A missing or non-executable program, or a missing working folder, is a failed start before any fork.
    if (access(start.argv[0].c_str(), X_OK) != 0)
        return -1;
    if (!start.workingFolder.empty() && access(start.workingFolder.c_str(), X_OK) != 0)
        return -1;

    _tagChildSpawn spawn;
    spawn.argv = start.argv;
    spawn.workingFolder = start.workingFolder;
    spawn.handNamedObjects = true;
    if (start.hidden || start.installer) {
        spawn.stdio[0].kind = _tagChildStdio::DEV_NULL;
        spawn.stdio[1].kind = _tagChildStdio::DEV_NULL;
    }
    // An installer gets its own group because CProcessGroupStop signals -pid, which addresses the
    // process group of that number.
    if (start.installer) {
        spawn.stdio[2].kind = _tagChildStdio::DEV_NULL;
        spawn.ownProcessGroup = true;
        spawn.deathSignal = SIGKILL;
    }
    if (start.sharedLock && start.sharedLock->NativeHandle() >= 0)
        spawn.inherit.push_back(start.sharedLock->NativeHandle());
    return static_cast<int>(SpawnChild(spawn));
}

int WaitProcess(int pid)
{
    // waitpid takes zero or a negative pid to mean a set of children, so neither is let through.
    if (pid <= 0)
        return -1;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid)
            return ExitCodeOf(status);
        if (r < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

bool TryWaitProcess(int pid, int& exitCode)
{
    if (pid <= 0)
        return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A child still running and a failed wait look alike to the caller; `exitCode` is left alone
    // in both cases.
    if (r != pid)
        return false;
    exitCode = ExitCodeOf(status);
    return true;
}

std::string ReplaceProcess(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return "no program named";
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // A successful execv does not return and discards unwritten stdio buffers, so they are flushed
    // first.
    std::fflush(nullptr);
    execv(args[0], args.data());
    return std::strerror(errno);
}

// Does not wait: the first call sends SIGTERM, a later one SIGKILL once `grace_` has passed, and
// further calls do nothing. The owner has to keep calling.
void CProcessGroupStop::Advance()
{
    if (pid_ <= 0 || killSent_)
        return;
    if (!termSent_) {
        kill(-pid_, SIGTERM);
        termSent_ = true;
        termAt_ = std::chrono::steady_clock::now();
        return;
    }
    if (std::chrono::steady_clock::now() - termAt_ >= grace_) {
        kill(-pid_, SIGKILL);
        killSent_ = true;
    }
}

int WaitProcessUnless(int pid, const std::atomic<bool>& stop, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return -1;
    // The child's pidfd wakes the wait the moment it ends; without one (an old kernel) the wait polls.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    CProcessGroupStop ender(pid, grace);
    int code = -1;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Leaves before Advance can run, so no signal goes to a pid that has just been reaped.
        if (r == pid) {
            code = ExitCodeOf(status);
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        if (stop.load())
            ender.Advance();
        if (pidfd >= 0) {
            pollfd ready{pidfd, POLLIN, 0};
            // The pidfd reports only the child's end, so the 50 ms limit bounds how late a change
            // of `stop` is noticed.
            poll(&ready, 1, 50);
        } else {
            usleep(50 * 1000);
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return code;
}

bool MakeExecutableForOwner(const std::string& path, std::string& error)
{
    // The mode is checked and changed through one descriptor, so both concern the same file even
    // if the path is replaced meanwhile. A mode of 0644 becomes 0744.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok)
        error = std::string("cannot read its mode: ") + std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
        ok = false;
    } else if ((info.st_mode & S_IXUSR) == 0 && fchmod(fd, (info.st_mode & 07777) | S_IXUSR) != 0) {
        error = std::string("cannot make it executable: ") + std::strerror(errno);
        ok = false;
    }
    close(fd);
    return ok;
}
