/*
 * Describes the shared memory through which a chainer and its chainee exchange flags, results,
 * progress and messages. Fields are addressed by byte offset rather than through a struct, so
 * compiler padding plays no part, and the two helpers move 32-bit values one byte at a time,
 * whatever the host's byte order or the field's alignment. Both sides must agree on each offset.
 */
#pragma once
// The layout of the chainer section shared with the chainee (little-endian offsets in bytes), and the
// fixed names both sides use.
#include <cstddef>
#include <cstdint>

namespace ChainerSample {

inline constexpr const wchar_t* kSectionName = L"TheSectionName";
inline constexpr const wchar_t* kEventName = L"TheEventName";
inline constexpr const wchar_t* kSendSuffix = L"_send";
inline constexpr const wchar_t* kMutexSuffix = L"_mutex";
inline constexpr size_t kSectionSize = 65536;

inline constexpr size_t kOffDownloadFinished = 0;
inline constexpr size_t kOffInstallFinished = 1;
inline constexpr size_t kOffDownloadAbort = 2;
inline constexpr size_t kOffInstallAbort = 3;
inline constexpr size_t kOffDownloadResult = 4;
inline constexpr size_t kOffInstallResult = 8;
inline constexpr size_t kOffInternalError = 12;
inline constexpr size_t kOffCurrentItemStep = 16;
inline constexpr size_t kOffDownloadProgress = 536;
inline constexpr size_t kOffInstallProgress = 537;
// The name takes 260 two-byte units: 538 + 260 * 2 = 1058, where the version field starts.
inline constexpr size_t kOffEventName = 538;
inline constexpr size_t kEventNameUnits = 260;
inline constexpr size_t kOffVersion = 1058;
inline constexpr size_t kOffMessageCode = 1060;
inline constexpr size_t kOffMessageResponse = 1064;
inline constexpr size_t kOffMessageDataLength = 1068;
inline constexpr size_t kOffMessageData = 1072;

// The view sizes each field group needs.
inline constexpr size_t kNeedFlags = 2;
inline constexpr size_t kNeedProgress = 538;
// Each of these sizes is the end of the last field in its group; here the install result at 8 plus
// its 4 bytes gives 12.
inline constexpr size_t kNeedResults = 12;
inline constexpr size_t kNeedInternalError = 16;
inline constexpr size_t kNeedAnswer = 1068;
inline constexpr size_t kNeedQuestion = 1072;

inline constexpr int32_t kS_OK = 0;
inline constexpr int32_t kS_FALSE = 1;
// As a result, this value means that the chainee has not written one yet. The cast makes it
// negative, so a plain sign test would take it for a failure.
inline constexpr int32_t kE_PENDING = static_cast<int32_t>(0x8000000A);
inline constexpr int32_t kE_FAIL = static_cast<int32_t>(0x80004005);
// The chainee asks whether the applications that keep files in use may be closed.
inline constexpr uint32_t kMessageCloseApplications = 0x1070001;
inline constexpr uint32_t kIDRETRY = 4;
inline constexpr uint32_t kIDYES = 6;
inline constexpr uint32_t kIDNO = 7;

inline uint32_t ReadU32(const unsigned char* view, size_t offset)
{
    // Each byte is widened before its shift, because a plain int could overflow at 24 bits. The
    // bytes 0A 00 00 80 give 0x8000000A. The caller must ensure that four bytes are available at
    // the offset.
    return uint32_t(view[offset]) | (uint32_t(view[offset + 1]) << 8) | (uint32_t(view[offset + 2]) << 16) |
           (uint32_t(view[offset + 3]) << 24);
}

inline void WriteU32(unsigned char* view, size_t offset, uint32_t value)
{
    view[offset] = static_cast<unsigned char>(value);
    view[offset + 1] = static_cast<unsigned char>(value >> 8);
    view[offset + 2] = static_cast<unsigned char>(value >> 16);
    view[offset + 3] = static_cast<unsigned char>(value >> 24);
}

} // namespace ChainerSample
