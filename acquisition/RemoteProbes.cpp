/*
 * Spreads the probes over the calling thread and some helpers, which all draw the next index from
 * one shared counter, so a slow address holds up just the thread that took it.
 */
#include "acquisition/RemoteProbes.h"

#include "common/JoiningThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

std::vector<_tagRemoteFile> ProbeRemoteFiles(const std::vector<std::string>& addresses, size_t parallel,
                                             const std::function<bool()>& keepGoing, CConnectionPool* connections)
{
    std::vector<_tagRemoteFile> results(addresses.size());
    std::atomic<size_t> next{0};
    auto probeNext = [&] {
        for (;;) {
            // The atomic increment gives each index to one thread, so the result slots are written
            // without a lock.
            size_t i = next++;
            if (i >= addresses.size() || (keepGoing && !keepGoing()))
                return;
            results[i] = ProbeRemoteFile(addresses[i], connections);
        }
    };
    // Three addresses with `parallel` 8 give 3, meaning two new threads plus the caller.
    const size_t helpers = std::min(std::max<size_t>(parallel, 1), addresses.size());
    std::vector<std::unique_ptr<CJoiningThread>> threads;
    try {
        for (size_t k = 1; k < helpers; ++k)
            threads.push_back(std::make_unique<CJoiningThread>(probeNext));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those that started and this one probe the rest.
    }
    probeNext();
    // The lambda refers to this function's locals, so the threads must end before it returns.
    for (const auto& thread : threads)
        thread->Join();
    return results;
}
