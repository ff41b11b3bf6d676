#include "partsengine/sprites/text/textmarkup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "partsengine/sprites/text/textlinelist.h"
#include "partsengine/sprites/text/textlinesprite.h"

namespace partsengine {

namespace {

// The length of the character at i: 0 for a line feed, 1 or 2, and 0 for a lead byte that ends
// the text (dropped).
size_t CharacterLength(std::string_view text, size_t i, bool& dropped) {
    dropped = false;
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == '\n') return 0;
    if (!IsLeadByte(b)) return 1;
    if (i + 1 < text.size()) return 2;
    dropped = true;
    return 0;
}

// As sscanf's "%d": leading white space, a sign, digits; the value held to the int range.
bool ScanInt(const std::string& value, int32_t& out) {
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return false;
    out = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// As sscanf's "%f".
bool ScanFloat(const std::string& value, float& out) {
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(begin, &end);
    if (end == begin) return false;
    out = v;
    return true;
}

// The chunk between "${" and its last byte.
std::string_view TagBody(const std::string& chunk) {
    if (chunk.size() < 3) return {};
    return std::string_view(chunk).substr(2, chunk.size() - 3);
}

bool EndsWithLineFeed(std::string_view s) { return !s.empty() && s.back() == '\n'; }

// The "}" that closes a tag whose body starts at a position: the first one from there on outside
// double quotes, counted byte by byte from the start. That is the first "}" whose count of quotes
// before it in the whole text has the parity of the count before the start, so one cursor per
// parity, each resting on its next such "}", finds it. Starts are asked in rising order and no
// cursor moves back: many unclosed tags cost one walk over the text, not one walk each.
class CTagCloser {
public:
    explicit CTagCloser(std::string_view text) : m_text(text) {}

    size_t Find(size_t bodyStart) {
        const bool wanted = MoveTo(m_start, bodyStart);
        SCursor& c = m_next[wanted ? 1 : 0];
        MoveTo(c, bodyStart);
        while (c.pos < m_text.size() && !(m_text[c.pos] == '}' && c.odd == wanted)) Step(c);
        return c.pos < m_text.size() ? c.pos : std::string_view::npos;
    }

private:
    struct SCursor {
        size_t pos = 0;
        bool odd = false;  // an odd count of quotes before pos
    };

    void Step(SCursor& c) {
        if (m_text[c.pos] == '"') c.odd = !c.odd;
        ++c.pos;
    }
    // Moves the cursor up to pos (never back); the parity there.
    bool MoveTo(SCursor& c, size_t pos) {
        while (c.pos < pos && c.pos < m_text.size()) Step(c);
        return c.odd;
    }

    std::string_view m_text;
    SCursor m_start;
    SCursor m_next[2];
};

}  // namespace

std::vector<std::string> SplitCharacters(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        bool dropped = false;
        const size_t n = CharacterLength(text, i, dropped);
        if (n > 0) out.emplace_back(text.substr(i, n));
        i += n > 0 ? n : 1;
    }
    return out;
}

int32_t CountCharacters(std::string_view text) {
    int32_t count = 0;
    for (size_t i = 0; i < text.size();) {
        bool dropped = false;
        const size_t n = CharacterLength(text, i, dropped);
        if (n > 0) ++count;
        i += n > 0 ? n : 1;
    }
    return count;
}

std::vector<std::string> SplitChunks(std::string_view text, bool tags, bool showLineBreaks) {
    std::vector<STextChunk> ranges;
    size_t unclosed = 0;
    SplitChunkRanges(text, tags, showLineBreaks, ranges, unclosed);
    std::vector<std::string> chunks;
    chunks.reserve(ranges.size());
    for (const STextChunk& c : ranges) chunks.emplace_back(c.In(text));
    return chunks;
}

namespace {

// The chunks of the text handed to `take` in order; `unclosed` is the first "${" that no "}"
// closes found so far (npos when none), known before the chunk holding it is handed over.
template <class Take>
void ForEachChunk(std::string_view text, bool tags, bool showLineBreaks, size_t& unclosed, Take&& take) {
    unclosed = std::string_view::npos;
    const auto push = [&](size_t offset, size_t length) {
        if (showLineBreaks && length == 1 && text[offset] == '\n') take(STextChunk{offset, STextChunk::kSpace});
        take(STextChunk{offset, length});
    };
    CTagCloser closer(text);
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            push(pos, 1);
            ++pos;
            continue;
        }
        size_t i = pos;
        bool tagTaken = false, leadDropped = false;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\n') break;
            if (tags && c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
                if (i != pos) break;
                // The first "}" outside double quotes closes the tag, byte by byte.
                const size_t close = closer.Find(i + 2);
                if (close != std::string_view::npos) {
                    push(pos, close + 1 - pos);
                    pos = close + 1;
                    tagTaken = true;
                    break;
                }
                common::TraceOutput(common::Cp932("${ に対応する } がありません\n"));
                unclosed = std::min(unclosed, i);
                ++i;  // the "$" is text
                continue;
            }
            const size_t n = CharacterLength(text, i, leadDropped);
            if (leadDropped) break;
            i += n;
        }
        if (tagTaken) continue;
        if (i > pos) push(pos, i - pos);
        // A lead byte with nothing after it is dropped, and the text ends there.
        pos = leadDropped ? text.size() : i;
    }
}

}  // namespace

void SplitChunkRanges(std::string_view text, bool tags, bool showLineBreaks, std::vector<STextChunk>& chunks,
                      size_t& unclosed) {
    chunks.clear();
    ForEachChunk(text, tags, showLineBreaks, unclosed, [&](const STextChunk& c) { chunks.push_back(c); });
}

std::string GetTagName(std::string_view chunk, bool tags) {
    if (!tags || chunk.size() <= 2 || chunk[0] != '$' || chunk[1] != '{' || chunk.back() != '}') return {};
    const size_t end = chunk.find_first_of("} ", 2);
    return std::string(chunk.substr(2, end - 2));
}

std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> tokens;
    std::string current;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            // The quote, and everything up to and including the next one.
            current += c;
            ++i;
            while (i < text.size()) {
                current += text[i];
                if (text[i++] == '"') break;
            }
            continue;
        }
        ++i;
        if (delimiters.find(c) != std::string_view::npos) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

int32_t ParsePosTag(const std::string& chunk) {
    const std::vector<std::string> tokens = SplitTokens(TagBody(chunk), " ");
    if (tokens.size() != 2) return kDefaultTextPosition;
    static const char* const kNames[9] = {"左上", "中上", "右上", "左中", "中中", "右中", "左下", "中下", "右下"};
    for (int32_t i = 0; i < 9; ++i)
        if (tokens[1] == common::Cp932(kNames[i])) return i + 1;
    return kDefaultTextPosition;
}

void ParseFontTag(const std::string& chunk, CTextDecoration& decoration) {
    textsurface::CTextSurfaceProperty& p = decoration.property;
    for (const std::string& token : SplitTokens(TagBody(chunk), " ")) {
        const std::vector<std::string> parts = SplitTokens(token, "=");
        if (parts.size() != 2) continue;
        const std::string& name = parts[0];
        int32_t i = 0;
        float f = 0.0f;
        const bool isInt = ScanInt(parts[1], i);
        const bool isFloat = ScanFloat(parts[1], f);
        const int32_t byte = std::clamp(i, 0, 255);
        if (isInt) {
            if (name == "type") p.fontType = i;
            if (name == "size") p.size = i;
            if (name == "r") p.colour.r = byte;
            if (name == "g") p.colour.g = byte;
            if (name == "b") p.colour.b = byte;
            if (name == "er") p.edgeColour.r = byte;
            if (name == "eg") p.edgeColour.g = byte;
            if (name == "eb") p.edgeColour.b = byte;
            if (name == "leading") decoration.lineSpacing = i;
            if (name == "tracking") decoration.characterSpacing = i;
            if (name == "r" || name == "g" || name == "b") p.colour.a = 255;
            if (name == "er" || name == "eg" || name == "eb") p.edgeColour.a = 255;
        }
        if (isFloat) {
            if (name == "bold") p.weight = f;
            if (name == "edge") p.edge = f;
        }
    }
}

int32_t ParseTimeTag(const std::string& chunk) {
    const std::vector<std::string> tokens = SplitTokens(chunk, " @");
    int32_t value = 0;
    if (tokens.size() != 2 || !ScanInt(tokens[1], value)) return 0;
    return value;
}

void ParseRubyTag(const std::string& chunk, std::string& rubyText, CTextDecoration& rubyDecoration) {
    bool given = false;
    for (const std::string& token : SplitTokens(TagBody(chunk), " ")) {
        std::vector<std::string> parts = SplitTokens(token, "=");
        if (parts.size() == 2 && parts[0] == "text") {
            rubyText = std::move(parts[1]);
            given = true;
        }
    }
    if (given) {
        if (!rubyText.empty() && rubyText.front() == '"') rubyText.erase(0, 1);
        if (!rubyText.empty() && rubyText.back() == '"') rubyText.pop_back();
    }
    ParseFontTag(chunk, rubyDecoration);
}

namespace {

// One chunk through the markup's state machine; lines are made when `lines` is given, else only
// the state moves (as making them would move it).
void StepChunk(std::string_view chunk, const STextBuildSettings& settings, STextBuildState& st, CTextLineList* lines) {
    const auto addLine = [&](std::string_view text, const std::string& ruby, bool withRuby) {
        if (!lines) {
            if (text != kLineBreak)
                st.cursor = static_cast<int32_t>(std::clamp<int64_t>(
                    int64_t{st.cursor} + int64_t{st.time} * CountCharacters(text), INT32_MIN, INT32_MAX));
            return;
        }
        // A line break shows nothing and keeps no time: the list keeps its style, not an object.
        if (!withRuby && text == kLineBreak) {
            lines->PushBreak(st.decoration, st.position);
            return;
        }
        auto line = std::make_shared<CTextLineSprite>();
        line->MakeGlyphsWhenShown();
        if (settings.textureSuspend) line->SuspendTexture();
        line->SetDecoration(st.decoration);
        if (withRuby) line->SetRubyDecoration(st.rubyDecoration);
        line->SetText(std::string(text), ruby, settings.dashJoining, st.time, st.cursor, settings.pages,
                      settings.bridges);
        line->SetAlignment(st.position);
        lines->PushLine(std::move(line));
    };

    const std::string name = GetTagName(chunk, settings.tags);
    if (name == "pos") {
        const int32_t old = st.position;
        st.positions.push_back(st.position);
        st.position = ParsePosTag(std::string(chunk));
        st.alignmentChanged = old % 3 != st.position % 3;
    } else if (name == "/pos") {
        if (!st.positions.empty()) {
            const int32_t popped = st.positions.back();
            st.positions.pop_back();
            st.alignmentChanged = st.position % 3 != popped % 3;
            st.position = popped;
        }
    } else if (name == "font") {
        st.decorations.push_back(st.decoration);
        ParseFontTag(std::string(chunk), st.decoration);
    } else if (name == "/font") {
        if (!st.decorations.empty()) {
            st.decoration = st.decorations.back();
            st.decorations.pop_back();
        }
    } else if (name == "time") {
        st.times.push_back(st.time);
        st.time = ParseTimeTag(std::string(chunk));
    } else if (name == "/time") {
        if (!st.times.empty()) {
            st.time = st.times.back();
            st.times.pop_back();
        }
    } else if (name == "ruby") {
        st.inRuby = true;
        st.rubyBase.clear();
        ParseRubyTag(std::string(chunk), st.rubyText, st.rubyDecoration);
    } else {
        if (st.alignmentChanged) {
            if (!st.atRowStart && (chunk.empty() || chunk.front() != '\n')) {
                addLine(std::string_view(kLineBreak), std::string(), false);
                st.atRowStart = true;
            }
            st.alignmentChanged = false;
        }
        if (st.inRuby && name != "/ruby") {
            st.rubyBase += chunk;
            return;
        }
        if (name == "/ruby") {
            addLine(st.rubyBase, st.rubyText, true);
            if (!st.rubyBase.empty()) st.atRowStart = EndsWithLineFeed(st.rubyBase);
            st.rubyBase.clear();
            st.rubyText.clear();
            st.inRuby = false;
        } else {
            addLine(chunk, std::string(), false);
            st.atRowStart = EndsWithLineFeed(chunk);
        }
    }
}

}  // namespace

bool ContinueTextLines(std::string_view text, const STextBuildSettings& settings, STextBuildState& state,
                       CTextLineList& lines, STextResumePoint* resume, STextChunk* last) {
    const STextBuildState start = resume ? state : STextBuildState();
    bool any = false;
    size_t unclosed = std::string_view::npos;
    // The chunks are taken as they are split, never held: a text of short rows would cost more in
    // chunks than in lines.
    ForEachChunk(text, settings.tags, settings.showLineBreaks, unclosed, [&](const STextChunk& c) {
        const std::string_view chunk = c.In(text);
        StepChunk(chunk, settings, state, &lines);
        if (resume && chunk == kLineBreak && !state.inRuby && c.End() <= unclosed) {
            resume->found = true;
            resume->offset = c.End();
            resume->lines = lines.Mark();
        }
        any = true;
        if (last) *last = c;
    });
    if (resume && resume->found) {
        // The state there, moved again over the text before it without making lines: a copy at
        // every line feed would copy the open tags' stacks each time. No tag before it is left
        // open, so the text up to it splits as it did.
        resume->state = start;
        const std::string_view before = text.substr(0, resume->offset);
        size_t none = 0;
        ForEachChunk(before, settings.tags, settings.showLineBreaks, none,
                     [&](const STextChunk& c) { StepChunk(c.In(before), settings, resume->state, nullptr); });
    }
    return any;
}

}  // namespace partsengine
