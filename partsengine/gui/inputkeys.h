// What the GUI's input dispatch shares between the layer's input controller and the parts'
// input state machines: the poller of the watched keys (mouse buttons included), the double-click
// detector and the reads of the input engine.
//
// Cursor contract: the input engine answers the cursor in pixels of the letterboxed view (false
// outside the view or while the window is inactive: the cursor is then unavailable). Those pixels
// serve hit tests and distance thresholds; events carry them divided by the window scale.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/common/saturate.h"
#include "partsengine/gui/events.h"

namespace partsengine {

// Adds without overflowing: a sum past the largest int32 stays there. Inline: every part's
// timers take it each frame.
inline int32_t SaturatingAdd(int32_t a, int32_t b) { return common::SaturateInt32(int64_t{a} + b); }

// Polls the 80 watched virtual keys; the mouse buttons 1, 2 and 4 are keys like the others.
class CKey {
public:
    static constexpr size_t kKeyCount = 80;
    static constexpr int32_t kRepeatInterval = 80;
    static constexpr int32_t kFirstRepeatDelay = 500;

    CKey() { Reset(); }

    // The key table filled and every key up; hold time and repeat threshold back to 0.
    void Reset();
    // The owner adds the frame's elapsed time before polling.
    void AddHoldTime(int32_t elapsed) { m_holdTime = SaturatingAdd(m_holdTime, elapsed); }
    // Polls every key in table order: keys that went down, came up, are down, and those that are
    // down and due a KeyPress (at once, after more than 500 ms, then every more than 80 ms; a key
    // going down restarts the timing).
    void Update(std::vector<int32_t>& triggered, std::vector<int32_t>& released, std::vector<int32_t>& held,
                std::vector<int32_t>& press);
    // Appends every key still down, in table order, and marks it up.
    void TakeHeldKeys(std::vector<int32_t>& keys);

    static const std::array<int32_t, kKeyCount>& KeyTable();
    int32_t GetHoldTime() const { return m_holdTime; }

private:
    std::array<bool, kKeyCount> m_down{};
    int32_t m_holdTime = 0;
    int32_t m_threshold = 0;
};

// Two clicks at most 500 ms apart make a double click, raised on the subject it was given.
class CPartsDoubleClickWorker {
public:
    static constexpr int32_t kMaxInterval = 500;
    static constexpr int32_t kNoRecentClick = 501;

    explicit CPartsDoubleClickWorker(CEventSubject& subject) : m_subject(subject) {}
    // MouseDoubleClick (x, y, 1) when the last click was at most 500 ms ago (a third click then
    // starts a new pair); otherwise the count starts.
    void OnClick(int32_t x, int32_t y);
    // Grows by the frame's time; an overflow reads as no recent click.
    void Advance(int32_t elapsed) {
        const int64_t sum = int64_t{m_counter} + elapsed;
        m_counter = sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min()
                        ? kNoRecentClick
                        : static_cast<int32_t>(sum);
    }
    void Reset() { m_counter = kNoRecentClick; }
    int32_t GetCounter() const { return m_counter; }

private:
    CEventSubject& m_subject;
    int32_t m_counter = kNoRecentClick;
};

namespace guiinput {

// The cursor in view pixels; false (outputs untouched) when the input engine is missing or not
// ready, or the cursor is outside the view or the window inactive.
bool ReadCursor(int32_t& x, int32_t& y);
// A watched key or mouse button held in the active window (never F10 to F24).
bool IsKeyDown(int32_t virtualKey);
// The wheel counts since the script's last wheel reset; false without a wheel service.
bool ReadWheel(int32_t& forward, int32_t& backward);

}  // namespace guiinput

}  // namespace partsengine
