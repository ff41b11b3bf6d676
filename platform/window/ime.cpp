// The input method: opening and closing it per window, cancelling a composition, and where
// the text being composed is shown and in which font.
#include <algorithm>
#include <cstdlib>

#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

bool SetImeOpen(Handle h, bool open) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->imeOpen = open;
    return true;
}

bool IsImeOpen(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->imeOpen;
}

// Each call on a known window is counted, but the end message goes out only if a composition was
// under way, so cancelling twice posts it once.
bool CancelComposition(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    ++w->cancels;
    if (Real()) sdl::ResetTextInput();
    w->composition.clear();
    if (w->composing) {
        w->composing = false;
        Post(h, WM_IME_ENDCOMPOSITION, 0, 0);
        RedrawOverlay(h);
    }
    return true;
}

namespace {
void TellInputRect(Handle h, const WindowRec& w) {
    if (!Real()) return;
    // Font heights may be negative, so the size is taken: -16 gives 16. Zero becomes 1, which
    // keeps the rectangle from being empty.
    const int32_t height = std::max(1, std::abs(w.compositionFont.height));
    sdl::SetTextInputRect(NativeOf(h), {w.compositionPoint.x, w.compositionPoint.y, w.compositionPoint.x + 1,
                                        w.compositionPoint.y + height});
}
}  // namespace

// Counts each call, even one that repeats the same font; GetImeState reports the count.
bool SetCompositionFont(Handle h, const CompositionFont& font) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->compositionFont = font;
    ++w->fontSets;
    TellInputRect(h, *w);
    return true;
}

bool SetCompositionPoint(Handle h, Point client) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->compositionPoint = client;
    ++w->pointSets;
    // The rectangle depends on both point and font, so either setter sends it again.
    TellInputRect(h, *w);
    if (w->composing) RedrawOverlay(h);
    return true;
}

// No candidates are ever reported, whatever the window.
std::vector<std::string> GetCandidateList(Handle) { return {}; }

}  // namespace platform::window
