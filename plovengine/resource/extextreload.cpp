/*
 * Forwards EX text to the resource manager, which does the registering and applying: one function
 * serves a whole model, the other a single motion.
 */
#include "plovengine/resource/extextreload.h"

#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

bool ApplyModelEXText(CResourceManager& manager, const std::string& model, const std::string& text) {
    return manager.ApplyPolyExtraData(model, text);
}

bool ApplyMotionEXText(CResourceManager& manager, const std::string& model, const std::string& motion,
                       const std::string& text) {
    return manager.ApplyMotionExtraData(model, motion, text);
}

}  // namespace plovengine
