// The text sprites on the parts fixture, with a text-surface manager over a glyph pack written by
// fnlpack (codeFont.fnl), so layouts and frames never depend on installed fonts. Font type 256 is
// the pack's font: at every size a single-byte character is size / 2 pixels wide and a
// double-byte one size pixels; every glyph is size pixels high and inked as a box whose border
// depends on the character.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "tests/partsengine/partsfixture.h"
#include "tools/fnlpack/fnlpack.h"

namespace partstest {

inline constexpr int32_t kPackFont = 256;

// The sizes the pack holds, and its characters.
inline const std::vector<int32_t>& PackSizes() {
    static const std::vector<int32_t> sizes = {4, 8, 10, 20, 40};
    return sizes;
}

inline std::vector<fnlpack::SFont> TextPackFonts() {
    const std::string single = " abcdefxyABCD$";
    // あ い か な 仮 名 ―
    const int32_t doubles[] = {0x82A0, 0x82A2, 0x82A9, 0x82C8, 0x89BC, 0x96BC, 0x815C};
    fnlpack::SFont font;
    for (int32_t size : PackSizes()) {
        fnlpack::SHeight h;
        h.key = size * 4;
        const auto border = [&](int32_t code) { return h.key / 16 * (1 + code % 3); };
        for (char c : single) {
            const int32_t code = static_cast<uint8_t>(c);
            h.glyphs.push_back(fnlpack::BoxGlyph(code, h.key / 2, h.key, c == ' ' ? h.key : border(code)));
        }
        for (int32_t code : doubles) h.glyphs.push_back(fnlpack::BoxGlyph(code, h.key, h.key, border(code)));
        font.heights.push_back(h);
    }
    return {font};
}

inline textsurface::CTextSurfaceProperty PackStyle(int32_t size, int32_t r = 255, int32_t g = 255, int32_t b = 255) {
    textsurface::CTextSurfaceProperty p;
    p.fontType = kPackFont;
    p.size = size;
    p.colour.SetRGB(r, g, b);
    return p;
}

class TextFixture : public PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        fnlpack::SPack pack;
        std::string error;
        ASSERT_TRUE(fnlpack::BuildPack(TextPackFonts(), pack, &error)) << error;
        {
            std::ofstream out(m_root / "codeFont.fnl", std::ios::binary);
            out.write(reinterpret_cast<const char*>(pack.bytes.data()),
                      static_cast<std::streamsize>(pack.bytes.size()));
            ASSERT_TRUE(out.good());
        }
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        textsurface::SetExternalFontFile("codeFont.fnl");
        auto factory = surfacefactory::GetSurfaceFactory();
        auto graph = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(graph.Get());
    }
    void TearDown() override {
        textsurface::DestroyTextSurfaceManager();
        PartsFixture::TearDown();
    }
};

}  // namespace partstest
