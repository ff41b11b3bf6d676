/*
 * Polls the watched keys through the input engine and compares them with the states of the
 * previous poll, which yields edges, held keys and repeated presses. The double-click worker pairs
 * clicks by a counter that its owner advances with frame time. Both keep time only through those
 * calls, so elapsed time must be added before a poll or click is judged.
 */
#include "partsengine/gui/inputkeys.h"

#include "shell/input/inputengine.h"

namespace partsengine {

namespace {

std::array<int32_t, CKey::kKeyCount> MakeKeyTable() {
    // The ranges below must add up to exactly kKeyCount, here 9 + 9 + 2 + 10 + 26 + 12 + 12 = 80,
    // since n is not checked against the array's end.
    std::array<int32_t, CKey::kKeyCount> table{};
    size_t n = 0;
    for (int32_t key : {1, 2, 4, 8, 9, 13, 16, 17, 27}) table[n++] = key;
    for (int32_t key = 32; key <= 40; ++key) table[n++] = key;
    table[n++] = 45;
    table[n++] = 46;
    for (int32_t key = 48; key <= 57; ++key) table[n++] = key;
    for (int32_t key = 65; key <= 90; ++key) table[n++] = key;
    // The numeric pad's separator (108) is not watched.
    for (int32_t key = 96; key <= 107; ++key) table[n++] = key;
    for (int32_t key = 109; key <= 120; ++key) table[n++] = key;
    return table;
}

}  // namespace

const std::array<int32_t, CKey::kKeyCount>& CKey::KeyTable() {
    static const std::array<int32_t, kKeyCount> table = MakeKeyTable();
    return table;
}

void CKey::Reset() {
    m_down.fill(false);
    m_holdTime = 0;
    m_threshold = 0;
}

void CKey::Update(std::vector<int32_t>& triggered, std::vector<int32_t>& released, std::vector<int32_t>& held,
                  std::vector<int32_t>& press) {
    // One timer serves all keys, and time beyond the threshold is dropped. With 16 ms frames the
    // first repeat comes at 512 ms, later ones every 96 ms, as 80 is not above 80.
    const bool repeatDue = m_threshold < m_holdTime;
    if (repeatDue) {
        m_holdTime = 0;
        m_threshold = kRepeatInterval;
    }
    const auto& table = KeyTable();
    for (size_t i = 0; i < kKeyCount; ++i) {
        const int32_t key = table[i];
        const bool down = guiinput::IsKeyDown(key);
        const bool trigger = !m_down[i] && down;
        if (trigger) triggered.push_back(key);
        if (m_down[i] && !down) released.push_back(key);
        m_down[i] = down;
        if (!down) continue;
        held.push_back(key);
        if (trigger || repeatDue) press.push_back(key);
    }
    // The lists are only appended to, so held and triggered must arrive empty for this test to
    // describe the current poll.
    if (held.empty() || !triggered.empty()) {
        m_holdTime = 0;
        m_threshold = kFirstRepeatDelay;
    }
}

void CKey::TakeHeldKeys(std::vector<int32_t>& keys) {
    const auto& table = KeyTable();
    for (size_t i = 0; i < kKeyCount; ++i) {
        if (!m_down[i]) continue;
        keys.push_back(table[i]);
        // A key still physically down will count as newly triggered at the next Update.
        m_down[i] = false;
    }
}

void CPartsDoubleClickWorker::OnClick(int32_t x, int32_t y) {
    // The lower bound keeps a negative counter, possible after a negative elapsed time, from
    // pairing.
    if (m_counter >= 0 && m_counter <= kMaxInterval) {
        const SMouseDoubleClickEventArgs args(x, y, 1);
        m_subject.Notify(&args);
        m_counter = kNoRecentClick;
        return;
    }
    m_counter = 0;
}

namespace guiinput {

namespace {

suvo::CInputEngine* ReadyEngine() {
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    return engine && engine->Initialize() ? engine : nullptr;
}

}  // namespace

bool ReadCursor(int32_t& x, int32_t& y) {
    suvo::CInputEngine* engine = ReadyEngine();
    IInputDevice* device = engine ? engine->Device() : nullptr;
    if (!device) return false;
    // Locals keep the caller's values intact if the device fails after writing.
    int32_t cx = 0, cy = 0;
    if (!device->GetCursorPos(&cx, &cy)) return false;
    x = cx;
    y = cy;
    return true;
}

bool IsKeyDown(int32_t virtualKey) {
    suvo::CInputEngine* engine = ReadyEngine();
    return engine && engine->IsKeyDown(virtualKey);
}

bool ReadWheel(int32_t& forward, int32_t& backward) {
    suvo::CInputEngine* engine = ReadyEngine();
    IMouseWheel* wheel = engine ? engine->Wheel() : nullptr;
    if (!wheel) return false;
    forward = wheel->GetForward();
    backward = wheel->GetBackward();
    return true;
}

}  // namespace guiinput

}  // namespace partsengine
