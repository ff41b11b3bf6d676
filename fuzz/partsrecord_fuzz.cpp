// Parts save-image records of any bytes through the sprites' load: the CG sprite, the CG-detection
// sprite, the rectangle-detection sprite and a low-level part's states, at any data version the
// image reader accepts. Byte 0 picks the record, byte 1 the version, the rest is the record. A
// record that loads writes back as bytes that load again to the same bytes, and reports its size
// and activity text without trouble.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/rectdetection.h"

namespace {

using namespace partsengine;

common::CInterfacePtr<CSprite> MakeSprite(uint8_t which) {
    switch (which % 3) {
    case 0: return common::CInterfacePtr<CSprite>(new CCGSprite());
    case 1: return common::CInterfacePtr<CSprite>(new CCGDetectionSprite());
    default: return common::CInterfacePtr<CSprite>(new CRectangleDetectionSprite());
    }
}

std::vector<uint8_t> SaveOf(CSprite& s) {
    fileimage::CFileImageMaker out;
    if (!s.Save(out)) __builtin_trap();
    return out.TakeData();
}

std::vector<uint8_t> SaveOf(CLLParts& p) {
    fileimage::CFileImageMaker out;
    if (!p.SaveStates(out)) __builtin_trap();
    return out.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    std::string text;
    if (which >= 0xC0) {
        common::CInterfacePtr<CLLParts> part(new CLLParts(0, nullptr, nullptr, nullptr, nullptr));
        if (!part->LoadStates(version, in)) return 0;
        const std::vector<uint8_t> first = SaveOf(*part.Get());
        common::CInterfacePtr<CLLParts> again(new CLLParts(0, nullptr, nullptr, nullptr, nullptr));
        fileimage::CFileImageAnalyser back(first);
        if (!again->LoadStates(kPartsDataVersion, back) || !back.IsEnd()) __builtin_trap();
        if (SaveOf(*again.Get()) != first) __builtin_trap();
        part->DumpStates("", text);
        part->Draw(nullptr, CDrawState(), 3, 4);
        return 0;
    }
    auto sprite = MakeSprite(which);
    if (!sprite->Load(version, in, (which & 0x80) != 0)) return 0;
    const std::vector<uint8_t> first = SaveOf(*sprite.Get());
    auto again = MakeSprite(which);
    fileimage::CFileImageAnalyser back(first);
    if (!again->Load(kPartsDataVersion, back, false) || !back.IsEnd()) __builtin_trap();
    if (SaveOf(*again.Get()) != first) __builtin_trap();
    sprite->WriteText("*\t", text);
    sprite->GetWidth();
    sprite->GetHeight();
    CDrawState state;
    sprite->ApplyDrawState(state);
    sprite->HitTest(5, 5, CDrawState(), true);
    return 0;
}
