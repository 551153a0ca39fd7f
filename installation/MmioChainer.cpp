/*
 * Sets up the named section, events and mutex through which a chainee reports, then follows its
 * process until the flags or its exit settle the result. Create() fills the section with starting
 * values, and Run() loops over the stop flag, the process, the progress event and the section,
 * handing news to the observer and writing its answers back. The accessors share one view pointer
 * and size, check that size against the fields they need, and hold the mutex only for their own
 * access, so the observer is called without it.
 */
#include "installation/MmioChainer.h"

#include "installation/ChainerSection.h"
#include "platform/Process.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace ChainerSample {

class MmioChainerBase::CHold {
public:
    explicit CHold(CNamedMutex& mutex) : mutex_(mutex), held_(mutex.Lock()) {}
    ~CHold()
    {
        // A failed Lock() must not be paired with an Unlock(), hence the remembered result.
        if (held_)
            mutex_.Unlock();
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    CNamedMutex& mutex_;
    bool held_;
};

namespace {

// UTF-16 units of `text`, cut to leave room for the terminator within `units`.
std::u16string ToUtf16(const std::wstring& text, size_t units)
{
    std::u16string out;
    for (wchar_t c : text) {
        uint32_t cp = static_cast<uint32_t>(c);
        std::u16string unit;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            unit += static_cast<char16_t>(0xD800 + (cp >> 10));
            unit += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            // Pairs were handled above, so a value over 0xFFFF here lies beyond Unicode's range
            // and becomes the replacement character.
            unit += static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp);
        }
        // The whole unit is tested at once, so a pair is never split. With room for 4, two letters
        // and then a pair need 5 with the terminator, and the text ends after the letters.
        if (out.size() + unit.size() + 1 > units)
            break;
        out += unit;
    }
    return out;
}

} // namespace

MmioChainerBase::~MmioChainerBase()
{
    CloseObjects();
}

void MmioChainerBase::CloseObjects()
{
    progressEvent.Close();
    sendEvent.Close();
    mutex.Close();
    section.Close();
    // The pointer led into the section just closed; null makes the accessors return their defaults
    // instead of touching unmapped memory.
    view = nullptr;
    viewSize = 0;
}

void MmioChainerBase::Init(const std::wstring& eventName)
{
    if (!view)
        return;
    progressEvent.Create(eventName);
    sendEvent.Create(eventName + kSendSuffix);
    mutex.Create(eventName + kMutexSuffix);

    CHold hold(mutex);
    std::u16string name = ToUtf16(eventName, kEventNameUnits);
    if (viewSize >= kOffEventName + kEventNameUnits * 2) {
        // Clearing the whole field also supplies the terminator, since the cut name leaves at
        // least one unit free.
        std::memset(view + kOffEventName, 0, kEventNameUnits * 2);
        for (size_t i = 0; i < name.size(); ++i) {
            // Units are stored low byte first, whatever the byte order of the machine.
            view[kOffEventName + 2 * i] = static_cast<unsigned char>(name[i]);
            view[kOffEventName + 2 * i + 1] = static_cast<unsigned char>(name[i] >> 8);
        }
    }
    if (viewSize >= kNeedFlags) {
        view[kOffDownloadFinished] = 0;
        view[kOffInstallFinished] = 0;
    }
    if (viewSize >= kOffInstallAbort + 1) {
        view[kOffDownloadAbort] = 0;
        view[kOffInstallAbort] = 0;
    }
    if (viewSize >= kNeedResults) {
        // The pending value marks a result nobody has written yet; Run() relies on it to recognise
        // a chainee that ended without reporting.
        WriteU32(view, kOffDownloadResult, static_cast<uint32_t>(kE_PENDING));
        WriteU32(view, kOffInstallResult, static_cast<uint32_t>(kE_PENDING));
    }
    if (viewSize >= kNeedInternalError)
        WriteU32(view, kOffInternalError, 0);
    if (viewSize >= kNeedProgress) {
        view[kOffDownloadProgress] = 0;
        view[kOffInstallProgress] = 0;
    }
    if (viewSize > kOffVersion)
        view[kOffVersion] = 1;
    if (viewSize >= kNeedQuestion) {
        WriteU32(view, kOffMessageCode, 0);
        WriteU32(view, kOffMessageResponse, 0);
        WriteU32(view, kOffMessageDataLength, 0);
    }
}

bool MmioChainerBase::IsDone()
{
    if (!view || viewSize < kNeedFlags)
        return true;
    CHold hold(mutex);
    return view[kOffDownloadFinished] != 0 && view[kOffInstallFinished] != 0;
}

unsigned char MmioChainerBase::GetCombinedProgress()
{
    if (!view || viewSize < kNeedProgress)
        return 255;
    CHold hold(mutex);
    // Each half counts equally: a finished download (255) with an install at 100 gives 355 / 2 =
    // 177.
    return static_cast<unsigned char>((unsigned(view[kOffDownloadProgress]) + unsigned(view[kOffInstallProgress])) / 2);
}

HRESULT MmioChainerBase::GetResult()
{
    if (!view || viewSize < kNeedResults)
        return kS_FALSE;
    CHold hold(mutex);
    HRESULT install = static_cast<HRESULT>(ReadU32(view, kOffInstallResult));
    // An install result still pending also differs from S_OK, so it hides the download's result,
    // even a failure.
    return install != kS_OK ? install : static_cast<HRESULT>(ReadU32(view, kOffDownloadResult));
}

HRESULT MmioChainerBase::GetInternalResult()
{
    if (!view || viewSize < kNeedInternalError)
        return kS_FALSE;
    CHold hold(mutex);
    return static_cast<HRESULT>(ReadU32(view, kOffInternalError));
}

void MmioChainerBase::GetMessage(DWORD& code, std::unique_ptr<unsigned char[]>& data, DWORD& length)
{
    code = 0;
    data.reset();
    length = 0;
    if (!view || viewSize < kNeedQuestion)
        return;
    CHold hold(mutex);
    code = ReadU32(view, kOffMessageCode);
    if (code == 0)
        return;
    // The code is already set, so a question whose data is absent or does not fit still reaches
    // the observer, with null data.
    DWORD size = ReadU32(view, kOffMessageDataLength);
    // Compared without adding, so a huge length cannot wrap around.
    if (size == 0 || size > viewSize - kOffMessageData)
        return;
    data.reset(new unsigned char[size]);
    std::memcpy(data.get(), view + kOffMessageData, size);
    length = size;
}

void MmioChainerBase::SetMessageResponse(DWORD answer)
{
    if (view && viewSize >= kNeedAnswer) {
        CHold hold(mutex);
        // Clearing the code keeps Run() from putting the same question to the observer at the next
        // progress signal.
        WriteU32(view, kOffMessageCode, 0);
        WriteU32(view, kOffMessageResponse, answer);
    }
    // Signalled after the mutex is released, so a woken chainee need not wait for it, and also
    // when the view was too small to store an answer.
    sendEvent.Set();
}

MmioChainer::MmioChainer(const std::wstring& sectionName, size_t sectionSize, const std::wstring& eventName)
{
    Create(sectionName, sectionSize, eventName);
}

bool MmioChainer::Create(const std::wstring& sectionName, size_t sectionSize, const std::wstring& eventName)
{
    CloseObjects();
    if (section.Create(sectionName, sectionSize)) {
        view = section.View();
        viewSize = section.Size();
    }
    Init(eventName);
    return view != nullptr && progressEvent.IsOpen() && sendEvent.IsOpen() && mutex.IsOpen();
}

MmioChainer::~MmioChainer()
{
    // The base destructor runs next and closes the events and the mutex; its own Close() then
    // meets a section already closed.
    section.Close();
    view = nullptr;
    viewSize = 0;
}

void MmioChainer::Run(int pid, IProgressObserver& observer, const std::atomic<bool>* stop,
                      std::chrono::milliseconds grace)
{
    CProcessGroupStop ender(pid, grace);
    for (;;) {
        if (!view || IsDone())
            break;
        // Called again on every pass while stopping, because the step from SIGTERM to SIGKILL
        // depends on the time gone by; the short wait below keeps the passes coming.
        if (stop && stop->load())
            ender.Advance();
        // The process comes first, as it does in the wait set.
        int code = -1;
        // A process can be reaped only once, so the flag stops further attempts after the first
        // success.
        if (!processEnded_ && TryWaitProcess(pid, code)) {
            processEnded_ = true;
            exitCode_ = code;
        }
        if (processEnded_) {
            // The chainee may have set its flags after the check at the top of the loop and then
            // exited. In that case the next pass leaves the loop and reports its real result.
            if (!IsDone()) {
                HRESULT result = GetResult();
                observer.OnFinished(result == kE_PENDING ? kE_FAIL : result);
                return;
            }
            continue;
        }
        E_WAIT_RESULT wait = progressEvent.Wait(100);
        if (wait == WAIT_RESULT_FAILED) {
            // No usable event: fall back to looking at the process and the flags every 100 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (wait != WAIT_RESULT_SIGNALED)
            continue;
        observer.OnProgress(GetCombinedProgress());
        DWORD messageCode = 0;
        DWORD length = 0;
        std::unique_ptr<unsigned char[]> data;
        GetMessage(messageCode, data, length);
        if (messageCode != 0)
            SetMessageResponse(observer.OnMessage(messageCode, data.get(), length));
    }
    // Reached with the flags set or without a view; the process may still be running then, which
    // ProcessEnded() tells the caller.
    observer.OnFinished(GetResult());
}

} // namespace ChainerSample
