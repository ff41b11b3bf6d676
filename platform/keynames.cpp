/*
 * Turns key names in event scripts into virtual-key codes and lists the names for display. One
 * table serves both jobs: a name added there is understood by ResolveKeyNames, through VirtualKey,
 * and shown by NameList. Nothing is kept between calls.
 */
#include "platform/keynames.h"

#include <array>
#include <cctype>

namespace platform::keynames {
namespace {

struct SName {
    const char* name;
    int32_t code;
};

// The size must match the number of entries: a larger one would leave null names, which the
// comparison cannot take. Aliases are entries of their own with the same code.
constexpr std::array<SName, 53> kNames{{
    {"enter", 0x0D},    {"return", 0x0D},     {"escape", 0x1B},      {"esc", 0x1B},     {"space", 0x20},
    {"tab", 0x09},      {"backspace", 0x08},  {"shift", 0x10},       {"ctrl", 0x11},    {"control", 0x11},
    {"alt", 0x12},      {"pause", 0x13},      {"capslock", 0x14},    {"pageup", 0x21},  {"pagedown", 0x22},
    {"end", 0x23},      {"home", 0x24},       {"left", 0x25},        {"up", 0x26},      {"right", 0x27},
    {"down", 0x28},     {"insert", 0x2D},     {"delete", 0x2E},      {"f1", 0x70},      {"f2", 0x71},
    {"f3", 0x72},       {"f4", 0x73},         {"f5", 0x74},          {"f6", 0x75},      {"f7", 0x76},
    {"f8", 0x77},       {"f9", 0x78},         {"f10", 0x79},         {"f11", 0x7A},     {"f12", 0x7B},
    {"numpad0", 0x60},  {"numpad1", 0x61},    {"numpad2", 0x62},     {"numpad3", 0x63}, {"numpad4", 0x64},
    {"numpad5", 0x65},  {"numpad6", 0x66},    {"numpad7", 0x67},     {"numpad8", 0x68}, {"numpad9", 0x69},
    {"multiply", 0x6A}, {"add", 0x6B},        {"subtract", 0x6D},    {"decimal", 0x6E}, {"divide", 0x6F},
    {"numlock", 0x90},  {"scrolllock", 0x91}, {"printscreen", 0x2C},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is defined only for unsigned char values and EOF, hence the casts for bytes above
    // 0x7F.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<int32_t> VirtualKey(std::string_view name) {
    for (const SName& n : kNames)
        if (SameIgnoringCase(name, n.name)) return n.code;
    return std::nullopt;
}

// Swaps only the key word and keeps indent, spacing and line end: "  key enter" becomes "  key
// 13".
std::string ResolveKeyNames(std::string_view script) {
    std::string out;
    while (!script.empty()) {
        const size_t end = script.find('\n');
        // The line keeps its newline, so copying it whole loses nothing; a last line without one
        // runs to the end of the script.
        std::string_view line = script.substr(0, end == std::string_view::npos ? script.size() : end + 1);
        script.remove_prefix(line.size());
        // verb, then the key word
        size_t i = 0;
        while (i < line.size() && IsSpace(line[i])) ++i;
        const size_t verbStart = i;
        while (i < line.size() && !IsSpace(line[i]) && line[i] != '\r' && line[i] != '\n') ++i;
        const std::string_view verb = line.substr(verbStart, i - verbStart);
        while (i < line.size() && IsSpace(line[i])) ++i;
        const size_t keyStart = i;
        while (i < line.size() && !IsSpace(line[i]) && line[i] != '\r' && line[i] != '\n') ++i;
        const std::string_view key = line.substr(keyStart, i - keyStart);
        // The verb must match in exact case, unlike the key name. A one-character word is never
        // looked up, and a number such as 13 is not in the table, so both pass through unchanged.
        const std::optional<int32_t> code = (verb == "key" || verb == "key-down" || verb == "key-up") && key.size() > 1
                                                ? VirtualKey(key)
                                                : std::nullopt;
        if (!code) {
            out += line;
            continue;
        }
        out += line.substr(0, keyStart);
        out += std::to_string(*code);
        out += line.substr(i);
    }
    return out;
}

std::string NameList(std::string_view indent, size_t width) {
    std::string out, line(indent);
    for (size_t k = 0; k < kNames.size(); ++k) {
        const std::string word = std::string(kNames[k].name) + (k + 1 < kNames.size() ? "," : "");
        // Breaks when the line, a space and the word would pass the width. With an indent of 2 and
        // width 20, "enter," and "return," reach 16; "escape," would make 24 and starts a new
        // line. A line holding only the indent takes its word whatever the length.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size()) line += " ";
        line += word;
    }
    return out + line + "\n";
}

}  // namespace platform::keynames
