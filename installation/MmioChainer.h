#pragma once
// The chainer side of the .NET Framework setup chainer protocol: a named section the chainee writes its
// progress, results and questions into, a progress event it signals, a send event we signal after answering,
// and a mutex held around every access to the section. The layout is in ChainerSection.h.
#include "platform/NamedSync.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using HRESULT = int32_t;
using DWORD = uint32_t;

namespace ChainerSample {

class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    // Combined progress of the chainee, 0 to 255.
    virtual void OnProgress(unsigned char progress) = 0;
    // The chainee has finished or its process has ended; `result` is its result (E_FAIL when it wrote none).
    virtual void OnFinished(HRESULT result) = 0;
    // A question from the chainee; `data` (owned by the caller, valid during the call, null when the question
    // has none) holds `length` bytes. Returns the answer.
    virtual DWORD OnMessage(DWORD code, const void* data, DWORD length) = 0;
};

// The section's view with its named objects. Every access holds the mutex for one field group and checks the
// view is large enough; a missing or small view gives the defaults (done, progress 255, result S_FALSE, no
// question, no answer written).
class MmioChainerBase {
public:
    // Unmaps the view and closes the events and the mutex (their names go with them).
    virtual ~MmioChainerBase();

    // Both finished flags set; true without a view.
    bool IsDone();
    // (downloadProgress + installProgress) / 2, integer division.
    unsigned char GetCombinedProgress();
    // installResult when it is not S_OK, else downloadResult.
    HRESULT GetResult();
    HRESULT GetInternalResult();
    // The pending question: its code (0 for none) and a copy of its data (null and 0 when it has none or the
    // view does not hold it). The caller owns the copy.
    void GetMessage(DWORD& code, std::unique_ptr<unsigned char[]>& data, DWORD& length);
    // Clears the question, stores the answer and signals the send event.
    void SetMessageResponse(DWORD answer);

protected:
    MmioChainerBase() = default;
    // Creates the events and the mutex under `eventName` and writes the initial section (when there is a view).
    void Init(const std::wstring& eventName);
    // Unmaps the view and closes the events, the mutex and the section; nothing is held afterwards.
    void CloseObjects();

    CNamedSection section;
    CNamedEvent progressEvent;
    CNamedEvent sendEvent;
    CNamedMutex mutex;
    unsigned char* view = nullptr;
    size_t viewSize = 0;

private:
    // Holds the mutex for one field group; a mutex abandoned by a dead chainee counts as held.
    class CHold;
};

class MmioChainer : public MmioChainerBase {
public:
    // Holds no objects until Create(); until then it has no view and reports defaults.
    MmioChainer() = default;
    // Creates the objects at once, as Create() does.
    MmioChainer(const std::wstring& sectionName, size_t sectionSize, const std::wstring& eventName);
    // Removes this chainer's objects, never another's.
    ~MmioChainer() override;

    // Creates the section (`sectionSize` bytes), the progress and send events and the mutex (named after
    // `eventName`) and initialises the section with the progress event's name. A name that is taken is not
    // reused: false then, with no view (the chainer reports defaults). Objects of an earlier Create() go first.
    bool Create(const std::wstring& sectionName, size_t sectionSize, const std::wstring& eventName);

    // Follows the chainee process `pid` until both finished flags are set or the process has ended, reporting
    // to `observer`; returns after its OnFinished. Reaps the process when it ended. Once `stop` (when given) is
    // true, the chainee's process group is ended (SIGTERM, SIGKILL `grace` later); the run then returns once
    // the process has ended or the flags are set.
    void Run(int pid, IProgressObserver& observer, const std::atomic<bool>* stop = nullptr,
             std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    // True when Run saw the process end; its exit code is then in ExitCode().
    bool ProcessEnded() const { return processEnded_; }
    int ExitCode() const { return exitCode_; }

private:
    bool processEnded_ = false;
    int exitCode_ = -1;
};

} // namespace ChainerSample
