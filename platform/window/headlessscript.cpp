// The headless script: events pushed or read from a script text (keys, text, mouse, wheel,
// window events, menu commands, scripted joysticks, waits), the headless screen size, and
// resetting the whole window state between runs.
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/joystick.h"
#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

namespace headless {

// Turns on the same scripted flag as QueueEventScript, so one pushed event is enough to make the
// run a scripted one. The event goes behind whatever already waits.
void PushEvent(Event event) {
    S().scripted = true;
    S().script.push_back(std::move(event));
}

// Sets the desktop's size along with the screen's, so GetDesktopMode reports it and
// RestoreDisplayMode returns to it after a mode change.
void SetScreenSize(int32_t width, int32_t height) {
    State& s = S();
    s.screenWidth = width;
    s.screenHeight = height;
    s.desktop = {width, height, 32};
}

// An empty list is allowed: ListDisplayModes then offers the desktop mode alone.
void SetDisplayModes(std::vector<DisplayMode> modes) { S().modes = std::move(modes); }

void PlaceCursor(int32_t x, int32_t y) { S().cursor = {x, y}; }

const Frame& LastFrame() { return S().frame; }

// Windows and menus go through their own destroy calls while the state still holds them; only then
// is the state replaced. Both loops take begin() afresh each round because the destroy call
// changes the map being walked.
void Reset() {
    State& s = S();
    while (!s.windows.empty()) DestroyWindow(s.windows.begin()->first);
    for (auto it = s.menus.begin(); it != s.menus.end(); it = s.menus.begin()) DestroyMenu(it->first);
    s = State{};
    joystick::headless::SetDeviceCount(0);
    // The message queue and the quit flag live outside State, under their own lock. They are
    // cleared last so that nothing posted while the windows were being destroyed is left for the
    // next run.
    std::lock_guard lk(g_queueLock);
    g_queue.clear();
    g_quitPosted = false;
    g_quitCode = 0;
}

// Hands back a snapshot, not a live view. An unknown window gives a default ImeState, which a
// caller cannot tell from a window whose input method was never touched.
ImeState GetImeState(Handle h) {
    ImeState state;
    const WindowRec* w = Find(h);
    if (!w) return state;
    state.open = w->imeOpen;
    state.composing = w->composing;
    state.composition = w->composition;
    state.font = w->compositionFont;
    state.point = w->compositionPoint;
    state.fontSets = w->fontSets;
    state.pointSets = w->pointSets;
    state.cancels = w->cancels;
    return state;
}

namespace {

// The next word of a script line.
std::string_view Word(std::string_view& rest) {
    // The result is a view into the same text, and `rest` keeps the blanks after the word: "  move
    // 3 4" gives "move" and leaves " 3 4". At the end of the line the word is empty, which callers
    // use as the end test.
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
    const std::string_view w = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return w;
}

// Reads a whole word as decimal or 0x hexadecimal with an optional minus, so "-0x10" gives -16.
// `out` is written only on success, after the range check.
bool Number(std::string_view w, int64_t lo, int64_t hi, int32_t& out) {
    // Twelve characters at most keep the sum far inside 64 bits, so the loop below needs no
    // overflow test.
    if (w.empty() || w.size() > 12) return false;
    bool negative = false;
    if (w[0] == '-') {
        negative = true;
        w.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this branch; it stays decimal and fails at the 'x'.
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    // Catches a lone "-", which would otherwise pass as zero.
    if (w.empty()) return false;
    int64_t v = 0;
    for (char c : w) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A key: a code, or one letter or digit.
bool KeyCode(std::string_view w, int32_t& vk) {
    // A single digit means the key with that character, not that code: "5" gives 53. Code 5 itself
    // has to be written "05" or "0x5". Letters are upper-cased, so "a" and "A" both give 65.
    if (w.size() == 1 && std::isalnum(static_cast<unsigned char>(w[0]))) {
        vk = std::toupper(static_cast<unsigned char>(w[0]));
        return true;
    }
    return Number(w, 1, 255, vk);
}

// A script's mouse points are pixels of the game's view, wherever the window shows it.
Event ViewPointEvent(Event::Kind kind, int32_t x, int32_t y, int button) {
    Event e = MouseEvent(kind, x, y, button);
    e.inView = true;
    return e;
}

// The numbers follow the order of the tables in OnButton: left 0, right 1, middle 2. An unknown
// word leaves `button` as it was.
bool ButtonName(std::string_view w, int& button) {
    if (w == "left")
        button = 0;
    else if (w == "right")
        button = 1;
    else if (w == "middle")
        button = 2;
    else
        return false;
    return true;
}

// A fault's words as the console may show them: the line's own bytes come back in it, and
// control bytes (a terminal's escape sequences among them) are written as \xNN.
std::string ShownBytes(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up compare as large values and pass through unchanged, and
        // the shift below gives an index of 0 to 15. An escape byte, 27, comes out as \x1B.
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x20 && b != 0x7F) {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 15];
    }
    return shown;
}

}  // namespace

namespace {

// Reads lines from `text` (consumed as it goes; `lineNo` counts them) into `script` until the text
// ends or at least `upTo` events are read.
bool ParseLines(std::string_view& text, int32_t& lineNo, EventScript& script, std::string& error, size_t upTo) {
    using K = Event::Kind;
    // The limit is tested between lines only, and "key" and "click" add two events each: with upTo
    // 256 and 255 read, a click brings the count to 257.
    while (!text.empty() && script.events.size() < upTo) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; then the rest of the text is taken, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Returns false so a caller can set the message and leave in one statement. Events from
        // earlier lines stay in `script`.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + ShownBytes(why);
            return false;
        };
        std::string_view rest = line;
        const std::string_view verb = Word(rest);
        if (verb.empty() || verb[0] == '#') continue;
        Event e;
        int32_t a = 0, b = 0, c = 0;
        // Takes a word from `rest`, so it has to come last in a chain of checks. The chains rely
        // on || running left to right, since each Word call moves on through the line.
        auto expectEnd = [&] { return Word(rest).empty(); };
        if (verb == "key-down" || verb == "key-up" || verb == "key") {
            if (!KeyCode(Word(rest), a) || !expectEnd()) return fail("expected a key");
            if (verb == "key") {
                script.events.push_back(KeyEvent(true, a));
                script.events.push_back(KeyEvent(false, a));
                continue;
            }
            e = KeyEvent(verb == "key-down", a);
        } else if (verb == "text" || verb == "composition") {
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
            // Only the blanks before the text are dropped; those at its end are part of it. An
            // empty "composition" is accepted, because OnComposition takes empty text as the end
            // of composing.
            if (verb == "text" && rest.empty()) return fail("expected text");
            e = verb == "text" ? TextEvent(std::string(rest)) : CompositionEvent(std::string(rest));
        } else if (verb == "move") {
            if (!Number(Word(rest), -32768, 32767, a) || !Number(Word(rest), -32768, 32767, b) || !expectEnd())
                return fail("expected move X Y");
            e = ViewPointEvent(K::MouseMove, a, b, 0);
        } else if (verb == "button-down" || verb == "button-up" || verb == "click") {
            int button = 0;
            if (!ButtonName(Word(rest), button) || !Number(Word(rest), -32768, 32767, a) ||
                !Number(Word(rest), -32768, 32767, b) || !expectEnd())
                return fail("expected a button (left, right, middle), X and Y");
            if (verb == "click") {
                script.events.push_back(ViewPointEvent(K::ButtonDown, a, b, button));
                script.events.push_back(ViewPointEvent(K::ButtonUp, a, b, button));
                continue;
            }
            e = ViewPointEvent(verb == "button-down" ? K::ButtonDown : K::ButtonUp, a, b, button);
        } else if (verb == "wheel") {
            if (!Number(Word(rest), -32768, 32767, a) || !expectEnd()) return fail("expected wheel DELTA");
            e = WheelEvent(a);
        } else if (verb == "menu") {
            if (!Number(Word(rest), 0, 0xFFFF, a) || !expectEnd()) return fail("expected menu ID");
            e = MenuCommandEvent(static_cast<uint32_t>(a));
        } else if (verb == "joysticks") {
            if (!Number(Word(rest), 0, 16, a) || !expectEnd()) return fail("expected joysticks COUNT (0..16)");
            // A setting and not an event: nothing is queued, and the last such line in the script
            // wins.
            script.joysticks = a;
            continue;
        } else if (verb == "joystick") {
            if (!Number(Word(rest), 0, 15, a)) return fail("expected joystick DEVICE (0..15)");
            // Every joystick line starts from these values. What the line does not name keeps
            // them, and nothing carries over from an earlier line.
            e = JoystickEvent(a, 32768, 32768, 0);
            for (std::string_view w = Word(rest); !w.empty(); w = Word(rest)) {
                const size_t eq = w.find('=');
                if (eq == std::string_view::npos) return fail("expected NAME=VALUE");
                const std::string_view name = w.substr(0, eq), value = w.substr(eq + 1);
                int axis = -1;
                if (name == "x")
                    axis = 0;
                else if (name == "y")
                    axis = 1;
                else if (name == "z")
                    axis = 2;
                else if (name == "rz")
                    axis = 3;
                if (axis >= 0) {
                    if (!Number(value, 0, 65535, c)) return fail("an axis takes 0..65535");
                    e.axes[axis] = c;
                } else if (name == "buttons") {
                    std::string_view list = value;
                    // "buttons=0,3" sets bits 0 and 3, giving 9. "buttons=" presses none, and a
                    // comma at the end is accepted, but an empty entry between two commas fails in
                    // Number.
                    while (!list.empty()) {
                        const size_t comma = list.find(',');
                        if (!Number(list.substr(0, comma), 0, 31, c)) return fail("buttons are 0..31");
                        e.buttons |= 1u << c;
                        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
                    }
                } else {
                    return fail("unknown joystick value " + std::string(name));
                }
            }
        } else if (verb == "wait" || verb == "close" || verb == "activate" || verb == "deactivate" ||
                   verb == "minimise" || verb == "restore") {
            if (!expectEnd()) return fail("unexpected words after " + std::string(verb));
            const K kind = verb == "wait"         ? K::WaitIdle
                           : verb == "close"      ? K::Close
                           : verb == "activate"   ? K::Activate
                           : verb == "deactivate" ? K::Deactivate
                           : verb == "minimise"   ? K::Minimise
                                                  : K::Restore;
            e = PlainEvent(kind);
        } else if (verb == "screenshot") {
            const std::string_view name = Word(rest);
            if (name.empty() || !expectEnd()) return fail("expected screenshot NAME");
            // The name stays inside the screenshot folder.
            if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
                return fail("a screenshot NAME has no path separator or \"..\"");
            e = PlainEvent(K::Screenshot);
            e.text = std::string(name);
        } else {
            return fail("unknown event " + std::string(verb));
        }
        script.events.push_back(std::move(e));
    }
    return true;
}

// Events are read from the script's text this many at a time.
constexpr size_t kScriptChunk = 256;

}  // namespace

bool ParseEventScript(std::string_view text, EventScript& script, std::string& error) {
    // Whatever the caller's script held is dropped first. After a fault it holds the events of the
    // lines before the bad one.
    script = EventScript{};
    int32_t lineNo = 0;
    return ParseLines(text, lineNo, script, error, SIZE_MAX);
}

bool QueueEventScript(std::string text, int32_t& joysticks, std::string& error) {
    // The whole text is checked first, a chunk at a time, so a fault anywhere stops the run
    // before it starts; the events themselves are read as the queue needs them (an event takes
    // far more room than its line: a script of millions of lines took hundreds of megabytes).
    EventScript script;
    std::string_view rest = text;
    int32_t lineNo = 0;
    while (!rest.empty()) {
        // Clears the events alone: the joystick count has to outlive the chunk it was read in.
        script.events.clear();
        // Nothing has been stored yet, so a faulty script leaves the state and `joysticks` as they
        // were.
        if (!ParseLines(rest, lineNo, script, error, kScriptChunk)) return false;
    }
    joysticks = script.joysticks;
    State& s = S();
    s.scripted = true;
    s.scriptText = std::make_shared<std::string>(std::move(text));
    // The view must come from the shared string and not from `text`, whose contents have just been
    // moved away. It stays valid as long as scriptText holds the string.
    s.scriptRest = *s.scriptText;
    s.scriptLine = 0;
    // Fills the queue at once. Events pushed earlier stay in front of the script's.
    RefillScript(s);
    return true;
}

}  // namespace headless

// Tops the queue up to at least kScriptChunk events while text remains: with 200 waiting, one more
// chunk of 256 makes 456. A chunk that held only comments adds nothing, and the loop goes on to
// the next.
void core::RefillScript(State& s) {
    if (!s.scriptText) return;
    while (s.script.size() < headless::kScriptChunk && !s.scriptRest.empty()) {
        headless::EventScript chunk;
        std::string error;
        // Checked whole when it was queued: a fault cannot come up here.
        if (!headless::ParseLines(s.scriptRest, s.scriptLine, chunk, error, headless::kScriptChunk)) s.scriptRest = {};
        for (headless::Event& e : chunk.events) s.script.push_back(std::move(e));
    }
    // The text is released once its last line is read, and later calls then return at the first
    // test.
    if (s.scriptRest.empty()) s.scriptText.reset();
}

}  // namespace platform::window
