/*
 * Holds what the installer drivers have in common, their recorded outcome and worker thread, and
 * the registry that makes a driver from a spec. A spec is split into class name and label, the
 * name selects a creator, and the creator builds the driver with the context it obtains at that
 * moment. Outcomes are stored so that other threads can read them: atomics for the plain values, a
 * mutex for the reason text.
 */
#include "installation/OLInteract.h"

#include "common/Singleton.h"
#include "install_context/InstallPublic.h"
#include "installation/ConfigOLInteract.h"
#include "installation/InnosetupOLInteract.h"

IOLInteract::IOLInteract(const std::wstring& installerPath, const std::wstring& progressFile,
                         const std::wstring& label, const ProgressCallback& onProgress)
    : installerPath(installerPath), progressFile(progressFile), label(label), onProgress(onProgress)
{
}

void IOLInteract::WaitFinished()
{
    // A driver that started no thread, or whose thread was joined before, passes straight through,
    // so repeated calls do no harm.
    if (worker.joinable())
        worker.join();
}

std::wstring IOLInteract::DisplayName() const { return label.empty() ? installerPath : label; }

void IOLInteract::RecordStart(E_START_OUTCOME outcome, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> guard(startLock);
        startReason = reason;
    }
    startOutcome = outcome;
    // Only a busy lock counts as a failed installation here; a refused or failed start leaves the
    // result at INSTALL_NOT_RUN.
    if (outcome == START_BUSY)
        installResult = INSTALL_FAILED;
}

void IOLInteract::RecordExit(int status, bool succeeded)
{
    // The status is stored before the result, so a thread that sees the new result also finds the
    // status that goes with it.
    exitStatus = status;
    installResult = succeeded ? INSTALL_SUCCEEDED : INSTALL_FAILED;
}

std::string IOLInteract::GetStartReason() const
{
    std::lock_guard<std::mutex> guard(startLock);
    return startReason;
}

// Wraps the reference in a function, so both kinds of registry share the constructor below; only
// the address is kept.
OLInteractFactory::OLInteractFactory(CInstallPublic& context)
    : OLInteractFactory([shared = &context]() -> CInstallPublic& { return *shared; })
{
}

OLInteractFactory::OLInteractFactory(const std::function<CInstallPublic&()>& context)
{
    // The creator keeps the function, not its answer, and calls it for each driver, so a context
    // replaced later reaches the drivers made after that.
    creators_[L"CConfigOLInteract"] = [context](const std::wstring& installerPath, const std::wstring& progressFile,
                                                const std::wstring& label, const ProgressCallback& onProgress) {
        return static_cast<IOLInteract*>(
            new CConfigOLInteract(context(), installerPath, progressFile, label, onProgress));
    };
    creators_[L"CCInnosetupOLInteract"] = [context](const std::wstring& installerPath,
                                                    const std::wstring& progressFile, const std::wstring& label,
                                                    const ProgressCallback& onProgress) {
        return static_cast<IOLInteract*>(
            new CCInnosetupOLInteract(context(), installerPath, progressFile, label, onProgress));
    };
}

OLInteractFactory* OLInteractFactory::Instance()
{
    // Made on first use when no run has published its own; its drivers get the shared context as it is when
    // each driver is made (tests replace the context).
    return CSingletonHolder<OLInteractFactory>::Instance(
        [] { return new OLInteractFactory([]() -> CInstallPublic& { return *CInstallPublic::Instance(); }); });
}

void SplitDriverSpec(const std::wstring& spec, std::wstring& className, std::wstring& label)
{
    // A comma in first place leaves the whole text as the class name.
    size_t comma = spec.find(L',');
    if (comma == std::wstring::npos || comma == 0) {
        className = spec;
        label.clear();
        return;
    }
    // Only the first comma separates, and nothing is trimmed: "A, b,c" gives class "A" and label "
    // b,c".
    className = spec.substr(0, comma);
    label = spec.substr(comma + 1);
}

std::unique_ptr<IOLInteract> OLInteractFactory::CreateOLInteract(const std::wstring& spec,
                                                                 const std::wstring& progressFile,
                                                                 const std::wstring& installerPath,
                                                                 const ProgressCallback& onProgress)
{
    std::wstring className;
    std::wstring label;
    SplitDriverSpec(spec, className, label);
    OLInteractCreator creator;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = creators_.find(className);
        if (it == creators_.end())
            return nullptr;
        // Copied so that a concurrent Register() can replace the entry while this creator runs. An
        // entry registered with an empty function yields null below.
        creator = it->second;
    }
    // The creator runs outside the lock: a driver's construction may take time (the chainer's named objects).
    return std::unique_ptr<IOLInteract>(creator ? creator(installerPath, progressFile, label, onProgress) : nullptr);
}

void OLInteractFactory::Register(const std::wstring& className, const OLInteractCreator& creator)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Replacing an entry affects later lookups only; drivers already made are left alone.
    creators_[className] = creator;
}
