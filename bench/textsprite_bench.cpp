// The text sprite on one core: a 400-character tagged text (positions, font sizes, ruby, reveal
// times, dash runs, line breaks) with every glyph already in the text-surface cache, laid out
// again from its source (markup, glyph look-ups, page packing) and queued; and one frame of an
// already built text (placing, revealing and queueing the glyphs). HarfBuzz shaping the same
// rows, tags stripped, in the same gothic face is the yardstick. Target: 1 ms or less.
//
// A part's long text: 1 MB of rows (Japanese and Latin, as a part's text set by the script)
// laid out from its source and one frame drawn with the part at the top of a 1280 x 720 screen,
// beside HarfBuzz shaping every row of the same text. Target: 3 times HarfBuzz or less.
//
// Alpha scaling: MultiplyAlpha over a 1280 x 720 sprite, beside pixman's IN_REVERSE of a solid
// alpha over the same size.
//
// Markup chunks: 1 MB of "${" that no "}" closes (each "$" a chunk and a trace line) split into
// chunks, beside 1 MB of the tagged paragraphs: both take one walk over the text, so the open tags
// cost what their half million chunks and trace lines cost, not a walk each to the end.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textmarkup.h"
#include "partsengine/sprites/text/textsprite.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef TAMSEL_HAVE_HARFBUZZ
#include <fontconfig/fontconfig.h>
#include <hb.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kTextCharacters = 400;

// One paragraph of the tagged text (UTF-8); repeated until the text holds 400 characters.
constexpr char kParagraph[] =
    "${pos 左上}今日は${ruby text=はれ}晴${/ruby}れ、${font size=28}風${/font}が少し吹いている。"
    "――Hello, world!${time 20}文字は一つずつ現れる。${/time}\n"
    "${pos 中上}${font size=20 r=255 g=200 b=0}選択肢を選んでください${/font}${/pos}\n";

// The rows of a tagged text (tags removed) and its ruby strings.
void PlainRuns(const std::string& tagged, std::vector<std::string>& rows, std::vector<std::string>& ruby) {
    std::string row;
    for (size_t i = 0; i < tagged.size();) {
        if (tagged.compare(i, 2, "${") == 0) {
            const size_t end = tagged.find('}', i);
            const std::string tag = tagged.substr(i, end - i);
            const size_t text = tag.find("ruby text=");
            if (text != std::string::npos) ruby.push_back(tag.substr(text + 10));
            i = end + 1;
        } else if (tagged[i] == '\n') {
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            row += tagged[i++];
        }
    }
    if (!row.empty()) rows.push_back(row);
}

int32_t VisibleCharacters(const std::string& tagged) {
    std::vector<std::string> rows, ruby;
    PlainRuns(tagged, rows, ruby);
    int32_t n = 0;
    for (const std::string& row : rows) n += partsengine::CountCharacters(common::Cp932(row));
    return n;
}

// The tagged text in UTF-8: the paragraph repeated until it shows at least 400 characters.
std::string TaggedText() {
    std::string text;
    while (VisibleCharacters(text) < kTextCharacters) text += kParagraph;
    return text;
}

textsurface::CTextSurfaceProperty Style(int32_t size) {
    textsurface::CTextSurfaceProperty p;
    p.size = size;
    return p;
}

// The sprite engine, the surface services, the projection and a text-surface manager over the
// installed fonts, for one benchmark.
class CTextBench {
public:
    CTextBench() : headless(kWidth, kHeight) {
        surfacefactory::CreateSurfaceFactory();
        partsengine::CreateDefaultProjection(kWidth, kHeight);
        textsurface::CreateTextSurfaceManager();
        auto factory = surfacefactory::GetSurfaceFactory();
        auto g = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(g.Get());
    }
    ~CTextBench() {
        textsurface::DestroyTextSurfaceManager();
        partsengine::ReleaseDefaultProjection();
        surfacefactory::ReleaseSurfaceFactory();
    }
    CTextBench(const CTextBench&) = delete;
    CTextBench& operator=(const CTextBench&) = delete;

    benchsupport::CHeadlessSpriteEngine headless;
};

// range(0): 1 = the text laid out again from its source each time, 0 = one frame of built text.
void BM_TextSprite400(benchmark::State& state) {
    CTextBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    const bool rebuild = state.range(0) != 0;
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTextProperty(Style(24));
    sprite->SetRubyProperty(Style(12));
    sprite->SetTagProcessing(true);
    sprite->SetTimePerCharacter(30);
    sprite->AddHighlight(10, 30, 0, 0, 160);
    sprite->SetText(common::Cp932(TaggedText()));
    sprite->AdvanceTime(1000000);  // everything revealed
    partsengine::CDrawState root;
    root.Offset(40.0f, 40.0f);
    {
        // Glyphs are made by the layout that shows them.
        partsengine::CDrawState s = root;
        sprite->ApplyDrawState(s);
    }
    size_t glyphs = 0;
    for (const auto& line : sprite->Lines()) glyphs += line->Glyphs().size() + line->RubyGlyphs().size();
    if (glyphs < kTextCharacters) {
        state.SkipWithError("the text made too few glyphs (no gothic font?)");
        return;
    }
    for (auto _ : state) {
        if (rebuild) sprite->RebuildText();
        partsengine::CDrawState s = root;
        sprite->ApplyDrawState(s);
        quabbit::ClearFrameList();
        sprite->Update();
        benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    state.counters["characters"] = VisibleCharacters(TaggedText());
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["queued"] =
        static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
}
BENCHMARK(BM_TextSprite400)->ArgNames({"rebuild"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_HARFBUZZ
// The file of the face the gothic name matches; empty without one.
std::string GothicFontPath() {
    std::string path;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    return path;
}

// HarfBuzz at 24 px in the face the gothic name matches: the yardsticks' shaper.
class CGothicShaper {
public:
    CGothicShaper() {
        const std::string path = GothicFontPath();
        if (path.empty()) return;
        m_blob = hb_blob_create_from_file(path.c_str());
        m_face = hb_face_create(m_blob, 0);
        m_font = hb_font_create(m_face);
        hb_font_set_scale(m_font, 24 * 64, 24 * 64);
        m_buffer = hb_buffer_create();
    }
    ~CGothicShaper() {
        if (!m_blob) return;
        hb_buffer_destroy(m_buffer);
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
        hb_blob_destroy(m_blob);
    }
    CGothicShaper(const CGothicShaper&) = delete;
    CGothicShaper& operator=(const CGothicShaper&) = delete;
    bool Ok() const { return m_blob != nullptr; }

    // The UTF-8 run shaped left to right as Japanese: the sum of its advances.
    int64_t Advance(const char* text, int length) {
        hb_buffer_reset(m_buffer);
        hb_buffer_add_utf8(m_buffer, text, length, 0, length);
        hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(m_buffer, HB_SCRIPT_HAN);
        hb_buffer_set_language(m_buffer, hb_language_from_string("ja", -1));
        hb_shape(m_font, m_buffer, nullptr, 0);
        unsigned int n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, &n);
        int64_t advance = 0;
        for (unsigned int i = 0; i < n; ++i) advance += pos[i].x_advance;
        return advance;
    }

private:
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_buffer_t* m_buffer = nullptr;
};

// Yardstick: the same rows and ruby shaped by HarfBuzz (no drawing, no packing) in the face the
// gothic name matches.
void BM_HarfBuzzShape400(benchmark::State& state) {
    CGothicShaper shaper;
    if (!shaper.Ok()) {
        state.SkipWithError("no gothic font");
        return;
    }
    std::vector<std::string> runs, ruby;
    PlainRuns(TaggedText(), runs, ruby);
    runs.insert(runs.end(), ruby.begin(), ruby.end());
    for (auto _ : state) {
        int64_t advance = 0;
        for (const std::string& run : runs) advance += shaper.Advance(run.data(), static_cast<int>(run.size()));
        benchmark::DoNotOptimize(advance);
    }
}
BENCHMARK(BM_HarfBuzzShape400)->Unit(benchmark::kMicrosecond);
#endif

// The rows of a part's long text (UTF-8): one row repeated to about a megabyte once in cp932.
constexpr char kLongRow[] = "長い文章の一行です。Part text row, shaped and laid out once.\n";

std::string LongText() {
    std::string text;
    const size_t rowBytes = common::Cp932(kLongRow).size();
    for (size_t bytes = 0; bytes < (size_t{1} << 20); bytes += rowBytes) text += kLongRow;
    return text;
}

void BM_PartTextLayout1MB(benchmark::State& state) {
    CTextBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    const std::string text = common::Cp932(LongText());
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTextProperty(Style(24));
    sprite->SetText(text);
    for (auto _ : state) {
        sprite->RebuildText();
        partsengine::CDrawState s;
        sprite->ApplyDrawState(s);
        quabbit::ClearFrameList();
        sprite->Update();
        benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    if (quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().empty())
        state.SkipWithError("nothing was drawn (no gothic font?)");
    state.counters["lines"] = static_cast<double>(sprite->Lines().size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PartTextLayout1MB)->Unit(benchmark::kMillisecond);

#ifdef TAMSEL_HAVE_HARFBUZZ
// Yardstick: every row of the same text shaped by HarfBuzz in the gothic face.
void BM_HarfBuzzShape1MB(benchmark::State& state) {
    CGothicShaper shaper;
    if (!shaper.Ok()) {
        state.SkipWithError("no gothic font");
        return;
    }
    const std::string text = LongText();
    for (auto _ : state) {
        int64_t advance = 0;
        for (size_t begin = 0; begin < text.size();) {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            advance += shaper.Advance(text.data() + begin, static_cast<int>(end - begin));
            begin = end + 1;
        }
        benchmark::DoNotOptimize(advance);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(common::Cp932(text).size()));
}
BENCHMARK(BM_HarfBuzzShape1MB)->Unit(benchmark::kMillisecond);
#endif

// range(0): 1 = 1 MB of unclosed "${", 0 = 1 MB of the tagged paragraphs.
void BM_SplitChunks1MB(benchmark::State& state) {
    constexpr size_t kBytes = size_t{1} << 20;
    const std::string unit = state.range(0) != 0 ? std::string("${") : common::Cp932(kParagraph);
    std::string text;
    while (text.size() < kBytes) text += unit;
    size_t chunks = 0;
    for (auto _ : state) {
        chunks = partsengine::SplitChunks(text, true, false).size();
        benchmark::DoNotOptimize(chunks);
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitChunks1MB)->ArgNames({"unclosed"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MultiplyAlpha1280x720(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    surfacefactory::CreateSurfaceFactory();
    {
        partsengine::CSpriteSurface bridge;
        if (!headless.ready || !bridge.CreateSurface(kWidth, kHeight, 200, 100, 50, 255)) {
            state.SkipWithError("no sprite engine");
        } else {
            for (auto _ : state) {
                bridge.MultiplyAlpha(0, 0, kWidth, kHeight, 254);
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
        }
    }
    surfacefactory::ReleaseSurfaceFactory();
}
BENCHMARK(BM_MultiplyAlpha1280x720)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_PIXMAN
// Yardstick: every channel of a premultiplied 1280 x 720 picture scaled by a solid alpha.
void BM_PixmanInReverseSolid1280x720(benchmark::State& state) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0xFF326496u);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    const pixman_color_t colour = {0, 0, 0, 254 * 257};
    pixman_image_t* src = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_IN_REVERSE, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_PixmanInReverseSolid1280x720)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
