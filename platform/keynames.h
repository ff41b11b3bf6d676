// Names for virtual-key codes in headless event scripts ("key enter" beside "key 13"), so that a
// script reads as the keys a player presses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::keynames {

// The virtual-key code of a name (case-insensitive): enter (also return), escape (esc), space,
// tab, backspace, shift, ctrl (control), alt, pause, capslock, pageup, pagedown, end, home, left,
// up, right, down, insert, delete, f1..f12, numpad0..numpad9. None for any other word.
std::optional<int32_t> VirtualKey(std::string_view name);

// The event script with each key name of a key, key-down or key-up line turned into its code;
// everything else is left as it is (the script's parser reports what it cannot read).
std::string ResolveKeyNames(std::string_view script);

// The names, comma-separated, in lines of at most `width` characters each starting with `indent`.
std::string NameList(std::string_view indent, size_t width);

}  // namespace platform::keynames
