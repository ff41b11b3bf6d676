// A model built from its polygon file and EX tree, shared through the resource manager's poly-data
// cache under its model name. So far only its place in the cache: the model itself (meshes,
// materials, bones) and its build come with the polygon reader.
#pragma once

#include <string>

#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CPolyData : public CResourceCacheObject<CPolyData> {
public:
    // A model made from script arrays carries an empty name and no cache.
    CPolyData(std::string name, CResourceCache<CPolyData>* cache) : CResourceCacheObject(std::move(name), cache) {}

protected:
    ~CPolyData() override = default;
};

}  // namespace plovengine
