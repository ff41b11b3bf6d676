// What one parts image, or one activity's text, may make while it loads. A stored record of a few
// bytes becomes a part, a construction step or a queued message of hundreds or thousands of bytes
// in memory, so the readers count what they make against one budget, and a load that would pass
// it fails as damaged data does.
#pragma once

#include <cstdint>

namespace partsengine {

// In units of about half a kilobyte of memory: a construction step, a message or an activity is
// one unit, a part kPartsImagePartWeight, and a page of the parts registry (the slots of ten
// thousand part numbers, made with the first part numbered in it) kPartsImagePageWeight.
inline constexpr int64_t kPartsImageMaxRecords = int64_t{1} << 19;
inline constexpr int64_t kPartsImagePartWeight = 16;
inline constexpr int64_t kPartsImagePageWeight = 320;

// The budget of the image loading on this thread, from construction to destruction; a scope made
// inside another one shares the outer one's budget.
class CPartsImageLoad {
public:
    CPartsImageLoad();
    ~CPartsImageLoad();
    CPartsImageLoad(const CPartsImageLoad&) = delete;
    CPartsImageLoad& operator=(const CPartsImageLoad&) = delete;

private:
    bool m_outermost;
};

// Takes `count` records of `weight` units each from the budget of the image loading on this
// thread; false, taking nothing, when they would pass it or count is negative. Outside an image
// load there is no budget: true.
bool TakePartsImageRecords(int64_t count, int64_t weight = 1);

}  // namespace partsengine
