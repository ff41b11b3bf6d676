// The GUI engine's debug flag, readable anywhere in the parts engine: false until the engine's
// start sets it from the main system's debug mode. Part comments are kept only while it is set.
#pragma once

namespace partsengine {

bool IsGUIDebugMode();
void SetGUIDebugMode(bool debugMode);

}  // namespace partsengine
