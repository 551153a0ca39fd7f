#pragma once
// The part-file merger: joins the part files of finished downloads into their target files on a thread of its own.
#include <boost/signals2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using MergedFiles = std::map<std::wstring, std::wstring>;

// The later parts move into their target in steps of this size, each freed in its part once copied: a merge
// needs room for the file and one step. Also the buffer's size where the system cannot copy directly.
inline constexpr uint64_t kMergeStepBytes = 4 << 20;

// Why a merge stopped short: the target it was joining, the system's error number (ENOSPC for a full disk,
// EINVAL for a part that is no regular file) and the bytes of that target still to be joined. error 0: none.
struct _tagMergeFault {
    std::wstring target;
    int error = 0;
    uint64_t bytesLeft = 0;
};

// The part-file merger (the name is the established one; it is no stream).
class CFStream {
public:
    // A merger with no merge under way.
    CFStream() = default;
    // The process-wide merger: the run's while it is under way, else created on first use. Never null.
    static CFStream* Instance();
    // A lease on the merger when it exists, else null; never creates it. The merger outlives the lease.
    static std::shared_ptr<CFStream> Existing();
    // Unpublishes the merger, waits for its leases, deletes it (joining a merge that still runs); a later
    // Instance() makes a new one.
    static void DestroyInstance();

    ~CFStream();
    CFStream(const CFStream&) = delete;
    CFStream& operator=(const CFStream&) = delete;

    // Takes a copy of `parts` (target path -> part path, the parts of one target in segment order), makes
    // `onMerged` the one receiver of the result, waits for an earlier merge and starts merging. Returns true.
    bool Merge(const std::multimap<std::wstring, std::wstring>& parts,
               const std::function<void(const MergedFiles&)>& onMerged);
    // Waits for a merge that still runs.
    void WaitMerge();
    // Why the last finished merge stopped short; error 0 when it joined every target. Any thread.
    _tagMergeFault GetLastFault() const;

    // Emitted once per merge on the merge thread: every target processed (also one whose merge failed)
    // mapped to its last part path. A target whose parts could not all be joined is deleted before: only whole
    // targets exist when this is emitted. Parts are opened without following links: a part that is no regular
    // file fails its target. The later parts are appended to the first one's file step by step, each step
    // freed in its part as it goes, so a merge needs little more room than the file itself.
    boost::signals2::signal<void(const MergedFiles&)> merged;

private:
    void MergeThread();
    // Joins `count` parts starting at `first` into their target; the fault when it fails.
    _tagMergeFault JoinTarget(std::multimap<std::wstring, std::wstring>::const_iterator first, size_t count);

    std::wstring currentTarget;
    std::multimap<std::wstring, std::wstring> parts;
    std::thread mergeThread;
    std::mutex mergeLock;  // serialises Merge and WaitMerge
    boost::signals2::connection receiver;
    mutable std::mutex faultLock;  // lastFault
    _tagMergeFault lastFault;
};
