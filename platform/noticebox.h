// The notice box of the real backend: a small modal SDL2 window that draws its text, buttons and
// check box itself with the system gothic face (platform/fonts.h), so that Japanese text reads on
// any desktop where the runner's own text does. (SDL2's own message box on X11 draws with the X
// core fonts, which turn Japanese text into mojibake; it stays as the fallback when no font file
// is found.)
//
// Keys: Enter presses the focused button (the default one when the check box has the focus),
// Space the focused item, Escape the escape button; Tab, Shift+Tab and the arrow keys move the
// focus over the enabled buttons and the check box. A click on a button presses it when the mouse
// is released over it; a click on the check box or its label toggles it. Closing the window
// presses the escape button, and is ignored when there is none. The end of the process on its way
// (platform/termination.h) closes the box as the escape button does (else the default, else the
// first), within one pass of its loop.
//
// A box belongs to the game's window (the one with the keyboard, else the first on the screen):
// the window manager keeps it above that window, not above other programs, it comes up centred on
// it, and it offers no minimise or maximise button. Before the game has a window on the screen a
// box stands on its own, centred on the screen and above every program.
//
// The runner's windows are not pumped while a box is up: what a box (an earlier one, or this one
// moved) uncovers of them shows their last picture again instead of the box's remains.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::noticebox {

struct SButton {
    int id = 0;
    std::string text;  // UTF-8
    bool isDefault = false;
    bool isEscape = false;
    bool enabled = true;
};

struct SNoticeBox {
    std::string title;  // UTF-8
    std::string text;   // UTF-8; "\n" breaks a line, long lines wrap
    std::vector<SButton> buttons;
    std::string checkBox;  // UTF-8 label; empty: no check box
    bool checked = false;  // in: the box's start; out: its state when a button was pressed
};

struct SRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool Contains(int32_t px, int32_t py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where everything goes; pixel positions inside the box's window.
struct SLayout {
    int32_t width = 0, height = 0;
    int32_t em = 0;  // the face's character height
    struct SLine {
        std::string cp932;
        int32_t x = 0, y = 0;  // top-left of the first character cell
    };
    std::vector<SLine> lines;
    std::vector<SRect> buttons;  // one per button, in order
    SRect checkBox;              // the square; w == 0 when there is none
    SRect checkLabel;            // the label, also clickable
};

// What the box shows besides its fixed content: the focused item (a button index, or the number
// of buttons for the check box), the check box's state and the button held down (-1 none).
struct SState {
    int32_t focus = 0;
    bool checked = false;
    int32_t pressed = -1;
};

// Colours (0xRRGGBB) the box draws with.
inline constexpr uint32_t kBackground = 0xF0F0F0;
inline constexpr uint32_t kTextColour = 0x000000;
inline constexpr uint32_t kDisabledText = 0xA0A0A0;

// The character height of the face the box draws with.
inline constexpr int32_t kEmPixels = 16;

// The layout of the box; false when the gothic face cannot be loaded (no font file).
bool Layout(const SNoticeBox& box, SLayout& out);
// The state a box starts in: the focus on the default button (else the first enabled one).
SState InitialState(const SNoticeBox& box);
// The box's picture, 0xFFRRGGBB pixels row by row (width x height of the layout). The same box,
// layout and state always give the same pixels on one machine.
std::vector<uint32_t> Render(const SNoticeBox& box, const SLayout& layout, const SState& state);

// Shows the box modally and returns the pressed button's id; box.checked then holds the check
// box's state. -2 when no font is found (the caller falls back to another form), -1 when no window
// can be opened or on the headless backend.
inline constexpr int kNoFont = -2;
int Show(SNoticeBox& box);

// Tests only: called on the box's thread after each pass of its event loop with the layout and
// the SDL window id, so that a test can look at the window and feed it events. Null removes it.
using TestHook = void (*)(const SLayout& layout, uint32_t windowId);
void SetTestHook(TestHook hook);

}  // namespace platform::noticebox
