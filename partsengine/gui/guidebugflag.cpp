/*
 * Keeps one process-wide atomic flag; relaxed access makes it readable from any thread but orders
 * no other data.
 */
#include "partsengine/gui/guidebugflag.h"

#include <atomic>

namespace partsengine {

namespace {

std::atomic<bool> g_debugMode{false};

}  // namespace

bool IsGUIDebugMode() { return g_debugMode.load(std::memory_order_relaxed); }
void SetGUIDebugMode(bool debugMode) { g_debugMode.store(debugMode, std::memory_order_relaxed); }

}  // namespace partsengine
