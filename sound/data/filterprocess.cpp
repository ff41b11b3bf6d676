/*
 * Runs a chain of filters in order over one vector of samples or a left and right pair, and
 * answers for the chain as a whole. The vectors are all that passes between filters, so each one
 * works on what the last left, added length included. ExtendByTail works on a single filter
 * instead.
 */
#include "sound/data/filterprocess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenno {
namespace {

void MakeFinite(std::vector<float>& samples) {
    constexpr float kMax = std::numeric_limits<float>::max();
    for (float& s : samples) {
        if (std::isnan(s))
            s = 0.0f;
        else if (std::isinf(s))
            s = s > 0 ? kMax : -kMax;
    }
}

int32_t Frames(const std::vector<float>& samples) {
    // Capped before the cast, because a larger size would come out as a wrong or negative frame
    // count.
    return static_cast<int32_t>(std::min<size_t>(samples.size(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void RunChainMono(const FilterChain& chain, std::vector<float>& samples, int32_t requestedFrames) {
    for (const auto& filter : chain) {
        filter->ProcessMono(samples, requestedFrames);
        MakeFinite(samples);
    }
}

void RunChainStereo(const FilterChain& chain, std::vector<float>& left, std::vector<float>& right,
                    int32_t requestedFrames) {
    for (const auto& filter : chain) {
        filter->ProcessStereo(left, right, requestedFrames);
        MakeFinite(left);
        MakeFinite(right);
    }
}

int32_t ChainTailLength(const FilterChain& chain, int32_t sourceFrames) {
    int32_t tail = 0;
    // Each filter is asked about the same source length, not one already lengthened by earlier
    // filters.
    for (const auto& filter : chain) tail = std::max(tail, filter->GetTailLength(sourceFrames));
    return tail;
}

bool ChainNeedsStereo(const FilterChain& chain) {
    return std::any_of(chain.begin(), chain.end(), [](const auto& filter) { return filter->NeedsStereo(); });
}

int32_t ClampTail(int64_t frames) {
    return static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max()));
}

void ExtendByTail(IFilterProcess& filter, std::vector<float>& samples, int32_t requestedFrames) {
    // Signed 64-bit, so a vector longer than the request gives negative room instead of wrapping.
    // With 1000 frames requested, 900 held and a tail of 250, the room is 100 and 100 zeros are
    // added.
    const int64_t room = static_cast<int64_t>(requestedFrames) - static_cast<int64_t>(samples.size());
    if (room <= 0) return;
    const int64_t tail = filter.GetTailLength(Frames(samples));
    const int64_t added = std::min(tail, room);
    if (added > 0) samples.resize(samples.size() + static_cast<size_t>(added), 0.0f);
}

}  // namespace fenno
