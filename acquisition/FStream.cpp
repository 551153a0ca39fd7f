#include "acquisition/FStream.h"

#include "common/FileHelpers.h"
#include "common/Singleton.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <vector>

namespace {

using Holder = CSingletonHolder<CFStream>;

uint64_t SizeOrZero(const std::wstring& path)
{
    int64_t size = GetFileSize(path);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

} // namespace

CFStream* CFStream::Instance() { return Holder::Instance(); }
std::shared_ptr<CFStream> CFStream::Existing() { return Holder::Existing(); }
void CFStream::DestroyInstance() { Holder::Destroy(); }

CFStream::~CFStream() { WaitMerge(); }

bool CFStream::Merge(const std::multimap<std::wstring, std::wstring>& newParts,
                     const std::function<void(const MergedFiles&)>& onMerged)
{
    std::lock_guard<std::mutex> guard(mergeLock);
    if (mergeThread.joinable())
        mergeThread.join();
    parts = newParts;
    // One receiver per merge: a receiver of an earlier merge must not hear this one's result.
    receiver.disconnect();
    if (onMerged)
        receiver = merged.connect(onMerged);
    mergeThread = std::thread(&CFStream::MergeThread, this);
    return true;
}

void CFStream::WaitMerge()
{
    std::lock_guard<std::mutex> guard(mergeLock);
    if (mergeThread.joinable())
        mergeThread.join();
}

_tagMergeFault CFStream::GetLastFault() const
{
    std::lock_guard<std::mutex> guard(faultLock);
    return lastFault;
}

_tagMergeFault CFStream::JoinTarget(std::multimap<std::wstring, std::wstring>::const_iterator part, size_t count)
{
    _tagMergeFault fault;
    fault.target = currentTarget;
    auto fail = [&](int error) {
        fault.error = error ? error : EIO;
        return fault;
    };
    // The first part becomes the target by a rename, so only the later parts are copied. It is opened first and
    // checked to be what the rename put in place: a link planted at its name is never taken for the file.
    CPlatformFile out;
    if (!out.OpenAtEnd(part->second))
        return fail(out.ErrorNumber());
    RemoveFile(currentTarget);
    if (!RenameFile(part->second, currentTarget) || !out.IsAt(currentTarget))
        return fail(EINVAL);
    std::vector<std::wstring> later;
    for (++part; --count > 0; ++part)
        later.push_back(part->second);
    for (const std::wstring& path : later)
        fault.bytesLeft += SizeOrZero(path);
    std::string buffer;
    for (const std::wstring& path : later) {
        CPlatformFile in;
        if (!in.OpenForReadWrite(path))
            return fail(in.ErrorNumber());
        const int64_t size = in.Size();
        for (uint64_t at = 0; size > 0 && at < static_cast<uint64_t>(size); at += kMergeStepBytes) {
            uint64_t step = std::min<uint64_t>(kMergeStepBytes, static_cast<uint64_t>(size) - at);
            if (!out.AppendRangeAndFree(in, at, step, buffer))
                return fail(out.ErrorNumber());
            fault.bytesLeft -= std::min(fault.bytesLeft, step);
        }
        in.Close();
        RemoveFile(path);
    }
    if (!out.Close())
        return fail(out.ErrorNumber());
    return {};
}

void CFStream::MergeThread()
{
    MergedFiles result;
    _tagMergeFault fault;
    try {
        for (auto it = parts.begin(); it != parts.end();) {
            auto end = parts.upper_bound(it->first);
            currentTarget = it->first;
            result[currentTarget] = std::prev(end)->second;
            fault = JoinTarget(it, static_cast<size_t>(std::distance(it, end)));
            if (fault.error != 0) {
                // A target cut short (a full disk) must not stay: it would be stamped and taken for the file.
                RemoveFile(currentTarget);
                break;
            }
            it = end;
        }
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    {
        std::lock_guard<std::mutex> guard(faultLock);
        lastFault = fault;
    }
    merged(result);
}
