#include "platform/KillProcess.h"

#include "common/TextHelpers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// After SIGKILL, how long the ended processes are waited for so that their files are released.
constexpr std::chrono::milliseconds kAfterKill(1000);

struct _tagTarget {
    int pidfd = -1;
};

// The real and effective user ids of process `pid` from its status file; false when it cannot be read.
bool ProcessUsers(const std::string& pid, uid_t& real, uid_t& effective)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string key;
    while (status >> key) {
        if (key == "Uid:") {
            unsigned long r = 0, e = 0;
            if (!(status >> r >> e))
                return false;
            real = static_cast<uid_t>(r);
            effective = static_cast<uid_t>(e);
            return true;
        }
        status.ignore(4096, '\n');
    }
    return false;
}

// True when process `pid` runs the file `program` (whose identity is `wanted`, its canonical path `canonical`).
bool RunsProgram(const std::string& pid, const struct stat& wanted, bool haveWanted, const std::string& canonical)
{
    const std::string link = "/proc/" + pid + "/exe";
    struct stat running {};
    if (haveWanted && stat(link.c_str(), &running) == 0 && running.st_dev == wanted.st_dev &&
        running.st_ino == wanted.st_ino)
        return true;
    // A program file replaced or deleted while it runs still counts under its path.
    char buffer[4096];
    ssize_t length = readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    if (length <= 0 || canonical.empty())
        return false;
    std::string target(buffer, static_cast<size_t>(length));
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return target == canonical;
}

// Every listed process that has not ended within `wait`; the ended ones are closed and dropped.
void WaitForEnd(std::vector<_tagTarget>& targets, std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    while (!targets.empty()) {
        std::vector<pollfd> fds;
        for (const _tagTarget& target : targets)
            fds.push_back({target.pidfd, POLLIN, 0});
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return;
        std::vector<_tagTarget> running;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (fds[i].revents != 0)
                close(targets[i].pidfd);
            else
                running.push_back(targets[i]);
        }
        targets.swap(running);
    }
}

bool Signal(const _tagTarget& target, int sig)
{
    return syscall(SYS_pidfd_send_signal, target.pidfd, sig, nullptr, 0) == 0;
}

} // namespace

int EndProgramInstances(const std::wstring& programPath, std::chrono::milliseconds grace)
{
    const std::string path = WideToUtf8(programPath);
    if (path.empty() || path[0] != '/')
        return 0;
    struct stat wanted {};
    const bool haveWanted = stat(path.c_str(), &wanted) == 0;
    std::string canonical = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        canonical = resolved;
        std::free(resolved);
    } else if (char* folder = realpath(path.substr(0, path.rfind('/') + 1).c_str(), nullptr)) {
        // The file is gone (deleted while its copies run): its folder still resolves.
        canonical = std::string(folder) + path.substr(path.rfind('/'));
        std::free(folder);
    }

    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    const uid_t me = getuid();
    const pid_t self = getpid();
    std::vector<_tagTarget> targets;
    while (dirent* entry = readdir(proc)) {
        std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t number = static_cast<pid_t>(std::atol(pid.c_str()));
        if (number == self)
            continue;
        // Held before the checks: the id cannot pass to another process while we look and signal.
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, number, 0));
        if (pidfd < 0)
            continue;
        uid_t real = 0, effective = 0;
        if (!ProcessUsers(pid, real, effective) || real != me || effective != me ||
            !RunsProgram(pid, wanted, haveWanted, canonical)) {
            close(pidfd);
            continue;
        }
        targets.push_back({pidfd});
    }
    closedir(proc);

    std::vector<_tagTarget> signalled;
    for (const _tagTarget& target : targets) {
        if (Signal(target, SIGTERM))
            signalled.push_back(target);
        else
            close(target.pidfd);
    }
    const int count = static_cast<int>(signalled.size());
    WaitForEnd(signalled, grace);
    for (const _tagTarget& target : signalled)
        Signal(target, SIGKILL);
    WaitForEnd(signalled, kAfterKill);
    for (const _tagTarget& target : signalled)
        close(target.pidfd);
    return count;
}
