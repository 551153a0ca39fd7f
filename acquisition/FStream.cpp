#include "acquisition/FStream.h"

#include "common/FileHelpers.h"
#include "common/Singleton.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

using Holder = CSingletonHolder<CFStream>;

constexpr size_t kMergeBufferBytes = 26214400;  // 25 MiB, one buffer per target

bool CopyThroughBuffer(int from, int to, std::string& buffer)
{
    if (buffer.size() < kMergeBufferBytes)
        buffer.resize(kMergeBufferBytes);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

bool AppendFileTo(const std::wstring& from, int to, std::string& buffer)
{
    int in = ::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    bool ok = true;
    bool kernelCopy = true;
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Not offered between these files: continue from where the kernel stopped, through the buffer.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
            kernelCopy = false;
            break;
        }
        ok = false;
        break;
    }
    if (ok && !kernelCopy)
        ok = CopyThroughBuffer(in, to, buffer);
    ::close(in);
    return ok;
}

CFStream* CFStream::Instance() { return Holder::Instance(); }
CFStream* CFStream::Existing() { return Holder::Existing(); }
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
                std::rename(NativePath(it->second).c_str(), NativePath(currentTarget).c_str());
                it = end;
                continue;
            }
            // The first part becomes the target by a rename, so only the later parts are copied.
            RemoveFile(currentTarget);
            if (std::rename(NativePath(it->second).c_str(), NativePath(currentTarget).c_str()) != 0) {
                merged(result);
                return;
            }
            // Not O_APPEND: the kernel's copy refuses an appending descriptor.
            int out = ::open(NativePath(currentTarget).c_str(), O_WRONLY | O_CLOEXEC);
            bool joined = out >= 0 && ::lseek(out, 0, SEEK_END) >= 0;
            for (++it; joined && it != end; ++it) {
                joined = AppendFileTo(it->second, out, buffer);
                if (joined)
                    RemoveFile(it->second);
            }
            if (out >= 0)
                joined = ::close(out) == 0 && joined;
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
