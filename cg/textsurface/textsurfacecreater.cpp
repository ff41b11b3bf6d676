/*
 * Renders one character or a dash bar into a coloured 32-bit surface. Create and CreateDash both
 * work out whole-pixel margins, prepare and fill m_canvas with 0 or 255 samples, and hand over to
 * Compose, which dilates the canvas into the masks and turns coverage into alpha. The canvas,
 * masks and glyph buffer are members reused from call to call, so one object can render one thing
 * at a time. A surface factory and a graph must be set first, or the result is empty.
 * MeasureTextWidth needs neither, because it works from sizes and the pack's index without
 * touching the canvas.
 */
#include "cg/textsurface/textsurfacecreater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/common/sjis.h"

namespace textsurface {

namespace {

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// Looks at the first byte alone, so the text is expected to hold one character. A single-byte
// character at size 25 advances 13.
int32_t CharacterAdvance(const std::string& text, int32_t size) {
    if (text.empty()) return 0;
    if (common::IsSJISLeadByte(static_cast<unsigned char>(text[0]))) return size;
    // The sum is 64-bit so that adding 1 to the largest size cannot overflow.
    return static_cast<int32_t>((int64_t{size} + 1) >> 1);
}

// ---- Shared composition ----------------------------------------------------------------------

common::CInterfacePtr<ISurface> CGlyphComposer::Compose(const CTextSurfaceProperty& property, int32_t w, int32_t h,
                                                        int32_t bold, float boldRadius, int32_t edge,
                                                        float edgeRadius) {
    ISurfaceFactory* factory = m_factory.Get();
    IGraph* graph = m_graph.Get();
    if (!factory || !graph) return {};
    const int32_t margin = std::max(bold, edge);
    // An edge of 2 under a bold weight of 3 would be hidden entirely, so its mask is not built.
    const bool edgeShows = edge > 0 && edge > bold;
    // Prepare must come before Dilate: it clears what the last character left, and Dilate only
    // sets samples. The margin passed has to equal the radius rounded up, since Dilate places the
    // canvas that far in.
    if (bold > 0 && (!m_boldMask.Prepare(w, h, bold) || !m_boldMask.Dilate(m_canvas, boldRadius))) return {};
    if (edgeShows && (!m_edgeMask.Prepare(w, h, edge) || !m_edgeMask.Dilate(m_canvas, edgeRadius))) return {};
    const int64_t width = int64_t{w} + 2 * int64_t{margin};
    const int64_t height = int64_t{h} + 2 * int64_t{margin};
    if (width < 1 || height < 1 || !FitsInt32(width) || !FitsInt32(height)) return {};
    const auto tw = static_cast<int32_t>(width), th = static_cast<int32_t>(height);
    common::CInterfacePtr<ISurface> target(factory->CreateSurface(tw, th, 32));
    if (target.IsNull()) return {};
    const common::SColor& colour = property.colour;
    const CSurface8bpp& glyph = bold > 0 ? m_boldMask : m_canvas;
    // Colour and alpha are built separately here: outline colour everywhere, text colour blended
    // in by the glyph's coverage, and the edge mask's alpha written last, over whatever alpha the
    // target holds by then.
    if (edgeShows) {
        const common::SColor& outline = property.edgeColour;
        graph->FillRectAlpha(target.Get(), 0, 0, tw, th, outline.r, outline.g, outline.b, 0);
        common::CInterfacePtr<ISurface> coverage(
            factory->CreateSurface(glyph.GetUsedWidth() / kSupersample, glyph.GetUsedHeight() / kSupersample, 32));
        if (coverage.IsNull()) return {};
        DownsampleToAlpha(coverage.Get(), glyph);
        // Centres the glyph's coverage in the wider target. With w = 24, bold 1 and edge 3, the
        // target is 30 wide, the coverage 26, and the offset 2 leaves 2 on both sides.
        const int32_t at = bold > 0 ? edge - bold : edge;
        graph->FillColourThroughAlpha(target.Get(), at, at, coverage.Get(), 0, 0, coverage->GetWidth(),
                                      coverage->GetHeight(), colour.r, colour.g, colour.b);
        DownsampleToAlpha(target.Get(), m_edgeMask);
    } else {
        // The text colour fills even the transparent pixels, and alpha alone carries the shape.
        // Eight of a pixel's 16 samples set give 8 * 255 >> 4 = 127; all 16 give 255.
        graph->FillRectAlpha(target.Get(), 0, 0, tw, th, colour.r, colour.g, colour.b, 0);
        DownsampleToAlpha(target.Get(), glyph);
    }
    return target;
}

// ---- Characters ------------------------------------------------------------------------------

CTextSurfaceCreater::CTextSurfaceCreater() = default;
CTextSurfaceCreater::~CTextSurfaceCreater() = default;

bool CTextSurfaceCreater::OpenExternalFontPack() {
    if (m_pack.IsOpen()) return true;
    if (m_externalFontFile.empty()) return false;
    // Open's result is ignored on purpose of the IsOpen test below: a pack with a bad index counts
    // as open and is not read again, while a file that failed to open is tried again on the next
    // call.
    m_pack.Open(m_externalFontFile);
    return m_pack.IsOpen();
}

// Expects the canvas to be prepared already. One font is cached: a new type recreates it, a new
// height only resizes it. The cached type and height are updated after success, so a failed step
// is retried by the next call.
bool CTextSurfaceCreater::DrawSystemCharacter(const CTextSurfaceProperty& property, const std::string& text, int32_t w,
                                              int32_t h) {
    // The canvas cap has already bounded the size, so 4 x size fits.
    const int32_t em = h * kSupersample;
    const int32_t type = property.fontType;
    if (!m_font || m_fontType != type) {
        m_font.reset();
        // Types 0 and 2 are gothic, 1 and 3 mincho, with 2 and 3 vertical; any other type falls
        // back to horizontal gothic.
        const bool mincho = type == 1 || type == 3;
        const bool vertical = type == 2 || type == 3;
        m_font = platform::fonts::CFont::Create(
            mincho ? platform::fonts::EFace::kMincho : platform::fonts::EFace::kGothic, vertical, em);
        if (!m_font) return false;
        m_fontType = type;
        m_fontHeight = em;
    } else if (m_fontHeight != em) {
        if (!m_font->SetEmPixels(em)) return false;
        m_fontHeight = em;
    }
    return m_font->Draw(text, m_canvas.Row(0), m_canvas.GetUsedWidth(), m_canvas.GetUsedHeight(), m_canvas.GetStride());
}

common::CInterfacePtr<ISurface> CTextSurfaceCreater::Create(const CTextSurfaceProperty& property,
                                                            const std::string& text) {
    if (m_factory.IsNull() || m_graph.IsNull()) return {};
    const int32_t size = property.size;
    const float weight = UsableWidth(property.weight);
    const float edge = UsableWidth(property.edge);
    const int32_t bold = std::min(CeilPixels(weight), size);
    const int32_t outline = std::min(CeilPixels(edge), size);
    const int32_t h = size;
    int32_t w = 0;

    bool drawn = false;
    if (property.IsExternalFont()) {
        // The result can be ignored, because lookups in a pack without fonts fail and lead to the
        // transparent cell below.
        OpenExternalFontPack();
        const int64_t key = int64_t{size} * kSupersample;
        int32_t glyphWidth = 0;
        if (FitsInt32(key) && m_pack.GetGlyph(property.fontType - kExternalFontType, static_cast<int32_t>(key),
                                              CharacterCode(text), &glyphWidth, &m_glyphBits)) {
            // Rounds up so that no column is cut: a glyph 50 samples wide gets 13 pixels, or 52
            // samples, and the last two columns stay 0.
            w = (glyphWidth + kSupersample - 1) / kSupersample;
            if (!m_canvas.Prepare(w, h, 0)) return {};
            // The pack stores rows bottom first; the canvas is exactly `key` rows high.
            const int32_t rowBytes = GlyphRowBytes(glyphWidth);
            const int32_t rows = static_cast<int32_t>(key);
            for (int32_t i = 0; i < rows; ++i) {
                const uint8_t* bits = m_glyphBits.data() + static_cast<size_t>(i) * static_cast<size_t>(rowBytes);
                uint8_t* out = m_canvas.Row(rows - 1 - i);
                // Stops at the glyph's width, so row padding is never drawn. Sample 10 is bit 5 of
                // byte 1. The value must be 255, not just non-zero, because without a bold weight
                // the canvas itself is averaged into alpha.
                for (int32_t x = 0; x < glyphWidth; ++x)
                    if ((bits[x >> 3] >> (7 - (x & 7))) & 1) out[x] = 255;
            }
            drawn = true;
        }
    }
    if (!drawn) {
        // A pack character without a glyph keeps its cell, transparent.
        w = CharacterAdvance(text, size);
        // An empty text has an advance of 0, which Prepare refuses, so it ends as an empty
        // surface.
        if (!m_canvas.Prepare(w, h, 0)) return {};
        if (!property.IsExternalFont() && !DrawSystemCharacter(property, text, w, h)) return {};
    }
    // The radii are capped along with the pixel widths. At size 24 a weight of 30.5 gives bold 24;
    // an uncapped radius would place the canvas 31 pixels into a mask whose margin is 24.
    return Compose(property, w, h, bold, std::min(weight, static_cast<float>(bold)), outline,
                   std::min(edge, static_cast<float>(outline)));
}

bool CTextSurfaceCreater::MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text,
                                           int32_t* width) {
    if (!width) return false;
    const int32_t size = property.size;
    // Must follow the same capping as Create, or measured and drawn widths drift apart.
    const int64_t margin = std::max(std::min(CeilPixels(UsableWidth(property.weight)), size),
                                    std::min(CeilPixels(UsableWidth(property.edge)), size));
    const int32_t fallback = ClampToInt32(2 * margin + CharacterAdvance(text, size));
    if (!property.IsExternalFont()) {
        *width = fallback;
        return true;
    }
    const int32_t font = property.fontType - kExternalFontType;
    const int32_t wanted = ClampToInt32(int64_t{size} * kSupersample);
    int32_t glyphWidth = 0;
    if (OpenExternalFontPack()) {
        const int32_t key = m_pack.FindHeightAtLeast(font, wanted);
        // A key of 0 means the font has no heights; testing it first also keeps the division below
        // valid.
        if (key > 0 && m_pack.GetGlyphWidth(font, key, CharacterCode(text), &glyphWidth)) {
            // Scales in samples, drops the fraction, then rounds up to pixels. At size 24 (wanted
            // 96), a glyph 101 wide at key 128 scales to 75.75, becomes 75, and takes 19 pixels
            // before margins.
            const float scaled = std::trunc(static_cast<float>(wanted) / static_cast<float>(key) * glyphWidth);
            const auto cells = static_cast<int64_t>(std::ceil(static_cast<double>(scaled) / kSupersample));
            *width = ClampToInt32(2 * margin + cells);
            return true;
        }
    }
    *width = fallback;
    // The width is filled in even though the lookup failed.
    return false;
}

// ---- Dashes ----------------------------------------------------------------------------------

void CDashTextSurfaceCreater::SetSurfaceFactory(ISurfaceFactory* factory) {
    // The base setter is not virtual, so the lock is taken only when the call goes through this
    // class. It keeps the factory from changing in the middle of a CreateDash.
    thread::CCriticalLock lock(m_lock);
    CGlyphComposer::SetSurfaceFactory(factory);
}

void CDashTextSurfaceCreater::SetGraph(IGraph* graph) {
    thread::CCriticalLock lock(m_lock);
    CGlyphComposer::SetGraph(graph);
}

common::CInterfacePtr<ISurface> CDashTextSurfaceCreater::CreateDash(int32_t width, int32_t height,
                                                                    const CTextSurfaceProperty& property) {
    // Held for the whole rendering, since the canvas and masks are shared between calls.
    thread::CCriticalLock lock(m_lock);
    if (m_factory.IsNull() || m_graph.IsNull()) return {};
    const float weight = UsableWidth(property.weight);
    const float edge = UsableWidth(property.edge);
    const int32_t bold = CeilPixels(weight);
    const int32_t outline = CeilPixels(edge);
    const int64_t margin = std::max(bold, outline);
    // Compose adds the margin back on both sides, so the surface comes out exactly width x height.
    // Margins that use up the whole size leave 0 or less, which Prepare refuses.
    const int64_t innerWidth = int64_t{width} - 2 * margin;
    const int64_t innerHeight = int64_t{height} - 2 * margin;
    if (!FitsInt32(innerWidth) || !FitsInt32(innerHeight)) return {};
    const auto iw = static_cast<int32_t>(innerWidth), ih = static_cast<int32_t>(innerHeight);
    if (!m_canvas.Prepare(iw, ih, 0)) return {};

    // The bar: about a twelfth of the height thick, centred, inset a sixteenth of the height.
    const int32_t a = m_canvas.GetUsedWidth(), b = m_canvas.GetUsedHeight();
    // For a 100 x 24 dash with bold 1 the canvas is 392 x 88 samples: thickness 7, top 40, inset
    // 5, length 382.
    int32_t thickness = b / 12;
    // Keeps a bar on very low canvases, where b / 12 is 0.
    if (thickness < 2) thickness = 1;
    const int32_t top = (b - thickness) / 2;
    const int32_t inset = b / 16;
    // Can be 0 or negative on a narrow, tall canvas; the test in the loop then skips the fill, and
    // the surface stays transparent.
    const int32_t length = a - 2 * inset;
    for (int32_t y = std::max(0, top); y < top + thickness && y < b; ++y)
        if (length > 0) std::memset(m_canvas.Row(y) + inset, 255, static_cast<size_t>(length));
    return Compose(property, iw, ih, bold, weight, outline, edge);
}

}  // namespace textsurface
