// Glyph packs (Font.fnl) from the game folder, hostile. The first byte picks what the rest is:
//   0: the whole file;
//   1: the index alone, wrapped in a valid header, followed by a few valid glyph streams so that
//      offsets in the index can land on data that inflates.
// The pack is opened, every lookup runs over what the index holds, glyphs are inflated (their
// bitmaps must be exactly rows x row bytes), and characters are rendered and measured with the
// pack's fonts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/externalfont.h"
#include "cg/textsurface/textsurfacecreater.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::string& Folder() {
    static const std::string folder = [] {
        const auto f = std::filesystem::temp_directory_path() / ("fnl_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        mainsystem::SetGameFolder(f.string());
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        return f.string();
    }();
    return folder;
}

// The code whose glyph index is i (the inverse of textsurface::GlyphIndex), or -1.
int32_t CodeOfIndex(int32_t i) {
    if (i < 0) return -1;
    if (i < 95) return i + 0x20;
    if (i < 158) return i + 0x42;
    const int32_t row = (i - 158) / 188, column = (i - 158) % 188;
    if (row > 46) return -1;
    const int32_t lead = row < 31 ? 0x81 + row : 0xC1 + row;
    const int32_t trail = column < 63 ? 0x40 + column : 0x41 + column;
    return lead * 256 + trail;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> WrapIndex(const uint8_t* index, size_t size) {
    std::vector<uint8_t> out = {'F', 'N', 'A', 0};
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), index, index + size);
    // Streams of 4, 32 and 256 rows of 4 bytes.
    auto zlib = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    for (uint32_t n : {16u, 128u, 1024u}) {
        std::vector<uint8_t> bits(n, 0x3C);
        common::CInterfacePtr<IMemory> m(zlib->Compress(bits.data(), n));
        Check(m.IsValid());
        out.insert(out.end(), m->GetData(), m->GetData() + m->GetSize());
    }
    return out;
}

void Exercise(textsurface::CExternalFontPack& pack) {
    const auto& fonts = pack.GetFonts();
    Check(pack.GetFontCount() == static_cast<int32_t>(fonts.size()));
    int32_t inflations = 0;
    for (int32_t f = -1; f <= std::min<int32_t>(pack.GetFontCount(), 8); ++f) {
        for (int32_t wanted : {INT32_MIN, 0, 1, 64, 96, INT32_MAX}) {
            const int32_t key = pack.FindHeightAtLeast(f, wanted);
            if (f < 0 || f >= pack.GetFontCount() || fonts[static_cast<size_t>(f)].sizes.empty()) Check(key == 0);
        }
        if (f < 0 || f >= pack.GetFontCount()) continue;
        const auto& sizes = fonts[static_cast<size_t>(f)].sizes;
        for (size_t h = 0; h < sizes.size() && h < 16; ++h) {
            const int32_t key = sizes[h].key;
            const auto count = static_cast<int32_t>(std::min<size_t>(sizes[h].glyphs.size(), 6144));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t code = CodeOfIndex(i);
                if (code < 0) continue;
                int32_t width = -1;
                if (!pack.GetGlyphWidth(f, key, code, &width)) continue;
                Check(width >= 0 && width <= 0xFFFF);
                if (inflations >= 64) continue;
                ++inflations;
                std::vector<uint8_t> bits;
                int32_t glyphWidth = -1;
                if (pack.GetGlyph(f, key, code, &glyphWidth, &bits))
                    Check(bits.size() ==
                          static_cast<size_t>(textsurface::GlyphRowBytes(glyphWidth)) * static_cast<size_t>(key));
            }
        }
    }
}

void Render(const std::string& name, const textsurface::CExternalFontPack& pack) {
    textsurface::CTextSurfaceCreater creater;
    creater.SetSurfaceFactory(surfacefactory::GetSurfaceFactory().Get());
    creater.SetGraph(graph::GetGraph().Get());
    creater.SetExternalFontFile(name);
    int32_t renders = 0;
    const auto& fonts = pack.GetFonts();
    for (size_t f = 0; f < fonts.size() && f < 4; ++f)
        for (size_t h = 0; h < fonts[f].sizes.size() && h < 4; ++h) {
            textsurface::CTextSurfaceProperty p;
            p.fontType = textsurface::kExternalFontType + static_cast<int32_t>(f);
            p.size = fonts[f].sizes[h].key / 4;
            if (p.size > 64) continue;  // drawing large canvases says nothing new about the pack
            for (const char* text : {"A", "\x82\xA0", "\x81\x40"}) {
                // Dilation is the slow part: weight and edge on the first only.
                if (++renders > 3) return;
                p.weight = renders == 1 ? 1.0f : 0.0f;
                p.edge = renders == 1 ? 2.0f : 0.0f;
                common::CInterfacePtr<ISurface> s = creater.Create(p, text);
                int32_t width = 0;
                creater.MeasureTextWidth(p, text, &width);
                if (s.IsValid()) Check(s->GetWidth() > 0 && s->GetHeight() > 0);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string& folder = Folder();
    const std::vector<uint8_t> file =
        data[0] % 2 == 0 ? std::vector<uint8_t>(data + 1, data + size) : WrapIndex(data + 1, size - 1);
    const std::string path = folder + "/fuzzFont.fnl";
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    if (!file.empty()) Check(std::fwrite(file.data(), 1, file.size(), f) == file.size());
    std::fclose(f);

    textsurface::CExternalFontPack pack;
    pack.Open("fuzzFont.fnl");
    Exercise(pack);
    Render("fuzzFont.fnl", pack);
    return 0;
}
