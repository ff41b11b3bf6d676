// The text sprite's markup: its source text cut into chunks (line feeds, tags between "${" and
// "}", runs of text), the inline tags pos, font, time and ruby with their closing forms, and the
// state machine that makes one text line per run with the style, ruby, alignment and reveal
// time in force there. Markup never fails: what is not a known tag is shown as written.
//
// Characters are one byte, or two when the first is a cp932 lead byte (0x81..0x9F, 0xE0..0xEF).
// A lead byte at the very end of a text has no second byte: it is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "partsengine/sprites/text/textdecoration.h"

namespace partsengine {

class CGlyphBridgePool;
class CGlyphPageCache;
class CTextLineList;

// Where a list of lines ends: its lines, runs, run text bytes and styles.
struct STextLineMark {
    size_t entries = 0, runs = 0, text = 0, styles = 0;
};

inline constexpr char kLineBreak[] = "\n";
// Text positions 1..9 (top-left to bottom-right, rows of three); 7 is bottom-left.
inline constexpr int32_t kDefaultTextPosition = 7;

inline bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
// The characters of a text, line feeds left out.
std::vector<std::string> SplitCharacters(std::string_view text);
int32_t CountCharacters(std::string_view text);

// Chunks of the whole text. With tags on, "${" at the front of a chunk reaches to the first "}"
// outside double quotes (a "$" without one is traced once and taken as text); elsewhere it ends
// the chunk before it. With showLineBreaks every "\n" chunk is preceded by a " " chunk.
std::vector<std::string> SplitChunks(std::string_view text, bool tags, bool showLineBreaks);

// A chunk as a range of the text it was split from; the " " shown before a line feed is no byte
// of the text and ends where the line feed starts.
struct STextChunk {
    static constexpr size_t kSpace = ~size_t{0};
    size_t offset = 0;
    size_t length = 0;  // kSpace for the " " before a line feed
    bool IsSpace() const { return length == kSpace; }
    size_t End() const { return IsSpace() ? offset : offset + length; }
    std::string_view In(std::string_view text) const {
        return IsSpace() ? std::string_view(" ") : text.substr(offset, length);
    }
};
// SplitChunks as ranges (16 bytes a chunk, not a string each), with the first "${" that no "}"
// closes (npos when none).
void SplitChunkRanges(std::string_view text, bool tags, bool showLineBreaks, std::vector<STextChunk>& chunks,
                      size_t& unclosed);

// The tag's name ("pos", "/font", ...): its bytes after "${" up to the first "}" or space; empty
// for text, and for everything while tags are off.
std::string GetTagName(std::string_view chunk, bool tags);
// Tokens split at any of the delimiter bytes; a double quote takes itself and everything up to
// and including the next one. Empty tokens are never made.
std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters);
// "${pos 右上}": 1..9 by the position's name, 7 for anything else.
int32_t ParsePosTag(const std::string& chunk);
// "${font size=24 r=255}": the attributes given applied to the decoration.
void ParseFontTag(const std::string& chunk, CTextDecoration& decoration);
// "${time 50}": the step in milliseconds, 0 when unreadable.
int32_t ParseTimeTag(const std::string& chunk);
// "${ruby text=かな size=12}": the ruby text (quotes taken off) when given, and the font
// attributes applied to the ruby decoration.
void ParseRubyTag(const std::string& chunk, std::string& rubyText, CTextDecoration& rubyDecoration);

// What a build starts from: the sprite's styles and switches.
struct STextBuildSettings {
    CTextDecoration text;
    CTextDecoration ruby;
    int32_t position = kDefaultTextPosition;
    int32_t timePerCharacter = 0;
    bool dashJoining = true;
    bool textureSuspend = false;
    bool tags = false;
    bool showLineBreaks = false;
    // Where the lines take their glyph pages from; none packs every run afresh.
    CGlyphPageCache* pages = nullptr;
    // Where the lines take their glyph bridges from; none makes every bridge new.
    CGlyphBridgePool* bridges = nullptr;
};

// Where a build stands between two chunks: the styles, alignment and reveal cursor in force, the
// tags still open, and a ruby being gathered.
struct STextBuildState {
    STextBuildState() = default;
    explicit STextBuildState(const STextBuildSettings& settings)
        : decoration(settings.text),
          rubyDecoration(settings.ruby),
          position(settings.position),
          time(settings.timePerCharacter) {}

    CTextDecoration decoration;
    CTextDecoration rubyDecoration;
    int32_t position = kDefaultTextPosition;
    int32_t time = 0;
    int32_t cursor = 0;
    std::vector<CTextDecoration> decorations;
    std::vector<int32_t> positions, times;
    bool inRuby = false;
    std::string rubyBase, rubyText;
    bool alignmentChanged = false;
    bool atRowStart = true;
};

// The last place in a build's text where a later build of more text may start again: just after
// a line feed outside a ruby, before any "${" that nothing closes (text added later could close
// it). `offset` counts the bytes of the build's text before it, `lines` where the lines made from
// them end.
struct STextResumePoint {
    bool found = false;
    size_t offset = 0;
    STextLineMark lines;
    STextBuildState state;
};

// Appends one line per run of the text's chunks (and a line break where the horizontal alignment
// changes mid-row), from a state, which it leaves as the build stands after them; with `resume`,
// also the last resume point among them. False when the text has no chunk; else the last one in
// `last`.
bool ContinueTextLines(std::string_view text, const STextBuildSettings& settings, STextBuildState& state,
                       CTextLineList& lines, STextResumePoint* resume = nullptr, STextChunk* last = nullptr);

}  // namespace partsengine
