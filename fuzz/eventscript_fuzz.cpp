// The headless window's event script (okbrun --events) from arbitrary text, key names resolved as
// okbrun does: it is read or refused with a line number, never crashes, and what it reads stays in
// the ranges the window takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/keynames.h"
#include "platform/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace hw = platform::window::headless;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // okbrun turns key names into codes first; that keeps every line where it was.
    const std::string text = platform::keynames::ResolveKeyNames(raw);
    if (std::count(text.begin(), text.end(), '\n') != std::count(raw.begin(), raw.end(), '\n')) std::abort();
    hw::EventScript script;
    std::string error;
    const bool read = hw::ParseEventScript(text, script, error);
    // The queue that reads the script as it runs takes or refuses it alike, with the same fault.
    std::string queuedError;
    int32_t joysticks = 0;
    if (hw::QueueEventScript(text, joysticks, queuedError) != read || (!read && queuedError != error)) std::abort();
    hw::Reset();
    if (!read) {
        if (error.rfind("line ", 0) != 0) std::abort();
        // The fault goes to a terminal: none of the line's control bytes in it.
        for (const char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        return 0;
    }
    if (joysticks != script.joysticks) std::abort();
    if (script.joysticks < 0 || script.joysticks > 16) std::abort();
    for (const hw::Event& e : script.events) {
        if (e.kind == hw::Event::Kind::Joystick) {
            if (e.key < 0 || e.key > 15) std::abort();
            for (int32_t axis : e.axes)
                if (axis < 0 || axis > 65535) std::abort();
        }
        if (e.kind == hw::Event::Kind::MenuCommand && (e.key < 0 || e.key > 0xFFFF)) std::abort();
    }
    return 0;
}
