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
#include "partsengine/sprites/text/textmarkup.h"

namespace partsengine {

namespace {

constexpr int32_t kGlyphPageSize = 2048;
// The horizontal bar (―) whose runs are joined.
constexpr char kDash[] = "\x81\x5C";
// A character fades in over 200 ms.
constexpr double kFadePerMillisecond = 0.005;

int32_t TextLineToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

SGlyphClip ClipToWindow(int32_t w, int32_t h, float x, float y, int32_t ox, int32_t oy, const common::CRect& window) {
    SGlyphClip c;
    const float rx = static_cast<float>(window.position.x), ry = static_cast<float>(window.position.y);
    const float rw = static_cast<float>(window.size.width), rh = static_cast<float>(window.size.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (window.size.width < 1 || window.size.height < 1) {
        c.visible = true;
        c.drawX = x;
        c.drawY = y;
        c.area = window;
        return c;
    }
    if (x + fw <= rx || y + fh <= ry || x >= rx + rw || y >= ry + rh) return c;
    if (!(x > rx && y > ry && x + fw < rx + rw && y + fh < ry + rh)) {
        const auto cut = [](float v) { return v < 1.0f ? 0 : static_cast<int32_t>(std::trunc(v)); };
        const auto extent = [](float v) { return static_cast<int32_t>(std::trunc(std::min(v, 2147483520.0f))); };
        const int32_t left = cut(rx - x), top = cut(ry - y);
        const int32_t width =
            x < rx && x + fw > rx + rw ? window.size.width : extent(std::min(rx + rw - x, x + fw - rx));
        const int32_t height =
            y < ry && y + fh > ry + rh ? window.size.height : extent(std::min(ry + rh - y, y + fh - ry));
        // Less than a whole pixel inside: an area of no width would show the whole glyph.
        if (width < 1 || height < 1) return c;
        c.area = common::CRect(left, top, width, height);
    }
    c.visible = true;
    c.drawX = x >= rx ? x - rx + static_cast<float>(ox) : static_cast<float>(ox);
    c.drawY = y >= ry ? y - ry + static_cast<float>(oy) : static_cast<float>(oy);
    return c;
}

float RevealFactor(int32_t timePerCharacter, double start, double step, int32_t index, int32_t elapsed) {
    if (timePerCharacter < 1) return 1.0f;
    const double v = (elapsed - (start + index * step)) * kFadePerMillisecond;
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

int32_t CTextLineSprite::ListWidth(const Bridges& list, int32_t spacing) {
    int64_t width = int64_t{spacing} * (static_cast<int64_t>(list.size()) - 1);
    for (const auto& b : list) width += b->GetWidth();
    return TextLineToInt32(width);
}

int32_t CTextLineSprite::ListHeight(const Bridges& list, const textsurface::CTextSurfaceProperty& property) {
    int32_t height = property.GetTextHeight();
    for (const auto& b : list) height = std::max(height, b->GetHeight());
    return height;
}

std::unique_ptr<CSpriteSurface> CTextLineSprite::NewBridge() const {
    auto bridge = std::make_unique<CSpriteSurface>();
    if (m_textureSuspend) bridge->SuspendTexture();
    return bridge;
}

std::unique_ptr<CSpriteSurface> CTextLineSprite::BridgeShowing(ISurface* surface, CGlyphBridgePool* bridges) const {
    if (bridges)
        if (auto bridge = bridges->Take(surface, m_textureSuspend)) return bridge;
    auto bridge = NewBridge();
    bridge->SetEngineSurface(surface);
    return bridge;
}

void CGlyphBridgePool::Fill(std::vector<std::unique_ptr<CTextLineSprite>>& lines) {
    for (auto& line : lines) line->ReleaseGlyphs(m_spare);
    if (m_spare.empty()) return;
    m_factory = surfacefactory::GetSurfaceFactory();
    m_graph = graph::GetGraph();
}

std::unique_ptr<CSpriteSurface> CGlyphBridgePool::Take(ISurface* surface, bool textureSuspend) {
    if (m_spare.empty()) return nullptr;
    std::unique_ptr<CSpriteSurface> bridge = std::move(m_spare.back());
    m_spare.pop_back();
    bridge->Renew(surface, textureSuspend, m_factory.Get(), m_graph.Get());
    return bridge;
}

void CTextLineSprite::ReleaseGlyphs(Bridges& out) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs}) {
        for (auto& b : *list) out.push_back(std::move(b));
        list->clear();
    }
}

size_t CGlyphPageCache::SHash::operator()(const std::vector<ISurface*>& surfaces) const {
    size_t h = surfaces.size();
    for (ISurface* s : surfaces) h = h * 0x9E3779B97F4A7C15ull + std::hash<ISurface*>()(s);
    return h;
}

const CGlyphPageCache::Places* CGlyphPageCache::Find(const std::vector<ISurface*>& distinct) {
    if (const auto it = m_entries.find(distinct); it != m_entries.end()) {
        it->second.used = true;
        return &it->second.places;
    }
    SEntry entry;
    entry.pack = std::make_unique<CSurfacePackList>(kGlyphPageSize);
    const auto factory = surfacefactory::GetSurfaceFactory();
    const auto graph = graph::GetGraph();
    if (!entry.pack->Pack(distinct, factory.Get(), graph.Get())) return nullptr;
    entry.places = entry.pack->Places();
    return &m_entries.emplace(distinct, std::move(entry)).first->second.places;
}

ISurface* CGlyphPageCache::FindDash(int32_t kind, int32_t w, int32_t h,
                                    const textsurface::CTextSurfaceProperty& property) {
    for (SDash& dash : m_dashes)
        if (dash.kind == kind && dash.w == w && dash.h == h && dash.property == property) {
            dash.used = true;
            return dash.piece.Get();
        }
    return nullptr;
}

void CGlyphPageCache::AddDash(int32_t kind, int32_t w, int32_t h, const textsurface::CTextSurfaceProperty& property,
                              common::CInterfacePtr<ISurface> piece) {
    if (piece.IsValid()) m_dashes.push_back({kind, w, h, property, std::move(piece), true});
}

void CGlyphPageCache::Sweep() {
    std::erase_if(m_dashes, [](SDash& dash) { return !std::exchange(dash.used, false); });
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (std::exchange(it->second.used, false))
            ++it;
        else
            it = m_entries.erase(it);
    }
}

void CTextLineSprite::SetText(const std::string& text, const std::string& ruby, bool dashJoining,
                              int32_t timePerCharacter, int32_t& cursor, CGlyphPageCache* pages,
                              CGlyphBridgePool* bridges) {
    if (text == m_text && ruby == m_ruby && dashJoining == m_dashJoining && timePerCharacter == m_timePerCharacter &&
        m_startTime == cursor) {
        // Nothing to make again, but the next run still starts after this one.
        cursor = m_endTime;
        return;
    }
    m_glyphs.clear();
    m_rubyGlyphs.clear();
    if (text == kLineBreak) {
        m_text = text;
        m_ruby.clear();
        return;
    }
    BuildGlyphs(text, m_glyphs, dashJoining, m_decoration.property, pages, bridges);
    BuildGlyphs(ruby, m_rubyGlyphs, dashJoining, m_rubyDecoration.property, pages, bridges);
    m_text = text;
    m_ruby = ruby;
    m_dashJoining = dashJoining;
    m_timePerCharacter = timePerCharacter;
    m_startTime = cursor;
    m_endTime = TextLineToInt32(int64_t{cursor} + int64_t{timePerCharacter} * CountCharacters(text));
    cursor = m_endTime;
}

void CTextLineSprite::Remake() {
    const std::string text = std::move(m_text), ruby = std::move(m_ruby);
    m_text.clear();
    m_ruby.clear();
    int32_t cursor = m_startTime;
    SetText(text, ruby, m_dashJoining, m_timePerCharacter, cursor);
}

void CTextLineSprite::SetDecoration(const CTextDecoration& decoration) {
    if (decoration == m_decoration) return;
    m_decoration = decoration;
    Remake();
}

void CTextLineSprite::SetRubyDecoration(const CTextDecoration& decoration) {
    if (decoration == m_rubyDecoration) return;
    m_rubyDecoration = decoration;
    Remake();
}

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
    CSurfacePackList pack(kGlyphPageSize);
    if (pages) {
        found = pages->Find(distinct);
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
                    if (made && pages) pages->AddDash(kind, w, h, property, piece.GetEngineSurface());
                }
                i += run;
                continue;
            }
        }
        ISurface* s = surfaces[i].Get();
        if (const auto it = s ? places.find(s) : places.end(); it != places.end()) {
            list.push_back(BridgeShowing(it->second.page->pageSurface.Get(), bridges));
            list.back()->SetArea(common::CRect(it->second.position, common::CSize(s->GetWidth(), s->GetHeight())));
        } else {
            list.push_back(NewBridge());
        }
        ++i;
    }
}

void CTextLineSprite::ApplyGlyphState(CSpriteSurface& bridge, CDrawState& work, const CDrawState& state,
                                      const SGlyphClip& clip, float factor) {
    bridge.SetShow(clip.visible);
    if (const auto& sprite = bridge.EngineSprite()) sprite->m_visible = clip.visible ? 1 : 0;
    work.transform = state.transform;
    work.transform.Translate(clip.drawX, clip.drawY, state.GetProjection());
    work.displayArea = clip.area;
    work.originMode = 1;
    const double faded = std::trunc(std::trunc(factor * 255.0) * state.alpha * 0.003921569);
    work.alpha = static_cast<int32_t>(std::clamp(faded, -2147483648.0, 2147483647.0));
    bridge.ApplyDrawState(work);
}

namespace {

// For each of `count` characters, the index of the first record (in order) that holds it, or -1;
// empty without records.
std::vector<int32_t> FirstRecords(const std::vector<CTextHighlightModel>& records, size_t count) {
    if (records.empty()) return {};
    // A sweep over the characters with the records begun so far, the first in order on top.
    std::vector<size_t> byStart(records.size());
    for (size_t k = 0; k < byStart.size(); ++k) byStart[k] = k;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&records](size_t a, size_t b) { return records[a].start < records[b].start; });
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> begun;
    std::vector<int32_t> out(count, -1);
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto index = static_cast<int64_t>(i);
        while (next < byStart.size() && records[byStart[next]].start <= index) begun.push(byStart[next++]);
        while (!begun.empty() && records[begun.top()].last < index) begun.pop();
        if (!begun.empty()) out[i] = static_cast<int32_t>(begun.top());
    }
    return out;
}

}  // namespace

void CTextLineSprite::LayoutText(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy,
                                 const common::CRect& window, int32_t elapsed) {
    // Bars are laid out every frame: the bridges and surfaces of the last layout serve again.
    size_t bars = 0;
    const int32_t lineHeight = GetTextHeight();
    const float bottom = static_cast<float>(int64_t{y} + lineHeight);
    const int32_t spacing = m_decoration.characterSpacing;
    CDrawState work = state;
    int64_t advance = 0;
    bool allShown = true;
    const std::vector<int32_t> records = FirstRecords(m_highlights, m_glyphs.size());
    // The surfaces kept from the last layout by key, and those this one makes.
    const auto hash = [](const SBarKey& k) {
        size_t h = 0;
        for (int32_t v : {k.width, k.height, k.red, k.green, k.blue}) h = h * 1000003u ^ std::hash<int32_t>()(v);
        return h;
    };
    std::unordered_map<SBarKey, size_t, decltype(hash)> surfaceOf(m_barSurfaces.size(), hash);
    for (size_t k = 0; k < m_barSurfaces.size(); ++k) surfaceOf.emplace(m_barSurfaces[k].key, k);
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        CSpriteSurface& glyph = *m_glyphs[i];
        const int32_t gw = glyph.GetWidth(), gh = glyph.GetHeight();
        const int64_t before = advance;
        const float left = static_cast<float>(x + before);
        advance += int64_t{gw} + spacing;
        const SGlyphClip clip = ClipToWindow(gw, gh, left, bottom - static_cast<float>(gh), ox, oy, window);
        const float factor =
            RevealFactor(m_timePerCharacter, m_startTime, m_timePerCharacter, static_cast<int32_t>(i), elapsed);
        if (factor < 1.0f) allShown = false;
        ApplyGlyphState(glyph, work, state, clip, factor);

        if (records.empty() || records[i] < 0) continue;
        const CTextHighlightModel* record = &m_highlights[static_cast<size_t>(records[i])];
        if (bars == m_bars.size()) m_bars.push_back(NewBridge());
        CSpriteSurface& bar = *m_bars[bars++];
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
    m_bars.resize(bars);
    // Surfaces no bar showed this time go: highlights that change colour do not pile them up.
    std::erase_if(m_barSurfaces, [](SBarSurface& entry) { return !std::exchange(entry.used, false); });
    if (allShown) m_timePerCharacter = 0;
}

void CTextLineSprite::LayoutRuby(const CDrawState& state, int32_t x, int32_t y, int32_t ox, int32_t oy,
                                 const common::CRect& window, int32_t elapsed) {
    if (m_rubyGlyphs.empty()) return;
    const double step = static_cast<double>(int64_t{m_endTime} - m_startTime) / CountCharacters(m_ruby);
    const int32_t textWidth = GetTextWidth();
    const int32_t rubyWidth = ListWidth(m_rubyGlyphs, m_rubyDecoration.characterSpacing);
    float left = static_cast<float>(x + (static_cast<double>(textWidth) - rubyWidth) * 0.5);
    const float bottom = static_cast<float>(int64_t{y} - m_rubyDecoration.lineSpacing);
    CDrawState work = state;
    for (size_t i = 0; i < m_rubyGlyphs.size(); ++i) {
        CSpriteSurface& glyph = *m_rubyGlyphs[i];
        const int32_t gw = glyph.GetWidth(), gh = glyph.GetHeight();
        const SGlyphClip clip = ClipToWindow(gw, gh, left, bottom - static_cast<float>(gh), ox, oy, window);
        left += static_cast<float>(int64_t{gw} + m_rubyDecoration.characterSpacing);
        // The ruby's own step may be below a millisecond while its text still fades in.
        const float factor = RevealFactor(m_timePerCharacter, m_startTime, step, static_cast<int32_t>(i), elapsed);
        ApplyGlyphState(glyph, work, state, clip, factor);
    }
}

void CTextLineSprite::Update() {
    for (auto* list : {&m_bars, &m_glyphs, &m_rubyGlyphs})
        for (auto& b : *list) b->QueueDraw();
}

void CTextLineSprite::SetTextureOption(uint8_t option) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list) b->SetTextureOption(option);
}

void CTextLineSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list)
            if (b->EngineSprite()) out.push_back(b->EngineSprite());
}

bool CTextLineSprite::HitTest(int32_t x, int32_t y, bool pixelTest) {
    for (auto* list : {&m_glyphs, &m_rubyGlyphs, &m_bars})
        for (auto& b : *list)
            if (b->HitTest(x, y, pixelTest)) return true;
    return false;
}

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
