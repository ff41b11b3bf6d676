#include "platform/noticebox.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/fonts.h"
#include "platform/termination.h"
#include "platform/window_internal.h"

namespace platform::noticebox {
namespace {

constexpr int32_t kMargin = 16;
constexpr int32_t kLineGap = 6;
constexpr int32_t kMaxTextWidth = 720;
constexpr int32_t kMinTextWidth = 240;
constexpr int32_t kButtonHeight = 28;
constexpr int32_t kButtonMinWidth = 88;
constexpr int32_t kButtonPadding = 24;
constexpr int32_t kButtonGap = 8;
constexpr int32_t kCheckSize = 14;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonPressed = 0xCCE4F7;
constexpr uint32_t kButtonBorder = 0xADADAD;
constexpr uint32_t kDefaultBorder = 0x0078D7;
constexpr uint32_t kFocusColour = 0x000000;
constexpr uint32_t kCheckFace = 0xFFFFFF;
constexpr uint32_t kCheckBorder = 0x333333;
// How many passes of its loop (50 ms at most each) a box waits to learn its frame.
constexpr int32_t kPlacePasses = 40;

TestHook g_testHook = nullptr;

// One face for every box; FreeType faces are not shared between threads, and boxes come from the
// main thread, but the lock keeps a stray caller safe.
std::mutex g_fontLock;
fonts::CFont* Font() {
    static std::unique_ptr<fonts::CFont> font = fonts::CFont::Create(fonts::EFace::kGothic, false, kEmPixels);
    return font.get();
}

std::string Cp932(const std::string& utf8) {
    std::string out;
    cp932::FromUtf8(utf8, out);
    return out;
}

// The length of the cp932 character at `i` (1 or 2 bytes).
size_t CharLength(std::string_view text, size_t i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return lead && i + 1 < text.size() ? 2 : 1;
}

// Splits at line feeds (a carriage return before one is dropped) and wraps each line at the
// width, by characters: Japanese text has no spaces to break at.
std::vector<std::string> WrapLines(fonts::CFont& font, const std::string& cp932, int32_t maxWidth) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= cp932.size()) {
        size_t end = cp932.find('\n', start);
        if (end == std::string::npos) end = cp932.size();
        std::string line = cp932.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (font.Measure(line) > maxWidth) {
            size_t cut = 0;
            for (size_t i = 0; i < line.size();) {
                const size_t next = i + CharLength(line, i);
                if (cut > 0 && font.Measure(std::string_view(line).substr(0, next)) > maxWidth) break;
                cut = next;
                i = next;
            }
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        out.push_back(line);
        start = end + 1;
    }
    while (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

void Fill(std::vector<uint32_t>& px, int32_t width, const SRect& r, uint32_t rgb) {
    const int32_t height = static_cast<int32_t>(px.size()) / width;
    for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
        for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.w, width); ++x)
            px[static_cast<size_t>(y) * width + x] = 0xFF000000u | rgb;
}

void Frame(std::vector<uint32_t>& px, int32_t width, const SRect& r, uint32_t rgb, int32_t thickness) {
    Fill(px, width, {r.x, r.y, r.w, thickness}, rgb);
    Fill(px, width, {r.x, r.y + r.h - thickness, r.w, thickness}, rgb);
    Fill(px, width, {r.x, r.y, thickness, r.h}, rgb);
    Fill(px, width, {r.x + r.w - thickness, r.y, thickness, r.h}, rgb);
}

// A dotted focus rectangle, every other pixel.
void FocusFrame(std::vector<uint32_t>& px, int32_t width, const SRect& r) {
    for (int32_t x = r.x; x < r.x + r.w; x += 2) {
        Fill(px, width, {x, r.y, 1, 1}, kFocusColour);
        Fill(px, width, {x, r.y + r.h - 1, 1, 1}, kFocusColour);
    }
    for (int32_t y = r.y; y < r.y + r.h; y += 2) {
        Fill(px, width, {r.x, y, 1, 1}, kFocusColour);
        Fill(px, width, {r.x + r.w - 1, y, 1, 1}, kFocusColour);
    }
}

uint32_t Blend(uint32_t under, uint32_t over, uint8_t coverage) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= ((a * (255u - coverage) + b * coverage + 127u) / 255u) << shift;
    }
    return out;
}

void Text(std::vector<uint32_t>& px, int32_t width, const std::string& cp932, int32_t x, int32_t y, uint32_t rgb) {
    fonts::CFont* font = Font();
    if (!font || cp932.empty()) return;
    const int32_t w = font->Measure(cp932) + 2;
    const int32_t h = font->GetEmPixels() + kLineGap;
    std::vector<uint8_t> canvas(static_cast<size_t>(w) * h, 0);
    font->Draw(cp932, canvas.data(), w, h, w);
    const int32_t height = static_cast<int32_t>(px.size()) / width;
    for (int32_t cy = 0; cy < h; ++cy)
        for (int32_t cx = 0; cx < w; ++cx) {
            const uint8_t c = canvas[static_cast<size_t>(cy) * w + cx];
            const int32_t tx = x + cx, ty = y + cy;
            if (c == 0 || tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            uint32_t& p = px[static_cast<size_t>(ty) * width + tx];
            p = Blend(p, rgb, c);
        }
}

int32_t FocusCount(const SNoticeBox& box) {
    return static_cast<int32_t>(box.buttons.size()) + (box.checkBox.empty() ? 0 : 1);
}

bool Focusable(const SNoticeBox& box, int32_t item) {
    if (item < static_cast<int32_t>(box.buttons.size())) return box.buttons[static_cast<size_t>(item)].enabled;
    return !box.checkBox.empty();
}

void MoveFocus(const SNoticeBox& box, SState& state, int32_t step) {
    const int32_t count = FocusCount(box);
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t item = ((state.focus + step * i) % count + count) % count;
        if (Focusable(box, item)) {
            state.focus = item;
            return;
        }
    }
}

}  // namespace

bool Layout(const SNoticeBox& box, SLayout& out) {
    std::lock_guard lock(g_fontLock);
    fonts::CFont* font = Font();
    if (!font) return false;
    out = SLayout{};
    out.em = font->GetEmPixels();
    const int32_t lineHeight = out.em + kLineGap;

    std::vector<std::string> labels;
    int32_t buttonsWidth = 0;
    for (const SButton& button : box.buttons) {
        labels.push_back(Cp932(button.text));
        buttonsWidth += std::max(kButtonMinWidth, font->Measure(labels.back()) + kButtonPadding) + kButtonGap;
    }
    if (buttonsWidth > 0) buttonsWidth -= kButtonGap;
    const std::string checkLabel = Cp932(box.checkBox);
    const int32_t checkWidth = box.checkBox.empty() ? 0 : kCheckSize + 8 + font->Measure(checkLabel);

    const std::vector<std::string> lines = WrapLines(*font, Cp932(box.text), kMaxTextWidth);
    int32_t textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, font->Measure(line));
    const int32_t inner = std::max({kMinTextWidth, textWidth, buttonsWidth, checkWidth});
    out.width = inner + 2 * kMargin;

    int32_t y = kMargin;
    for (const std::string& line : lines) {
        out.lines.push_back({line, kMargin, y});
        y += lineHeight;
    }
    y += kMargin - kLineGap;
    if (!box.checkBox.empty()) {
        out.checkBox = {kMargin, y + (lineHeight - kCheckSize) / 2 - kLineGap / 2, kCheckSize, kCheckSize};
        out.checkLabel = {kMargin + kCheckSize + 8, y, font->Measure(checkLabel), out.em};
        out.lines.push_back({checkLabel, out.checkLabel.x, y});
        y += lineHeight + kMargin / 2;
    }
    int32_t x = out.width - kMargin - buttonsWidth;
    for (const std::string& label : labels) {
        const int32_t w = std::max(kButtonMinWidth, font->Measure(label) + kButtonPadding);
        out.buttons.push_back({x, y, w, kButtonHeight});
        x += w + kButtonGap;
    }
    out.height = y + (box.buttons.empty() ? 0 : kButtonHeight) + kMargin;
    return true;
}

SState InitialState(const SNoticeBox& box) {
    SState state;
    state.checked = box.checked;
    state.focus = -1;
    for (size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttons[i].isDefault && box.buttons[i].enabled) state.focus = static_cast<int32_t>(i);
    if (state.focus < 0) {
        state.focus = 0;
        if (!Focusable(box, 0)) MoveFocus(box, state, 1);
    }
    return state;
}

std::vector<uint32_t> Render(const SNoticeBox& box, const SLayout& layout, const SState& state) {
    std::lock_guard lock(g_fontLock);
    std::vector<uint32_t> px(static_cast<size_t>(layout.width) * layout.height, 0xFF000000u | kBackground);
    const size_t textLines = layout.lines.size() - (box.checkBox.empty() ? 0 : 1);
    for (size_t i = 0; i < textLines; ++i)
        Text(px, layout.width, layout.lines[i].cp932, layout.lines[i].x, layout.lines[i].y, kTextColour);
    if (!box.checkBox.empty()) {
        const SRect& c = layout.checkBox;
        Fill(px, layout.width, c, kCheckFace);
        Frame(px, layout.width, c, kCheckBorder, 1);
        if (state.checked) Fill(px, layout.width, {c.x + 3, c.y + 3, c.w - 6, c.h - 6}, kTextColour);
        const SLayout::SLine& label = layout.lines.back();
        Text(px, layout.width, label.cp932, label.x, label.y, kTextColour);
        if (state.focus == static_cast<int32_t>(box.buttons.size())) {
            const SRect& l = layout.checkLabel;
            FocusFrame(px, layout.width, {l.x - 2, l.y - 1, l.w + 4, l.h + 4});
        }
    }
    fonts::CFont* font = Font();
    for (size_t i = 0; i < box.buttons.size() && i < layout.buttons.size(); ++i) {
        const SButton& button = box.buttons[i];
        const SRect& r = layout.buttons[i];
        const bool focused = state.focus == static_cast<int32_t>(i);
        Fill(px, layout.width, r, state.pressed == static_cast<int32_t>(i) ? kButtonPressed : kButtonFace);
        Frame(px, layout.width, r, focused || button.isDefault ? kDefaultBorder : kButtonBorder, focused ? 2 : 1);
        const std::string label = Cp932(button.text);
        const int32_t w = font ? font->Measure(label) : 0;
        Text(px, layout.width, label, r.x + (r.w - w) / 2, r.y + (r.h - layout.em) / 2 - 1,
             button.enabled ? kTextColour : kDisabledText);
        if (focused) FocusFrame(px, layout.width, {r.x + 4, r.y + 4, r.w - 8, r.h - 8});
    }
    return px;
}

void SetTestHook(TestHook hook) { g_testHook = hook; }

int Show(SNoticeBox& box) {
    if (CurrentBackend() != Backend::Real || box.buttons.empty() || window::DesktopGone()) return -1;
    SLayout layout;
    if (!Layout(box, layout)) return kNoFont;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    window::sdl::SetClickThrough();
    // The keyboard goes back where it was when the box closes.
    SDL_Window* focusBefore = SDL_GetKeyboardFocus();
    const Uint32 focusBeforeId = focusBefore ? SDL_GetWindowID(focusBefore) : 0;
    // A box of the game's window: kept above it and centred on it. Before the game has a window on
    // the screen the box stands on its own, centred on the screen and above every program.
    SDL_Window* owner = window::sdl::BoxOwner();
    const window::sdl::BoxPlace place =
        owner ? window::sdl::PlaceBox(owner, layout.width, layout.height) : window::sdl::BoxPlace{};
    SDL_Window* window = SDL_CreateWindow(
        box.title.c_str(), owner ? place.askX : SDL_WINDOWPOS_CENTERED, owner ? place.askY : SDL_WINDOWPOS_CENTERED,
        layout.width, layout.height, SDL_WINDOW_HIDDEN | (owner ? 0u : static_cast<Uint32>(SDL_WINDOW_ALWAYS_ON_TOP)));
    if (!window) return -1;
    // Its picture's surface is made while it is hidden: SDL may make the window anew for it, which
    // would lose what the box tells the window manager below.
    SDL_GetWindowSurface(window);
    window::sdl::MakeBoxOf(window, owner);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Where the box's own frame differs from its owner's, it is moved once the desktop has told
    // SDL what its frame is.
    int32_t placePasses = owner ? kPlacePasses : 0;
    const Uint32 windowId = SDL_GetWindowID(window);
    // The box takes the keyboard, so that Enter and Escape answer it: a window manager may leave
    // the focus on the window the player clicked last, or give it to one under the box clicked
    // while the box is up (it stayed on the main window, and the keys went nowhere). Asked until
    // the box has it, for about a second each time another of our windows takes it (a bounded
    // number of times: a desktop that keeps giving it back is not fought for ever).
    bool focused = false;
    int32_t focusAsks = 0, focusTakes = 0;
    constexpr int32_t kFocusAsks = 20, kFocusTakes = 10;

    SState state = InitialState(box);
    bool dirty = true;
    int answer = -1;
    std::vector<SDL_Event> others;  // other windows' events, given back when the box closes
    auto press = [&](int32_t item) {
        if (item < 0 || item >= static_cast<int32_t>(box.buttons.size())) return;
        if (!box.buttons[static_cast<size_t>(item)].enabled) return;
        answer = box.buttons[static_cast<size_t>(item)].id;
    };
    auto findButton = [&](bool SButton::*flag) {
        for (size_t i = 0; i < box.buttons.size(); ++i)
            if (box.buttons[i].*flag && box.buttons[i].enabled) return static_cast<int32_t>(i);
        return -1;
    };
    auto hit = [&](int32_t x, int32_t y) {
        for (size_t i = 0; i < layout.buttons.size(); ++i)
            if (layout.buttons[i].Contains(x, y)) return static_cast<int32_t>(i);
        if (!box.checkBox.empty() && (layout.checkBox.Contains(x, y) || layout.checkLabel.Contains(x, y)))
            return static_cast<int32_t>(box.buttons.size());
        return -1;
    };
    const int32_t checkItem = static_cast<int32_t>(box.buttons.size());

    // The end of the process closes the box as if cancelled: nobody may be there to answer (a
    // logout, a time limit), and the end is taken where the box was called from.
    auto cancel = [&] {
        int32_t item = findButton(&SButton::isEscape);
        if (item < 0) item = findButton(&SButton::isDefault);
        if (item < 0) item = 0;
        answer = box.buttons[static_cast<size_t>(item)].id;
    };
    while (answer < 0) {
        if (EndPending()) {
            cancel();
            break;
        }
        if (dirty) {
            const std::vector<uint32_t> pixels = Render(box, layout, state);
            SDL_Surface* target = SDL_GetWindowSurface(window);
            SDL_Surface* source =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), layout.width, layout.height,
                                                   32, layout.width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (target && source) {
                SDL_BlitSurface(source, nullptr, target, nullptr);
                SDL_UpdateWindowSurface(window);
            }
            if (source) SDL_FreeSurface(source);
            dirty = false;
        }
        if (placePasses > 0) {
            --placePasses;
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && (top != 0 || left != 0)) {
                int x = 0, y = 0;
                SDL_GetWindowPosition(window, &x, &y);
                if (x != place.x || y != place.y) SDL_SetWindowPosition(window, place.x, place.y);
                placePasses = 0;
            }
        }
        if (!focused && focusAsks < kFocusAsks) {
            ++focusAsks;
            SDL_SetWindowInputFocus(window);
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50)) {
            do {
                const bool ours =
                    (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId) ||
                    (e.type == SDL_KEYDOWN && e.key.windowID == windowId) ||
                    (e.type == SDL_KEYUP && e.key.windowID == windowId) ||
                    ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.windowID == windowId) ||
                    (e.type == SDL_MOUSEMOTION && e.motion.windowID == windowId) ||
                    (e.type == SDL_TEXTINPUT && e.text.windowID == windowId);
                if (!ours) {
                    // Input for the other windows is dropped while the box is up (it is modal),
                    // their close boxes too (a second click on the main window's asked the
                    // close's question again once this one was answered); everything else waits
                    // for them.
                    const bool input = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT ||
                                       e.type == SDL_TEXTEDITING || e.type == SDL_MOUSEBUTTONDOWN ||
                                       e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                                       e.type == SDL_MOUSEWHEEL ||
                                       (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
                    if (!input) others.push_back(e);
                    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
                        focusTakes < kFocusTakes) {
                        ++focusTakes;
                        focused = false;
                        focusAsks = 0;
                    }
                    // The windows under the box are not pumped while it is up: what an earlier
                    // box (or this one, moved) uncovered shows their last picture again, not the
                    // box's remains.
                    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                        window::sdl::ShowLastPicture(e.window.windowID);
                    continue;
                }
                if (e.type == SDL_WINDOWEVENT) {
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) press(findButton(&SButton::isEscape));
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        dirty = true;
                } else if (e.type == SDL_KEYDOWN) {
                    const SDL_Keycode key = e.key.keysym.sym;
                    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                        press(state.focus == checkItem ? findButton(&SButton::isDefault) : state.focus);
                    } else if (key == SDLK_SPACE) {
                        if (state.focus == checkItem)
                            state.checked = !state.checked;
                        else
                            press(state.focus);
                    } else if (key == SDLK_ESCAPE) {
                        press(findButton(&SButton::isEscape));
                    } else if (key == SDLK_TAB) {
                        MoveFocus(box, state, (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
                    } else if (key == SDLK_RIGHT || key == SDLK_DOWN) {
                        MoveFocus(box, state, 1);
                    } else if (key == SDLK_LEFT || key == SDLK_UP) {
                        MoveFocus(box, state, -1);
                    }
                    dirty = true;
                } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
                    const int32_t item = hit(e.button.x, e.button.y);
                    if (item == checkItem) {
                        state.checked = !state.checked;
                        state.focus = checkItem;
                    } else if (item >= 0 && box.buttons[static_cast<size_t>(item)].enabled) {
                        state.pressed = item;
                        state.focus = item;
                    }
                    dirty = true;
                } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
                    if (state.pressed >= 0 && hit(e.button.x, e.button.y) == state.pressed) press(state.pressed);
                    state.pressed = -1;
                    dirty = true;
                }
            } while (answer < 0 && !EndPending() && SDL_PollEvent(&e));
        }
        if (g_testHook && answer < 0) g_testHook(layout, windowId);
    }
    SDL_DestroyWindow(window);
    if (focusBeforeId != 0)
        if (SDL_Window* back = SDL_GetWindowFromID(focusBeforeId)) SDL_SetWindowInputFocus(back);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    box.checked = state.checked;
    return answer;
}

}  // namespace platform::noticebox
