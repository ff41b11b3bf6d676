// The text sprite's record as a parts image holds it: a text of many runs and many highlights,
// loaded and laid out once, with glyph pictures.
#include <string>

#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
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

HOSTILE_ROWS(Row{"text-sprite/twenty-thousand-runs-under-twenty-thousand-spanning-highlights",
                 TextSpriteSpanningHighlights, LoadTextSprite, Row::Expect::kLoaded},
             Row{"text-sprite/a-hundred-thousand-nested-highlights-in-one-run", TextSpriteNestedHighlights,
                 LoadTextSprite, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
