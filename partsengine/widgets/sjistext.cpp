/*
 * Splits, counts and cuts cp932 text without breaking two-byte characters, and cleans control
 * bytes and line ends. The character functions walk from the front, because a trail byte can have
 * the value of a lead byte and a byte alone does not tell which it is.
 */
#include "partsengine/widgets/sjistext.h"

#include "foundation/common/sjis.h"

namespace partsengine {

// Reads text[at] unchecked, so the caller keeps at below the size.
size_t SJISCharacterLength(const std::string& text, size_t at) {
    return common::IsSJISLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

int32_t CountSJISCharacters(const std::string& text) {
    int32_t count = 0;
    for (size_t at = 0; at < text.size(); at += SJISCharacterLength(text, at)) ++count;
    return count;
}

std::string PopFirstSJISCharacter(std::string& text) {
    if (text.empty()) return {};
    const bool lead = common::IsSJISLeadByte(static_cast<unsigned char>(text[0]));
    if (lead && text.size() < 2) {
        text.clear();
        return {};
    }
    const size_t length = lead ? 2 : 1;
    std::string first = text.substr(0, length);
    text.erase(0, length);
    return first;
}

std::string PopLastSJISCharacter(std::string& text) {
    size_t last = text.size();
    // Finds the start of the last character; only an empty text leaves last at the size.
    for (size_t at = 0; at < text.size(); at += SJISCharacterLength(text, at)) last = at;
    if (last == text.size()) return {};
    if (common::IsSJISLeadByte(static_cast<unsigned char>(text[last])) && last + 1 == text.size()) return {};
    std::string character = text.substr(last);
    text.erase(last);
    return character;
}

size_t SJISByteOffset(const std::string& text, int64_t count) {
    size_t at = 0;
    for (int64_t i = 0; i < count && at < text.size(); ++i) at += SJISCharacterLength(text, at);
    return at;
}

// Looking at the last byte alone would not do: 0x83 0x83 is one whole character, though it ends in
// a lead byte value.
bool EndsWithLoneLeadByte(const std::string& text) {
    size_t last = text.size();
    for (size_t at = 0; at < text.size(); at += SJISCharacterLength(text, at)) last = at;
    return last + 1 == text.size() && common::IsSJISLeadByte(static_cast<unsigned char>(text[last]));
}

void TruncateSJISText(std::string& text, int32_t count) {
    if (count <= 0) {
        text.clear();
        return;
    }
    // Every character has at least one byte, so this text cannot hold more than count characters.
    if (text.size() <= static_cast<size_t>(count)) return;
    text.erase(SJISByteOffset(text, count));
}

std::string RemoveControlCharacters(const std::string& text, bool keepLF) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough, since cp932 trail bytes start at 0x40 and leave out 0x7F.
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n' && keepLF)
            out += '\n';
        else if (b == '\t' || b == '\n')
            out += ' ';
        else if (b >= 0x20 && b != 0x7F)
            out += c;
    }
    return out;
}

std::string ToCRLF(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace partsengine
