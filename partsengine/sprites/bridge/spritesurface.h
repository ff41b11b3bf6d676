// The bridge from a parts sprite to the sprite engine: it owns the engine's record of the sprite,
// puts a picture into it (a CG by name, a blank or filled surface, rendered text, a capture of the
// view), pushes the part's draw state into it every frame, queues it, answers hit tests and
// reports the size shown. Every drawn sprite kind embeds one; construction steps draw on private
// ones.
//
// It is also the shape rasteriser's target (pixel writes, one-pixel lines, dirty box, span batch,
// strokes, polygon fills, ellipses, arcs, sectors and polygons): the target's shown size is the
// bridge's, and the first write into a surface that others hold copies it (GetWritableSurface).
//
// A bridge is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cg/cgmanager/cginfo.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/sprites/drawstate.h"

namespace partsengine {

// The part of a picture an area shows. Margins and inner size are updated to what remains inside
// the area; the source rectangle is in the inner picture's pixels. An area with a width or height
// of 0 or less, or one starting beyond the full picture, shows the whole picture.
struct SAreaClip {
    float sLeft = 0, sTop = 0, sRight = 0, sBottom = 0;
};
SAreaClip ClipAreaToImage(common::CSize& leading, common::CSize& trailing, int32_t& innerWidth, int32_t& innerHeight,
                          const common::CRect& area, bool flipLeftRight, bool flipTopBottom);

// What the last draw state's geometry was made of, bit for bit (the part's matrix and centre, the
// projection's values the corners read, margins, shown size, area, flips, origin mode), and the
// engine sprite's geometry it gave: a sprite whose inputs compare equal takes the same corners
// without projecting them again. Compared every frame, never marked: callers write the state's
// and the bridge's fields directly.
struct SGeometryMemo {
    math3d::SMatrix matrix;
    std::array<uint32_t, 28> values{};
    quabbit::SCorner corners[4];
    quabbit::SCorner viewCorners[4];
    quabbit::SCorner hitQuad[4];
    float textureCoordinates[8] = {};
    common::CSize projectionSize{0, 0};
    bool valid = false;
};

class CSpriteSurface : public CRasterTarget {
public:
    CSpriteSurface();
    ~CSpriteSurface() override;
    CSpriteSurface(const CSpriteSurface&) = delete;
    CSpriteSurface& operator=(const CSpriteSurface&) = delete;

    // ---- Lifecycle and surfaces

    // Releases the engine sprite and the CG info and forgets the CG's margins; shown again.
    void Clear();
    // Clear, then a new engine sprite (keeping no texture while textures are suspended).
    void CreateEngineSprite();
    // The state of a new bridge given these services, suspended as asked, after
    // SetEngineSurface(surface); the engine sprite is a new record in the old one's memory.
    // Text layouts renew the glyph bridges of their last layout rather than free and make them.
    void Renew(ISurface* surface, bool textureSuspend, ISurfaceFactory* factory, IGraph* graph);
    // Attaches the surface (the sprite made when missing); area in use off. True when the surface
    // is empty (null).
    bool SetEngineSurface(ISurface* surface);
    common::CInterfacePtr<ISurface> GetEngineSurface() const;
    // A surface whose width or height is 0 or less; false without sprite or surface.
    bool IsEngineSurfaceEmpty() const;
    bool HasAlpha() const;
    // These make no surface larger than a decoder makes a picture (decodecg::IsDecodableSize):
    // the device takes no bigger texture, and a size a save image or a script names cannot swell
    // memory.
    // False for a size below 1 or above that; a w x h surface with colour and alpha filled with
    // (r, g, b, a).
    bool CreateSurface(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    // False for a size below 1 or above that; a blank colour-only w x h surface.
    bool CreatePixelOnlySurface(int32_t w, int32_t h);
    // A blank w x h surface of the source's kind (colour and alpha, colour only, alpha only); empty
    // when the source has neither or the size is out of bounds.
    common::CInterfacePtr<ISurface> CreateCompatibleSurface(ISurface* source, int32_t w, int32_t h) const;
    common::CInterfacePtr<ISurface> CreateSurfaceLike(ISurface* source) const;
    // A blank surface like the source with all of its pixels, attached.
    common::CInterfacePtr<ISurface> CopyCurrentSurface(ISurface* source);
    // The shown surface when nothing else holds it, else a private copy attached first; empty
    // without sprite or surface. A stand-in surface (a background load, a construction still
    // running) is always copied: its count says nothing of the surface behind it.
    common::CInterfacePtr<ISurface> GetWritableSurface() override;
    // The text in the text property's style; false when no surface is made.
    bool RenderText(const std::string& text);
    // The view as it is drawn now into a colour-only surface of the view's size; the sprite is
    // hidden while the view renders and stays hidden when that fails.
    bool CaptureView();
    bool SetDrawPlugin(IGraphPlugin* plugin);
    bool ClearDrawPlugin();

    // ---- CGs

    // The empty name clears. A trimmed CG keeps its margins: attached as is it is shown offset by
    // them, else it is padded to its full size.
    bool LoadCG(const std::string& name, bool attachAsIs);
    // The background loader's surface; the first QueueDraw after it is skipped.
    bool LoadCGAsync(const std::string& name);
    // The part of the CG inside the area (full-picture coordinates), with the margins that remain.
    bool LoadCGArea(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h);
    // LoadCG as is, then by deform: 0 nothing, 1 mirrored left-right, 2 top-bottom, 3 stretched to
    // (width, height); any other deform fails. A failing load, whatever step it fails at, leaves
    // the bridge showing what it showed (so does a failing LoadCG).
    bool LoadCGDeformed(const std::string& name, int32_t deform, int32_t width, int32_t height);
    bool MirrorX() { return Mirror(true); }
    bool MirrorY() { return Mirror(false); }
    // Nearest samples, or bilinear.
    bool StretchToSize(int32_t w, int32_t h) { return Stretch(w, h, false); }
    bool StretchToSizeSmooth(int32_t w, int32_t h) { return Stretch(w, h, true); }

    // ---- Sizes and clipping

    // 0 without an engine sprite; the area's size when in use; else the CG's full size when one was
    // loaded by name; else the surface's.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    bool HasSurface() override;
    // True without an engine sprite, for a rectangle reaching outside the shown size and for an
    // empty one.
    bool IsRectOutside(int32_t x, int32_t y, int32_t w, int32_t h);
    void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h);
    // -1 without an engine sprite; else 1 when the segment now lies inside, 0 when not.
    int32_t ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

    // ---- Per frame

    void ApplyDrawState(const CDrawState& state);
    // The same with the display area and visibility given apart from the state (the part's own
    // area, hidden when its state is not the shown one), which spares the caller a copy.
    void ApplyDrawState(const CDrawState& state, const common::CRect& displayArea, bool visible);
    // Queues the engine sprite when it is visible, has alpha above 0 and a non-empty surface; the
    // first call after LoadCGAsync only clears the skip flag.
    void QueueDraw();
    bool HitTest(int32_t x, int32_t y, bool pixelTest);

    // ---- Pixel operations (pixelops.cpp)
    //
    // Rectangles are normalised (a negative width or height lies on the other side of x or y)
    // and clipped to the shown size; an empty result, or no engine sprite, is false and changes
    // nothing. The work goes into the writable surface; without the surface operations the
    // forwarding ones do nothing and still answer true. Colours are clamped to 0..255.

    bool FillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool FillRectAlphaOnly(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a);
    // The colour laid over the pixels with opacity a.
    bool BlendFillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    bool FillRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    // alpha = alpha * (factor & 255) / 255, rounded down; the fourth byte even without an alpha map.
    bool MultiplyAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t factor);
    // The source rectangle at (sx, sy) laid over by its alpha; AlphaBlendFrom also keeps the larger
    // alpha. Where clipping moves the destination, the source moves with it. False for an empty
    // source.
    bool BlendFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t sx, int32_t sy,
                   int32_t w, int32_t h);
    bool AlphaBlendFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t sx, int32_t sy,
                        int32_t w, int32_t h);
    // The w x h rectangle at the source's top-left corner: whole pixels, colour only, alpha only.
    bool CopyFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w, int32_t h);
    bool CopyColourFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w, int32_t h);
    bool AlphaPaintFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w, int32_t h);
    // grey = (G * 601 + R * 306 + B * 117) >> 10 into R, G and B; alpha kept.
    bool ApplyGrayscale(int32_t x, int32_t y, int32_t w, int32_t h);
    // Colour added (saturating) or multiplied (x * k / 255); alpha kept.
    bool ApplyAddFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool ApplyMultiplyFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    // Box blurs of the colour read from a copy of the surface, so no written pixel is read again.
    bool BlurHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t value);
    bool BlurVertical(int32_t x, int32_t y, int32_t w, int32_t h, int32_t value);
    // A w x h dash bar in the text property's style, attached; false for a size below 1 or when
    // no bar is made (the sprite keeps its surface).
    bool CreateDashSurface(int32_t w, int32_t h);
    // The pieces of a joined dash run, each w x h: the left w columns of a bar 2w wide, the middle
    // ones of a bar 3w wide, the right ones of a bar 2w wide; no inset where a neighbour joins.
    bool CreateDashSurfaceHead(int32_t w, int32_t h) { return CreateDashPiece(w, h, 2, 0); }
    bool CreateDashSurfaceMiddle(int32_t w, int32_t h) { return CreateDashPiece(w, h, 3, 1); }
    bool CreateDashSurfaceTail(int32_t w, int32_t h) { return CreateDashPiece(w, h, 2, 1); }

    // ---- Fields others set

    const std::shared_ptr<quabbit::CSprite>& EngineSprite() const { return m_sprite; }
    void SetShow(bool show) { m_show = show; }
    bool IsShown() const { return m_show; }
    // Texture suspension: a new engine sprite keeps no texture; the current one drops it now.
    void SuspendTexture();
    // Clears suspension and the engine sprite's rebuild mark.
    void ResumeTexture();
    bool IsTextureSuspended() const { return m_textureSuspend; }
    void SetTextureOption(uint8_t option);
    // Shows only the rectangle of the surface (packed surfaces); attaching a surface ends it.
    void SetArea(const common::CRect& area);
    void ClearArea() { m_areaInUse = false; }
    bool IsAreaInUse() const { return m_areaInUse; }
    void SetSkipNextDraw(bool skip) { m_skipNextDraw = skip; }
    bool IsSkipNextDraw() const { return m_skipNextDraw; }
    textsurface::CTextSurfaceProperty& TextProperty() { return m_textProperty; }
    const common::CSize& LeadingMargin() const { return m_leading; }
    const common::CSize& TrailingMargin() const { return m_trailing; }
    bool IsRotated() const { return m_rotated; }
    IGraph* Graph() const { return m_graph.Get(); }

private:
    // Makes the sprite when missing and attaches the surface.
    void Attach(ISurface* surface);
    // The engine sprite's mask (another part's sprite, or its own) let go.
    void DropMask();
    void TakeCGInfo(const std::string& name);
    bool HasMargins() const;
    // A CG made ready to show without touching the bridge, then shown at once.
    struct SPreparedCG {
        common::CInterfacePtr<ISurface> surface;
        common::CInterfacePtr<ICGInfo> info;
        common::CSize leading{0, 0};
        common::CSize trailing{0, 0};
    };
    bool PrepareCG(const std::string& name, bool attachAsIs, SPreparedCG& cg) const;
    void ShowPreparedCG(const SPreparedCG& cg);
    // New surfaces from a source; empty when none could be made.
    common::CInterfacePtr<ISurface> MirroredSurface(ISurface* source, bool leftRight) const;
    common::CInterfacePtr<ISurface> StretchedSurface(ISurface* source, int32_t w, int32_t h, bool smooth) const;
    bool Mirror(bool leftRight);
    bool Stretch(int32_t w, int32_t h, bool smooth);
    // GetWidth and GetHeight at once.
    common::CSize ShownSize() const;
    // Whether the surface pixel at the source position (truncated, wrapped, held at the edges) shows.
    bool PixelHit(float sx, float sy);
    // Pixel operations: the rectangle normalised and clipped; false without an engine sprite or
    // when nothing is left. The shift is how far clipping moved the normalised corner.
    bool PrepareRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int64_t* shiftX = nullptr,
                     int64_t* shiftY = nullptr);
    using PairOperation = void (IGraph::*)(ISurface*, int32_t, int32_t, ISurface*, int32_t, int32_t, int32_t, int32_t);
    bool PairFrom(PairOperation operation, int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source,
                  int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool ColourFilter(bool add, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool Blur(bool horizontal, int32_t x, int32_t y, int32_t w, int32_t h, int32_t value);
    // Runs fn(pixel) over the rectangle's pixels of the writable surface (held inside it).
    template <class Fn>
    bool ForEachPixel(int32_t x, int32_t y, int32_t w, int32_t h, Fn fn);
    bool CreateDashPiece(int32_t w, int32_t h, int32_t barPieces, int32_t firstPiece);

    std::shared_ptr<quabbit::CSprite> m_sprite;
    common::CInterfacePtr<ICGInfo> m_cgInfo;
    common::CSize m_leading{0, 0};
    common::CSize m_trailing{0, 0};
    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
    bool m_show = true;
    bool m_rotated = false;
    bool m_areaInUse = false;
    common::CRect m_area{0, 0, 0, 0};
    bool m_textureSuspend = false;
    textsurface::CTextSurfaceProperty m_textProperty;
    bool m_skipNextDraw = false;
    // Made on the first draw: bridges never drawn stay small.
    std::unique_ptr<SGeometryMemo> m_geometryMemo;
};

}  // namespace partsengine
