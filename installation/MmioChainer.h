#pragma once
// The chainer side of the .NET Framework setup chainer protocol: a named section the chainee writes its
// progress, results and questions into, a progress event it signals, a send event we signal after answering,
// and a mutex held around every access to the section.
#include <cstdint>
#include <string>

using HRESULT = int32_t;
using DWORD = uint32_t;

namespace ChainerSample {

class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    virtual void OnProgress(unsigned char progress) = 0;
    virtual void OnFinished(HRESULT result) = 0;
    virtual DWORD OnMessage(DWORD code, const void* data, DWORD length) = 0;
};

class MmioChainerBase {
public:
    virtual ~MmioChainerBase() = default;
};

class MmioChainer : public MmioChainerBase {
public:
    MmioChainer() = default;
};

} // namespace ChainerSample
