/*
 * Edits a cp932 text kept as two strings, the part left of the caret and the part right of it, so
 * the caret is simply the seam between them. Ranges arrive as character indices and are checked
 * against the character count before they become byte offsets for substr. Nothing is remembered
 * here: edits go into the strings passed in, and the highlight last shown is kept in the caller's
 * highlightedCaret.
 */
#include "partsengine/widgets/textentry.h"

#include <algorithm>
#include <utility>

#include "foundation/common/saturate.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/widgets/sjistext.h"
#include "shell/input/inputengine.h"

namespace partsengine::textentry {

// x and y are written only on success, once the pixel position is converted; the casts drop the
// fraction.
bool ReadViewCursor(int32_t& x, int32_t& y) {
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    if (!engine || !engine->Initialize() || !engine->Device()) return false;
    int32_t px = 0, py = 0;
    if (!engine->Device()->GetCursorPos(&px, &py)) return false;
    x = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(px)));
    y = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(py)));
    return true;
}

int32_t KeyOf(const IEventArgs* args) {
    switch (args->GetType()) {
    case kEventKeyTrigger: return static_cast<const SKeyTriggerEventArgs*>(args)->key;
    case kEventKeyDown: return static_cast<const SKeyDownEventArgs*>(args)->key;
    case kEventKeyPress: return static_cast<const SKeyPressEventArgs*>(args)->key;
    case kEventKeyUp: return static_cast<const SKeyUpEventArgs*>(args)->key;
    default: return 0;
    }
}

std::string TakeFirst(std::string& text) {
    if (text.size() == 1) return std::exchange(text, std::string());
    return PopFirstSJISCharacter(text);
}

std::string TakeLast(std::string& text) {
    std::string last = PopLastSJISCharacter(text);
    // An empty pop from a text that still has bytes means no whole character ends it. The last
    // byte then goes alone, so a step to the left still moves.
    if (last.empty() && !text.empty()) {
        last = text.substr(text.size() - 1);
        text.pop_back();
    }
    return last;
}

std::string RangeText(const std::string& text, int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi || lo < 0 || CountSJISCharacters(text) < hi) return {};
    const size_t from = SJISByteOffset(text, lo);
    return text.substr(from, SJISByteOffset(text, hi) - from);
}

std::string CutRange(std::string& left, std::string& right, int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    // Joined first because a range may cross the caret: left "ab", right "cd" and the range 3 to 1
    // return "bc" and leave "a" and "d".
    std::string text = left + right;
    if (lo == hi || lo < 0 || CountSJISCharacters(text) < hi) return {};
    const size_t from = SJISByteOffset(text, lo), to = SJISByteOffset(text, hi);
    left = text.substr(0, from);
    right = text.substr(to);
    return text.substr(from, to - from);
}

void InsertAtCaret(std::string& left, const std::string& right, const std::string& text, int32_t maxCharacters) {
    if (EndsWithLoneLeadByte(left)) left.pop_back();
    std::string insert = text;
    if (EndsWithLoneLeadByte(insert)) insert.pop_back();
    // Summed in 64 bits so large counts cannot overflow. With 8 characters present and a maximum
    // of 10, an insert of 5 is cut to 2.
    const int64_t present = int64_t{CountSJISCharacters(left)} + CountSJISCharacters(right);
    if (present + CountSJISCharacters(insert) > maxCharacters)
        TruncateSJISText(insert, common::SaturateInt32(int64_t{maxCharacters} - present));
    left += insert;
}

void ShowSelection(CGUIPartsView* text, int32_t caret, int32_t anchor, int32_t& highlightedCaret,
                   const SEntryColour& colour) {
    if (!text) return;
    if (caret < 0 || anchor < 0) {
        text->ClearTextHighlights(1);
        highlightedCaret = -1;
        return;
    }
    if (caret == highlightedCaret) return;
    const int32_t lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    if (lo == hi) {
        text->ClearTextHighlights(1);
    } else {
        // Entry colours are stored unclamped, so 300 becomes 255 here. Caret 5 with anchor 2
        // highlights 3 characters from index 2.
        const auto channel = [](int32_t v) { return std::clamp(v, 0, 255); };
        text->SetTextHighlight(lo, hi - lo, channel(colour[0]), channel(colour[1]), channel(colour[2]), 1);
    }
    highlightedCaret = caret;
}

}  // namespace partsengine::textentry
