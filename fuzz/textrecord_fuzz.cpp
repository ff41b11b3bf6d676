// Text records of the parts save image from any bytes: the text decoration's 48-byte record and
// the text sprite's record, at any data version the image reader accepts. Byte 0 picks the
// record (even: decoration, odd: text sprite; bit 7 the texture suspension), byte 1 the version,
// the rest is the record. A record that loads writes back as bytes that load again to the same
// bytes; the sprite then measures, lays out, hit-tests and dumps its text without trouble.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/sprites/text/textsprite.h"

namespace {

using namespace partsengine;

template <class T>
std::vector<uint8_t> SaveOf(T& record) {
    fileimage::CFileImageMaker out;
    record.Save(out);
    return out.TakeData();
}

void Decoration(fileimage::CFileImageAnalyser& in) {
    CTextDecoration d;
    const CTextDecoration before = d;
    if (!d.Load(in)) {
        if (d != before) __builtin_trap();  // a failed load changes nothing
        return;
    }
    const std::vector<uint8_t> first = SaveOf(d);
    if (first.size() != kTextDecorationRecordSize) __builtin_trap();
    CTextDecoration again;
    fileimage::CFileImageAnalyser back(first);
    if (!again.Load(back) || !back.IsEnd() || SaveOf(again) != first) __builtin_trap();
    std::string text;
    d.WriteText("*\t", text);
}

void Sprite(int32_t version, bool suspend, fileimage::CFileImageAnalyser& in) {
    common::CInterfacePtr<CTextSprite> sprite(new CTextSprite());
    if (!sprite->Load(version, in, suspend)) return;
    const std::vector<uint8_t> first = SaveOf(*sprite.Get());
    common::CInterfacePtr<CTextSprite> again(new CTextSprite());
    fileimage::CFileImageAnalyser back(first);
    if (!again->Load(kPartsDataVersion, back, false) || !back.IsEnd()) __builtin_trap();
    if (SaveOf(*again.Get()) != first) __builtin_trap();
    std::string text;
    sprite->WriteText("*\t", text);
    sprite->GetWidth();
    sprite->GetHeight();
    CDrawState state;
    state.originMode = 5;
    sprite->ApplyDrawState(state);
    sprite->HitTest(3, 4, CDrawState(), false);
    sprite->HitTest(3, 4, CDrawState(), true);
    sprite->AdvanceTime(1000);
    sprite->Update();
    sprite->DeleteFirstLine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No text-surface manager: runs get no glyph pictures, so what is fuzzed is the records and
    // the markup, not the font renderer.
    static const bool ready = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const uint8_t which = data[0];
    const int32_t version = 34 + data[1] % 12;  // 34..45
    fileimage::CFileImageAnalyser in(data + 2, size - 2);
    if ((which & 1) == 0)
        Decoration(in);
    else
        Sprite(version, (which & 0x80) != 0, in);
    return 0;
}
