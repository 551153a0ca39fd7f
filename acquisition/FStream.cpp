#include "acquisition/FStream.h"

#include "common/FileHelpers.h"
#include "common/Singleton.h"
#include "platform/FileAccess.h"

#include <iostream>

namespace {

using Holder = CSingletonHolder<CFStream>;

constexpr size_t kMergeBufferBytes = 26214400;  // 25 MiB, one buffer per target

// Appends every byte of the file at `from` to `to`. False when `from` cannot be opened or a read or write fails.
bool AppendFileTo(const std::wstring& from, CPlatformFile& to, std::string& buffer)
{
    CPlatformFile in;
    return in.OpenForReading(from) && to.AppendFrom(in, buffer, kMergeBufferBytes);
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

void CFStream::MergeThread()
{
    MergedFiles result;
    try {
        std::string buffer;
        for (auto it = parts.begin(); it != parts.end();) {
            auto end = parts.upper_bound(it->first);
            currentTarget = it->first;
            result[currentTarget] = std::prev(end)->second;
            if (std::next(it) == end) {
                RemoveFile(currentTarget);
                RenameFile(it->second, currentTarget);
                it = end;
                continue;
            }
            // The first part becomes the target by a rename, so only the later parts are copied.
            RemoveFile(currentTarget);
            if (!RenameFile(it->second, currentTarget)) {
                merged(result);
                return;
            }
            CPlatformFile out;
            bool joined = out.OpenAtEnd(currentTarget);
            for (++it; joined && it != end; ++it) {
                joined = AppendFileTo(it->second, out, buffer);
                if (joined)
                    RemoveFile(it->second);
            }
            joined = out.Close() && joined;
            if (!joined) {
                // A target cut short (a full disk) must not stay: it would be stamped and taken for the file.
                RemoveFile(currentTarget);
                merged(result);
                return;
            }
        }
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    merged(result);
}
