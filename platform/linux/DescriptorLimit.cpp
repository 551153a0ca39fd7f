/*
 * Raises the soft limit on open descriptors to the hard limit and keeps the first original pair
 * for use with child processes.
 */
#include "platform/DescriptorLimit.h"

#include "platform/linux/ChildSpawn.h"

#include <atomic>
#include <sys/resource.h>

namespace {

std::atomic<bool> gRaised{false};
std::atomic<unsigned long long> gOriginalSoft{0}, gOriginalHard{0};

} // namespace

bool RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return false;
    // A later raise must not replace the first pair. gRaised is set last, so a thread that sees it
    // true also sees both values.
    if (!gRaised.load()) {
        gOriginalSoft = limit.rlim_cur;
        gOriginalHard = limit.rlim_max;
        gRaised = true;
    }
    return true;
}

bool DescriptorLimitForChildren(unsigned long long& soft, unsigned long long& hard)
{
    if (!gRaised.load())
        return false;
    soft = gOriginalSoft.load();
    hard = gOriginalHard.load();
    return true;
}
