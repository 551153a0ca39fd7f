#pragma once
// The process-wide totals of the planned downloads. The download window's planning is the only writer; the
// controller's report loop reads them. They are atomics because a retry may plan while an old loop still runs.
#include <atomic>
#include <cstdint>

struct _tagDownloadTotals {
    std::atomic<uint32_t> totalBytes{0};  // sum of the planned files' sizes (wraps like the 32-bit sum it is)
    std::atomic<int> fileCount{0};        // number of planned files
    std::atomic<float> fileWeight{1.0f};  // 1 / fileCount after each planned file; 1 before any
};

// The shared totals. Never null; lives until process exit.
_tagDownloadTotals& DownloadTotals();
