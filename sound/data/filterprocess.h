// Effect filters: one step of a filter chain that works in place on float samples, with its
// state (delay lines, biquad memories) kept between blocks. Samples are on the scale of the
// source's signed integers (-128..127 for 8-bit, -32768..32767 for 16-bit); a filter may
// lengthen a vector up to the requested frame count to let its tail sound after the source ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace fenno {

class IFilterProcess : public IInterface {
public:
    virtual void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) = 0;
    // Filters without a stereo body of their own run each side as a mono vector.
    virtual void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) {
        ProcessMono(left, requestedFrames);
        ProcessMono(right, requestedFrames);
    }
    // Frames the filter adds after a source of `sourceFrames` ends.
    virtual int32_t GetTailLength(int32_t sourceFrames) { return 0; }
    virtual bool NeedsStereo() { return false; }

protected:
    ~IFilterProcess() = default;
};

using FilterChain = std::vector<common::CInterfacePtr<IFilterProcess>>;

// Every filter of the chain in order. After each one the samples are made finite again (NaN
// becomes 0, infinities the largest float of their sign), so that no filter ever sees, and no
// chain ever hands on, a value that is not a number: unstable parameters saturate instead.
void RunChainMono(const FilterChain& chain, std::vector<float>& samples, int32_t requestedFrames);
void RunChainStereo(const FilterChain& chain, std::vector<float>& left, std::vector<float>& right,
                    int32_t requestedFrames);
// The largest tail of the chain's filters (0 for none).
int32_t ChainTailLength(const FilterChain& chain, int32_t sourceFrames);
bool ChainNeedsStereo(const FilterChain& chain);

// Tails are counted in 64 bits and handed on as the int they fit in (at most INT32_MAX).
int32_t ClampTail(int64_t frames);
// The common tail extension: zeros appended up to the smaller of the tail (for the vector's
// current length) and the room left below the requested frames.
void ExtendByTail(IFilterProcess& filter, std::vector<float>& samples, int32_t requestedFrames);
// The sample at i, 0 past the end (a sub-chain may hand back a shorter vector).
inline float SampleAt(const std::vector<float>& samples, size_t i) { return i < samples.size() ? samples[i] : 0.0f; }

// `to` made a copy of `from` with room for the requested frames, so that a chain lengthening it
// up to the request never moves it.
inline void CopyWithRoom(std::vector<float>& to, const std::vector<float>& from, int32_t requestedFrames) {
    to.reserve(std::max(from.size(), static_cast<size_t>(std::max(requestedFrames, 0))));
    to.assign(from.begin(), from.end());
}

// A working buffer of the calling thread, taken for one scope and handed back at its end. The
// buffers stay for the next read of the same size, so filtering a sound again touches no fresh
// pages and allocates nothing; one larger than kScratchKeepBytes is freed instead.
// Scopes nest (a reverb's chains take their own while the reverb holds its own).
constexpr size_t kScratchKeepBytes = size_t(16) << 20;

template <class T>
class CScratch {
public:
    CScratch() : m_buffer(Take()) {}
    ~CScratch() { Give(); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    std::vector<T>& operator*() { return m_buffer; }
    std::vector<T>* operator->() { return &m_buffer; }

private:
    struct SPool {
        std::vector<std::unique_ptr<std::vector<T>>> buffers;
        size_t taken = 0;
    };
    static SPool& Pool() {
        thread_local SPool pool;
        return pool;
    }
    static std::vector<T>& Take() {
        SPool& pool = Pool();
        if (pool.taken == pool.buffers.size()) pool.buffers.push_back(std::make_unique<std::vector<T>>());
        return *pool.buffers[pool.taken++];
    }
    // The contents stay too: a taker sets the size it needs (assign or resize), and a resize to
    // the size already there then fills nothing.
    void Give() {
        if (m_buffer.capacity() * sizeof(T) > kScratchKeepBytes) std::vector<T>().swap(m_buffer);
        --Pool().taken;
    }

    std::vector<T>& m_buffer;
};

}  // namespace fenno
