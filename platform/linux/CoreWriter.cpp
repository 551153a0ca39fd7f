/*
 * Writes a file front to back through a buffer, leaving skipped ranges as holes. position_ is the
 * logical offset and counts bytes still buffered, so it can run ahead of the descriptor. The first
 * failure sets failed_, after which no more output is attempted, and Finish reports it; Finish has
 * to come last because it empties the buffer.
 */
#include "platform/linux/CoreFileParts.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void CCoreWriter::Write(const void* data, size_t size)
{
    Seek();
    const char* p = static_cast<const char*>(data);
    while (size > 0 && !failed_) {
        if (used_ == capacity_)
            Flush();
        size_t n = size < capacity_ - used_ ? size : capacity_ - used_;
        std::memcpy(buffer_ + used_, p, n);
        used_ += n;
        position_ += n;
        p += n;
        size -= n;
    }
}

void CCoreWriter::Skip(uint64_t size)
{
    if (size == 0)
        return;
    // Buffered bytes belong before the gap, so they must reach the file before position_ moves.
    Flush();
    position_ += size;
    seekPending_ = true;
}

void CCoreWriter::PadTo(uint64_t offset)
{
    if (offset > position_)
        Skip(offset - position_);
}

bool CCoreWriter::Finish()
{
    Flush();
    // A skip at the very end has no data after it to extend the file, so the length is set
    // explicitly.
    if (!failed_ && ftruncate(fd_, static_cast<off_t>(position_)) != 0)
        failed_ = true;
    return !failed_;
}

// Runs of skipped pages become one seek, made when data follows them.
void CCoreWriter::Seek()
{
    if (seekPending_ && !failed_ && lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0)
        failed_ = true;
    seekPending_ = false;
}

void CCoreWriter::Flush()
{
    size_t done = 0;
    while (done < used_ && !failed_) {
        ssize_t n = write(fd_, buffer_ + done, used_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed_ = true;
        else
            done += static_cast<size_t>(n);
    }
    used_ = 0;
}
