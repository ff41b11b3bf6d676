// EX source text a script hands over while a game runs (folder mode only: archive mode has no
// run-time reader), registered under a model name and applied to the loaded model or motion.
#pragma once

#include <string>

namespace plovengine {

class CResourceManager;

// Registers the text under the model name; true when it parsed and the model is loaded (its EX
// settings are then read again). Text that does not parse changes nothing.
bool ApplyModelEXText(CResourceManager& manager, const std::string& model, const std::string& text);
// The same for the loaded motion model + "/" + motion (its extra data is read again): true when
// the motion is loaded, also when the new extra data stops at a frame name it cannot read (that
// is reported).
bool ApplyMotionEXText(CResourceManager& manager, const std::string& model, const std::string& motion,
                       const std::string& text);

}  // namespace plovengine
