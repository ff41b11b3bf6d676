// What the text-entry views share: the cursor in view coordinates, the key of a key event and
// caret steps by character.
#pragma once

#include <cstdint>
#include <string>

#include "partsengine/gui/events.h"
#include "partsengine/widgets/textentrymodel.h"

namespace partsengine {
class CGUIPartsView;
}

namespace partsengine::textentry {

// The cursor in view coordinates; false while the input services cannot say.
bool ReadViewCursor(int32_t& x, int32_t& y);
// The key of a key trigger, down, press or up event; 0 for any other event.
int32_t KeyOf(const IEventArgs* args);
// Caret moves treat a lead byte left alone at the very end as a character of its own, so it can
// be stepped over like any other.
std::string TakeFirst(std::string& text);
std::string TakeLast(std::string& text);

// The characters between indices a and b (either order) of text; empty unless both lie inside.
std::string RangeText(const std::string& text, int32_t a, int32_t b);
// Cuts the characters between a and b out of the entry's text left + right, the caret left at the
// cut, and returns what was cut; nothing changes (and "" comes back) unless both lie inside.
std::string CutRange(std::string& left, std::string& right, int32_t a, int32_t b);
// Types text at the caret (the end of left), cut to the room maxCharacters leaves. A lead byte
// without its trail at the end of either would pair with the byte after it: it is not kept.
void InsertAtCaret(std::string& left, const std::string& right, const std::string& text, int32_t maxCharacters);
// Shows the selection from anchor to caret as highlight 1 of the text part; caret -1 (no anchor
// or no focus) clears it. highlightedCaret remembers what is shown, so an unchanged selection
// costs nothing.
void ShowSelection(CGUIPartsView* text, int32_t caret, int32_t anchor, int32_t& highlightedCaret,
                   const SEntryColour& colour);

}  // namespace partsengine::textentry
