// The placeholder a background CG load hands out at once: an empty surface (null addresses,
// zero sizes, no colour, no alpha) until the manager's job thread has loaded the CG, then the
// loaded surface itself, every call forwarded. A CG that cannot be loaded leaves it empty.
#pragma once

#include <string>

#include "cg/graph/forwardsurface.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"

namespace cgmanager {

class CCGManager;

class CThreadSurface : public graph::TForwardSurface<ISurface, CThreadSurface>, public graph::IForwardSurfaceTag {
public:
    // The manager is not owned: it stops its job thread and drops queued jobs before it goes.
    CThreadSurface(CCGManager* manager, std::string name);
    ~CThreadSurface() override;

    // The job body, on the manager's job thread: the ordinary lookup of the name; the surface
    // found is stored whole (complete before anyone sees it). False when nothing was found.
    bool Load();

    bool IsLoaded() const { return m_loaded.IsValid(); }
    const std::string& GetName() const { return m_name; }

private:
    friend class graph::TForwardSurface<ISurface, CThreadSurface>;
    // A copy, so that a store meanwhile cannot free the loaded surface under the caller.
    common::CInterfacePtr<ISurface> Target() const { return m_loaded; }

    CCGManager* m_manager;
    const std::string m_name;
    common::CInterfacePtr<ISurface> m_loaded;
};

}  // namespace cgmanager
