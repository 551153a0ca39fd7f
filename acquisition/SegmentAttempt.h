#pragma once
// One attempt of a segment: one ranged request whose body lands in the segment's part file. The segment job
// (CDownloadFile) runs attempts one after another on its worker thread and decides from how each one ended
// whether to finish, resume, pause or count a failure. Only the segment job uses this header.
#include <cstdint>

class CDownloadFile;

// The failure code of an attempt that stored data without finishing: nothing to count, the next one resumes.
inline constexpr int kAttemptNoFailure = 0;

// How an attempt ended: the part file holds the whole segment, or the failure to count (a libcurl code;
// kAttemptNoFailure when the attempt stored data and the next one resumes).
struct _tagAttemptEnd {
    bool done = false;
    int failure = kAttemptNoFailure;
    int64_t retryAfter = 0;  // seconds the server asked to wait before the next request (503 or 429)
};

// Runs one attempt of `job` on the calling thread, which must be the job's worker: opens (or restarts) its
// part file, asks the server for the bytes the part file lacks and appends them, keeping the job's progress
// figures and last write error current and calling its onProgress. The transfer handle and the part file are
// released before it returns. Ends early, without a failure of its own, once the job's stop flag is set.
_tagAttemptEnd RunSegmentAttempt(CDownloadFile& job);
