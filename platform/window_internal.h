// Between the window service's core (window.cpp) and its real backend (window_sdl.cpp). The core
// owns every window's state and the queue; the backend mirrors the state on SDL2 windows and turns
// SDL events into the core's input calls below.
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
void OnDrop(Handle window, std::vector<std::string> enginePaths);
// The cursor's last known screen position (the real backend reads the desktop's instead).
void SetKnownCursor(int32_t x, int32_t y);

// Window state the backend reads.
bool GetRects(Handle window, Rect& windowRect, Rect& clientScreenRect);

}  // namespace platform::window::detail

namespace platform::window::sdl {

// All of these run only on the real backend.
bool Create(Handle window, const std::string& titleUtf8, const Rect& client, bool resizable, bool bordered);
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
bool GetCursor(int32_t& x, int32_t& y);
void WarpCursor(int32_t x, int32_t y);
void Capture(bool on);
void ShowCursor(bool shown);
void AcceptDrops(bool on);
bool Present(Handle window, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
bool PaintBlack(Handle window);
void AllowScreensaver(bool allowed);
bool ScreenSize(int32_t& width, int32_t& height);
bool ListModes(std::vector<DisplayMode>& modes);

}  // namespace platform::window::sdl
