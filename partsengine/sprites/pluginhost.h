// What the 3-D layer sprite needs of the 3-D engine's application object, and the hook through
// which the 3-D engine (which lies above the parts engine) supplies it. Until a host is installed,
// no 3-D layer can be made: the sprite reports it and stays empty.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/fileimage/fileimage.h"
#include "graphengine/graphengine/graphengine.h"

namespace partsengine {

class I3DPluginHost {
public:
    virtual ~I3DPluginHost() = default;
    // A new plug-in's number; -1 when none can be made.
    virtual int32_t CreatePlugin() = 0;
    // Registers the plug-in with the parts engine's draw-plug-in manager under the part's key
    // (its old key unregistered first). False for a bad number.
    virtual bool BindPlugin(int32_t plugin, int32_t key) = 0;
    // Unregisters it without destroying it.
    virtual bool UnbindPlugin(int32_t plugin) = 0;
    // Unregisters it and frees its number; false only for a number out of range.
    virtual bool DestroyPlugin(int32_t plugin) = 0;
    // The plug-in's scene state, as the 3-D layer's record carries it.
    virtual bool SavePluginScene(int32_t plugin, fileimage::CFileImageMaker& out) = 0;
    virtual bool LoadPluginScene(int32_t plugin, fileimage::CFileImageAnalyser& in) = 0;
};

// Installed by the 3-D engine while it runs (it keeps ownership); null removes it.
void Set3DPluginHost(I3DPluginHost* host);
I3DPluginHost* Get3DPluginHost();

}  // namespace partsengine
