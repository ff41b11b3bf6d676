// A motion of a model, shared through the resource manager's motion cache under model + "/" +
// motion. So far only its place in the cache: the tracks and their reader come with the motion
// reader.
#pragma once

#include <string>

#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CMotionData : public CResourceCacheObject<CMotionData> {
public:
    CMotionData(std::string name, CResourceCache<CMotionData>* cache) : CResourceCacheObject(std::move(name), cache) {}

protected:
    ~CMotionData() override = default;
};

}  // namespace plovengine
