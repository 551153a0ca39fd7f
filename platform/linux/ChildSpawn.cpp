#include "platform/linux/ChildSpawn.h"

#include "platform/linux/NamedObjectHandover.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only. Never returns.
[[noreturn]] void RunChild(const _tagChildSpawn& spawn, char* const* argv, const rlimit* limit, int reportFd,
                           const std::vector<int>* handed, pid_t starter)
{
    // Handlers of this process mean nothing in the child; dispositions go back to the default before any
    // signal is let through.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    if (spawn.ownProcessGroup && setpgid(0, 0) != 0)
        goto failed;
    if (spawn.deathSignal != 0) {
        if (prctl(PR_SET_PDEATHSIG, spawn.deathSignal) != 0)
            goto failed;
        // The starter may have died between the fork and the line above: then nobody would ever send it.
        if (getppid() != starter)
            _exit(128 + spawn.deathSignal);
    }
    if (limit)
        setrlimit(RLIMIT_NOFILE, limit);
    for (int target = 0; target < 3; ++target) {
        const _tagChildStdio& io = spawn.stdio[target];
        int fd = -1;
        if (io.kind == _tagChildStdio::DEV_NULL)
            fd = open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
        else if (io.kind == _tagChildStdio::FROM_FD)
            fd = io.fd;
        else
            continue;
        if (fd < 0)
            goto failed;
        if (fd == target) {
            // dup2 onto itself would keep close-on-exec set.
            if (fcntl(fd, F_SETFD, 0) != 0)
                goto failed;
        } else {
            if (dup2(fd, target) < 0)
                goto failed;
            if (io.kind == _tagChildStdio::DEV_NULL)
                close(fd);
        }
    }
    if (handed) {
        for (int fd : *handed) {
            if (fcntl(fd, F_SETFD, 0) != 0)
                goto failed;
        }
    }
    for (int fd : spawn.inherit) {
        if (fcntl(fd, F_SETFD, 0) != 0)
            goto failed;
    }
    if (!spawn.workingFolder.empty() && chdir(spawn.workingFolder.c_str()) != 0)
        goto failed;
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv, environ);
failed:
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

} // namespace

pid_t SpawnChild(const _tagChildSpawn& spawn)
{
    if (spawn.argv.empty() || spawn.argv[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    // Everything the child uses is made before the fork: it may not allocate.
    std::vector<char*> argv;
    for (const auto& arg : spawn.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    rlimit limit{};
    unsigned long long soft = 0, hard = 0;
    const bool restore = DescriptorLimitForChildren(soft, hard);
    limit.rlim_cur = static_cast<rlim_t>(soft);
    limit.rlim_max = static_cast<rlim_t>(hard);

    // The child tells why its exec failed through this pipe; a successful exec closes it empty.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    // No signal reaches the child while it still runs this process's handlers.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::unique_ptr<CNamedObjectHandover> handover;
    if (spawn.handNamedObjects)
        handover = std::make_unique<CNamedObjectHandover>();
    const pid_t starter = getpid();
    pid_t pid = fork();
    if (pid == 0)
        RunChild(spawn, argv.data(), restore ? &limit : nullptr, report[1],
                 handover ? &handover->Descriptors() : nullptr, starter);
    // Set from both sides, so that the group exists before anyone signals it (the child's exec then makes
    // this call fail harmlessly).
    if (pid > 0 && spawn.ownProcessGroup)
        setpgid(pid, pid);
    int forkError = errno;
    handover.reset();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        errno = forkError;
        return -1;
    }
    int childError = 0;
    ssize_t got;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errno = childError;
        return -1;
    }
    return pid;
}
