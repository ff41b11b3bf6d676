// The placeholder a background CG load hands out at once: an empty surface (null addresses,
// zero sizes, no colour, no alpha) until the manager's job thread has loaded the CG, then the
// loaded surface itself, every call forwarded. A CG that cannot be loaded leaves it empty.
#pragma once

#include <string>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"

namespace cgmanager {

class CCGManager;

class CThreadSurface : public common::SuicideRefCounter<ISurface> {
public:
    // The manager is not owned: it stops its job thread and drops queued jobs before it goes.
    CThreadSurface(CCGManager* manager, std::string name);
    ~CThreadSurface() override;

    // The job body, on the manager's job thread: the ordinary lookup of the name; the surface
    // found is stored whole (complete before anyone sees it). False when nothing was found.
    bool Load();

    bool IsLoaded() const { return m_loaded.IsValid(); }
    const std::string& GetName() const { return m_name; }

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override;
    uint8_t* GetAlphaAddress(int32_t x, int32_t y) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetBitsPerPixel() override;
    int32_t GetStride() override;
    int32_t GetAlphaStride() override;
    bool HasColour() override;
    bool HasAlpha() override;

private:
    CCGManager* m_manager;
    const std::string m_name;
    common::CInterfacePtr<ISurface> m_loaded;
};

}  // namespace cgmanager
