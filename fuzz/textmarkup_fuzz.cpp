// The text markup from any bytes: chunks, tag parsers and the lines a text sprite builds, with
// glyph pictures (transparent cells of the glyph-pack font, which needs no pack file), packing,
// dash runs, layout through a window, highlights and hit tests. Byte 0 holds the switches (bit 0
// tags, 1 line breaks shown, 2 dash joining, 3 a window), byte 1 the font size, the rest is the
// text. The chunks, less the spaces shown before line breaks, give back the text but for a lead
// byte at its very end, and short texts split as a plain scan splits them. The text appended in
// pieces makes the lines setting it whole makes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfacemanager.h"
#include "partsengine/sprites/text/textmarkup.h"
#include "partsengine/sprites/text/textsprite.h"
#include "tests/partsengine/textdrawing.h"

namespace {

using namespace partsengine;

// The chunks as a plain scan makes them, looking for each tag's "}" from its start again (slow for
// many unclosed tags, so only short texts are compared).
std::vector<std::string> PlainChunks(const std::string& text, bool tags) {
    std::vector<std::string> chunks;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            chunks.emplace_back("\n");
            ++pos;
            continue;
        }
        size_t i = pos;
        bool tagTaken = false, dropped = false;
        while (i < text.size() && text[i] != '\n') {
            if (tags && text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
                if (i != pos) break;
                bool quoted = false;
                size_t close = std::string::npos;
                for (size_t j = i + 2; j < text.size() && close == std::string::npos; ++j) {
                    if (text[j] == '"')
                        quoted = !quoted;
                    else if (text[j] == '}' && !quoted)
                        close = j;
                }
                if (close != std::string::npos) {
                    chunks.push_back(text.substr(pos, close + 1 - pos));
                    pos = close + 1;
                    tagTaken = true;
                    break;
                }
                ++i;
                continue;
            }
            if (!IsLeadByte(static_cast<uint8_t>(text[i]))) {
                ++i;
            } else if (i + 1 < text.size()) {
                i += 2;
            } else {
                dropped = true;
                break;
            }
        }
        if (tagTaken) continue;
        if (i > pos) chunks.push_back(text.substr(pos, i - pos));
        pos = dropped ? text.size() : i;
    }
    return chunks;
}

void CheckChunks(const std::string& text, bool tags, bool breaks) {
    const std::vector<std::string> chunks = SplitChunks(text, tags, breaks);
    if (text.size() <= 4096 && !breaks && chunks != PlainChunks(text, tags)) __builtin_trap();
    std::string joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].empty()) __builtin_trap();
        const bool shownBreak = breaks && chunks[i] == " " && i + 1 < chunks.size() && chunks[i + 1] == "\n";
        if (!shownBreak) joined += chunks[i];
    }
    const bool whole = joined == text;
    const bool leadDropped = !text.empty() && joined.size() + 1 == text.size() &&
                             IsLeadByte(static_cast<uint8_t>(text.back())) &&
                             text.compare(0, joined.size(), joined) == 0;
    if (!whole && !leadDropped) __builtin_trap();
    for (const std::string& chunk : chunks) {
        const std::string name = GetTagName(chunk, tags);
        CTextDecoration d;
        std::string ruby;
        if (name == "pos" && (ParsePosTag(chunk) < 1 || ParsePosTag(chunk) > 9)) __builtin_trap();
        if (name == "time") ParseTimeTag(chunk);
        if (name == "font") ParseFontTag(chunk, d);
        if (name == "ruby") ParseRubyTag(chunk, ruby, d);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_text::EnsureTextDrawing();
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const bool tags = (flags & 1) != 0, breaks = (flags & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    CheckChunks(text, tags, breaks);

    textsurface::CTextSurfaceProperty style;
    style.fontType = textsurface::kExternalFontType;
    style.size = 1 + data[1] % 48;
    textsurface::CTextSurfaceProperty ruby = style;
    ruby.size = 1 + style.size / 2;
    common::CInterfacePtr<CTextSprite> sprite(new CTextSprite());
    sprite->SetTextProperty(style);
    sprite->SetRubyProperty(ruby);
    sprite->SetTagProcessing(tags);
    sprite->SetShowLineBreaks(breaks);
    sprite->SetDashJoining((flags & 4) != 0);
    sprite->SetTimePerCharacter(flags >> 4);
    if (flags & 8) sprite->SetSurfaceArea(3, 2, 40, 20);
    sprite->AddHighlight(1, 3, 10, 20, 30);
    sprite->SetText(text);
    sprite->Measure();
    CDrawState state;
    state.originMode = 1 + flags % 9;
    sprite->AdvanceTime(120);
    sprite->ApplyDrawState(state);
    sprite->HitTest(5, 5, state, true);
    sprite->Update();

    // The same text appended in pieces (cut anywhere) makes the same lines.
    common::CInterfacePtr<CTextSprite> appended(new CTextSprite());
    appended->SetTextProperty(style);
    appended->SetRubyProperty(ruby);
    appended->SetTagProcessing(tags);
    appended->SetShowLineBreaks(breaks);
    appended->SetDashJoining((flags & 4) != 0);
    appended->SetTimePerCharacter(flags >> 4);
    const size_t step = 1 + data[1] % 7;
    for (size_t at = 0; at < text.size(); at += step) {
        appended->AddText(text.substr(at, step));
        if (at % 3 == 0) appended->ApplyDrawState(state);
    }
    if (appended->Lines().size() != sprite->Lines().size()) __builtin_trap();
    for (size_t i = 0; i < sprite->Lines().size(); ++i) {
        const CTextLineSprite& a = *appended->Lines()[i];
        const CTextLineSprite& b = *sprite->Lines()[i];
        if (a.GetText() != b.GetText() || a.GetRuby() != b.GetRuby() || a.GetDecoration() != b.GetDecoration() ||
            a.GetAlignment() != b.GetAlignment() || a.GetStartTime() != b.GetStartTime() ||
            a.GetEndTime() != b.GetEndTime())
            __builtin_trap();
    }
    return 0;
}
