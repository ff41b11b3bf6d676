/*
 * Turns a run of text and its ruby into glyph sprites cut from packed pages, and places, clips,
 * fades and highlights them for a frame. SetText finds a picture for each character, then either
 * makes all the bridges at once or keeps only the sources, in which case a layout makes bridges
 * for the blocks of characters that may show. LayoutText comes before LayoutRuby, since it ends
 * the reveal that both read, and Update then queues what they left. The page cache and the bridge
 * pool carry pages, dash pieces and sprites over from one build to the next.
 */
#include "partsengine/sprites/text/textlinesprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cg/graph/graph.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/formatconstants.h"
#include "partsengine/construction/surfacepack.h"
#include "partsengine/sprites/framegeometry.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textmarkup.h"

namespace partsengine {

namespace {

// The size handed to each pack list here, whether it belongs to the cache or to a single run.
constexpr int32_t kGlyphPageSize = 2048;

// A line's pages packed without a cache.
struct SOwnPages {
    explicit SOwnPages(int32_t size) : pack(size) {}
    // The places point at pages of this pack, so the two live in one object and go together.
    CSurfacePackList pack;
    CGlyphPageCache::Places places;
};
// The horizontal bar (―) whose runs are joined.
constexpr char kDash[] = "\x81\x5C";
// A character fades in over 200 ms.
constexpr double kFadePerMillisecond = 0.005;

// Sums are made in 64 bits and held at the ends of the 32-bit range instead of wrapping:
// 3000000000 becomes 2147483647. AppendText takes a width at either end as one whose true sum is
// lost.
int32_t TextLineToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Gives where a glyph is drawn and which part of it, with (x, y) in the text's space and (ox, oy)
// the place of the window's corner in the drawing space. For a window at (10, 0) of 100 by 20, a
// 16 by 16 glyph at (4, 0) yields the area (6, 0, 10, 16) drawn at (ox, oy). A glyph wholly
// outside comes back not visible.
SGlyphClip ClipToWindow(int32_t w, int32_t h, float x, float y, int32_t ox, int32_t oy, const common::CRect& window) {
    SGlyphClip c;
    const float rx = static_cast<float>(window.position.x), ry = static_cast<float>(window.position.y);
    const float rw = static_cast<float>(window.size.width), rh = static_cast<float>(window.size.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // A window without extent cuts nothing, and the position passes through without the window's
    // corner or the offset applied.
    if (window.size.width < 1 || window.size.height < 1) {
        c.visible = true;
        c.drawX = x;
        c.drawY = y;
        c.area = window;
        return c;
    }
    if (x + fw <= rx || y + fh <= ry || x >= rx + rw || y >= ry + rh) return c;
    // The comparisons are strict, so a glyph that just touches an edge also takes this path and
    // gets an area of its full size. One well inside keeps the default area.
    if (!(x > rx && y > ry && x + fw < rx + rw && y + fh < ry + rh)) {
        const auto cut = [](float v) { return v < 1.0f ? 0 : static_cast<int32_t>(std::trunc(v)); };
        // 2147483520 is the largest float below 2^31, so the conversion to int32_t stays defined
        // for huge sizes.
        const auto extent = [](float v) { return static_cast<int32_t>(std::trunc(std::min(v, 2147483520.0f))); };
        const int32_t left = cut(rx - x), top = cut(ry - y);
        // A glyph that sticks out on both sides takes the window's own width. The smaller distance
        // would be too much: with a window from 10 to 110 and a glyph from 0 to 200 it is min(110,
        // 190) = 110, though only 100 are inside.
        const int32_t width =
            x < rx && x + fw > rx + rw ? window.size.width : extent(std::min(rx + rw - x, x + fw - rx));
        const int32_t height =
            y < ry && y + fh > ry + rh ? window.size.height : extent(std::min(ry + rh - y, y + fh - ry));
        // Less than a whole pixel inside: an area of no width would show the whole glyph.
        if (width < 1 || height < 1) return c;
        c.area = common::CRect(left, top, width, height);
    }
    c.visible = true;
    // A glyph starting left of the window is drawn at the window's edge, because its area already
    // leaves out the hidden part. The same goes for the top.
    c.drawX = x >= rx ? x - rx + static_cast<float>(ox) : static_cast<float>(ox);
    c.drawY = y >= ry ? y - ry + static_cast<float>(oy) : static_cast<float>(oy);
    return c;
}

// The share of a character's fade that is done, from 0 to 1. With start 0 and step 50, character 3
// begins at 150 ms, is at 0.5 at 250 ms and is full from 350 ms on. The step is separate from
// timePerCharacter because ruby spreads its own characters over the text's time, while
// timePerCharacter below 1 shows either at once.
float RevealFactor(int32_t timePerCharacter, double start, double step, int32_t index, int32_t elapsed) {
    if (timePerCharacter < 1) return 1.0f;
    const double v = (elapsed - (start + index * step)) * kFadePerMillisecond;
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Spacing counts between glyphs only: three glyphs of 20 with a spacing of 2 make 2 * 2 + 60 = 64.
// An empty list gives minus one spacing, not 0.
int32_t CTextLineSprite::ListWidth(const Bridges& list, int32_t spacing) {
    int64_t width = int64_t{spacing} * (static_cast<int64_t>(list.size()) - 1);
    for (const auto& b : list) width += b->GetWidth();
    return TextLineToInt32(width);
}

// Starts from the style's height, so a run without glyphs, such as a line break, still has the
// height of a row.
int32_t CTextLineSprite::ListHeight(const Bridges& list, const textsurface::CTextSurfaceProperty& property) {
    int32_t height = property.GetTextHeight();
    for (const auto& b : list) height = std::max(height, b->GetHeight());
    return height;
}

// A bridge made while the line's textures are suspended starts out suspended too, so it matches
// those SuspendTexture has already reached.
std::unique_ptr<CSpriteSurface> CTextLineSprite::NewBridge() const {
    auto bridge = std::make_unique<CSpriteSurface>();
    if (m_textureSuspend) bridge->SuspendTexture();
    return bridge;
}

// Prefers a used bridge from the pool and makes a new one when there is no pool or it has run out.
// Either way the bridge shows the whole surface; a caller that wants one glyph of a page sets the
// area afterwards.
std::unique_ptr<CSpriteSurface> CTextLineSprite::BridgeShowing(ISurface* surface, CGlyphBridgePool* bridges) const {
    if (bridges)
        if (auto bridge = bridges->Take(surface, m_textureSuspend)) return bridge;
    auto bridge = NewBridge();
    bridge->SetEngineSurface(surface);
    return bridge;
}

void CGlyphBridgePool::Fill(std::vector<std::shared_ptr<CTextLineSprite>>& lines) {
    for (auto& line : lines) Keep(*line);
}

// Takes over the line's glyph bridges. The factory and the graph are fetched once, when there is
// first a spare to renew, so that Take need not ask for them for each glyph.
void CGlyphBridgePool::Keep(CTextLineSprite& line) {
    line.ReleaseGlyphs(m_spare);
    if (m_spare.empty() || m_factory.IsValid()) return;
    m_factory = surfacefactory::GetSurfaceFactory();
    m_graph = graph::GetGraph();
}

// Hands out the spare added last, renewed to show the given surface, or null when none is left,
// which tells BridgeShowing to make one.
std::unique_ptr<CSpriteSurface> CGlyphBridgePool::Take(ISurface* surface, bool textureSuspend) {
    if (m_spare.empty()) return nullptr;
    std::unique_ptr<CSpriteSurface> bridge = std::move(m_spare.back());
    m_spare.pop_back();
    bridge->Renew(surface, textureSuspend, m_factory.Get(), m_graph.Get());
    return bridge;
}

// Moves the bridges of text and ruby to the end of `out` and leaves both lists empty. The
// highlight bars stay with the line.
void CTextLineSprite::ReleaseGlyphs(Bridges& out) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs}) {
        for (auto& b : *list) out.push_back(std::move(b));
        list->clear();
    }
}

// The order of the surfaces enters the hash, so runs holding the same glyphs first met in another
// order, such as "ab" and "ba", are looked up as different keys.
size_t CGlyphPageCache::SHash::operator()(const std::vector<ISurface*>& surfaces) const {
    size_t h = surfaces.size();
    for (ISurface* s : surfaces) h = h * 0x9E3779B97F4A7C15ull + std::hash<ISurface*>()(s);
    return h;
}

// The pages holding the given surfaces, packed on the first request and shared afterwards. The
// pointer returned refers to the places but owns the whole entry: pages stay alive while a line
// holds it, and Sweep can tell from the use count that one does.
std::shared_ptr<const CGlyphPageCache::Places> CGlyphPageCache::Find(const std::vector<ISurface*>& distinct) {
    if (const auto it = m_entries.find(distinct); it != m_entries.end()) {
        it->second->used = true;
        return std::shared_ptr<const Places>(it->second, &it->second->places);
    }
    auto entry = std::make_shared<SEntry>();
    entry->pack = std::make_unique<CSurfacePackList>(kGlyphPageSize);
    const auto factory = surfacefactory::GetSurfaceFactory();
    const auto graph = graph::GetGraph();
    // A failed pack is not stored, so a later request for the same surfaces tries again.
    if (!entry->pack->Pack(distinct, factory.Get(), graph.Get())) return nullptr;
    entry->places = entry->pack->Places();
    const auto& kept = m_entries.emplace(distinct, std::move(entry)).first->second;
    return std::shared_ptr<const Places>(kept, &kept->places);
}

// Finds a piece by its kind, size and style, and marks it as used so that the next Sweep keeps it.
ISurface* CGlyphPageCache::FindDash(int32_t kind, int32_t w, int32_t h,
                                    const textsurface::CTextSurfaceProperty& property) {
    for (SDash& dash : m_dashes)
        if (dash.kind == kind && dash.w == w && dash.h == h && dash.property == property) {
            dash.used = true;
            return dash.piece.Get();
        }
    return nullptr;
}

// Does not look for a piece already there: the callers ask FindDash first. A new piece counts as
// used, so it outlasts the next Sweep.
void CGlyphPageCache::AddDash(int32_t kind, int32_t w, int32_t h, const textsurface::CTextSurfaceProperty& property,
                              common::CInterfacePtr<ISurface> piece) {
    if (piece.IsValid()) m_dashes.push_back({kind, w, h, property, std::move(piece), true});
}

// Asks for a character's picture once per style until Sweep forgets it. A null result is
// remembered as well, so a character without a picture is not asked for again. The cache holds the
// reference behind the plain pointer returned.
ISurface* CGlyphPageCache::GlyphOf(const std::string& character, const textsurface::CTextSurfaceProperty& property) {
    auto style = std::find_if(m_glyphsByStyle.begin(), m_glyphsByStyle.end(),
                              [&](const SStyleGlyphs& s) { return s.property == property; });
    if (style == m_glyphsByStyle.end()) {
        // Adding may move the styles, so the iterator is taken afresh.
        m_glyphsByStyle.push_back({property, {}});
        style = m_glyphsByStyle.end() - 1;
    }
    uint16_t code = 0;
    // One or two bytes packed into 16 bits: "A" becomes 0x0041 and the dash 0x815C. A character of
    // more bytes would lose its first ones.
    for (const char b : character) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(b));
    auto it = style->glyphs.find(code);
    if (it == style->glyphs.end())
        it = style->glyphs.emplace(code, textsurface::GetTextSurface(character, property)).first;
    return it->second.Get();
}

// Forgets the character pictures, and drops dash pieces and pages not asked for since the last
// sweep. Those that were asked for lose their mark, so they stay for one more round unless a build
// uses them again.
void CGlyphPageCache::Sweep() {
    m_glyphsByStyle.clear();
    std::erase_if(m_dashes, [](SDash& dash) { return !std::exchange(dash.used, false); });
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Lines kept from an earlier build still show pages of theirs.
        if (std::exchange(it->second->used, false) || it->second.use_count() > 1)
            ++it;
        else
            it = m_entries.erase(it);
    }
}

// Makes the run's glyphs and sets its reveal time. `cursor` comes in as the time the run starts
// and goes out as the time it ends, so runs set in order follow one another.
void CTextLineSprite::SetText(const std::string& text, const std::string& ruby, bool dashJoining,
                              int32_t timePerCharacter, int32_t& cursor, CGlyphPageCache* pages,
                              CGlyphBridgePool* bridges) {
    // A layout that found everything shown has set the time per character to 0, so setting the
    // same text with a positive time passes this test and starts the reveal again.
    if (text == m_text && ruby == m_ruby && dashJoining == m_dashJoining && timePerCharacter == m_timePerCharacter &&
        m_startTime == cursor) {
        // Nothing to make again, but the next run still starts after this one.
        cursor = m_endTime;
        return;
    }
    m_glyphs.clear();
    m_rubyGlyphs.clear();
    m_shown.Clear();
    m_rubyShown.Clear();
    // A break has no glyphs and takes no time: the cursor is left as it came. It is measured only
    // for the height of its row.
    if (text == kLineBreak) {
        m_text = text;
        m_ruby.clear();
        MeasureText();
        return;
    }
    // Here only the sources are kept and later layouts make the bridges. They take them from this
    // pool, so the pool has to live as long as the line may be laid out with it.
    if (m_whenShown) {
        KeepGlyphSources(text, dashJoining, pages, m_decoration.property, m_shown);
        KeepGlyphSources(ruby, dashJoining, pages, m_rubyDecoration.property, m_rubyShown);
        m_bridgePool = bridges;
    } else {
        BuildGlyphs(text, m_glyphs, dashJoining, m_decoration.property, pages, bridges);
        BuildGlyphs(ruby, m_rubyGlyphs, dashJoining, m_rubyDecoration.property, pages, bridges);
    }
    m_text = text;
    // Finds whether the text ends in the first byte of a two-byte character. For "A" followed by a
    // lone lead byte the walk stops on index 1, the last one, and sets it. AppendText must then
    // refuse, as the next byte would complete that character.
    m_endsCut = false;
    for (size_t i = 0; i < text.size(); i += IsLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1)
        m_endsCut = i + 1 == text.size() && IsLeadByte(static_cast<uint8_t>(text[i]));
    m_ruby = ruby;
    m_dashJoining = dashJoining;
    m_timePerCharacter = timePerCharacter;
    m_startTime = cursor;
    // A run of 4 characters starting at 100 ms with 50 ms each ends at 300 ms.
    m_endTime = TextLineToInt32(int64_t{cursor} + int64_t{timePerCharacter} * CountCharacters(text));
    cursor = m_endTime;
    MeasureText();
}

// Extends the run in place when its existing glyphs and pages can stay as they are. False means
// that the run is unchanged and the caller has to set the whole text anew.
bool CTextLineSprite::AppendText(const std::string& text, int32_t timePerCharacter, int32_t& cursor,
                                 CGlyphPageCache* pages) {
    // Only what cannot change what the run holds: whole characters, no line feed and no dash (a
    // dash may join the one before it), glyphs the run's pages already hold, no ruby.
    if (!m_whenShown || !pages || !m_shown.places || m_shown.sources.empty() || m_endsCut || IsLineBreak() ||
        !m_ruby.empty() || text.empty() || m_textWidth == INT32_MAX || m_textWidth == INT32_MIN)
        return false;
    // New sources are gathered aside and width and height are worked on as copies, so a refusal
    // halfway through the text leaves the run as it was.
    std::vector<SGlyphSource> added;
    int64_t width = m_textWidth;
    int32_t height = m_textHeight;
    std::string c;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '\n') return false;
        const size_t n = IsLeadByte(b) ? 2 : 1;
        if (i + n > text.size()) return false;
        c.assign(text, i, n);
        i += n;
        if (m_dashJoining && c == kDash) return false;
        ISurface* surface = pages->GlyphOf(c, m_decoration.property);
        // A character without a picture is accepted and takes no width beyond the spacing. One
        // whose picture is not on the run's pages is refused, because MakeGlyph looks its place up
        // there.
        if (surface && m_shown.places->find(surface) == m_shown.places->end()) return false;
        const SGlyphSource source{surface, -1};
        // Each added glyph brings the gap before it: a run 64 wide with a spacing of 2 and one
        // more glyph of 20 becomes 86.
        width += int64_t{m_decoration.characterSpacing} + SourceWidth(m_shown, source);
        height = std::max(height, SourceHeight(m_shown, source));
        added.push_back(source);
    }
    m_shown.sources.insert(m_shown.sources.end(), added.begin(), added.end());
    // The run is made again, as it was: a layout that found it all shown has stopped its reveal.
    m_timePerCharacter = timePerCharacter;
    // The stored text grows as well, so a later SetText with the whole text and the same times
    // finds nothing to do.
    m_text += text;
    m_textWidth = TextLineToInt32(width);
    m_textHeight = height;
    m_endTime = TextLineToInt32(int64_t{m_startTime} +
                                int64_t{m_timePerCharacter} * static_cast<int64_t>(m_shown.sources.size()));
    cursor = m_endTime;
    return true;
}

// Asks for the memory back as well as emptying the list, and lets go of the places, without which
// the cache's Sweep would go on keeping their pages.
void CTextLineSprite::SShownGlyphs::Clear() {
    sources.clear();
    sources.shrink_to_fit();
    places.reset();
    dashPieces.reset();
    first = 0;
}

// Fills `out` in three steps: a source for each character and the list of distinct pictures, then
// the pages for those pictures, then the pieces for joined dashes. The distinct pictures stand in
// the order they are first met, which is also the key the cache looks them up by.
void CTextLineSprite::KeepGlyphSources(const std::string& text, bool dashJoining, CGlyphPageCache* pages,
                                       const textsurface::CTextSurfaceProperty& property, SShownGlyphs& out) const {
    // The distinct pictures are held until the pages hold them.
    std::vector<common::CInterfacePtr<ISurface>> held;
    std::vector<ISurface*> distinct;
    std::unordered_set<ISurface*> seen;
    // Stands only until the dashes are counted below, where each mark becomes -1 for an ordinary
    // glyph or 0 to 2 for a piece. Readers of a source take only 0 and above as a piece.
    constexpr int32_t kDashMark = -2;
    bool anyDash = false;
    std::string c;
    out.sources.reserve(static_cast<size_t>(CountCharacters(text)));
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t n = 1;
        // A line feed gets no source, so it takes up no index in the reveal or the highlights.
        if (b == '\n') {
            ++i;
            continue;
        }
        if (IsLeadByte(b)) {
            if (i + 1 >= text.size()) break;  // a lead byte at the end is dropped
            n = 2;
        }
        c.assign(text, i, n);
        i += n;
        // With a cache, each distinct character is asked of the text-surface cache once a build.
        common::CInterfacePtr<ISurface> surface;
        ISurface* s = nullptr;
        if (pages) {
            s = pages->GlyphOf(c, property);
        } else {
            surface = textsurface::GetTextSurface(c, property);
            s = surface.Get();
        }
        const bool dash = dashJoining && c == kDash;
        anyDash = anyDash || dash;
        out.sources.push_back({s, dash ? kDashMark : -1});
        if (!s) continue;
        constexpr size_t kScanned = 32;
        bool added = false;
        if (distinct.size() < kScanned) {
            added = std::find(distinct.begin(), distinct.end(), s) == distinct.end();
        } else {
            // The set is filled once, from the 32 pictures found by scanning, when the list first
            // reaches that length.
            if (seen.empty()) seen.insert(distinct.begin(), distinct.end());
            added = seen.insert(s).second;
        }
        if (added) {
            distinct.push_back(s);
            if (surface.IsValid()) held.push_back(std::move(surface));
        }
    }
    if (out.sources.empty()) return;
    if (pages) {
        out.places = pages->Find(distinct);
    } else {
        // The pointer stored in `out` refers to the places but owns the pack with them, as the
        // cache's does, so both kinds of pages are held alike.
        auto own = std::make_shared<SOwnPages>(kGlyphPageSize);
        const auto factory = surfacefactory::GetSurfaceFactory();
        const auto graph = graph::GetGraph();
        if (own->pack.Pack(distinct, factory.Get(), graph.Get())) {
            own->places = own->pack.Places();
            out.places = std::shared_ptr<const CGlyphPageCache::Places>(own, &own->places);
        }
    }
    // A run that cannot be packed shows nothing of it.
    if (!out.places) {
        out.sources.clear();
        out.sources.shrink_to_fit();
        return;
    }
    // A picture the pack has no place for is treated as missing. It then measures 0 wide, and
    // MakeGlyph can look up the place of the remaining ones without a check.
    for (SGlyphSource& source : out.sources)
        if (source.surface && out.places->find(source.surface) == out.places->end()) source.surface = nullptr;
    if (!anyDash) return;

    // Runs of two or more dashes become one bar cut into pieces of one dash's width.
    bool pieces[3] = {false, false, false};
    for (size_t i = 0; i < out.sources.size();) {
        if (out.sources[i].dash != kDashMark) {
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < out.sources.size() && out.sources[i + run].dash == kDashMark) ++run;
        // Four dashes in a row become kinds 0, 1, 1, 2 and two become 0, 2. A single one gets -1
        // and is shown as its ordinary glyph.
        for (size_t k = 0; k < run; ++k) {
            const int32_t kind = run < 2 ? -1 : (k == 0 ? 0 : (k + 1 == run ? 2 : 1));
            out.sources[i + k].dash = kind;
            if (kind >= 0) pieces[kind] = true;
        }
        i += run;
    }
    // A dash is one of the text's style wide and high, in the ruby too.
    int32_t w = 0;
    if (!textsurface::MeasureTextWidth(m_decoration.property, kDash, &w)) w = 0;
    const int32_t h = m_decoration.property.GetTextHeight();
    out.dashPieces = std::make_unique<std::array<common::CInterfacePtr<ISurface>, 3>>();
    for (int32_t kind = 0; kind < 3; ++kind) {
        if (!pieces[kind]) continue;
        if (ISurface* kept = pages ? pages->FindDash(kind, w, h, property) : nullptr) {
            (*out.dashPieces)[static_cast<size_t>(kind)] = common::CInterfacePtr<ISurface>(kept, true);
            continue;
        }
        // Used only to draw the piece; the surface it drew is what is kept and shared by the run's
        // bridges.
        CSpriteSurface piece;
        piece.TextProperty() = property;
        bool made = false;
        if (kind == 0)
            made = piece.CreateDashSurfaceHead(w, h);
        else if (kind == 2)
            made = piece.CreateDashSurfaceTail(w, h);
        else
            made = piece.CreateDashSurfaceMiddle(w, h);
        // A piece that cannot be made stays null: its dashes then measure 0 wide and get an empty
        // bridge.
        if (!made) continue;
        (*out.dashPieces)[static_cast<size_t>(kind)] = piece.GetEngineSurface();
        if (pages) pages->AddDash(kind, w, h, property, piece.GetEngineSurface());
    }
}

// Has to agree with the width of the bridge MakeGlyph makes for the source: FindShown moves its
// pen by this width, and LayoutText goes on from there by the bridges' widths. No picture counts
// as 0.
int32_t CTextLineSprite::SourceWidth(const SShownGlyphs& list, const SGlyphSource& source) {
    ISurface* s = source.dash >= 0 ? (*list.dashPieces)[static_cast<size_t>(source.dash)].Get() : source.surface;
    return s ? s->GetWidth() : 0;
}

int32_t CTextLineSprite::SourceHeight(const SShownGlyphs& list, const SGlyphSource& source) {
    ISurface* s = source.dash >= 0 ? (*list.dashPieces)[static_cast<size_t>(source.dash)].Get() : source.surface;
    return s ? s->GetHeight() : 0;
}

// Sizes the run from its bridges or, when those are made only for layout, from its sources, so
// that it can be measured before anything of it is shown. Both ways count one gap fewer than there
// are glyphs and start from the style's height.
void CTextLineSprite::MeasureText() {
    if (!m_whenShown || IsLineBreak()) {
        m_textWidth = ListWidth(m_glyphs, m_decoration.characterSpacing);
        m_textHeight = ListHeight(m_glyphs, m_decoration.property);
        m_rubyWidth = ListWidth(m_rubyGlyphs, m_rubyDecoration.characterSpacing);
        return;
    }
    int64_t width = int64_t{m_decoration.characterSpacing} * (static_cast<int64_t>(m_shown.sources.size()) - 1);
    int32_t height = m_decoration.property.GetTextHeight();
    for (const SGlyphSource& source : m_shown.sources) {
        width += SourceWidth(m_shown, source);
        height = std::max(height, SourceHeight(m_shown, source));
    }
    m_textWidth = TextLineToInt32(width);
    m_textHeight = height;
    int64_t rubyWidth =
        int64_t{m_rubyDecoration.characterSpacing} * (static_cast<int64_t>(m_rubyShown.sources.size()) - 1);
    for (const SGlyphSource& source : m_rubyShown.sources) rubyWidth += SourceWidth(m_rubyShown, source);
    m_rubyWidth = TextLineToInt32(rubyWidth);
}

// Makes the bridge of one source: a dash piece shown whole, a picture as its part of a page, or an
// empty bridge when there is no picture. The empty one keeps the list in step with the sources,
// which are matched by index.
std::unique_ptr<CSpriteSurface> CTextLineSprite::MakeGlyph(const SShownGlyphs& shown, size_t index,
                                                           const textsurface::CTextSurfaceProperty& property) {
    const SGlyphSource& source = shown.sources[index];
    std::unique_ptr<CSpriteSurface> glyph;
    if (source.dash >= 0) {
        // The bridges of a piece share its picture (a write copies it first).
        if (ISurface* piece = (*shown.dashPieces)[static_cast<size_t>(source.dash)].Get())
            glyph = BridgeShowing(piece, m_bridgePool);
        else
            glyph = NewBridge();
        glyph->TextProperty() = property;
    } else if (ISurface* s = source.surface) {
        const CSurfacePackList::SPlace& place = shown.places->at(s);
        glyph = BridgeShowing(place.page->pageSurface.Get(), m_bridgePool);
        // The page is shared with other glyphs, so without the area the bridge would show all of
        // it.
        glyph->SetArea(common::CRect(place.position, common::CSize(s->GetWidth(), s->GetHeight())));
    } else {
        glyph = NewBridge();
    }
    // SetTextureOption reaches only the bridges there are, so one made by a later layout gets the
    // option here.
    if (m_textureOption >= 0) glyph->SetTextureOption(static_cast<uint8_t>(m_textureOption));
    return glyph;
}

// Sets the same text again under changed styles. The stored texts are emptied first, as SetText
// would otherwise find them equal and return without making anything.
void CTextLineSprite::Remake() {
    const std::string text = std::move(m_text), ruby = std::move(m_ruby);
    m_text.clear();
    m_ruby.clear();
    int32_t cursor = m_startTime;
    SetText(text, ruby, m_dashJoining, m_timePerCharacter, cursor);
}

// A new style changes the pictures themselves, so the glyphs are made again. The reveal keeps its
// start time.
void CTextLineSprite::SetDecoration(const CTextDecoration& decoration) {
    if (decoration == m_decoration) return;
    m_decoration = decoration;
    Remake();
    // With text and ruby both empty, SetText returns early without measuring, and the row would
    // keep the height of the old style.
    MeasureText();
}

void CTextLineSprite::SetRubyDecoration(const CTextDecoration& decoration) {
    if (decoration == m_rubyDecoration) return;
    m_rubyDecoration = decoration;
    Remake();
    // Measured again for the same reason as in SetDecoration.
    MeasureText();
}

// Makes a bridge for each character at once, for lines that do not wait for layout. It works as
// KeepGlyphSources does, but the places are needed only while the bridges are made, so nothing of
// the pack is kept here.
void CTextLineSprite::BuildGlyphs(const std::string& text, Bridges& list, bool dashJoining,
                                  const textsurface::CTextSurfaceProperty& property, CGlyphPageCache* pages,
                                  CGlyphBridgePool* bridges) {
    const std::vector<std::string> characters = SplitCharacters(text);
    if (characters.empty()) return;
    std::vector<common::CInterfacePtr<ISurface>> surfaces;
    surfaces.reserve(characters.size());
    std::vector<ISurface*> distinct;
    std::unordered_set<ISurface*> seen;
    for (const std::string& c : characters) {
        surfaces.push_back(textsurface::GetTextSurface(c, property));
        ISurface* s = surfaces.back().Get();
        if (!s) continue;
        // Most runs have few distinct glyphs: a scan finds them sooner than a set, up to a point.
        constexpr size_t kScanned = 32;
        bool added = false;
        if (distinct.size() < kScanned) {
            added = std::find(distinct.begin(), distinct.end(), s) == distinct.end();
        } else {
            if (seen.empty()) seen.insert(distinct.begin(), distinct.end());
            added = seen.insert(s).second;
        }
        if (added) distinct.push_back(s);
    }
    CGlyphPageCache::Places ownPlaces;
    const CGlyphPageCache::Places* found = &ownPlaces;
    // Both this pack and `cached` have to last to the end of the function, since `places` refers
    // into one of them or to pages they own.
    CSurfacePackList pack(kGlyphPageSize);
    std::shared_ptr<const CGlyphPageCache::Places> cached;
    if (pages) {
        cached = pages->Find(distinct);
        found = cached.get();
    } else {
        const auto factory = surfacefactory::GetSurfaceFactory();
        const auto graph = graph::GetGraph();
        if (pack.Pack(distinct, factory.Get(), graph.Get()))
            ownPlaces = pack.Places();
        else
            found = nullptr;
    }
    // A run that cannot be packed shows nothing of it.
    if (!found) return;
    const CGlyphPageCache::Places& places = *found;

    for (size_t i = 0; i < characters.size();) {
        if (dashJoining && characters[i] == kDash) {
            size_t run = 1;
            while (i + run < characters.size() && characters[i + run] == kDash) ++run;
            // A lone dash falls through to the ordinary glyph below.
            if (run >= 2) {
                // One bar cut into pieces of one dash's width: a head, middles and a tail.
                int32_t w = 0;
                if (!textsurface::MeasureTextWidth(m_decoration.property, kDash, &w)) w = 0;
                const int32_t h = m_decoration.property.GetTextHeight();
                for (size_t k = 0; k < run; ++k) {
                    const int32_t kind = k == 0 ? 0 : (k + 1 == run ? 2 : 1);
                    // A kept piece is the same picture; its bridges share it (a write copies it first).
                    if (ISurface* kept = pages ? pages->FindDash(kind, w, h, property) : nullptr) {
                        list.push_back(BridgeShowing(kept, bridges));
                        list.back()->TextProperty() = property;
                        continue;
                    }
                    list.push_back(NewBridge());
                    CSpriteSurface& piece = *list.back();
                    piece.TextProperty() = property;
                    bool made = false;
                    if (kind == 0)
                        made = piece.CreateDashSurfaceHead(w, h);
                    else if (kind == 2)
                        made = piece.CreateDashSurfaceTail(w, h);
                    else
                        made = piece.CreateDashSurfaceMiddle(w, h);
                    // With a cache, the first middle piece made here serves the other middles of
                    // the same run: of five dashes, the head, one middle and the tail are drawn
                    // and two middles are found. Without one, each dash draws its own piece.
                    if (made && pages) pages->AddDash(kind, w, h, property, piece.GetEngineSurface());
                }
                i += run;
                continue;
            }
        }
        ISurface* s = surfaces[i].Get();
        // A character with no picture or no place still gets a bridge, an empty one, so that glyph
        // indices stay in step with the reveal and the highlights.
        if (const auto it = s ? places.find(s) : places.end(); it != places.end()) {
            list.push_back(BridgeShowing(it->second.page->pageSurface.Get(), bridges));
            list.back()->SetArea(common::CRect(it->second.position, common::CSize(s->GetWidth(), s->GetHeight())));
        } else {
            list.push_back(NewBridge());
        }
        ++i;
    }
}

// Puts one bridge in place for this frame. `work` is shared by all glyphs of a layout, so its
// transform is taken from `state` again each time; otherwise the offsets of the glyphs would add
// up.
void CTextLineSprite::ApplyGlyphState(CSpriteSurface& bridge, CDrawState& work, const CDrawState& state,
                                      const SGlyphClip& clip, float factor) {
    bridge.SetShow(clip.visible);
    // An empty bridge may have no engine sprite.
    if (const auto& sprite = bridge.EngineSprite()) sprite->m_visible = clip.visible ? 1 : 0;
    work.transform = state.transform;
    work.transform.Translate(clip.drawX, clip.drawY, state.GetProjection());
    work.displayArea = clip.area;
    work.originMode = 1;
    // The fade is cut to a whole number from 0 to 255 before the sprite's own alpha scales it:
    // half faded at alpha 255 gives 127. The factor is a little above 1/255, so 255 * 255 comes
    // out as 255 and does not fall to 254 when cut.
    const double faded = std::trunc(std::trunc(factor * 255.0) * state.alpha * 0.003921569);
    work.alpha = static_cast<int32_t>(std::clamp(faded, -2147483648.0, 2147483647.0));
    bridge.ApplyDrawState(work);
}

namespace {

// For each of the characters [from, to), the index of the first record (in order) that holds it,
// or -1; empty without records.
std::vector<int32_t> FirstRecords(const std::vector<CTextHighlightModel>& records, size_t from, size_t to) {
    if (records.empty() || from >= to) return {};
    // A sweep over the characters with the records begun so far, the first in order on top.
    std::vector<size_t> byStart(records.size());
    for (size_t k = 0; k < byStart.size(); ++k) byStart[k] = k;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&records](size_t a, size_t b) { return records[a].start < records[b].start; });
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> begun;
    // With records 0 over characters 2 to 5 and 1 over 0 to 3, characters 0 to 6 give 1, 1, 0, 0,
    // 0, 0, -1. `last` is part of the record.
    std::vector<int32_t> out(to - from, -1);
    size_t next = 0;
    for (size_t i = from; i < to; ++i) {
        // The first step also takes in records that start before `from`, so a range in the middle
        // of the text gets the same answers as a sweep from its start.
        const auto index = static_cast<int64_t>(i);
        while (next < byStart.size() && records[byStart[next]].start <= index) begun.push(byStart[next++]);
        while (!begun.empty() && records[begun.top()].last < index) begun.pop();
        if (!begun.empty()) out[i - from] = static_cast<int32_t>(begun.top());
    }
    return out;
}

// Whether a rectangle of the text sprite's drawing space, placed as a glyph there is, reaches the
// screen (with a few pixels to spare for filtering); true where the projection cannot tell.
bool ReachesScreen(const CDrawState& state, float left, float top, float right, float bottom) {
    // Written as negations so that a rectangle with a NaN edge is refused along with an empty one.
    if (!(left < right) || !(top < bottom)) return false;
    const CProjection& projection = state.GetProjection();
    if (projection.Width() < 1 || projection.Height() < 1) return true;
    CPartsTransform t = state.transform;
    // The corner is moved as ApplyGlyphState moves a glyph, so the test sees the rectangle where
    // it would be drawn.
    t.Translate(left, top, projection);
    SVertex corners[4];
    ProjectRectQuad(t.matrix, 0.0f, 0.0f, right - left, bottom - top, t.centreX, t.centreY, projection, corners);
    // Corners in view pixels, as the sprite engine places them and hit tests read them: the
    // screen is (0, 0) to (width, height).
    const float halfWidth = static_cast<float>(projection.Width()) / 2.0f;
    const float halfHeight = static_cast<float>(projection.Height()) / 2.0f;
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const SVertex& v : corners) {
        // A corner at or behind the viewer has no usable place on the screen, so the rectangle
        // counts as showing and is not dropped by mistake.
        if (!(v.w > 0.0f)) return true;
        const float x = v.x / v.w * halfWidth, y = -v.y / v.w * halfHeight;
        if (!std::isfinite(x) || !std::isfinite(y)) return true;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    constexpr float kSparePixels = 4.0f;
    // Judges the box around the four corners. A turned rectangle may therefore pass when only its
    // box touches the screen, which costs some bridges but hides nothing.
    return x1 >= -kSparePixels && x0 <= 2.0f * halfWidth + kSparePixels && y1 >= -kSparePixels &&
           y0 <= 2.0f * halfHeight + kSparePixels;
}

// The rectangle a glyph at (x, y) of the text's space covers in the drawing space once the window
// (as in ClipToWindow) cuts it; false when nothing of it is left.
bool DrawnRect(float x, float y, float w, float h, int32_t ox, int32_t oy, const common::CRect& window, float& left,
               float& top, float& right, float& bottom) {
    left = x;
    top = y;
    right = x + w;
    bottom = y + h;
    if (window.size.width < 1 || window.size.height < 1) return true;
    const float rx = static_cast<float>(window.position.x), ry = static_cast<float>(window.position.y);
    const float rw = static_cast<float>(window.size.width), rh = static_cast<float>(window.size.height);
    left = std::max(left, rx);
    top = std::max(top, ry);
    right = std::min(right, rx + rw);
    bottom = std::min(bottom, ry + rh);
    // The edges have already been changed when this returns false, so callers use them only after
    // true.
    if (!(left < right) || !(top < bottom)) return false;
    // Moves the rest from the window's corner to (ox, oy), matching ClipToWindow: with a window at
    // 10 and ox at 30, a glyph from 4 to 20 is cut to 10 to 20 and covers 30 to 40.
    left += static_cast<float>(ox) - rx;
    right += static_cast<float>(ox) - rx;
    top += static_cast<float>(oy) - ry;
    bottom += static_cast<float>(oy) - ry;
    return true;
}

}  // namespace

// Takes the row as one rectangle standing on `bottom`, so a whole run can be passed over without
// looking at its characters. A row of no width or height counts as hidden.
bool CTextLineSprite::IsRowHidden(const CDrawState& state, int32_t x, float bottom, int32_t width, int32_t height,
                                  int32_t ox, int32_t oy, const common::CRect& window) {
    float l = 0, t = 0, r = 0, b = 0;
    return !DrawnRect(static_cast<float>(x), bottom - static_cast<float>(height), static_cast<float>(width),
                      static_cast<float>(height), ox, oy, window, l, t, r, b) ||
           !ReachesScreen(state, l, t, r, b);
}

// Finds one stretch [from, to) of sources that holds all that may show, in whole blocks of 64,
// with `advance` the pen position at `from`. Of 200 characters with only the second block showing,
// it gives 64 to 128 and the summed advance of the first 64. Nothing showing gives 0 to 0.
void CTextLineSprite::FindShown(const CDrawState& state, int32_t x, float bottom, int32_t ox, int32_t oy,
                                const common::CRect& window, size_t& from, size_t& to, int64_t& advance) const {
    from = to = 0;
    advance = 0;
    const size_t count = m_shown.sources.size();
    if (count == 0) return;
    const int32_t spacing = m_decoration.characterSpacing;
    // A whole row outside the window or off the screen shows nothing: its characters are not
    // walked (with a spacing below 0 the row's extent is not known without them).
    if (spacing >= 0 && m_textWidth >= 0 && IsRowHidden(state, x, bottom, m_textWidth, m_textHeight, ox, oy, window))
        return;
    // Blocks of characters are tried against the screen, then each of a block that does against
    // the window as the layout will clip it.
    constexpr size_t kBlock = 64;
    bool found = false;
    int64_t blockStart = 0;
    for (size_t begin = 0; begin < count; begin += kBlock) {
        const size_t end = std::min(count, begin + kBlock);
        int64_t pen = blockStart;
        float blockLeft = INFINITY, blockRight = -INFINITY, blockTop = INFINITY, blockBottom = -INFINITY;
        bool inWindow = false;
        for (size_t i = begin; i < end; ++i) {
            const int32_t gw = SourceWidth(m_shown, m_shown.sources[i]), gh = SourceHeight(m_shown, m_shown.sources[i]);
            // The same sum as in LayoutText, so a glyph is tested exactly where it will be placed.
            const float left = static_cast<float>(x + pen);
            pen += int64_t{gw} + spacing;
            // A source without extent still moves the pen, but does not stretch the block's box.
            if (gw < 1 || gh < 1) continue;
            float gl = 0, gt = 0, gr = 0, gb = 0;
            if (!DrawnRect(left, bottom - static_cast<float>(gh), static_cast<float>(gw), static_cast<float>(gh), ox,
                           oy, window, gl, gt, gr, gb))
                continue;
            inWindow = true;
            blockLeft = std::min(blockLeft, gl);
            blockRight = std::max(blockRight, gr);
            blockTop = std::min(blockTop, gt);
            blockBottom = std::max(blockBottom, gb);
        }
        if (inWindow && ReachesScreen(state, blockLeft, blockTop, blockRight, blockBottom)) {
            if (!found) {
                from = begin;
                advance = blockStart;
                found = true;
            }
            // `to` moves on with each later block that shows, so blocks lying hidden between two
            // shown ones are part of the stretch and the layout clips their glyphs one by one.
            to = end;
        }
        blockStart = pen;
    }
}

// Does for the ruby what FindShown does for the text, without the test of the whole row. `left`
// comes in as the ruby's left edge and goes out as that of the first block found, or unchanged
// when none shows.
void CTextLineSprite::FindRubyShown(const CDrawState& state, float& left, float bottom, int32_t ox, int32_t oy,
                                    const common::CRect& window, size_t& from, size_t& to) const {
    from = to = 0;
    const size_t count = m_rubyShown.sources.size();
    const int32_t spacing = m_rubyDecoration.characterSpacing;
    constexpr size_t kBlock = 64;
    bool found = false;
    float pen = left, firstLeft = left;
    for (size_t begin = 0; begin < count; begin += kBlock) {
        const size_t end = std::min(count, begin + kBlock);
        const float blockStart = pen;
        float blockLeft = INFINITY, blockRight = -INFINITY, blockTop = INFINITY, blockBottom = -INFINITY;
        bool inWindow = false;
        for (size_t i = begin; i < end; ++i) {
            const int32_t gw = SourceWidth(m_rubyShown, m_rubyShown.sources[i]);
            const int32_t gh = SourceHeight(m_rubyShown, m_rubyShown.sources[i]);
            const float at = pen;
            // Added up in float, in the same steps as LayoutRuby, so both round to the same
            // positions.
            pen += static_cast<float>(int64_t{gw} + spacing);
            if (gw < 1 || gh < 1) continue;
            float gl = 0, gt = 0, gr = 0, gb = 0;
            if (!DrawnRect(at, bottom - static_cast<float>(gh), static_cast<float>(gw), static_cast<float>(gh), ox, oy,
                           window, gl, gt, gr, gb))
                continue;
            inWindow = true;
            blockLeft = std::min(blockLeft, gl);
            blockRight = std::max(blockRight, gr);
            blockTop = std::min(blockTop, gt);
            blockBottom = std::max(blockBottom, gb);
        }
        if (inWindow && ReachesScreen(state, blockLeft, blockTop, blockRight, blockBottom)) {
            if (!found) {
                from = begin;
                firstLeft = blockStart;
                found = true;
            }
            to = end;
        }
    }
    left = firstLeft;
}

// Brings the list to hold the bridges of sources [from, to). Those in the old range too are moved
// over, the others are made, and bridges no longer wanted go with the old list. From 64 to 128
// widened to 64 to 192, 64 bridges are kept and 64 made.
void CTextLineSprite::MakeShown(Bridges& list, SShownGlyphs& shown, size_t from, size_t to,
                                const textsurface::CTextSurfaceProperty& property) {
    if (from == shown.first && to - from == list.size()) return;
    Bridges made;
    made.reserve(to - from);
    const size_t madeEnd = shown.first + list.size();
    for (size_t i = from; i < to; ++i) {
        if (i >= shown.first && i < madeEnd && list[i - shown.first])
            made.push_back(std::move(list[i - shown.first]));
        else
            made.push_back(MakeGlyph(shown, i, property));
    }
    list = std::move(made);
    // Set together with the list: source i has its bridge at i - first, here and in the next call.
    shown.first = from;
}

// Places the glyphs standing on the bottom of the row, so shorter ones share its lower edge, with
// the highlight bars over its whole height. Bridges are made or dropped here for lines that wait
// for layout.
void CTextLineSprite::LayoutText(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy,
                                 const common::CRect& window, int32_t elapsed) {
    // Bars are laid out every frame: the bridges and surfaces of the last layout serve again.
    size_t bars = 0;
    const int32_t lineHeight = GetTextHeight();
    const float bottom = static_cast<float>(int64_t{y} + lineHeight);
    const int32_t spacing = m_decoration.characterSpacing;
    CDrawState work = state;
    int64_t advance = 0;
    // Starts true, so a run without glyphs counts as fully shown at once.
    bool allShown = true;
    size_t from = 0, to = m_glyphs.size();
    if (m_whenShown) {
        FindShown(state, x, bottom, ox, oy, window, from, to, advance);
        MakeShown(m_glyphs, m_shown, from, to, m_decoration.property);
        // Characters reveal in order: the last one shown means all are.
        if (!m_shown.sources.empty())
            allShown = RevealFactor(m_timePerCharacter, m_startTime, m_timePerCharacter,
                                    static_cast<int32_t>(m_shown.sources.size() - 1), elapsed) >= 1.0f;
    }
    // Holds answers for the laid-out stretch only, hence the index i - from below.
    const std::vector<int32_t> records = FirstRecords(m_highlights, from, to);
    // The surfaces kept from the last layout by key, and those this one makes.
    const auto hash = [](const SBarKey& k) {
        size_t h = 0;
        for (int32_t v : {k.width, k.height, k.red, k.green, k.blue}) h = h * 1000003u ^ std::hash<int32_t>()(v);
        return h;
    };
    std::unordered_map<SBarKey, size_t, decltype(hash)> surfaceOf(m_barSurfaces.size(), hash);
    // Holds indices, not pointers, because m_barSurfaces may move its elements as it grows below.
    for (size_t k = 0; k < m_barSurfaces.size(); ++k) surfaceOf.emplace(m_barSurfaces[k].key, k);
    for (size_t i = from; i < to; ++i) {
        CSpriteSurface& glyph = *m_glyphs[i - from];
        const int32_t gw = glyph.GetWidth(), gh = glyph.GetHeight();
        const int64_t before = advance;
        const float left = static_cast<float>(x + before);
        advance += int64_t{gw} + spacing;
        const SGlyphClip clip = ClipToWindow(gw, gh, left, bottom - static_cast<float>(gh), ox, oy, window);
        // Takes the index in the whole run and not in the stretch, so the timing of a character
        // does not depend on which blocks show.
        const float factor =
            RevealFactor(m_timePerCharacter, m_startTime, m_timePerCharacter, static_cast<int32_t>(i), elapsed);
        // When only a stretch is walked, characters outside it could still be fading, so that case
        // was settled above by the last source.
        if (factor < 1.0f && !m_whenShown) allShown = false;
        ApplyGlyphState(glyph, work, state, clip, factor);

        if (records.empty() || records[i - from] < 0) continue;
        const CTextHighlightModel* record = &m_highlights[static_cast<size_t>(records[i - from])];
        if (bars == m_bars.size()) m_bars.push_back(NewBridge());
        CSpriteSurface& bar = *m_bars[bars++];
        // The spacing is part of the bar, so neighbouring bars meet without a gap: a glyph of 20
        // with a spacing of 2 has a bar of 22, and the next one starts there.
        const int32_t barWidth = std::min(TextLineToInt32(int64_t{gw} + spacing), formatconst::kTextHighlightMaxSide);
        const int32_t barHeight = std::min(lineHeight, formatconst::kTextHighlightMaxSide);
        // Bars of one size and colour show one surface, kept from layout to layout.
        const SBarKey key{barWidth, barHeight, record->red, record->green, record->blue};
        const auto found = surfaceOf.find(key);
        if (found != surfaceOf.end()) {
            SBarSurface* made = &m_barSurfaces[found->second];
            made->used = true;
            // The same surface again keeps the bar's texture.
            if (bar.EngineSprite() == nullptr || bar.EngineSprite()->m_surface.Get() != made->surface.Get())
                bar.SetEngineSurface(made->surface.Get());
        } else if (bar.CreateSurface(barWidth, barHeight, key.red, key.green, key.blue, 255)) {
            surfaceOf.emplace(key, m_barSurfaces.size());
            m_barSurfaces.push_back({key, bar.GetEngineSurface(), true});
        }
        const SGlyphClip barClip = ClipToWindow(barWidth, barHeight, left, static_cast<float>(y), ox, oy, window);
        ApplyGlyphState(bar, work, state, barClip, factor);
    }
    // Bars left from a layout with more highlighted characters are dropped; otherwise Update would
    // still draw them.
    m_bars.resize(bars);
    // Surfaces no bar showed this time go: highlights that change colour do not pile them up.
    std::erase_if(m_barSurfaces, [](SBarSurface& entry) { return !std::exchange(entry.used, false); });
    // Ends the reveal for good: RevealFactor gives 1 from now on whatever the elapsed time, and
    // ruby laid out after this is shown whole as well.
    if (allShown) m_timePerCharacter = 0;
}

// Places the ruby above the row, centred over the text, and reveals it over the same time. It
// reads the text's width and times, so the run has to be set and measured first.
void CTextLineSprite::LayoutRuby(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy,
                                 const common::CRect& window, int32_t elapsed) {
    if (m_whenShown ? m_rubyShown.sources.empty() : m_rubyGlyphs.empty()) return;
    // Spreads the text's reveal time over the ruby's characters: 4 characters of 50 ms take 200
    // ms, so 5 ruby characters start 40 ms apart. The return above keeps an empty ruby from
    // dividing by zero.
    const double step = static_cast<double>(int64_t{m_endTime} - m_startTime) / CountCharacters(m_ruby);
    const int32_t textWidth = GetTextWidth();
    // Ruby of 60 over text of 100 starts 20 to the right of x; ruby of 120 starts 10 to the left
    // and overhangs on both sides.
    float left = static_cast<float>(x + (static_cast<double>(textWidth) - m_rubyWidth) * 0.5);
    // The ruby stands on the top edge of the row, raised by its own line spacing.
    const float bottom = static_cast<float>(int64_t{y} - m_rubyDecoration.lineSpacing);
    size_t from = 0, to = m_rubyGlyphs.size();
    if (m_whenShown) {
        FindRubyShown(state, left, bottom, ox, oy, window, from, to);
        MakeShown(m_rubyGlyphs, m_rubyShown, from, to, m_rubyDecoration.property);
    }
    CDrawState work = state;
    for (size_t i = from; i < to; ++i) {
        CSpriteSurface& glyph = *m_rubyGlyphs[i - from];
        const int32_t gw = glyph.GetWidth(), gh = glyph.GetHeight();
        const SGlyphClip clip = ClipToWindow(gw, gh, left, bottom - static_cast<float>(gh), ox, oy, window);
        left += static_cast<float>(int64_t{gw} + m_rubyDecoration.characterSpacing);
        // The ruby's own step may be below a millisecond while its text still fades in.
        const float factor = RevealFactor(m_timePerCharacter, m_startTime, step, static_cast<int32_t>(i), elapsed);
        ApplyGlyphState(glyph, work, state, clip, factor);
    }
}

// Queues what the last layout left. The bars go in before the glyphs, as they are filled surfaces
// that could cover the text if they came after it.
void CTextLineSprite::Update() {
    for (auto* list : {&m_bars, &m_glyphs, &m_rubyGlyphs})
        for (auto& b : *list) b->QueueDraw();
}

// Remembered as well as applied, so that MakeGlyph can give it to glyphs made by later layouts.
void CTextLineSprite::SetTextureOption(uint8_t option) {
    m_textureOption = option;
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list) b->SetTextureOption(option);
}

// Adds to `out` without clearing it, and passes over bridges that have no sprite yet.
void CTextLineSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list)
            if (b->EngineSprite()) out.push_back(b->EngineSprite());
}

// Tests only the bridges there are now: for a line that waits for layout, characters outside the
// last laid-out stretch cannot be hit. The highlight bars count as part of the line.
bool CTextLineSprite::HitTest(int32_t x, int32_t y, bool pixelTest) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list)
            if (b->HitTest(x, y, pixelTest)) return true;
    return false;
}

// The flag comes with it, so bridges made or taken from the pool later start suspended until
// ResumeTexture.
void CTextLineSprite::SuspendTexture() {
    m_textureSuspend = true;
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list) b->SuspendTexture();
}

void CTextLineSprite::ResumeTexture() {
    m_textureSuspend = false;
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list) b->ResumeTexture();
}

}  // namespace partsengine
