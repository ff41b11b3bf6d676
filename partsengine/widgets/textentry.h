// What the text-entry views share: the cursor in view coordinates, the key of a key event and
// caret steps by character.
#pragma once

#include <cstdint>
#include <string>

#include "partsengine/gui/events.h"

namespace partsengine::textentry {

// The cursor in view coordinates; false while the input services cannot say.
bool ReadViewCursor(int32_t& x, int32_t& y);
// The key of a key trigger, down, press or up event; 0 for any other event.
int32_t KeyOf(const IEventArgs* args);
// Caret moves treat a lead byte left alone at the very end as a character of its own, so it can
// be stepped over like any other.
std::string TakeFirst(std::string& text);
std::string TakeLast(std::string& text);

}  // namespace partsengine::textentry
