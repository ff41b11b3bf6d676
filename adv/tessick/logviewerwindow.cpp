/*
 * Shows the log in a window that draws its own text grid and scroll bars into a pixel buffer.
 * WindowProc receives the messages: a size change rebuilds the buffer and the page sizes, and
 * scrolling by key, wheel, mouse or message ends in SetPosition, which clamps and repaints.
 * OnPaint renders the visible lines of the linked list, draws the bars and presents the buffer.
 * Update has to follow a change of the text, because the ranges are taken from the list only there
 * and at creation. The last normal rectangle is saved when the window is destroyed.
 */
#include "adv/tessick/logviewerwindow.h"

#include <algorithm>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/filedialogs.h"
#include "platform/clock.h"
#include "platform/fonts.h"

namespace tessick {
namespace {

namespace pw = platform::window;
using namespace pw::win;

constexpr const char* kClassName = "TessickLogViewerWindowClass";
constexpr uint32_t kStyle = 0x10CF0000;  // an overlapped window, visible

// Each grey is a single byte that FillRect writes to all three colour channels.
constexpr uint8_t kWhite = 0xFF;
constexpr uint8_t kTrackGrey = 0xE8;
constexpr uint8_t kButtonGrey = 0xC8;
constexpr uint8_t kThumbGrey = 0x90;
constexpr uint8_t kArrowGrey = 0x40;

// DrawLine joins such a byte with the one after it into a character two cells wide.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

// The window's menu: "File" with save-as, a separator and close; "Window" with auto-scroll.
pw::MenuHandle MakeMenu() {
    const pw::MenuHandle bar = pw::CreateMenu();
    const pw::MenuHandle file = pw::CreateMenu();
    const pw::MenuHandle window = pw::CreateMenu();
    // None of the menus is attached to another yet, so each one that was made is destroyed by
    // itself.
    if (!bar || !file || !window) {
        for (pw::MenuHandle m : {bar, file, window})
            if (m) pw::DestroyMenu(m);
        return 0;
    }
    auto entry = [](pw::MenuHandle menu, uint32_t id, const char* utf8) {
        pw::MenuItem item;
        item.id = id;
        item.text = common::Cp932(utf8);
        // Inserting at the current count appends, so the order of the calls is the order in the
        // menu.
        pw::InsertMenuItem(menu, static_cast<uint32_t>(pw::GetMenuItemCount(menu)), item);
    };
    entry(file, kCommandSaveAs, "名前を付けて保存(A)...");
    pw::MenuItem separator;
    separator.type = pw::MFT_SEPARATOR;
    // Position 1 is just after save-as, the only entry so far; close is then appended as the
    // third.
    pw::InsertMenuItem(file, 1, separator);
    entry(file, kCommandClose, "閉じる(&C)\tAlt+f4");
    entry(window, kCommandAutoScroll, "自動スクロール(&S)");
    pw::MenuItem popup;
    popup.text = common::Cp932("ファイル(&F)");
    popup.subMenu = file;
    pw::InsertMenuItem(bar, 0, popup);
    popup.text = common::Cp932("ウィンドウ(&W)");
    popup.subMenu = window;
    pw::InsertMenuItem(bar, 1, popup);
    return bar;
}

// Adds leading zeros up to `width` digits, so 7 with width 2 gives 07; a longer number is kept
// whole.
std::string Pad(int32_t value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace

// ---- CWindowScroll ------------------------------------------------------------------------------

int32_t CWindowScroll::HighestPosition() const { return m_page == 0 ? m_max : std::max(0, m_max - m_page + 1); }

// The highest position still shows a full last page: with m_max 99 and a page of 20 it is 80,
// which shows 80 to 99. A request past it lands there, and a page as long as the range leaves only
// 0.
void CWindowScroll::SetPosition(int32_t position) { m_position = std::clamp(position, 0, HighestPosition()); }

// Gives the thumb's start, counted from the bar's own start, and its size; false when there is no
// track or nothing to scroll. The size is the page's share of the range: with a track of 100,
// m_max 99 and a page of 20 it is 20. Position 40 of 80 then puts the thumb 40 pixels, half of the
// free 80, past the first button. The products are 64-bit because long logs would overflow 32
// bits.
bool CWindowScroll::Thumb(int32_t length, int32_t& start, int32_t& size) const {
    const int32_t track = length - 2 * kScrollBarSize;
    const int32_t highest = HighestPosition();
    if (track <= 0 || highest <= 0) return false;
    const int64_t total = int64_t{m_max} + 1;
    size = static_cast<int32_t>(std::clamp<int64_t>(int64_t{track} * m_page / total, 8, track));
    start = kScrollBarSize + static_cast<int32_t>(int64_t{track - size} * m_position / highest);
    return true;
}

// Tells which part of the bar lies at `offset`; kScrollEnd means that nothing there reacts. The
// buttons are tested before the thumb, so they still answer when there is no thumb. In a bar
// shorter than two buttons the first button wins the overlap.
uint32_t CWindowScroll::HitTest(int32_t length, int32_t offset) const {
    if (offset < 0 || offset >= length) return kScrollEnd;
    if (offset < kScrollBarSize) return kScrollLineUp;
    if (offset >= length - kScrollBarSize) return kScrollLineDown;
    int32_t start = 0, size = 0;
    if (!Thumb(length, start, size)) return kScrollEnd;
    if (offset < start) return kScrollPageUp;
    if (offset >= start + size) return kScrollPageDown;
    return kScrollThumbTrack;
}

// Turns the mouse offset into a position, the inverse of Thumb. `grab` is the distance from the
// thumb's start to the point where it was pressed, so the thumb does not jump under the mouse.
void CWindowScroll::Track(int32_t length, int32_t offset, int32_t grab) {
    int32_t start = 0, size = 0;
    if (!Thumb(length, start, size)) return;
    const int32_t free = length - 2 * kScrollBarSize - size;
    const int32_t highest = HighestPosition();
    if (free <= 0) {
        m_track = 0;
        return;
    }
    const int64_t moved = int64_t{offset} - grab - kScrollBarSize;
    // Half of `free` is added to round to the nearest position: with 80 free pixels and a highest
    // position of 40, a move of 41 gives 1680 / 80 = 21. A drag beyond either end is held at that
    // end.
    m_track = static_cast<int32_t>(std::clamp<int64_t>((moved * highest + free / 2) / free, 0, highest));
}

// ---- CTextView ----------------------------------------------------------------------------------

CTextView::CTextView() = default;
CTextView::~CTextView() = default;

bool CTextView::CreateFont() {
    m_font = platform::fonts::CFont::Create(platform::fonts::EFace::kGothic, false, kLineHeight);
    // A missing font makes WM_CREATE fail, so the window does not open without one.
    return m_font != nullptr;
}

void CTextView::DeleteFont() { m_font.reset(); }

// Replaces the image with a white one. The old one goes first, so a size below 1, as a minimised
// window may report, leaves no image at all.
bool CTextView::Resize(int32_t width, int32_t height) {
    Release();
    if (width < 1 || height < 1) return false;
    // Rows are padded to a multiple of 16 bytes: a width of 5 needs 20 and gets 32. Row offsets
    // must therefore use the stride, not the width.
    m_stride = (width * 4 + 15) / 16 * 16;
    m_pixels.assign(static_cast<size_t>(m_stride) * static_cast<size_t>(height), kWhite);
    m_width = width;
    m_height = height;
    return true;
}

void CTextView::Release() {
    m_pixels.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back as well.
    m_pixels.shrink_to_fit();
    m_width = m_height = m_stride = 0;
}

// Right and bottom are exclusive. The rectangle is clipped to the image, so callers may pass edges
// outside it, and an inverted or empty one draws nothing. Without an image the size is zero and no
// pixel is touched.
void CTextView::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = &m_pixels[static_cast<size_t>(m_stride) * y];
        for (int32_t x = left; x < right; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = grey;
            row[x * 4 + 3] = 0xFF;
        }
    }
}

// Draws one line on the fixed grid, one cell for each byte, so a two-byte character takes two. `x`
// may be far negative when the text is scrolled sideways; cells left of the image are stepped over
// without drawing.
void CTextView::DrawLine(const std::string& line, int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) {
    if (!m_font || !HasImage()) return;
    clipWidth = std::min(clipWidth, m_width);
    clipHeight = std::min(clipHeight, m_height);
    // Large enough for the widest cell, so one buffer serves every character of the line.
    m_glyph.resize(2 * kCharWidth * kLineHeight);
    for (size_t i = 0; i < line.size() && x < clipWidth;) {
        const bool wide = IsLeadByte(static_cast<uint8_t>(line[i])) && i + 1 < line.size();
        const int32_t cell = wide ? 2 * kCharWidth : kCharWidth;
        const std::string_view ch(line.data() + i, wide ? 2 : 1);
        i += ch.size();
        if (x + cell > 0) {
            // Each character in its own cell: the grid, not the face's advances, places it.
            std::fill(m_glyph.begin(), m_glyph.end(), uint8_t{0});
            m_font->Draw(ch, m_glyph.data(), cell, kLineHeight, cell);
            for (int32_t gy = 0; gy < kLineHeight; ++gy) {
                const int32_t py = y + gy;
                if (py < 0 || py >= clipHeight) continue;
                uint8_t* row = &m_pixels[static_cast<size_t>(m_stride) * py];
                for (int32_t gx = 0; gx < cell; ++gx) {
                    const int32_t px = x + gx;
                    if (px < 0 || px >= clipWidth) continue;
                    const auto ink = static_cast<uint8_t>(kWhite - m_glyph[static_cast<size_t>(gy * cell + gx)]);
                    // The glyph's coverage is inverted into a grey and only darkens the pixel:
                    // coverage 200 gives 55 on white, and coverage 0 gives 255, which changes
                    // nothing.
                    for (int c = 0; c < 3; ++c) row[px * 4 + c] = std::min(row[px * 4 + c], ink);
                }
            }
        }
        x += cell;
    }
}

void CTextView::Render(const std::vector<std::string>& lines, int32_t horizontal, int32_t top, int32_t count,
                       int32_t textWidth, int32_t textHeight) {
    if (!HasImage()) return;
    FillRect(0, 0, textWidth, textHeight, kWhite);
    // One horizontal step is one character cell; 64 bits keep the product exact before it is
    // limited to int32 for DrawLine.
    const int64_t x = kLeftMargin - int64_t{horizontal} * kCharWidth;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t index = int64_t{top} + k;
        // The lines run out before the rows do when the text is short; the rows below stay white
        // from the fill.
        if (index < 0 || index >= static_cast<int64_t>(lines.size())) break;
        DrawLine(lines[static_cast<size_t>(index)], static_cast<int32_t>(std::max<int64_t>(x, INT32_MIN)),
                 kLineHeight * k, textWidth, textHeight);
    }
    // The margin is cleared last, because characters scrolled to the left have been drawn into it.
    FillRect(0, 0, kLeftMargin, textHeight, kWhite);
}

// ---- CLogViewerWindow ---------------------------------------------------------------------------

CLogViewerWindow::CLogViewerWindow() = default;

// Closing here lets WM_DESTROY save the placement while the members it uses still exist.
CLogViewerWindow::~CLogViewerWindow() { Close(); }

bool CLogViewerWindow::IsOpen() const { return m_window.GetHandle() != 0; }

// The space for both bars is always reserved, even when the text fits; a client area smaller than
// a bar gives 0, not a negative size.
int32_t CLogViewerWindow::TextWidth() const { return std::max(0, m_clientWidth - kScrollBarSize); }
int32_t CLogViewerWindow::TextHeight() const { return std::max(0, m_clientHeight - kScrollBarSize); }

bool CLogViewerWindow::Open(const std::string& title, const std::string& folder) {
    // An open window is left as it is, so a new title or folder takes effect at the next opening.
    if (IsOpen()) return true;
    m_title = title;
    m_folder = folder;
    m_menu.Attach(MakeMenu(), true);
    m_window.SetClassName(kClassName);
    m_window.SetWindowName(m_title);
    m_window.SetStyle(kStyle);
    m_window.SetMenu(m_menu.Get());
    // The callback must be set before Create, since WM_CREATE prepares the font, ranges and menu
    // check through WindowProc.
    m_window.SetCallback(this);
    SLogWindowPlacement placement;
    // The result can be ignored: a failed load leaves the structure's defaults, 640 by 480 at the
    // origin.
    LoadPosition(placement);
    m_window.SetRect(placement.x, placement.y, placement.width, placement.height);
    if (!m_window.Create()) return false;
    // Joined only once the window exists. The entry holds a raw pointer to this object, which is
    // why WM_DESTROY has to leave the store.
    m_placementStore.Join(
        "the log viewer's placement", endstore::EOrder::kLogViewerPlacement,
        [](void* window) {
            auto* self = static_cast<CLogViewerWindow*>(window);
            const win32only::HWND hwnd = self->m_window.GetHandle();
            if (!hwnd) return endstore::NothingToWrite();
            self->SavePosition(hwnd);
            return true;
        },
        this);
    // The text outlives a closed window, so a reopened one may already have lines to scroll past.
    if (m_setting && m_setting->autoScroll) {
        ScrollToEnd();
        Repaint();
    }
    return true;
}

bool CLogViewerWindow::Close() {
    const win32only::HWND window = m_window.GetHandle();
    if (!window) return true;
    // The font, the image and the placement are dealt with in WM_DESTROY, so closing from the menu
    // takes the same path.
    return pw::DestroyWindow(window);
}

bool CLogViewerWindow::LoadPosition(SLogWindowPlacement& placement) const {
    return LoadLogWindowPlacement(m_folder, placement);
}

void CLogViewerWindow::SavePosition(win32only::HWND window) {
    // Takes the current rectangle if the window is in its normal state; otherwise the one
    // remembered earlier is saved.
    RememberNormal(window);
    if (m_folder.empty() || !m_hasNormal) return;
    SaveLogWindowPlacement(m_folder,
                           SLogWindowPlacement{m_normal.left, m_normal.top, m_normal.Width(), m_normal.Height()});
}

void CLogViewerWindow::RememberNormal(win32only::HWND window) {
    // A minimised or full-screen rectangle must not replace the normal one, or the next opening
    // would use it.
    if (pw::IsIconic(window) || pw::IsFullScreen(window)) return;
    pw::Rect rect;
    if (!pw::GetWindowRect(window, rect)) return;
    m_normal = rect;
    m_hasNormal = true;
}

void CLogViewerWindow::ApplyRanges() {
    if (!m_list) return;
    // The width in bytes is also the width in cells, because a two-byte character fills two of
    // them.
    m_hscroll.SetRange(m_list->Width());
    m_vscroll.SetRange(m_list->LineCount());
}

// Setting a position to itself clamps it to the present range and page. With m_max 99 and position
// 80, a page that grows from 20 to 50 lowers the highest position, and so this one, to 50.
void CLogViewerWindow::ApplyBars() {
    m_hscroll.SetPosition(m_hscroll.Position());
    m_vscroll.SetPosition(m_vscroll.Position());
}

void CLogViewerWindow::Update() {
    if (!IsOpen()) return;
    // The new ranges come before the scroll to the end, so the end is the newest line.
    ApplyRanges();
    ApplyBars();
    if (m_setting && m_setting->autoScroll) ScrollToEnd();
    pw::InvalidateRect(m_window.GetHandle());
    Repaint();
}

void CLogViewerWindow::ScrollToEnd() {
    // The maximum lies past the highest position when a page is set; the clamp in SetPosition
    // turns it into the last full page.
    if (m_vscroll.Maximum() >= 1) m_vscroll.SetPosition(m_vscroll.Maximum());
}

void CLogViewerWindow::SetPosition(CWindowScroll& bar, int32_t position) {
    // The bar keeps the position within its range; a step past the end stays at the end.
    bar.SetPosition(std::max(position, 0));
    Repaint();
}

// Applies one scroll code to a bar. Steps are computed in 64 bits and then limited, and
// SetPosition does the final clamp. A code without a case, kScrollEnd among them, keeps the
// position but still repaints.
void CLogViewerWindow::Scroll(CWindowScroll& bar, uint32_t code) {
    const int32_t at = bar.Position();
    int64_t next = at;
    switch (code) {
    case kScrollLineUp:
    case kScrollTop: next = int64_t{at} - 1; break;
    case kScrollLineDown:
    case kScrollBottom: next = int64_t{at} + 1; break;
    case kScrollPageUp: next = int64_t{at} - bar.Page(); break;
    case kScrollPageDown: next = int64_t{at} + bar.Page(); break;
    case kScrollThumbTrack:
        // Only a drag of this bar's thumb has a tracked position.
        if (m_dragging == (&bar == &m_vscroll ? 2 : 1)) next = bar.TrackPosition();
        break;
    default: break;
    }
    SetPosition(bar, static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
}

void CLogViewerWindow::ToggleAutoScroll() {
    // The menu's check is the state that is flipped, so the entry also toggles without a linked
    // setting. Switching it on does not scroll by itself; the next Update does.
    const bool on = !m_menu.IsChecked(kCommandAutoScroll);
    if (m_setting) m_setting->autoScroll = on;
    m_menu.SetRadioCheck(kCommandAutoScroll, on);
    pw::DrawMenuBar(m_window.GetHandle());
}

void CLogViewerWindow::OnSize(int32_t width, int32_t height) {
    m_clientWidth = width;
    m_clientHeight = height;
    m_view.Resize(width, height);
    // Pages count whole cells only, so a partly visible column or line is not treated as shown.
    // They must be set before ApplyBars, which clamps against them.
    m_hscroll.SetPage(TextWidth() / kCharWidth);
    m_vscroll.SetPage(TextHeight() / kLineHeight);
    ApplyBars();
}

void CLogViewerWindow::Repaint() {
    const win32only::HWND window = m_window.GetHandle();
    if (!window) return;
    pw::InvalidateRect(window);
    // Paints at once instead of waiting for WM_PAINT; OnPaint validates the window afterwards, so
    // the invalidation does not paint it twice.
    OnPaint();
}

void CLogViewerWindow::OnPaint() {
    const win32only::HWND window = m_window.GetHandle();
    if (!window) return;
    if (!m_view.HasImage()) {
        // Without validation the window would stay marked for painting and WM_PAINT would keep
        // coming.
        pw::ValidateRect(window);
        return;
    }
    const int32_t textWidth = TextWidth();
    const int32_t textHeight = TextHeight();
    if (m_list) {
        // One row more than fits is drawn, so the partly visible line at the bottom appears.
        m_view.Render(m_list->Lines(), m_hscroll.Position(), m_vscroll.Position(), textHeight / kLineHeight + 1,
                      textWidth, textHeight);
    } else {
        m_view.FillRect(0, 0, textWidth, textHeight, kWhite);
    }
    DrawBars();
    pw::PresentFrame(window, m_view.Pixels(), m_view.Width(), m_view.Height(), m_view.Stride());
    pw::ValidateRect(window);
}

void CLogViewerWindow::DrawBars() {
    const int32_t w = m_clientWidth;
    const int32_t h = m_clientHeight;
    const int32_t tw = TextWidth();
    const int32_t th = TextHeight();
    // Vertical bar on the right, horizontal bar at the bottom, the corner between them.
    m_view.FillRect(tw, 0, w, th, kTrackGrey);
    m_view.FillRect(0, th, tw, h, kTrackGrey);
    m_view.FillRect(tw, th, w, h, kButtonGrey);
    // The min and max keep each button inside a bar that is shorter than the button.
    m_view.FillRect(tw, 0, w, std::min(th, kScrollBarSize), kButtonGrey);
    m_view.FillRect(tw, std::max(0, th - kScrollBarSize), w, th, kButtonGrey);
    m_view.FillRect(0, th, std::min(tw, kScrollBarSize), h, kButtonGrey);
    m_view.FillRect(std::max(0, tw - kScrollBarSize), th, tw, h, kButtonGrey);
    // Arrows: small triangles pointing away from the bar's middle.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t half = 4 - i;
        const int32_t mid = kScrollBarSize / 2;
        m_view.FillRect(tw + mid - half, 6 + i, tw + mid + half, 7 + i, kArrowGrey);
        m_view.FillRect(tw + mid - half, th - 7 - i, tw + mid + half, th - 6 - i, kArrowGrey);
        m_view.FillRect(6 + i, th + mid - half, 7 + i, th + mid + half, kArrowGrey);
        m_view.FillRect(tw - 7 - i, th + mid - half, tw - 6 - i, th + mid + half, kArrowGrey);
    }
    int32_t start = 0, size = 0;
    // Without a thumb, when the text fits or the bar is too short, the plain track is left
    // showing.
    if (m_vscroll.Thumb(th, start, size)) m_view.FillRect(tw + 2, start, w - 2, start + size, kThumbGrey);
    if (m_hscroll.Thumb(tw, start, size)) m_view.FillRect(start, th + 2, start + size, h - 2, kThumbGrey);
}

// Finds the bar under the mouse and either starts a thumb drag or sends one scroll message for the
// button or track that was hit. The corner between the bars belongs to neither and is ignored.
void CLogViewerWindow::OnButtonDown(int32_t x, int32_t y) {
    const win32only::HWND window = m_window.GetHandle();
    const int32_t tw = TextWidth();
    const int32_t th = TextHeight();
    int32_t bar = 0;
    uint32_t code = kScrollEnd;
    if (x >= tw && x < m_clientWidth && y >= 0 && y < th) {
        bar = 2;
        code = m_vscroll.HitTest(th, y);
    } else if (y >= th && y < m_clientHeight && x >= 0 && x < tw) {
        bar = 1;
        code = m_hscroll.HitTest(tw, x);
    }
    if (bar == 0 || code == kScrollEnd) return;
    const uint32_t message = bar == 2 ? kWmVScroll : kWmHScroll;
    if (code == kScrollThumbTrack) {
        CWindowScroll& scroll = bar == 2 ? static_cast<CWindowScroll&>(m_vscroll) : m_hscroll;
        int32_t start = 0, size = 0;
        // HitTest reported the thumb for this same length, so Thumb succeeds and fills both
        // values.
        scroll.Thumb(bar == 2 ? th : tw, start, size);
        // A thumb that starts at 60 and is pressed at 67 gives 7, which Track subtracts on every
        // move.
        m_grab = (bar == 2 ? y : x) - start;
        m_dragging = bar;
        scroll.BeginTrack();
        // With the capture the drag goes on when the mouse leaves the window.
        pw::SetCapture(window);
        return;
    }
    pw::SendMessage(window, message, code, 0);
}

void CLogViewerWindow::OnMouseMove(int32_t x, int32_t y) {
    if (m_dragging == 0) return;
    const win32only::HWND window = m_window.GetHandle();
    if (m_dragging == 2) {
        // The tracked position has to be updated before the message is sent, since Scroll reads it
        // while handling that message.
        m_vscroll.Track(TextHeight(), y, m_grab);
        pw::SendMessage(window, kWmVScroll, kScrollThumbTrack, 0);
    } else {
        m_hscroll.Track(TextWidth(), x, m_grab);
        pw::SendMessage(window, kWmHScroll, kScrollThumbTrack, 0);
    }
}

void CLogViewerWindow::OnButtonUp() {
    if (m_dragging == 0) return;
    // The message is chosen while m_dragging still names the bar; the state is cleared before the
    // capture is released.
    const uint32_t message = m_dragging == 2 ? kWmVScroll : kWmHScroll;
    m_dragging = 0;
    pw::ReleaseCapture();
    pw::SendMessage(m_window.GetHandle(), message, kScrollEnd, 0);
}

void CLogViewerWindow::SaveAs() {
    platform::SLocalDateTime now;
    platform::GetLocalDateTime(now);
    const std::string name = "Log" + Pad(now.year, 4) + common::Cp932("年") + Pad(now.month, 2) + common::Cp932("月") +
                             Pad(now.day, 2) + common::Cp932("日") + Pad(now.hour, 2) + common::Cp932("時") +
                             Pad(now.minute, 2) + common::Cp932("分") + ".txt";
    win32only::CSaveFileDlg dialog;
    dialog.SetOwner(m_window.GetHandle());
    dialog.AddFilter(common::Cp932("ﾃｷｽﾄﾌｧｲﾙ (*.txt)"), "*.txt");
    dialog.AddFilter(common::Cp932("すべてのﾌｧｲﾙ (*.*)"), "*.*");
    dialog.SetInitialFolder(m_folder);
    dialog.SetFileName(name);
    // Cancelling the dialog ends here, without a message.
    if (!dialog.Run()) return;
    const std::string path = dialog.GetFileName();
    // Without a linked list nothing is written and the user is told that saving failed.
    const bool saved = m_list && m_list->SaveToFile(path);
    const std::string text =
        common::FormatString(common::Cp932(saved ? "【 %s 】\n保存しました" : "【 %s 】\n保存に失敗しました"), path);
    usernotice::ShowMessage(text);
}

intptr_t CLogViewerWindow::WindowProc(win32only::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_CREATE:
        m_view.DeleteFont();
        m_view.Release();
        // Returning -1 from WM_CREATE makes the creation fail, and Open then answers false.
        if (!m_view.CreateFont()) return -1;
        ApplyRanges();
        m_menu.SetRadioCheck(kCommandAutoScroll, m_setting && m_setting->autoScroll);
        ApplyBars();
        m_dragging = 0;
        // The rectangle of an earlier window is forgotten first, so it cannot be saved for this
        // one.
        m_hasNormal = false;
        RememberNormal(window);
        return 0;
    case WM_DESTROY:
        if (m_dragging != 0 && pw::GetCapture() == window) pw::ReleaseCapture();
        m_dragging = 0;
        // The entry is withdrawn first; the save below uses the handle from the message and covers
        // this window's placement.
        m_placementStore.Leave();
        SavePosition(window);
        m_view.DeleteFont();
        m_view.Release();
        // With the client size at zero the text sizes are 0 too, until the next WM_SIZE.
        m_clientWidth = m_clientHeight = 0;
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) RememberNormal(window);
        OnSize(pw::LoWord(static_cast<uintptr_t>(lParam)), pw::HiWord(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_MOVE: RememberNormal(window); return pw::DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT: OnPaint(); return 0;
    case WM_KEYDOWN: {
        switch (static_cast<int>(wParam)) {
        // Going below 0 or past the end is harmless for these keys, because SetPosition clamps.
        case VK_PRIOR: SetPosition(m_vscroll, m_vscroll.Position() - m_vscroll.Page()); break;
        case VK_NEXT: SetPosition(m_vscroll, m_vscroll.Position() + m_vscroll.Page()); break;
        case VK_LEFT: SetPosition(m_hscroll, m_hscroll.Position() - 1); break;
        case VK_UP: SetPosition(m_vscroll, m_vscroll.Position() - 1); break;
        case VK_RIGHT: SetPosition(m_hscroll, m_hscroll.Position() + 1); break;
        case VK_DOWN: SetPosition(m_vscroll, m_vscroll.Position() + 1); break;
        default: break;
        }
        return 0;
    }
    case WM_COMMAND:
        // Menu choices carry 0 in the high word; other sources are ignored.
        if (pw::HiWord(wParam) != 0) return 0;
        switch (pw::LoWord(wParam)) {
        case kCommandSaveAs: SaveAs(); break;
        case kCommandClose: pw::DestroyWindow(window); break;
        case kCommandAutoScroll: ToggleAutoScroll(); break;
        default: break;
        }
        return 0;
    case kWmHScroll: Scroll(m_hscroll, pw::LoWord(wParam)); return 0;
    case kWmVScroll: Scroll(m_vscroll, pw::LoWord(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        const int32_t delta = static_cast<int16_t>(pw::HiWord(wParam));
        // One notch of 120 moves three lines, and turning forward scrolls up: 240 gives -6. The
        // division truncates, so a delta below 120 moves nothing.
        const int32_t lines = delta / 120 * -3;
        SetPosition(m_vscroll, m_vscroll.Position() + lines);
        return 0;
    }
    case WM_LBUTTONDOWN: OnButtonDown(pw::XFromLParam(lParam), pw::YFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(pw::XFromLParam(lParam), pw::YFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: OnButtonUp(); return 0;
    default: return pw::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace tessick
