// Between the window service's core (platform/window/) and its real backend (window_sdl.cpp).
// The core owns every window's state and the queue; the backend mirrors the state on SDL2 windows
// and turns SDL events into the core's input calls below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::window::detail {

// ---- Input, from either backend (main thread) --------------------------------------------------
void OnKey(bool down, int virtualKey, uint32_t scanCode, bool extended);
void OnText(const std::string& utf8);
void OnMouseMove(Handle window, int32_t clientX, int32_t clientY);
void OnButton(Handle window, int button, bool down, int32_t clientX, int32_t clientY);
void OnWheel(int32_t delta);
void OnCloseBox(Handle window);
void OnFocus(Handle window, bool gained);
void OnMinimised(Handle window, bool minimised);
// The player dragged the frame: the proposed window rectangle and the edge.
void OnUserResize(Handle window, uint32_t edge, Rect proposed);
// The desktop moved the window: the client area's screen origin.
void OnMoved(Handle window, int32_t clientX, int32_t clientY);
void OnExposed(Handle window);
// The desktop took the window off the screen or put it back (SDL's hidden and shown).
void OnMapped(Handle window, bool mapped);
void OnDrop(Handle window, std::vector<std::string> enginePaths);
// The cursor's last known screen position (the real backend reads the desktop's instead).
void SetKnownCursor(int32_t x, int32_t y);
// The input method's text being composed (empty: dropped), and text committed while composing.
void OnComposition(const std::string& utf8);
// The real backend's check, after each poll, for a cursor resting on a window's top row.
void CheckMenuHover();

// Window state the backend reads.
bool GetRects(Handle window, Rect& windowRect, Rect& clientScreenRect);

// ---- What is drawn over a native window's picture (the real backend draws it) -----------------
struct MenuItemBox {
    Rect rect;
    std::string label;  // cp932, without '&' marks
    std::string key;    // the text after the tab
    bool separator = false;
    bool greyed = false;
    bool checked = false;
    bool highlighted = false;
};
struct MenuBox {
    Rect rect;
    std::vector<MenuItemBox> items;
};
struct CaptionBox {
    Rect rect;
    std::string title;  // cp932
};
struct Overlay {
    std::vector<CaptionBox> captions;  // windows drawn inside this one: frame and title
    std::vector<MenuBox> bars;         // menu bars shown (an open menu's, those of such windows)
    std::vector<MenuBox> popups;       // the open popup
    bool composing = false;
    std::string composition;  // cp932
    Point compositionPoint;   // client coordinates
    int32_t compositionHeight = 0;
};
// In the native window's client coordinates.
Overlay GetOverlay(Handle native);
// Widths of menu texts in pixels as the backend draws them.
using MeasureFn = int32_t (*)(const std::string& cp932);
void SetTextMeasure(MeasureFn measure);

}  // namespace platform::window::detail

struct SDL_Window;

namespace platform::window::sdl {

// All of these run only on the real backend.
bool Create(Handle window, const std::string& titleUtf8, const Rect& client, bool resizable, bool bordered);
// Why the last Create failed (the desktop could not be reached, or made no window).
const std::string& CreateFailure();
// What the desktop's loss was (platform::window::TakeDesktopLoss), given once.
std::string TakeDesktopLoss();
// Watches the desktop's connection from before anything opens it (platform::SetBackend): the
// calling thread is the one that runs the windows.
void WatchConnection();
void SetLostHook(DesktopLostHook hook);
bool DesktopGone();
void Destroy(Handle window);
void SetTitle(Handle window, const std::string& titleUtf8);
void SetClientRect(Handle window, const Rect& client);
void SetFrame(Handle window, bool resizable, bool bordered);
void Show(Handle window, bool visible);
void Minimise(Handle window, bool minimised);
void SetFullScreen(Handle window, bool on);
void SetTopMost(Handle window, bool on);
void Raise(Handle window);
void Poll();
// The click that activates a window reaches it, as on the desktop these games come from: SDL
// drops a press that comes right after the window manager gave the focus. Every SDL window of
// ours (the notice boxes too) sets it before it takes events.
void SetClickThrough();
// A scripted mouse move, button or close box, sent as the desktop sends it (the pointer warped
// there, the SDL event queued for the next Poll); false for the other kinds, which the caller
// hands to the backend-neutral handlers.
bool PushScripted(Handle window, const headless::Event& e);
bool GetCursor(int32_t& x, int32_t& y);
void WarpCursor(int32_t x, int32_t y);
void Capture(bool on);
void ShowCursor(bool shown);
void AcceptDrops(bool on);
bool Present(Handle window, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
bool PaintBlack(Handle window);
void AllowScreensaver(bool allowed);
bool ScreenSize(int32_t& width, int32_t& height);
bool WorkArea(Rect& area);
bool ListModes(std::vector<DisplayMode>& modes);
// Shows the last picture again with what is drawn over it now (detail::GetOverlay).
void RedrawOverlay(Handle window);
// The same for the native window of that SDL id, when it is one of ours (a modal box's loop,
// which keeps the windows under it painted).
void ShowLastPicture(uint32_t sdlWindowId);
// The window a notice or question box belongs to: the game's window that has the keyboard, else
// the first of ours on the screen; null when none is (the box stands on its own) or when asked
// from another thread than the windows' own.
SDL_Window* BoxOwner();
// Where a box of width x height goes: its client area centred on its owner's, on the owner's
// screen (x, y), and the place it is made at to come up there (a window manager puts the frame
// where a new window asks to be; the box's frame is taken to be its owner's).
struct BoxPlace {
    int32_t x = 0, y = 0;
    int32_t askX = 0, askY = 0;
};
BoxPlace PlaceBox(SDL_Window* owner, int32_t width, int32_t height);
// Before the box (made hidden) is shown: a dialog kept above its owner, when it has one, and
// without minimise and maximise buttons.
void MakeBoxOf(SDL_Window* box, SDL_Window* owner);
// The input method: where the text being composed is shown, and dropping it.
void SetTextInputRect(Handle window, const Rect& client);
void ResetTextInput();

}  // namespace platform::window::sdl
