#include "platform/Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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
    // posix_spawn reports a failed exec only through the child's exit status; check the program first so a
    // missing or non-executable file is a failed start, as the callers expect.
    if (access(start.argv[0].c_str(), X_OK) != 0)
        return -1;
    if (!start.workingFolder.empty() && access(start.workingFolder.c_str(), X_OK) != 0)
        return -1;

    std::vector<char*> argv;
    for (const auto& arg : start.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (start.hidden) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (!start.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, start.workingFolder.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal dispositions and an empty mask, whatever this process changed.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

int WaitProcess(int pid)
{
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
    if (r != pid)
        return false;
    exitCode = ExitCodeOf(status);
    return true;
}

bool MakeExecutableForOwner(const std::string& path, std::string& error)
{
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
