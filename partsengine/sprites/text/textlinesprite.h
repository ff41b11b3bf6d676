// One run of a text sprite: a piece of text in one decoration, optionally with ruby above it.
// Its characters become glyph images from the text-surface cache, packed into shared page
// surfaces (one texture per page rather than per glyph); every character gets a bridge showing
// its rectangle of a page. Runs of two or more dashes (―) are drawn as one unbroken bar. When the
// text sprite lays out, the line places its glyphs on their common bottom edge, fades each in at
// its reveal time, clips them to the sprite's window and puts highlight bars behind chosen
// characters. The text sprite forwards the per-frame sprite calls to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/common/values.h"
#include "partsengine/construction/surfacepack.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/text/textdecoration.h"

namespace partsengine {

// Characters painted behind with a colour: indices count the visible characters of the runs,
// line breaks and ruby not counted. last = start + count - 1, kept by whoever makes the record.
class CTextHighlightModel {
public:
    CTextHighlightModel() = default;
    CTextHighlightModel(int32_t start, int32_t count, int32_t last, int32_t r, int32_t g, int32_t b)
        : start(start), count(count), last(last), red(r), green(g), blue(b) {}
    CTextHighlightModel(const CTextHighlightModel&) = default;
    CTextHighlightModel& operator=(const CTextHighlightModel&) = default;
    virtual ~CTextHighlightModel() = default;

    int32_t start = 0;
    int32_t count = 0;
    int32_t last = -1;
    int32_t red = 0, green = 0, blue = 0;  // stored as given
};

// A glyph's place in the text sprite's window (rx, ry, rw, rh; no window when rw or rh is below 1).
struct SGlyphClip {
    bool visible = false;
    float drawX = 0.0f, drawY = 0.0f;
    // The part of the glyph shown; all zero for the whole glyph.
    common::CRect area{0, 0, 0, 0};
};
// The window's top-left corner is drawn at the offset point (ox, oy). A glyph less than a whole
// pixel inside the window is not shown.
SGlyphClip ClipToWindow(int32_t w, int32_t h, float x, float y, int32_t ox, int32_t oy, const common::CRect& window);

// The alpha factor of character i of a run revealed from `start` every `step` ms, fading in over
// 200 ms; 1 when the line's time per character is below 1 (its ruby's step may be shorter).
float RevealFactor(int32_t timePerCharacter, double start, double step, int32_t index, int32_t elapsed);

// The glyph pages and dash pieces of a text sprite's builds. A run whose distinct glyph surfaces
// are the same ones in the same order packs into the same pages, so a build takes them from here
// instead of packing and copying the glyphs again; a dash piece of the same kind, size and style
// is the same picture. The kept packs hold their glyph surfaces, so a surface seen here is never
// a new one at an old address.
class CGlyphPageCache {
public:
    using Places = std::unordered_map<ISurface*, CSurfacePackList::SPlace>;

    // The pages of the distinct surfaces (packed now when not kept); null when they cannot be
    // packed, which is not kept. A holder of the result keeps the pages past the sweeps.
    std::shared_ptr<const Places> Find(const std::vector<ISurface*>& distinct);
    // The dash piece kept for the kind (head 0, middle 1, tail 2), size and style; null when none.
    ISurface* FindDash(int32_t kind, int32_t w, int32_t h, const textsurface::CTextSurfaceProperty& property);
    void AddDash(int32_t kind, int32_t w, int32_t h, const textsurface::CTextSurfaceProperty& property,
                 common::CInterfacePtr<ISurface> piece);
    // The glyph picture of a character in a style (null when it cannot be drawn), asked of the
    // text-surface cache once per build and held until the sweep.
    ISurface* GlyphOf(const std::string& character, const textsurface::CTextSurfaceProperty& property);
    // Drops the pages and pieces no build asked for since the last sweep and no line holds, and
    // the glyph pictures asked for.
    void Sweep();
    size_t Size() const { return m_entries.size() + m_dashes.size(); }

private:
    struct SDash {
        int32_t kind, w, h;
        textsurface::CTextSurfaceProperty property;
        common::CInterfacePtr<ISurface> piece;
        bool used = true;
    };
    std::vector<SDash> m_dashes;
    struct SStyleGlyphs {
        textsurface::CTextSurfaceProperty property;
        std::unordered_map<uint16_t, common::CInterfacePtr<ISurface>> glyphs;
    };
    std::vector<SStyleGlyphs> m_glyphsByStyle;
    struct SEntry {
        std::unique_ptr<CSurfacePackList> pack;
        Places places;
        bool used = true;
    };
    struct SHash {
        size_t operator()(const std::vector<ISurface*>& surfaces) const;
    };
    std::unordered_map<std::vector<ISurface*>, std::shared_ptr<SEntry>, SHash> m_entries;
};

class CTextLineSprite;

// The glyph bridges of a text sprite's last lines, renewed for its next build instead of freed and
// made again: a new bridge and its engine sprite cost more than the layout that places them.
class CGlyphBridgePool {
public:
    // Takes the glyph and ruby bridges of the lines, which keep none.
    void Fill(std::vector<std::shared_ptr<CTextLineSprite>>& lines);
    void Keep(CTextLineSprite& line);
    // A kept bridge renewed to what a new one is after SetEngineSurface(surface); null when none
    // is left.
    std::unique_ptr<CSpriteSurface> Take(ISurface* surface, bool textureSuspend);
    // Frees the bridges the build did not take.
    void Clear() {
        m_spare.clear();
        m_factory = common::CInterfacePtr<ISurfaceFactory>();
        m_graph = common::CInterfacePtr<IGraph>();
    }
    size_t Size() const { return m_spare.size(); }

private:
    std::vector<std::unique_ptr<CSpriteSurface>> m_spare;
    // The services a new bridge would take, looked up once per fill.
    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
};

class CTextLineSprite {
public:
    using Bridges = std::vector<std::unique_ptr<CSpriteSurface>>;

    CTextLineSprite() = default;
    virtual ~CTextLineSprite() = default;
    CTextLineSprite(const CTextLineSprite&) = delete;
    CTextLineSprite& operator=(const CTextLineSprite&) = delete;

    // Makes the glyphs, reveal times from the cursor, and moves the cursor past this run
    // (timePerCharacter x its characters). The text "\n" is a line break: no glyphs, no time.
    // Glyph pages come from the cache and glyph bridges from the pool when they are given.
    void SetText(const std::string& text, const std::string& ruby, bool dashJoining, int32_t timePerCharacter,
                 int32_t& cursor, CGlyphPageCache* pages = nullptr, CGlyphBridgePool* bridges = nullptr);
    // The text's characters appended as a SetText of the whole (with the step it was made with)
    // would have made them, the cursor moved past them; false, with nothing changed, when the run
    // would change otherwise (a line feed, a dash that may join, a character cut in two, a glyph
    // outside its pages, ruby).
    bool AppendText(const std::string& text, int32_t timePerCharacter, int32_t& cursor, CGlyphPageCache* pages);
    // From the next SetText on, the text's glyphs are made only when a layout finds them inside the
    // window and on the screen, and dropped when it no longer does: a long text costs what shows.
    // Glyphs() then holds those of the characters from GlyphsFrom() on.
    void MakeGlyphsWhenShown() { m_whenShown = true; }
    bool IsMakingGlyphsWhenShown() const { return m_whenShown; }
    size_t GlyphsFrom() const { return m_shown.first; }
    // Every character's glyph, made or not.
    size_t CountGlyphs() const { return m_whenShown ? m_shown.sources.size() : m_glyphs.size(); }
    // A different style makes the run again.
    void SetDecoration(const CTextDecoration& decoration);
    void SetRubyDecoration(const CTextDecoration& decoration);

    // The glyphs placed from origin (x, y), then the ruby above them; the window and the offsets
    // (ox, oy) as in ClipToWindow. Remakes the highlight bars.
    void LayoutText(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy, const common::CRect& window,
                    int32_t elapsed);
    void LayoutRuby(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy, const common::CRect& window,
                    int32_t elapsed);

    // The sprite calls, over the bars, the glyphs and the ruby.
    void Update();
    void SetTextureOption(uint8_t option);
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out);
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    void SuspendTexture();
    void ResumeTexture();

    bool IsLineBreak() const { return m_text == "\n"; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetRuby() const { return m_ruby; }
    const CTextDecoration& GetDecoration() const { return m_decoration; }
    const CTextDecoration& GetRubyDecoration() const { return m_rubyDecoration; }
    // Sum of the glyph widths plus the character spacing between them.
    int32_t GetTextWidth() const { return m_textWidth; }
    // The larger of the style's line height and the tallest glyph.
    int32_t GetTextHeight() const { return m_textHeight; }
    const Bridges& Glyphs() const { return m_glyphs; }
    const Bridges& RubyGlyphs() const { return m_rubyGlyphs; }
    const Bridges& HighlightBars() const { return m_bars; }
    void SetHighlights(std::vector<CTextHighlightModel> highlights) { m_highlights = std::move(highlights); }
    const std::vector<CTextHighlightModel>& GetHighlights() const { return m_highlights; }
    int32_t GetAlignment() const { return m_alignment; }
    void SetAlignment(int32_t alignment) { m_alignment = alignment; }
    int32_t GetTimePerCharacter() const { return m_timePerCharacter; }
    // Every character shown at once from now on.
    void ShowAll() { m_timePerCharacter = 0; }
    int32_t GetStartTime() const { return m_startTime; }
    int32_t GetEndTime() const { return m_endTime; }

    // Hands the glyph and ruby bridges over, keeping none.
    void ReleaseGlyphs(Bridges& out);

    // A row of the size whose bottom is at `bottom`, laid out from x, lies wholly outside the window
    // or off the screen (with the window and offsets as in ClipToWindow).
    static bool IsRowHidden(const CDrawState& state, int32_t x, float bottom, int32_t width, int32_t height, int32_t ox,
                            int32_t oy, const common::CRect& window);
    static int32_t ListWidth(const Bridges& list, int32_t spacing);
    static int32_t ListHeight(const Bridges& list, const textsurface::CTextSurfaceProperty& property);

private:
    // A character's glyph picture (null for none), or a piece of a joined dash run.
    struct SGlyphSource {
        ISurface* surface = nullptr;
        int32_t dash = -1;  // the piece's kind (head 0, middle 1, tail 2); -1 for a glyph
    };
    // A glyph list made when shown: each character's source, where the pictures lie in the glyph
    // pages (the cache's, or the line's own; held), the dash pieces its joined runs show (empty
    // ones not made), and the character of the list's first glyph made.
    struct SShownGlyphs {
        std::vector<SGlyphSource> sources;
        std::shared_ptr<const CGlyphPageCache::Places> places;
        std::unique_ptr<std::array<common::CInterfacePtr<ISurface>, 3>> dashPieces;
        size_t first = 0;
        void Clear();
    };

    std::unique_ptr<CSpriteSurface> NewBridge() const;
    // A bridge showing the surface: one from the pool when it has any.
    std::unique_ptr<CSpriteSurface> BridgeShowing(ISurface* surface, CGlyphBridgePool* bridges) const;
    void BuildGlyphs(const std::string& text, Bridges& list, bool dashJoining,
                     const textsurface::CTextSurfaceProperty& property, CGlyphPageCache* pages,
                     CGlyphBridgePool* bridges);
    // The state moved to the drawing position, shown through the area, faded by the factor.
    static void ApplyGlyphState(CSpriteSurface& bridge, CDrawState& work, const CDrawState& state,
                                const SGlyphClip& clip, float factor);
    void Remake();
    // The glyph pictures of the text kept for the layouts that make them, and the text's size.
    void KeepGlyphSources(const std::string& text, bool dashJoining, CGlyphPageCache* pages,
                          const textsurface::CTextSurfaceProperty& property, SShownGlyphs& out) const;
    void MeasureText();
    static int32_t SourceWidth(const SShownGlyphs& list, const SGlyphSource& source);
    static int32_t SourceHeight(const SShownGlyphs& list, const SGlyphSource& source);
    // The characters [from, to) of the text the layout shows, and the advance before the first.
    void FindShown(const CDrawState& state, int32_t x, float bottom, int32_t ox, int32_t oy,
                   const common::CRect& window, size_t& from, size_t& to, int64_t& advance) const;
    // The same for the ruby laid out from `left`, which becomes the left of the first shown.
    void FindRubyShown(const CDrawState& state, float& left, float bottom, int32_t ox, int32_t oy,
                       const common::CRect& window, size_t& from, size_t& to) const;
    // The glyphs of [from, to) made, those already made kept, the others dropped.
    void MakeShown(Bridges& list, SShownGlyphs& shown, size_t from, size_t to,
                   const textsurface::CTextSurfaceProperty& property);
    std::unique_ptr<CSpriteSurface> MakeGlyph(const SShownGlyphs& shown, size_t index,
                                              const textsurface::CTextSurfaceProperty& property);

    std::string m_text;
    std::string m_ruby;
    CTextDecoration m_decoration;
    CTextDecoration m_rubyDecoration;
    Bridges m_glyphs;
    Bridges m_rubyGlyphs;
    Bridges m_bars;
    // The highlight bars' surfaces by size and colour, made once for every layout.
    struct SBarKey {
        int32_t width, height, red, green, blue;
        bool operator==(const SBarKey&) const = default;
    };
    struct SBarSurface {
        SBarKey key;
        common::CInterfacePtr<ISurface> surface;
        bool used = false;  // shown by a bar of the current layout
    };
    std::vector<SBarSurface> m_barSurfaces;
    std::vector<CTextHighlightModel> m_highlights;
    int32_t m_alignment = 7;
    bool m_dashJoining = true;
    int32_t m_timePerCharacter = 0;
    int32_t m_startTime = 0;
    int32_t m_endTime = 0;
    bool m_textureSuspend = false;
    // The last texture option set, for glyphs made later; -1 before any.
    int32_t m_textureOption = -1;
    int32_t m_textWidth = 0;
    int32_t m_textHeight = 0;
    // The text ends in a lead byte without its second: a later byte would make it a character.
    bool m_endsCut = false;

    // Glyphs made when shown, of the text and of the ruby.
    bool m_whenShown = false;
    SShownGlyphs m_shown;
    SShownGlyphs m_rubyShown;
    int32_t m_rubyWidth = 0;
    // The bridges of the text's last lines, renewed for glyphs made before the pool is cleared.
    CGlyphBridgePool* m_bridgePool = nullptr;
};

}  // namespace partsengine
