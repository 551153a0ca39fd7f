// Runs a program with a lowered limit on open descriptors, soft and hard alike, so that the program cannot
// raise it again. Usage: rsx_fixture_fd_limit_launcher LIMIT PROGRAM [ARGS...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIMIT PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::strtoull(argv[1], nullptr, 10));
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::fprintf(stderr, "setrlimit: %s\n", std::strerror(errno));
        return 2;
    }
    execv(argv[2], argv + 2);
    std::fprintf(stderr, "cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
