/*
 * Running a driver calls its stored action first and, only if that succeeds, reports the stored
 * percentages in order. The creator function keeps the same action and percentages inside a
 * lambda, so one registration can serve many installs.
 */
#include "tests/installation/StandInDriver.h"

#include <utility>

CStandInDriver::CStandInDriver(const std::wstring& installerPath, const std::wstring& progressFile,
                               const std::wstring& label, const ProgressCallback& onProgress, Action action,
                               std::vector<double> reports)
    : IOLInteract(installerPath, progressFile, label, onProgress), action_(std::move(action)),
      reports_(std::move(reports))
{
}

bool CStandInDriver::Run()
{
    if (!action_(installerPath))
        return false;
    if (onProgress) {
        for (double percent : reports_)
            onProgress(label, percent);
    }
    return true;
}

OLInteractCreator StandInDriverCreator(CStandInDriver::Action action, std::vector<double> reports)
{
    return [action = std::move(action), reports = std::move(reports)](
               const std::wstring& installer, const std::wstring& progress, const std::wstring& label,
               const ProgressCallback& onProgress) -> IOLInteract* {
        // Copied, not moved: the creator may be called again, and each driver needs its own action
        // and figures.
        return new CStandInDriver(installer, progress, label, onProgress, action, reports);
    };
}
