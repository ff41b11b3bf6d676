// The text sprite's record as a parts image holds it: a text of many runs and many highlights,
// loaded and laid out once, with glyph pictures. And a part's text of four million characters,
// set or appended, laid out and drawn.
#include <string>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/sprites/sprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "tests/hostile/hostile.h"
#include "tests/partsengine/textdrawing.h"

namespace hostile {
namespace {

// Twenty thousand one-character runs under twenty thousand highlights that each span the whole
// text, 440 KB: every run once got a copy of every highlight, 400 million copies at each layout.
Bytes TextSpriteSpanningHighlights() {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "a\n";
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetText(text);
    for (int i = 0; i < 20000; ++i) sprite->AddHighlight(0, 0x7FFFFFFF, i & 0xFF, 1, 1);
    fileimage::CFileImageMaker out;
    sprite->Save(out);
    return out.TakeData();
}

// One run of a hundred thousand characters under as many highlights, each the first to hold one
// character: h(k) holds the last k + 1, so a character's first holder was found by scanning past
// all that hold only characters after it, five billion steps at each layout.
Bytes TextSpriteNestedHighlights() {
    constexpr int32_t kChars = 100000;
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetText(std::string(kChars, 'a'));
    for (int32_t k = 0; k < kChars; ++k) sprite->AddHighlight(kChars - 1 - k, k + 1, k & 3, 1, 1);
    fileimage::CFileImageMaker out;
    sprite->Save(out);
    return out.TakeData();
}

Outcome LoadTextSprite(const Bytes& file, const std::string&) {
    testing_text::EnsureTextDrawing();
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    {
        const partsengine::CPartsImageLoad budget;
        fileimage::CFileImageAnalyser in(file);
        if (!sprite->Load(partsengine::kPartsDataVersion, in, false)) return Outcome::kRefused;
    }
    partsengine::CDrawState state;
    sprite->ApplyDrawState(state);
    return Outcome::kLoaded;
}

// A part's text of four million characters, as the script hands it over (the crafted bytes are
// the text): set, laid out and drawn with the part at the top of the screen, then scrolled half
// way down through a window and typed on. Only what reaches the screen becomes glyphs.
Bytes FourMillionInRows() {
    Bytes text;
    text.reserve(4000000 * 2);
    for (int r = 0; r < 4000000 / 40; ++r) {
        for (int i = 0; i < 39; ++i) {
            text.push_back(0x82);
            text.push_back(0xA0);  // a double-byte kana
        }
        text.push_back('\n');
    }
    return text;
}

Bytes FourMillionInOneRow() { return Bytes(4000000, 'a'); }

Outcome ShowPartText(const Bytes& file, const std::string&) {
    testing_text::EnsureTextDrawing();
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTimePerCharacter(20);
    sprite->SetText(std::string(file.begin(), file.end()));
    const auto frame = [&] {
        partsengine::CDrawState state;
        sprite->ApplyDrawState(state);
        sprite->Update();
    };
    frame();
    sprite->AdvanceTime(500);
    frame();
    const common::CSize size = sprite->Measure();
    if (!sprite->SetSurfaceArea(size.width / 2, size.height / 2, 640, 360)) return Outcome::kRefused;
    frame();
    sprite->AddText("\nab");
    frame();
    return Outcome::kLoaded;
}

// The same four million characters typed in a row at a time, each append laid out and drawn: an
// append once made the whole text again.
Bytes OneRowOfForty() {
    Bytes row;
    for (int i = 0; i < 39; ++i) {
        row.push_back(0x82);
        row.push_back(0xA0);
    }
    row.push_back('\n');
    return row;
}

Outcome AppendRows(const Bytes& file, const std::string&) {
    testing_text::EnsureTextDrawing();
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    const std::string row(file.begin(), file.end());
    for (int r = 0; r < 4000000 / 40; ++r) {
        sprite->AddText(row);
        if (r % 10000 != 0) continue;
        partsengine::CDrawState state;
        state.Offset(0.0f, static_cast<float>(-r * 16));  // the part scrolls with the text
        sprite->ApplyDrawState(state);
        sprite->Update();
    }
    return Outcome::kLoaded;
}

// Four million characters of ruby over one: the ruby's glyphs too are made only where they show.
Bytes FourMillionOfRuby() {
    const std::string text = "${ruby text=" + std::string(4000000, 'a') + "}x${/ruby}";
    return Bytes(text.begin(), text.end());
}

Outcome ShowTaggedPartText(const Bytes& file, const std::string&) {
    testing_text::EnsureTextDrawing();
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTagProcessing(true);
    sprite->SetText(std::string(file.begin(), file.end()));
    partsengine::CDrawState state;
    state.Offset(0.0f, 40.0f);
    sprite->ApplyDrawState(state);
    sprite->Update();
    return Outcome::kLoaded;
}

// Four million line feeds: a row costs what its characters do, not a line object each.
Bytes FourMillionLineFeeds() { return Bytes(4000000, '\n'); }

// Two million rows of one double-byte kana: a run that shows nothing is a small record, not a
// line object with its glyph lists.
Bytes TwoMillionShortRows() {
    Bytes text;
    text.reserve(2000000 * 3);
    for (int r = 0; r < 2000000; ++r) {
        text.push_back(0x82);
        text.push_back(0xA0);
        text.push_back('\n');
    }
    return text;
}

// A million characters typed into one row one at a time, laid out now and then: an append once
// made the whole row again.
Bytes OneCharacter() { return Bytes(1, 'a'); }

Outcome AppendCharacters(const Bytes& file, const std::string&) {
    testing_text::EnsureTextDrawing();
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    const std::string character(file.begin(), file.end());
    for (int i = 0; i < 1000000; ++i) {
        sprite->AddText(character);
        if (i % 100000 != 0) continue;
        partsengine::CDrawState state;
        sprite->ApplyDrawState(state);
        sprite->Update();
    }
    return Outcome::kLoaded;
}

HOSTILE_ROWS(
    Row{"text-sprite/twenty-thousand-runs-under-twenty-thousand-spanning-highlights", TextSpriteSpanningHighlights,
        LoadTextSprite, Row::Expect::kLoaded},
    Row{"text-sprite/a-hundred-thousand-nested-highlights-in-one-run", TextSpriteNestedHighlights, LoadTextSprite,
        Row::Expect::kLoaded},
    Row{"part-text/four-million-characters-in-rows", FourMillionInRows, ShowPartText, Row::Expect::kLoaded, 600},
    Row{"part-text/four-million-characters-in-one-row", FourMillionInOneRow, ShowPartText, Row::Expect::kLoaded, 600},
    Row{"part-text/four-million-characters-appended-a-row-at-a-time", OneRowOfForty, AppendRows, Row::Expect::kLoaded,
        600},
    Row{"part-text/four-million-characters-of-ruby", FourMillionOfRuby, ShowTaggedPartText, Row::Expect::kLoaded, 600},
    // 64 bytes a character above the runner's own.
    Row{"part-text/four-million-line-feeds", FourMillionLineFeeds, ShowPartText, Row::Expect::kLoaded, 420},
    Row{"part-text/two-million-short-rows", TwoMillionShortRows, ShowPartText, Row::Expect::kLoaded, 420},
    Row{"part-text/a-million-characters-appended-one-at-a-time", OneCharacter, AppendCharacters, Row::Expect::kLoaded,
        600});

}  // namespace
}  // namespace hostile
