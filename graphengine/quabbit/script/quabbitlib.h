// The built-in script library "QuabbitSpriteEngine": the per-frame build, the FPS value, screen
// transitions, the snapshot mode, the view offset and the frame-pacing switches of the one sprite
// engine.
#pragma once

#include <cstdint>
#include <vector>

#include "graphengine/quabbit/script/quabbitspriteenginetable.h"
#include "vm/hllvalue.h"

namespace quabbit {

// Function numbers, as the script declares the library:
//   0 UpdateFrame() -> int 1/0            1 GetFPS() -> float
//   2 BeginTransition(int kind) -> bool   3 DrawTransitionFrame(float progress) -> bool
//   4 EndTransition() -> bool             5 SetViewOffset(int x, int y) -> void
//   6 SetSnapshotMode(bool) -> bool       7 GetSnapshotMode() -> bool
//   8/9 frame wait on/off and its reader, 10/11 sleep when inactive, 12/13 skip request,
//   14/15 skip allowed, 16/17 skip hold (setters void, readers bool)
//   18 -> int 0
// Screen transitions have no kinds yet: 2 answers false, and so 3 and 4 find none running.
// A number of 19 or more, too few arguments or no sprite engine give the invalid result, which
// the machine reports as a failed call.
vormelvm::CHLLValue* HLLDispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

}  // namespace quabbit
