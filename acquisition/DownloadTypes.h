#pragma once
// The records and values that pass between the download jobs, the pipeline controller and the download window.
#include <string>

// Steps of a run, carried by the controller's step and error signals.
enum E_MSG_STEP : int {
    MSG_STEP_INSTALL_BEGIN = 1,      // every file is on disk; also sent with every download failure
    MSG_STEP_INSTALL_SUCCEEDED = 2,  // the drivers ran and the installed program exists
    MSG_STEP_INSTALL_FAILED = 3,     // the drivers ran and the installed program is missing
    MSG_STEP_DOWNLOAD_FINISHED = 4,  // every job is done; merging starts
};

// Where the controller stands; held in an atomic int.
enum PipelineStage : int {
    STAGE_DOWNLOADING = 1,
    STAGE_INSTALLING = 2,
    STAGE_IDLE = 3,
    STAGE_DOWNLOADED = 4,
    STAGE_FINISHED = 5,
};

inline constexpr int INFO_KIND_DOWNLOAD = 1;
inline constexpr int INFO_KIND_INSTALL = 2;

// One progress record; copied by value, every receiver keeps its own copy. Like every plain record it keeps the
// established _tag name, although names with a leading underscore are reserved at global scope (see README).
struct _tagDownloadInfo {
    std::string url;           // address of the reporting job; empty in the controller's reports
    std::wstring statusText;   // shown in place of the time-left text when not empty
    double percent = 0.0;      // 0 to 100
    std::string speedText;     // "%.2f%s/s"
    std::string timeLeftText;  // "%02d:%02d:%02d"
    int segmentIndex = 0;
    int kind = INFO_KIND_DOWNLOAD;
};
