// The runner's own log window: a read-only list of lines on a fixed grid (16 pixels a line, 8 a
// single-byte character, 16 a two-byte one) drawn with the system's gothic face, with a menu to
// save the text, close the window and switch automatic scrolling to the end.
//
// The window service has no scroll bars, so the window draws its own along the right and bottom
// edges of the client area and turns clicks and drags on them into the scroll requests a desktop
// scroll bar would send (WM_HSCROLL / WM_VSCROLL with the same request codes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adv/tessick/loglist.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/win32only/window.h"

namespace platform::fonts {
class CFont;
}

namespace tessick {

// The viewer's one setting: scroll to the end whenever text arrives.
class CTessickSetting {
public:
    bool autoScroll = true;
};

// Menu commands of the window.
inline constexpr uint32_t kCommandSaveAs = 41001;
inline constexpr uint32_t kCommandClose = 41002;
inline constexpr uint32_t kCommandAutoScroll = 41003;

// The scroll messages of the desktop (the window service has no scroll bars of its own).
inline constexpr uint32_t kWmHScroll = 0x0114;
inline constexpr uint32_t kWmVScroll = 0x0115;

// Scroll request codes (the low word of WM_HSCROLL / WM_VSCROLL's wParam).
inline constexpr uint32_t kScrollLineUp = 0;
inline constexpr uint32_t kScrollLineDown = 1;
inline constexpr uint32_t kScrollPageUp = 2;
inline constexpr uint32_t kScrollPageDown = 3;
inline constexpr uint32_t kScrollThumbTrack = 5;
inline constexpr uint32_t kScrollTop = 6;
inline constexpr uint32_t kScrollBottom = 7;
inline constexpr uint32_t kScrollEnd = 8;

inline constexpr int32_t kLineHeight = 16;
inline constexpr int32_t kCharWidth = 8;
inline constexpr int32_t kLeftMargin = 4;
// The thickness of the window's own scroll bars (and their arrow boxes).
inline constexpr int32_t kScrollBarSize = 16;

// One scroll bar as the desktop models it: minimum 0, a maximum, a page and a position kept in
// 0 .. maximum - page + 1 (0 .. maximum for a page of 0).
class CWindowScroll {
public:
    // Range 0 .. range - 1 (0 for a range below 1).
    void SetRange(int32_t range) { m_max = range < 1 ? 0 : range - 1; }
    void SetPage(int32_t page) { m_page = page < 0 ? 0 : page; }
    void SetPosition(int32_t position);
    int32_t Page() const { return m_page; }
    int32_t Maximum() const { return m_max; }
    int32_t Position() const { return m_position; }
    int32_t TrackPosition() const { return m_track; }
    int32_t HighestPosition() const;

    // Along a bar `length` pixels long: what a click `offset` pixels from its start asks for
    // (line, page or thumb track), and the thumb's extent. No thumb while everything fits.
    uint32_t HitTest(int32_t length, int32_t offset) const;
    bool Thumb(int32_t length, int32_t& start, int32_t& size) const;
    // Dragging the thumb: the grab point `grab` pixels into the thumb is now at `offset`.
    void Track(int32_t length, int32_t offset, int32_t grab);
    void BeginTrack() { m_track = m_position; }

private:
    int32_t m_page = 0;
    int32_t m_max = 0;
    int32_t m_position = 0;
    int32_t m_track = 0;
};
class CWindowHScroll : public CWindowScroll {};
class CWindowVScroll : public CWindowScroll {};

// The off-screen picture of the client area (32 bits a pixel, R G B A, rows padded to 16 bytes)
// and the face the lines are drawn in.
class CTextView {
public:
    CTextView();
    ~CTextView();
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;

    // The gothic face at 16 pixels; false when the system has none.
    bool CreateFont();
    void DeleteFont();
    // A new white image of the size; a size below 1 leaves no image.
    bool Resize(int32_t width, int32_t height);
    void Release();
    bool HasImage() const { return !m_pixels.empty(); }

    // Lines from `top` on, `count` of them, drawn `horizontal` characters scrolled to the left
    // into the `textWidth` x `textHeight` top-left part of the image; the rest of it is left as it is.
    void Render(const std::vector<std::string>& lines, int32_t horizontal, int32_t top, int32_t count,
                int32_t textWidth, int32_t textHeight);
    // A line's characters from (x, y) on: two-byte characters 16 pixels wide, others 8.
    void DrawLine(const std::string& line, int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight);
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey);

    const uint8_t* Pixels() const { return m_pixels.data(); }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Stride() const { return m_stride; }

private:
    std::unique_ptr<platform::fonts::CFont> m_font;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_glyph;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
};

class CLogViewerWindow final : public win32only::CWindowCallback {
public:
    CLogViewerWindow();
    ~CLogViewerWindow();
    CLogViewerWindow(const CLogViewerWindow&) = delete;
    CLogViewerWindow& operator=(const CLogViewerWindow&) = delete;

    void Link(CLogList* list, CTessickSetting* setting) {
        m_list = list;
        m_setting = setting;
    }
    // Makes the window (true at once when it exists): menu, caption, placement from the folder's
    // "LogViewerWindowPos.sav" (else 0, 0, 640 x 480). False when it cannot be made.
    bool Open(const std::string& title, const std::string& folder);
    // Destroys the window (its placement is saved); true without one.
    bool Close();
    bool IsOpen() const;
    win32only::HWND GetHandle() const { return m_window.GetHandle(); }

    // The list changed: new ranges, the end when auto-scrolling, a repaint.
    void Update();
    void ScrollToEnd();
    // Command 41001: asks for a path and saves the text there, then says how it went.
    void SaveAs();

    intptr_t WindowProc(win32only::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    const CWindowHScroll& HScroll() const { return m_hscroll; }
    const CWindowVScroll& VScroll() const { return m_vscroll; }
    const CTextView& View() const { return m_view; }
    win32only::HMENU Menu() const { return m_menu.Get(); }
    // The text area: the client area without the scroll bars.
    int32_t TextWidth() const;
    int32_t TextHeight() const;

private:
    bool LoadPosition(SLogWindowPlacement& placement) const;
    void SavePosition(win32only::HWND window);
    void ApplyRanges();
    void ApplyBars();
    void SetPosition(CWindowScroll& bar, int32_t position);
    void Scroll(CWindowScroll& bar, uint32_t code);
    void ToggleAutoScroll();
    void OnSize(int32_t width, int32_t height);
    void OnPaint();
    void DrawBars();
    // The window's rectangle while it is neither minimised nor full screen: what the placement
    // file keeps.
    void RememberNormal(win32only::HWND window);
    void OnButtonDown(int32_t x, int32_t y);
    void OnMouseMove(int32_t x, int32_t y);
    void OnButtonUp();
    void Repaint();

    win32only::CMenu m_menu;
    win32only::CWindow m_window;
    CWindowHScroll m_hscroll;
    CWindowVScroll m_vscroll;
    CTextView m_view;
    CLogList* m_list = nullptr;
    CTessickSetting* m_setting = nullptr;
    std::string m_title;
    std::string m_folder;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    platform::window::Rect m_normal;
    bool m_hasNormal = false;
    // The bar whose thumb is being dragged (0 none, 1 horizontal, 2 vertical) and the grab point.
    int32_t m_dragging = 0;
    int32_t m_grab = 0;
    endstore::CEntry m_placementStore;  // while the window is open; last, so it leaves first
};

}  // namespace tessick
