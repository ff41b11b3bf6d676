// The renderers of text surfaces: one character (system font or glyph pack), or a dash bar.
//
// Both draw at 4 x 4 samples per pixel into an 8-bit canvas, grow the shape by the bold weight
// and the edge with a disc-shaped dilation, reduce 4 x 4 samples to alpha and colour the result.
// The surface is 32-bit: colour the text colour, alpha the coverage; with an edge wider than the
// bold weight, the edge colour shows where only the edge covers and the text colour is laid over
// it by the glyph's coverage. An edge not wider than the bold weight is not drawn. The colours'
// own alphas are not used. Weights and edges in whole pixels are ceil(value) (a NaN counts as 0);
// for characters each is at most the size, and the surface grows by twice the larger on each side.
//
// A character's cell is its advance (the size for a Shift-JIS double-byte character, half the
// size rounded up otherwise) by the size; a glyph-pack character is its glyph's width / 4 (rounded
// up) by the size. Sizes, weights and edges that would make a canvas or mask beyond the caps of
// formatconst give an empty surface, as does any failed step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/externalfont.h"
#include "cg/textsurface/surface8bpp.h"
#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "platform/fonts.h"

namespace textsurface {

// The advance of a character in pixels: the size when the first byte is a Shift-JIS lead byte,
// (size + 1) / 2 otherwise, 0 for an empty text.
int32_t CharacterAdvance(const std::string& text, int32_t size);

// The canvas, masks and colouring both renderers share.
class CGlyphComposer {
public:
    virtual ~CGlyphComposer() = default;
    void SetSurfaceFactory(ISurfaceFactory* factory) { m_factory.SetInterface(factory); }
    void SetGraph(IGraph* graph) { m_graph.SetInterface(graph); }

protected:
    // Grows the canvas (w x h pixels) into the masks and makes the coloured surface of
    // (w + 2M) x (h + 2M), M = max(bold, edge). bold and edge are the widths in whole pixels (a
    // mask is made only for a width above 0), boldRadius and edgeRadius the dilation radii.
    common::CInterfacePtr<ISurface> Compose(const CTextSurfaceProperty& property, int32_t w, int32_t h, int32_t bold,
                                            float boldRadius, int32_t edge, float edgeRadius);

    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
    CSurface8bpp m_canvas;
    CSurface8bpp m_boldMask;
    CSurface8bpp m_edgeMask;
};

// Used under the text-surface manager's lock only.
class CTextSurfaceCreater : public CGlyphComposer {
public:
    CTextSurfaceCreater();
    ~CTextSurfaceCreater() override;

    // One character (one byte, or two for a double-byte character); empty on failure. Font types
    // 256 and up draw the glyph stored at height key 4 x size (missing: a transparent cell).
    common::CInterfacePtr<ISurface> Create(const CTextSurfaceProperty& property, const std::string& text);
    // The width Create gives without drawing. For a glyph-pack font the glyph is looked up at the
    // pack's first height of at least 4 x size and scaled to the size; false (and the advance)
    // when the pack or the glyph is missing.
    bool MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t* width);

    void SetExternalFontFile(const std::string& name) { m_externalFontFile = name; }
    const std::string& GetExternalFontFile() const { return m_externalFontFile; }
    // Opens the glyph pack when it is not open yet; true when it is open (possibly with no fonts).
    bool OpenExternalFontPack();
    CExternalFontPack& GetExternalFontPack() { return m_pack; }

private:
    bool DrawSystemCharacter(const CTextSurfaceProperty& property, const std::string& text, int32_t w, int32_t h);

    std::unique_ptr<platform::fonts::CFont> m_font;
    int32_t m_fontType = -1;
    int32_t m_fontHeight = 0;
    CExternalFontPack m_pack;
    std::string m_externalFontFile;
    std::vector<uint8_t> m_glyphBits;
};

// Dashes come from the main thread and the job thread alike, so the renderer keeps its own lock.
class CDashTextSurfaceCreater : public CGlyphComposer {
public:
    // A horizontal bar filling a width x height surface, styled as text: the bar lies inside the
    // surface less twice the bold weight or edge (whole pixels, not limited) on each side.
    common::CInterfacePtr<ISurface> CreateDash(int32_t width, int32_t height, const CTextSurfaceProperty& property);
    void SetSurfaceFactory(ISurfaceFactory* factory);
    void SetGraph(IGraph* graph);

private:
    thread::CCriticalSection m_lock;
};

}  // namespace textsurface
