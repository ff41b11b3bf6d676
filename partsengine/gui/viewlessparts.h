// Parts the registry makes only to read their records into: a record names the view its part
// gets, so such a part starts without one instead of making a parts view (its low-level part,
// four state sprites and their surfaces) that reading the record drops at once.
#pragma once

namespace partsengine {

// While one lives, the next part made on its thread (only that one: it may make others as it is
// announced) starts without a view; the record read next gives it one.
class CViewlessNextPart {
public:
    CViewlessNextPart();
    ~CViewlessNextPart();
    CViewlessNextPart(const CViewlessNextPart&) = delete;
    CViewlessNextPart& operator=(const CViewlessNextPart&) = delete;
};

}  // namespace partsengine
