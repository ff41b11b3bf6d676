// What the PartsEngine library's bodies share: the engine they act on and the part lookups of
// the library's rules (numbers below 1 name no part). The dispatcher calls a body only while the
// engine exists.
#pragma once

#include <cstdint>
#include <memory>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guiengine.h"

namespace partsengine::script {

inline CGUIEngine& Engine() { return *GetGUIEngine(); }
inline CGUIScene& MainScene() { return Engine().GetMainScene(); }
inline CGUIControllerStack& MainStack() { return MainScene().GetControllerStack(); }

// The main scene's part, made when missing; empty below 1.
inline std::shared_ptr<CGUIComponent> GetOrCreatePart(int32_t part) {
    return part < 1 ? nullptr : Engine().GetOrCreateComponent(part);
}
// The main scene's part only when it exists.
inline std::shared_ptr<CGUIComponent> FindPart(int32_t part) {
    return part < 1 ? nullptr : Engine().FindComponent(part);
}

}  // namespace partsengine::script
