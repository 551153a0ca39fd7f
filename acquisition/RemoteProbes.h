#pragma once
// The size probes of a manifest's files, several at once: one after another, twenty files cost twenty round
// trips to a distant server before the first byte of any of them.
#include "acquisition/Manifest.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// HEAD requests under way at once: the eight transfers a run holds at most, so the segments that follow find as
// many warm connections in the run's pool.
inline constexpr size_t kParallelProbes = 8;

// Probes every address (ProbeRemoteFile, on connections of `connections` when given), up to `parallel` at once (0 counts as 1): the caller's thread and
// threads this call starts and joins before it returns. Result i belongs to addresses[i], whatever order the
// answers came in; nothing is stored, so the caller applies the results in its own order. `keepGoing`, when
// given, is asked before each probe on the probing threads (so it must be thread-safe); once it answers false
// no further probe starts and the results not probed stay {0, -1}. Blocks until every probe has ended.
std::vector<_tagRemoteFile> ProbeRemoteFiles(const std::vector<std::string>& addresses, size_t parallel,
                                             const std::function<bool()>& keepGoing = {},
                                             CConnectionPool* connections = nullptr);
