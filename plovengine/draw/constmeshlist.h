// The drawable form of a model (vertex and index buffers, draw groups), shared through the
// resource manager's mesh-list cache under the model's name. So far only its place in the cache:
// the buffers and their build come with the mesh lists.
#pragma once

#include <string>

#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CConstMeshList : public CResourceCacheObject<CConstMeshList> {
public:
    CConstMeshList(std::string name, CResourceCache<CConstMeshList>* cache)
        : CResourceCacheObject(std::move(name), cache) {}

protected:
    ~CConstMeshList() override = default;
};

}  // namespace plovengine
