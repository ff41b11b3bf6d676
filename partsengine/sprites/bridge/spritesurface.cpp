/*
 * Gives a part its picture: surfaces are loaded or made here, attached to a shared engine sprite,
 * and placed on screen from the part's draw state. New pictures reach the sprite through Attach or
 * Renew, and a CG load may keep the CG's information and margins beside it for the geometry.
 * ApplyDrawState has to run before QueueDraw and HitTest, because both read the visibility,
 * corners and texture coordinates it left in the sprite. Writers ask GetWritableSurface, which
 * copies a picture that others hold too. A thread-local record serves new surfaces and CG
 * questions while a scope lives.
 */
#include "partsengine/sprites/bridge/spritesurface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/forwardsurface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "graphengine/quabbit/sprite.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/sprites/bridge/heldsurfaceservices.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/framegeometry.h"

namespace partsengine {

// Cuts the frame (leading margin, picture, trailing margin) to the area, rewrites the margins and
// picture size in place and returns the part of the picture to read. Margins of 10 around a
// picture 100 wide, cut to x 5 and width 50, leave a leading margin of 5, 45 columns from source 0
// to 45 and no trailing margin.
SAreaClip ClipAreaToImage(common::CSize& leading, common::CSize& trailing, int32_t& innerWidth, int32_t& innerHeight,
                          const common::CRect& area, bool flipLeftRight, bool flipTopBottom) {
    SAreaClip c;
    c.sRight = static_cast<float>(innerWidth);
    c.sBottom = static_cast<float>(innerHeight);
    // In 64 bits: areas from scripts may lie anywhere in the int range.
    const int64_t lw = leading.width, lh = leading.height, tw = trailing.width, th = trailing.height;
    const int64_t iw = innerWidth, ih = innerHeight;
    const int64_t ax = area.position.x, ay = area.position.y, aw = area.size.width, ah = area.size.height;
    const int64_t fullW = lw + iw + tw, fullH = lh + ih + th;
    // An area without size, or one starting at or past the end of the frame, does not cut at all:
    // the whole picture keeps its margins.
    if (aw > 0 && ah > 0 && ax < fullW && ay < fullH) {
        const int64_t cw = std::min(aw, fullW - ax);
        const int64_t ch = std::min(ah, fullH - ay);
        const int64_t sRight = std::max<int64_t>(0, std::min(lw + iw, ax + cw) - lw);
        const int64_t sBottom = std::max<int64_t>(0, std::min(lh + ih, ay + ch) - lh);
        // An area lying wholly inside a margin shows none of the picture and no more margin than
        // it is wide: the source never starts past its end, the margins never exceed the area.
        const int64_t sLeft = std::min(std::max<int64_t>(0, ax - lw), sRight);
        const int64_t sTop = std::min(std::max<int64_t>(0, ay - lh), sBottom);
        const auto narrow = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        trailing.width = narrow(std::min(cw, std::max<int64_t>(0, ax + cw - lw - iw)));
        trailing.height = narrow(std::min(ch, std::max<int64_t>(0, ay + ch - lh - ih)));
        leading.width = narrow(std::min(cw, std::max<int64_t>(0, lw - ax)));
        leading.height = narrow(std::min(ch, std::max<int64_t>(0, lh - ay)));
        c.sLeft = static_cast<float>(sLeft);
        c.sTop = static_cast<float>(sTop);
        c.sRight = static_cast<float>(sRight);
        c.sBottom = static_cast<float>(sBottom);
        innerWidth = TruncToInt(static_cast<double>(c.sRight - c.sLeft));
        innerHeight = TruncToInt(static_cast<double>(c.sBottom - c.sTop));
    }
    // Exchanged edges make the source run backwards. The sizes and margins above are the same
    // whether flipped or not.
    if (flipLeftRight) std::swap(c.sLeft, c.sRight);
    if (flipTopBottom) std::swap(c.sTop, c.sBottom);
    return c;
}

namespace {

// What the CG manager answered for one name while a scope lives.
struct SKnownCG {
    // The two questions are remembered apart, each with its own asked flag, so that a "no" or a
    // null answer is kept like any other.
    bool existsAsked = false;
    bool exists = false;
    bool infoAsked = false;
    common::CInterfacePtr<ICGInfo> info;
};

// The services a live scope took, on its thread; each surface adds its own reference.
struct SHeldServices {
    // How many scopes are open on this thread. At zero the fields below are empty and must not be
    // used.
    int32_t depth = 0;
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unordered_map<std::string, SKnownCG> known;
    // The name asked last: a scene shows the same CG on part after part.
    const std::string* lastName = nullptr;
    // Both pointers lead into known. An unordered_map keeps its elements in place when it grows,
    // so they stay good until known is cleared.
    SKnownCG* last = nullptr;
};
thread_local SHeldServices g_held;

// Null outside a scope.
SKnownCG* KnownCG(const std::string& name) {
    if (g_held.depth == 0) return nullptr;
    // The usual repeat costs one string comparison and no hashing.
    if (g_held.last && *g_held.lastName == name) return g_held.last;
    const auto it = g_held.known.try_emplace(name).first;
    g_held.lastName = &it->first;
    g_held.last = &it->second;
    return g_held.last;
}

bool AskCGExists(const std::string& name) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->Exists(name);
}

common::CInterfacePtr<ICGInfo> CGInfoForSurface(const std::string& name) {
    SKnownCG* known = KnownCG(name);
    if (!known) return cgmanager::GetCGInfo(name);
    // The flag is tested, not the pointer: a CG without information would otherwise be asked for
    // again on each call.
    if (!known->infoAsked) {
        known->info = cgmanager::GetCGInfo(name);
        known->infoAsked = true;
    }
    return known->info;
}

common::CInterfacePtr<ISurfaceFactory> SurfaceFactoryForNewSurface() {
    // The new surface holds a reference of its own, so it may outlive the scope.
    if (g_held.depth > 0) return common::CInterfacePtr<ISurfaceFactory>(g_held.factory.GetOnOwnerThread(), true);
    return surfacefactory::GetSurfaceFactory();
}

common::CInterfacePtr<IGraph> GraphForNewSurface() {
    if (g_held.depth > 0) return common::CInterfacePtr<IGraph>(g_held.graph.GetOnOwnerThread(), true);
    return graph::GetGraph();
}

}  // namespace

CHeldSurfaceServices::CHeldSurfaceServices() {
    // Just the step from 0 to 1 takes the services; an inner scope only counts.
    if (g_held.depth++ > 0) return;
    g_held.factory = surfacefactory::GetSurfaceFactory();
    g_held.graph = graph::GetGraph();
}

CHeldSurfaceServices::~CHeldSurfaceServices() {
    if (--g_held.depth > 0) return;
    // The pointers into known go before its elements do: KnownCG in a later scope would otherwise
    // compare against a freed name.
    g_held.last = nullptr;
    g_held.lastName = nullptr;
    g_held.known.clear();
    g_held.graph.Reset();
    g_held.factory.Reset();
}

bool CGExistsForSurface(const std::string& name) {
    SKnownCG* known = KnownCG(name);
    if (!known) return AskCGExists(name);
    if (!known->existsAsked) {
        known->exists = AskCGExists(name);
        known->existsAsked = true;
    }
    return known->exists;
}

// A surface keeps the factory and graph found at its making until Renew hands it others.
CSpriteSurface::CSpriteSurface() : m_factory(SurfaceFactoryForNewSurface()), m_graph(GraphForNewSurface()) {}

// The members then go in the order the holders were released in by hand before (graph, factory,
// CG info, engine sprite), each holder locking once.
CSpriteSurface::~CSpriteSurface() {
    ClearSpanBatch();
    DropMask();
}

// ---- Lifecycle and surfaces ------------------------------------------------------------------

void CSpriteSurface::DropMask() {
    // Two parts that clip each other hold each other's sprite as mask: the one that goes lets go.
    if (m_sprite && m_sprite->m_mask) m_sprite->m_mask.reset();
}

// Leaves the part without sprite, CG information or margins. DropMask comes first because it
// reaches the mask through the sprite. m_skipNextDraw is left alone, which LoadCGAsync relies on.
void CSpriteSurface::Clear() {
    DropMask();
    m_sprite.reset();
    m_cgInfo.Reset();
    m_leading = common::CSize(0, 0);
    m_trailing = common::CSize(0, 0);
    m_show = true;
}

// Makes a new sprite instead of resetting the old one, so whoever still holds the old one sees no
// change. The suspended state belongs to the part and is passed on to the new sprite.
void CSpriteSurface::CreateEngineSprite() {
    Clear();
    m_sprite = std::make_shared<quabbit::CSprite>();
    if (m_textureSuspend) m_sprite->InvalidateTexture();
}

namespace {

// A record as its constructor makes it.
const quabbit::CSprite& NewRecord() {
    // Made once, on first use, and only read: Renew takes the default values from here, so they
    // are written down in the constructor alone.
    static const quabbit::CSprite record;
    return record;
}

// Renew below sets every field of the record: one added there must be renewed too.
static_assert(sizeof(quabbit::CSprite) == 432, "renew the record's new field in CSpriteSurface::Renew");

}  // namespace

// Brings a used surface back to the state of a new one showing the given surface, keeping its
// sprite record and memo memory for reuse. Both this object's fields and the record's have to be
// covered; one left out carries the previous part's state into the next.
void CSpriteSurface::Renew(ISurface* surface, bool textureSuspend, ISurfaceFactory* factory, IGraph* graph) {
    // Compared first, so that an unchanged pointer costs no reference counting.
    if (m_factory.Get() != factory) m_factory.SetInterface(factory);
    if (m_graph.Get() != graph) m_graph.SetInterface(graph);
    ClearSpanBatch();
    DirtyBox() = CDirtyBox();
    if (m_cgInfo.IsValid()) m_cgInfo.Reset();
    m_leading = common::CSize(0, 0);
    m_trailing = common::CSize(0, 0);
    m_show = true;
    m_rotated = false;
    m_area = common::CRect(0, 0, 0, 0);
    m_textureSuspend = textureSuspend;
    m_textProperty = textsurface::CTextSurfaceProperty();
    m_skipNextDraw = false;
    // The memory stays for the next use; only its answer is dropped, so the next ApplyDrawState
    // works the geometry out anew.
    if (m_geometryMemo) m_geometryMemo->valid = false;
    // Without a record Attach makes one, and it reads m_textureSuspend, which is why that was set
    // above.
    if (!m_sprite) {
        Attach(surface);
        return;
    }
    // The record in place, field by field: freeing and making it again costs a locked release of
    // every held pointer, most of them empty. Whoever else holds it (the last frame's list) sees
    // it change as by any new draw state.
    quabbit::CSprite& r = *m_sprite;
    const quabbit::CSprite& n = NewRecord();
    r.m_z = n.m_z;
    r.m_alpha = n.m_alpha;
    r.m_blendMode = n.m_blendMode;
    if (r.m_mask) r.m_mask.reset();
    r.m_visible = n.m_visible;
    r.m_clipOn = n.m_clipOn;
    r.m_clip = n.m_clip;
    std::copy(std::begin(n.m_corners), std::end(n.m_corners), std::begin(r.m_corners));
    std::copy(std::begin(n.m_viewCorners), std::end(n.m_viewCorners), std::begin(r.m_viewCorners));
    std::copy(std::begin(n.m_hitQuad), std::end(n.m_hitQuad), std::begin(r.m_hitQuad));
    r.m_projectionSize = n.m_projectionSize;
    std::copy(std::begin(n.m_textureCoordinates), std::end(n.m_textureCoordinates), std::begin(r.m_textureCoordinates));
    std::copy(std::begin(n.m_multiply), std::end(n.m_multiply), std::begin(r.m_multiply));
    std::copy(std::begin(n.m_add), std::end(n.m_add), std::begin(r.m_add));
    r.m_subtract = n.m_subtract;
    r.m_uScale = n.m_uScale;
    r.m_vScale = n.m_vScale;
    r.m_linearFilter = n.m_linearFilter;
    r.m_addressMode = n.m_addressMode;
    r.m_shaderOption = n.m_shaderOption;
    r.m_mipmap = n.m_mipmap;
    if (r.m_drawPlugin.IsValid()) r.m_drawPlugin.Reset();
    r.m_firstVertex = n.m_firstVertex;
    // As a new record is left by InvalidateTexture (when suspended) and SetSurface: no texture and
    // no texture source, the surface held.
    r.m_texture.reset();
    if (r.m_textureSource.IsValid()) r.m_textureSource.Reset();
    // A suspended part keeps its record suspended through the renewal; otherwise the default
    // applies.
    r.m_textureSuspended = m_textureSuspend ? 1 : n.m_textureSuspended;
    if (r.m_surface.Get() != surface) r.m_surface.SetInterface(surface);
    m_areaInUse = false;
}

// Puts a surface on the sprite, making the sprite if there is none. The packed area belonged to
// the old surface and is switched off, so SetArea has to come after this. A null surface also
// cancels a pending skipped draw, as there is no picture left to wait for.
void CSpriteSurface::Attach(ISurface* surface) {
    if (!m_sprite) {
        m_sprite = std::make_shared<quabbit::CSprite>();
        if (m_textureSuspend) m_sprite->InvalidateTexture();
    }
    m_sprite->SetSurface(surface);
    m_areaInUse = false;
    if (!surface) m_skipNextDraw = false;
}

// True tells that the surface was taken away, not that one was set.
bool CSpriteSurface::SetEngineSurface(ISurface* surface) {
    Attach(surface);
    return surface == nullptr;
}

common::CInterfacePtr<ISurface> CSpriteSurface::GetEngineSurface() const {
    return m_sprite ? m_sprite->m_surface : common::CInterfacePtr<ISurface>();
}

// Only a surface that exists can be empty; without one the answer is false.
bool CSpriteSurface::IsEngineSurfaceEmpty() const {
    const auto s = GetEngineSurface();
    return s.IsValid() && (s->GetWidth() <= 0 || s->GetHeight() <= 0);
}

bool CSpriteSurface::HasAlpha() const {
    const auto s = GetEngineSurface();
    return s.IsValid() && s->HasAlpha();
}

// Attaches the new surface only once it is made and filled, so a refused size, a missing factory
// or a failed creation leaves the old picture in place.
bool CSpriteSurface::CreateSurface(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!decodecg::IsDecodableSize(w, h) || !m_factory.IsValid()) return false;
    common::CInterfacePtr<ISurface> s(m_factory->CreateSurface(w, h, 32));
    if (!s.IsValid()) return false;
    // The factory's surfaces come zeroed: an all-zero fill (a blended shape's scratch surface)
    // would only write the same bytes again.
    if (m_graph.IsValid() && (r != 0 || g != 0 || b != 0 || a != 0))
        m_graph->FillRectAlpha(s.Get(), 0, 0, w, h, r, g, b, a);
    Attach(s.Get());
    return true;
}

bool CSpriteSurface::CreatePixelOnlySurface(int32_t w, int32_t h) {
    if (!decodecg::IsDecodableSize(w, h) || !m_factory.IsValid()) return false;
    common::CInterfacePtr<ISurface> s(m_factory->CreateColourSurface(w, h, 32));
    if (!s.IsValid()) return false;
    Attach(s.Get());
    return true;
}

// Makes a surface with the same planes as the source, so that graph copies between them find a
// counterpart for each plane. Null comes back for a null source, a refused size or a source that
// has neither colour nor alpha.
common::CInterfacePtr<ISurface> CSpriteSurface::CreateCompatibleSurface(ISurface* source, int32_t w, int32_t h) const {
    common::CInterfacePtr<ISurface> out;
    if (!source || !m_factory.IsValid() || !decodecg::IsDecodableSize(w, h)) return out;
    const bool colour = source->HasColour(), alpha = source->HasAlpha();
    if (colour && alpha)
        out.Attach(m_factory->CreateSurface(w, h, source->GetBitsPerPixel()));
    else if (colour)
        out.Attach(m_factory->CreateColourSurface(w, h, 32));
    else if (alpha)
        out.Attach(m_factory->CreateAlphaSurface(w, h));
    return out;
}

common::CInterfacePtr<ISurface> CSpriteSurface::CreateSurfaceLike(ISurface* source) const {
    if (!source) return {};
    return CreateCompatibleSurface(source, source->GetWidth(), source->GetHeight());
}

// The copy is both attached and returned. If it cannot be made, the sprite keeps its surface and
// the caller gets null.
common::CInterfacePtr<ISurface> CSpriteSurface::CopyCurrentSurface(ISurface* source) {
    auto copy = CreateSurfaceLike(source);
    if (!copy.IsValid()) return copy;
    if (m_graph.IsValid()) m_graph->CopyRect(copy.Get(), 0, 0, source, 0, 0, source->GetWidth(), source->GetHeight());
    Attach(copy.Get());
    return copy;
}

// Copy on write: hands out the sprite's surface, first replacing it with a private copy if someone
// else holds it, so that writing does not change their picture. A surface fetched earlier may no
// longer be the sprite's after this call. Null comes back without a sprite or surface, or when the
// copy fails.
common::CInterfacePtr<ISurface> CSpriteSurface::GetWritableSurface() {
    if (!m_sprite) return {};
    common::CInterfacePtr<ISurface> current = m_sprite->m_surface;
    ISurface* s = current.Get();
    if (!s) return current;
    // A forward surface skips the count and is copied every time.
    if (!graph::IsForwardSurface(s)) {
        // Held by the engine sprite and by `current`: a third reference is someone else's.
        const int32_t holders = s->AddRef() - 1;
        s->Release();
        if (holders == 2) return current;
    }
    // The private copy shows the same picture: a packed surface keeps showing its area.
    const bool areaInUse = m_areaInUse;
    auto copy = CopyCurrentSurface(s);
    // Attach, called inside CopyCurrentSurface, has switched the area off.
    m_areaInUse = areaInUse;
    return copy;
}

bool CSpriteSurface::RenderText(const std::string& text) {
    auto s = textsurface::GetTextSurface(text, m_textProperty);
    if (!s.IsValid()) return false;
    Attach(s.Get());
    return true;
}

// Replaces the part's picture with what the screen shows without the part itself.
bool CSpriteSurface::CaptureView() {
    const SDisplayInfo info = GetDisplayInfo();
    if (!m_factory.IsValid()) return false;
    {
        // The block ends before GetWritableSurface is called below: with `s` still alive it would
        // count a third holder and draw into a needless copy.
        common::CInterfacePtr<ISurface> s(m_factory->CreateColourSurface(info.viewWidth, info.viewHeight, 32));
        if (!s.IsValid()) return false;
        if (m_graph.IsValid()) m_graph->FillRectAlpha(s.Get(), 0, 0, info.viewWidth, info.viewHeight, 0, 0, 0, 0);
        Attach(s.Get());
    }
    // The part must not appear in its own capture. m_visible hides the sprite as it stands, and
    // m_show keeps it hidden should ApplyDrawState run in between.
    m_show = false;
    m_sprite->m_visible = 0;
    const auto target = GetWritableSurface();
    if (!quabbit::DrawScreenToSurface(target.Get())) return false;
    m_show = true;
    m_sprite->m_visible = 1;
    return true;
}

// The plugin is kept in the sprite, so it needs one to exist, and a load that makes a new sprite
// drops it.
bool CSpriteSurface::SetDrawPlugin(IGraphPlugin* plugin) {
    if (!m_sprite) return false;
    m_sprite->m_drawPlugin.SetInterface(plugin);
    return true;
}

bool CSpriteSurface::ClearDrawPlugin() {
    if (!m_sprite) return false;
    m_sprite->m_drawPlugin.Reset();
    return true;
}

// ---- CGs -------------------------------------------------------------------------------------

void CSpriteSurface::TakeCGInfo(const std::string& name) {
    m_cgInfo = CGInfoForSurface(name);
    ICGInfo* info = m_cgInfo.Get();
    m_leading = info ? common::CSize(info->GetMarginLeft(), info->GetMarginTop()) : common::CSize(0, 0);
    m_trailing = info ? common::CSize(info->GetMarginRight(), info->GetMarginBottom()) : common::CSize(0, 0);
}

bool CSpriteSurface::HasMargins() const {
    return m_leading.width != 0 || m_leading.height != 0 || m_trailing.width != 0 || m_trailing.height != 0;
}

// Loads a CG into cg without touching the sprite, so that a failure leaves the part as it was;
// ShowPreparedCG then puts it on. With attachAsIs a trimmed surface stays trimmed and its margins
// are kept beside it.
bool CSpriteSurface::PrepareCG(const std::string& name, bool attachAsIs, SPreparedCG& cg) const {
    cg.surface = cgmanager::LoadCG(name);
    if (!cg.surface.IsValid()) {
        common::TraceOutputLine(common::Cp932("ＣＧの読み込みに失敗しました【") + name + common::Cp932("】"));
        return false;
    }
    quabbit::WarnLargeTexture(cg.surface.Get(), name);
    cg.info = CGInfoForSurface(name);
    ICGInfo* info = cg.info.Get();
    if (!info) return true;
    cg.leading = common::CSize(info->GetMarginLeft(), info->GetMarginTop());
    cg.trailing = common::CSize(info->GetMarginRight(), info->GetMarginBottom());
    const bool margins =
        cg.leading.width != 0 || cg.leading.height != 0 || cg.trailing.width != 0 || cg.trailing.height != 0;
    if (attachAsIs || !margins) return true;
    // Padded to the full picture: the margins are now part of the surface, so none are applied
    // on top of them when it is shown.
    auto full = CreateCompatibleSurface(cg.surface.Get(), info->GetWidth(), info->GetHeight());
    if (!full.IsValid()) return false;
    // A trimmed picture 80 wide with margins of 12 and 8 lands at x 12 of a surface 100 wide.
    if (m_graph.IsValid())
        m_graph->CopyRect(full.Get(), cg.leading.width, cg.leading.height, cg.surface.Get(), 0, 0,
                          cg.surface->GetWidth(), cg.surface->GetHeight());
    cg.surface = full;
    cg.leading = common::CSize(0, 0);
    cg.trailing = common::CSize(0, 0);
    return true;
}

// The order matters: CreateEngineSprite clears the CG information and margins, so they are set
// after it.
void CSpriteSurface::ShowPreparedCG(const SPreparedCG& cg) {
    CreateEngineSprite();
    m_cgInfo = cg.info;
    m_leading = cg.leading;
    m_trailing = cg.trailing;
    Attach(cg.surface.Get());
}

// An empty name is a request for no picture, not an error: the part is cleared and the answer is
// true. The other CG loads do the same.
bool CSpriteSurface::LoadCG(const std::string& name, bool attachAsIs) {
    if (name.empty()) {
        Clear();
        return true;
    }
    SPreparedCG cg;
    if (!PrepareCG(name, attachAsIs, cg)) return false;
    ShowPreparedCG(cg);
    return true;
}

bool CSpriteSurface::LoadCGAsync(const std::string& name) {
    if (name.empty()) {
        Clear();
        return true;
    }
    auto surface = cgmanager::LoadCGAsync(name);
    if (!surface.IsValid()) return false;
    // Neither CreateEngineSprite nor Attach with a valid surface resets this, so it lasts until
    // the first QueueDraw that would have drawn.
    m_skipNextDraw = true;
    CreateEngineSprite();
    // Only after CreateEngineSprite, which clears the information and margins.
    TakeCGInfo(name);
    Attach(surface.Get());
    return true;
}

// Cuts a piece out of the CG and bakes it, margins included, into a surface of its own. The CG
// information is not kept, so the shown size is that of the new surface. From a frame of 100 by
// 100 with margins of 10, the area 0, 0, 50, 50 gives a 50 by 50 surface with 40 by 40 pixels of
// the picture at 10, 10.
bool CSpriteSurface::LoadCGArea(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (name.empty()) {
        Clear();
        return true;
    }
    auto surface = cgmanager::LoadCG(name);
    auto info = cgmanager::GetCGInfo(name);
    if (!surface.IsValid() || !info.IsValid()) return false;
    common::CSize leading(info->GetMarginLeft(), info->GetMarginTop());
    common::CSize trailing(info->GetMarginRight(), info->GetMarginBottom());
    // The information gives the size of the whole frame; the picture is what the margins leave of
    // it.
    int32_t iw = info->GetWidth() - leading.width - trailing.width;
    int32_t ih = info->GetHeight() - leading.height - trailing.height;
    const SAreaClip c = ClipAreaToImage(leading, trailing, iw, ih, common::CRect(x, y, w, h), false, false);
    const int64_t totalW = int64_t{leading.width} + iw + trailing.width;
    const int64_t totalH = int64_t{leading.height} + ih + trailing.height;
    if (totalW < 1 || totalH < 1 || totalW > INT32_MAX || totalH > INT32_MAX) return false;
    auto out = CreateCompatibleSurface(surface.Get(), static_cast<int32_t>(totalW), static_cast<int32_t>(totalH));
    if (!out.IsValid()) return false;
    if (m_graph.IsValid())
        m_graph->CopyRect(out.Get(), leading.width, leading.height, surface.Get(), TruncToInt(c.sLeft),
                          TruncToInt(c.sTop), iw, ih);
    CreateEngineSprite();
    Attach(out.Get());
    return true;
}

// A deform of 0 shows the CG as it is, 1 mirrors left and right, 2 mirrors top and bottom and 3
// stretches the surface to width by height. The two sizes are looked at for 3 alone.
bool CSpriteSurface::LoadCGDeformed(const std::string& name, int32_t deform, int32_t width, int32_t height) {
    if (name.empty()) {
        Clear();
        return true;
    }
    // Refused before anything is loaded: the part keeps showing what it showed.
    if (deform < 0 || deform > 3 || (deform == 3 && (width < 1 || height < 1))) return false;
    SPreparedCG cg;
    if (!PrepareCG(name, true, cg)) return false;
    if (deform == 1 || deform == 2) {
        cg.surface = MirroredSurface(cg.surface.Get(), deform == 1);
        // The mirrored picture's frame is mirrored too: its left margin is the old right one.
        if (deform == 1)
            std::swap(cg.leading.width, cg.trailing.width);
        else
            std::swap(cg.leading.height, cg.trailing.height);
    } else if (deform == 3) {
        cg.surface = StretchedSurface(cg.surface.Get(), width, height, false);
    }
    // Catches a mirroring or stretching that failed, still before the part's own picture is
    // touched.
    if (!cg.surface.IsValid()) return false;
    ShowPreparedCG(cg);
    return true;
}

common::CInterfacePtr<ISurface> CSpriteSurface::MirroredSurface(ISurface* s, bool leftRight) const {
    // A null s is refused in here, so it is not read below.
    auto out = CreateSurfaceLike(s);
    if (!out.IsValid()) return out;
    if (IGraph* g = m_graph.Get()) {
        const int32_t w = s->GetWidth(), h = s->GetHeight();
        if (leftRight) {
            g->CopyMirrorXColour(out.Get(), 0, 0, s, 0, 0, w, h);
            g->CopyMirrorXAlpha(out.Get(), 0, 0, s, 0, 0, w, h);
        } else {
            g->CopyMirrorYColour(out.Get(), 0, 0, s, 0, 0, w, h);
            g->CopyMirrorYAlpha(out.Get(), 0, 0, s, 0, 0, w, h);
        }
    }
    return out;
}

common::CInterfacePtr<ISurface> CSpriteSurface::StretchedSurface(ISurface* s, int32_t w, int32_t h, bool smooth) const {
    if (!s || w < 1 || h < 1) return {};
    auto out = CreateCompatibleSurface(s, w, h);
    if (!out.IsValid()) return out;
    const float sw = static_cast<float>(s->GetWidth()), sh = static_cast<float>(s->GetHeight());
    if (IGraph* g = m_graph.Get()) {
        if (smooth)
            g->CopyStretchBilinear(out.Get(), 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), s, 0.0f, 0.0f,
                                   sw, sh);
        else
            g->CopyStretch(out.Get(), 0, 0, w, h, s, 0.0f, 0.0f, sw, sh);
    }
    return out;
}

bool CSpriteSurface::Mirror(bool leftRight) {
    const auto current = GetEngineSurface();
    if (!current.IsValid()) return false;
    auto out = MirroredSurface(current.Get(), leftRight);
    if (!out.IsValid()) return false;
    Attach(out.Get());
    // The CG information stays, and with it the shown size; the margins merely change sides.
    if (leftRight)
        std::swap(m_leading.width, m_trailing.width);
    else
        std::swap(m_leading.height, m_trailing.height);
    return true;
}

bool CSpriteSurface::Stretch(int32_t w, int32_t h, bool smooth) {
    if (!m_sprite) return false;
    const auto current = GetEngineSurface();
    auto out = StretchedSurface(current.Get(), w, h, smooth);
    if (!out.IsValid()) return false;
    Attach(out.Get());
    return true;
}

// ---- Sizes and clipping ----------------------------------------------------------------------

common::CSize CSpriteSurface::ShownSize() const {
    // The first that applies wins: the area of a packed surface, then the CG's full frame, then
    // the surface itself. A CG trimmed to 80 by 60 out of a 100 by 100 frame thus answers 100 by
    // 100, which is more than its surface holds.
    if (!m_sprite) return common::CSize(0, 0);
    if (m_areaInUse) return m_area.size;
    if (ICGInfo* info = m_cgInfo.Get()) return common::CSize(info->GetWidth(), info->GetHeight());
    ISurface* s = m_sprite->m_surface.Get();
    return s ? common::CSize(s->GetWidth(), s->GetHeight()) : common::CSize(0, 0);
}

int32_t CSpriteSurface::GetWidth() { return ShownSize().width; }
int32_t CSpriteSurface::GetHeight() { return ShownSize().height; }

bool CSpriteSurface::HasSurface() { return m_sprite && m_sprite->m_surface.IsValid(); }

// True as soon as any part of the rectangle sticks out, or when it is empty: x 90, w 20 on a
// picture 100 wide counts as outside. Callers that want the overlap run ClipRect first.
bool CSpriteSurface::IsRectOutside(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!m_sprite) return true;
    const int64_t left = std::min<int64_t>(x, int64_t{x} + w), right = std::max<int64_t>(x, int64_t{x} + w);
    const int64_t top = std::min<int64_t>(y, int64_t{y} + h), bottom = std::max<int64_t>(y, int64_t{y} + h);
    return left < 0 || top < 0 || right > GetWidth() || bottom > GetHeight() || w == 0 || h == 0;
}

// Turns negative sizes round and cuts the rectangle to the shown size. One lying wholly outside
// ends on the border without size: x 120, w 10 on a width of 100 becomes x 100, w 0.
void CSpriteSurface::ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    if (!m_sprite) return;
    const int64_t width = GetWidth(), height = GetHeight();
    const int64_t left = std::clamp<int64_t>(std::min<int64_t>(x, int64_t{x} + w), 0, width);
    const int64_t right = std::clamp<int64_t>(std::max<int64_t>(x, int64_t{x} + w), 0, width);
    const int64_t top = std::clamp<int64_t>(std::min<int64_t>(y, int64_t{y} + h), 0, height);
    const int64_t bottom = std::clamp<int64_t>(std::max<int64_t>(y, int64_t{y} + h), 0, height);
    x = static_cast<int32_t>(left);
    y = static_cast<int32_t>(top);
    w = static_cast<int32_t>(right - left);
    h = static_cast<int32_t>(bottom - top);
}

// Answers -1 without a sprite and 0 when nothing lies inside; otherwise the raster target's own
// clipping decides.
int32_t CSpriteSurface::ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    if (!m_sprite) return -1;
    // A sprite without a surface has nothing inside.
    if (!HasSurface()) return 0;
    return CRasterTarget::ClipLine(x0, y0, x1, y1);
}

// ---- Per frame -------------------------------------------------------------------------------

namespace {

int32_t ClampByte(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Compares bits, not values: 0.0 and -0.0 count as different, which merely costs a recalculation,
// and a NaN equals itself.
bool SameMatrixBits(const math3d::SMatrix& a, const math3d::SMatrix& b) {
#if defined(__SSE2__)
    __m128i same = _mm_set1_epi32(-1);
    for (int r = 0; r < 4; ++r)
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.m[r])),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m[r]))));
    // One mask bit per byte: all 16 are set only if each of the four rows matched in full.
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
#endif
}

}  // namespace

void CSpriteSurface::ApplyDrawState(const CDrawState& state) {
    ApplyDrawState(state, state.displayArea, state.visible);
}

// Writes the draw state into the sprite. The plain fields are set on every call; the geometry is
// worked out only if one of its inputs has changed and is otherwise copied from the memo. Nothing
// happens without a sprite.
void CSpriteSurface::ApplyDrawState(const CDrawState& state, const common::CRect& displayArea, bool visible) {
    if (!m_sprite) return;
    quabbit::CSprite& s = *m_sprite;
    // With no channel above zero the amounts are subtracted: -30, 0, -10 is stored as 30, 0, 10
    // with the subtract flag. If one channel is positive the others' negative values clamp to 0,
    // so 20, -5, 0 adds 20, 0, 0.
    const bool subtract = state.add[0] < 1 && state.add[1] < 1 && state.add[2] < 1;
    s.m_clipOn = state.clipOn ? 1 : 0;
    s.m_clip = state.clip;
    for (int i = 0; i < 3; ++i) {
        s.m_multiply[i] = ClampByte(state.multiply[i]);
        // Negated in 64 bits, since the lowest int has no positive counterpart in 32.
        s.m_add[i] = ClampByte(subtract ? -int64_t{state.add[i]} : int64_t{state.add[i]});
    }
    s.m_multiply[3] = 255;
    s.m_add[3] = 0;
    s.m_subtract = subtract ? 1 : 0;
    const CPartsTransform& t = state.transform;
    s.m_uScale = t.scaleX;
    s.m_vScale = t.scaleY;
    s.m_blendMode = state.drawFilter;
    s.m_linearFilter = state.textureFiltering;
    s.m_addressMode = state.textureAddressing;
    s.m_alpha = state.alpha;
    // m_show overrules the state, which keeps the part out of its own CaptureView.
    s.m_visible = m_show && visible ? 1 : 0;
    s.m_mask = state.alphaClipSprite;
    m_rotated = t.rotated;

    const CProjection& projection = state.GetProjection();
    const math3d::SMatrix& pm = projection.Matrix();
    const common::CSize shown = ShownSize();
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const auto word = [](int32_t v) { return static_cast<uint32_t>(v); };
    const common::CRect& area = displayArea;
    // Each value handed to f in turn, straight from its field: an array filled here and read back
    // as vectors would wait for its stores.
    const auto key = [&](auto&& f) {
        // Every input of the geometry below has to be named in this key, apart from the transform
        // matrix, which is compared on its own: one left out would keep old corners when only that
        // input changes. memo.values needs a slot for each of the 28 words: 12 floats, 13
        // integers, the flags and two area positions.
        for (float v : {t.centreX, t.centreY, projection.Kx(), projection.Ky(), pm.m[0][0], pm.m[1][1], pm.m[2][2],
                        pm.m[2][3], pm.m[3][2], pm.m[3][3], projection.PixelToClipX(), projection.PixelToClipY()})
            f(bits(v));
        for (int32_t v : {projection.Width(), projection.Height(), m_leading.width, m_leading.height, m_trailing.width,
                          m_trailing.height, shown.width, shown.height, area.position.x, area.position.y,
                          area.size.width, area.size.height, state.originMode})
            f(word(v));
        // The flags share one word: a left-right flip on a packed surface gives 1 + 4 = 5.
        f((t.flipLeftRight ? 1u : 0u) | (t.flipTopBottom ? 2u : 0u) | (m_areaInUse ? 4u : 0u));
        // An area not in use counts as 0, so a leftover position does not cause a recalculation.
        f(m_areaInUse ? word(m_area.position.x) : 0u);
        f(m_areaInUse ? word(m_area.position.y) : 0u);
    };
    if (!m_geometryMemo) m_geometryMemo = std::make_unique<SGeometryMemo>();
    SGeometryMemo& memo = *m_geometryMemo;
    // Differences are gathered by OR, without a branch per word: diff stays 0 only if all of them
    // match.
    uint32_t diff = 0;
    size_t n = 0;
    key([&](uint32_t v) { diff |= v ^ memo.values[n++]; });
    if (memo.valid && diff == 0 && SameMatrixBits(memo.matrix, t.matrix)) {
        // Written back even though nothing changed: the sprite may have been replaced since the
        // memo was filled, and a new one starts with its default corners.
        std::memcpy(s.m_corners, memo.corners, sizeof(s.m_corners));
        std::memcpy(s.m_textureCoordinates, memo.textureCoordinates, sizeof(s.m_textureCoordinates));
        s.m_projectionSize = memo.projectionSize;
        std::memcpy(s.m_viewCorners, memo.viewCorners, sizeof(s.m_viewCorners));
        std::memcpy(s.m_hitQuad, memo.hitQuad, sizeof(s.m_hitQuad));
        return;
    }

    // Copies: every frame starts from the CG's own margins.
    common::CSize leading = m_leading, trailing = m_trailing;
    // The picture's own size is what the margins leave of the shown frame.
    int32_t iw = shown.width - trailing.width - leading.width;
    int32_t ih = shown.height - trailing.height - leading.height;
    const SAreaClip c = ClipAreaToImage(leading, trailing, iw, ih, displayArea, t.flipLeftRight, t.flipTopBottom);
    // On a packed surface the picture starts at the area's position, so the source coordinates
    // move by it.
    const float offX = m_areaInUse ? static_cast<float>(m_area.position.x) : 0.0f;
    const float offY = m_areaInUse ? static_cast<float>(m_area.position.y) : 0.0f;
#if defined(__SSE2__)
    // Written as two vectors: SetGeometry reads them as such, which element stores would stall.
    float source[8];
    const __m128 sx = _mm_add_ps(_mm_setr_ps(c.sLeft, c.sRight, c.sLeft, c.sRight), _mm_set1_ps(offX));
    const __m128 sy = _mm_add_ps(_mm_setr_ps(c.sTop, c.sTop, c.sBottom, c.sBottom), _mm_set1_ps(offY));
    // Interleaving gives left, top, right, top and then left, bottom, right, bottom: the same
    // corner order as the plain array in the other branch.
    _mm_storeu_ps(source, _mm_unpacklo_ps(sx, sy));
    _mm_storeu_ps(source + 4, _mm_unpackhi_ps(sx, sy));
#else
    const float source[8] = {c.sLeft + offX, c.sTop + offY,    c.sRight + offX, c.sTop + offY,
                             c.sLeft + offX, c.sBottom + offY, c.sRight + offX, c.sBottom + offY};
#endif
    const int64_t fw = int64_t{trailing.width} + leading.width + iw;
    const int64_t fh = int64_t{trailing.height} + leading.height + ih;
    // The anchor is measured on the frame with its margins, after the cut to the display area. A
    // trimmed CG therefore sits where the untrimmed one would.
    const int32_t ox = GetAnchorOffsetX(state.originMode, static_cast<int32_t>(fw));
    const int32_t oy = GetAnchorOffsetY(state.originMode, static_cast<int32_t>(fh));
    const auto quad = [&](int64_t x, int64_t y, int64_t w, int64_t h, SVertex out[4]) {
        float left = static_cast<float>(x), right = static_cast<float>(x + w);
        float top = static_cast<float>(y), bottom = static_cast<float>(y + h);
        if (t.flipLeftRight) std::swap(left, right);
        if (t.flipTopBottom) std::swap(top, bottom);
        ProjectRectQuad(t.matrix, left, top, right, bottom, t.centreX, t.centreY, projection, out);
    };
    SVertex image[4], full[4];
    // The picture lies inside the frame by its leading margins. The second quad covers the whole
    // frame and is what HitTest first checks a point against.
    quad(int64_t{ox} + leading.width, int64_t{oy} + leading.height, iw, ih, image);
    if (HasMargins())
        quad(ox, oy, fw, fh, full);
    else
        std::copy(std::begin(image), std::end(image), std::begin(full));
    s.SetGeometry(image, full, source, common::CSize(projection.Width(), projection.Height()));
    memo.matrix = t.matrix;
    n = 0;
    // Run through the same key as the comparison, so each value lands in the slot it will be
    // compared with.
    key([&](uint32_t v) { memo.values[n++] = v; });
    std::memcpy(memo.corners, s.m_corners, sizeof(memo.corners));
    std::memcpy(memo.textureCoordinates, s.m_textureCoordinates, sizeof(memo.textureCoordinates));
    memo.projectionSize = s.m_projectionSize;
    std::memcpy(memo.viewCorners, s.m_viewCorners, sizeof(memo.viewCorners));
    std::memcpy(memo.hitQuad, s.m_hitQuad, sizeof(memo.hitQuad));
    // Set last, when the key and all results are in place.
    memo.valid = true;
}

// Queues the sprite unless it would show nothing: hidden, without alpha or without pixels. The
// pending skip is tested after these, so a hidden part does not use it up.
void CSpriteSurface::QueueDraw() {
    if (!m_sprite || !m_sprite->m_visible || m_sprite->m_alpha <= 0) return;
    ISurface* s = m_sprite->m_surface.Get();
    if (!s || s->GetWidth() <= 0 || s->GetHeight() <= 0) return;
    if (m_skipNextDraw) {
        m_skipNextDraw = false;
        return;
    }
    quabbit::QueueSpriteDraw(m_sprite);
}

namespace {

struct SBox {
    float minX, minY, maxX, maxY;
};

SBox BoundsOf(const quabbit::SCorner v[4]) {
    SBox b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < 4; ++i) {
        b.minX = std::min(b.minX, v[i].x);
        b.minY = std::min(b.minY, v[i].y);
        b.maxX = std::max(b.maxX, v[i].x);
        b.maxY = std::max(b.maxY, v[i].y);
    }
    return b;
}

// The signed doubled area of (a, b, c) in screen coordinates (y down).
float DoubledArea(const quabbit::SCorner& a, const quabbit::SCorner& b, const quabbit::SCorner& c) {
    // The corners 0,0 then 10,0 then 0,10 run clockwise on screen and give 10 * 10 - 0 = 100; the
    // other way round gives -100.
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Barycentric weights of p in (a, b, c), whose doubled area is `area`.
void Weights(float px, float py, const quabbit::SCorner& a, const quabbit::SCorner& b, const quabbit::SCorner& c,
             float area, float out[3]) {
    // Each weight is the share of the triangle spanned with p in place of that corner. They add up
    // to 1, and one turns negative when p lies beyond the edge opposite its corner. The area must
    // not be zero.
    const quabbit::SCorner p{px, py, 0.0f, 1.0f};
    out[0] = DoubledArea(p, b, c) / area;
    out[1] = DoubledArea(a, p, c) / area;
    out[2] = DoubledArea(a, b, p) / area;
}

// A whole pixel for a screen position: single-precision projection leaves the corners of a quad
// that lands on whole pixels a few millionths off them, and truncating 19.999998 would drop
// the last column from the hit area.
int32_t SnapToPixel(float v) {
    const float nearest = std::round(v);
    return TruncToInt(std::fabs(v - nearest) < 1e-3f ? nearest : v);
}

int32_t Wrap(int32_t v, int32_t size) {
    // The remainder takes the sign of v: with size 8, -1 gives -1 and then 7. The size must be at
    // least 1.
    const int32_t m = v % size;
    return m < 0 ? m + size : m;
}

}  // namespace

// Tests one pixel of the surface, given in surface pixels. The caller has made sure that sprite
// and surface exist.
bool CSpriteSurface::PixelHit(float fx, float fy) {
    ISurface* s = m_sprite->m_surface.Get();
    const int32_t sw = s->GetWidth(), sh = s->GetHeight();
    if (sw < 1 || sh < 1) return false;
    int32_t px = TruncToInt(fx), py = TruncToInt(fy);
    if (m_sprite->m_addressMode == 1) {
        px = Wrap(px, sw);
        py = Wrap(py, sh);
    }
    // Outside the repeating mode this holds positions at the border: 64 on a surface 64 wide reads
    // column 63. After wrapping it changes nothing.
    px = std::clamp(px, 0, sw - 1);
    py = std::clamp(py, 0, sh - 1);
    // A colour-only surface's fourth byte means nothing: the picture is opaque.
    if (!s->HasAlpha()) return true;
    const uint8_t* p = s->GetPixelAddress(px, py);
    return p && p[3] != 0;
}

// Works on the geometry of the last ApplyDrawState. The bounding box of the full frame sorts out
// most points; an unrotated part then finds its pixel by proportion, a rotated one through the two
// triangles of its quad. Without pixelTest the margins count as hit too.
bool CSpriteSurface::HitTest(int32_t x, int32_t y, bool pixelTest) {
    if (!m_sprite || !m_sprite->m_surface.IsValid()) return false;
    const quabbit::CSprite& sp = *m_sprite;
    const SBox fullBox = BoundsOf(sp.m_hitQuad);
    // The left and top edges belong to the box, the right and bottom ones do not: a box from 10 to
    // 20 takes x 10 to 19, so parts that touch do not both claim a point.
    if (x < SnapToPixel(fullBox.minX) || x >= SnapToPixel(fullBox.maxX) || y < SnapToPixel(fullBox.minY) ||
        y >= SnapToPixel(fullBox.maxY))
        return false;
    const SBox imageBox = BoundsOf(sp.m_viewCorners);
    const float left = imageBox.minX, top = imageBox.minY;
    const float width = imageBox.maxX - left, height = imageBox.maxY - top;
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    const bool onImage = x >= SnapToPixel(imageBox.minX) && x < SnapToPixel(imageBox.maxX) &&
                         y >= SnapToPixel(imageBox.minY) && y < SnapToPixel(imageBox.maxY);
    const float* tc = sp.m_textureCoordinates;
    // Two numbers per corner, so index 5 is the vertical coordinate of the third corner, the lower
    // left one.
    const float sLeft = tc[0], sTop = tc[1], sRight = tc[2], sBottom = tc[5];
    const bool wrap = sp.m_addressMode == 1;
    if (!m_rotated) {
        if (!pixelTest) return true;
        // An image of no width or height has no pixel to test; a point on a CG's transparent
        // margin lies outside the image.
        if (!(width > 0.0f) || !(height > 0.0f) || !onImage) return false;
        // For a picture at 100, 50 wide and showing source columns 0 to 25, x 120 gives u 0.4 and
        // column 10. A flipped source has a negative width and is walked backwards by the same
        // formula.
        const float u = (px - left) / width, v = (py - top) / height;
        const float ew = (sRight - sLeft) * (wrap ? sp.m_uScale : 1.0f);
        const float eh = (sBottom - sTop) * (wrap ? sp.m_vScale : 1.0f);
        return PixelHit(sLeft + ew * u, sTop + eh * v);
    }
    const quabbit::SCorner* v = sp.m_viewCorners;
    if (!pixelTest) return IsPointInVertexQuad(px, py, sp.m_hitQuad);
    // The quad is split along the edge from v[1] to v[2], and both halves are wound the same way.
    const float areaA = DoubledArea(v[0], v[1], v[2]);
    const float areaB = DoubledArea(v[2], v[1], v[3]);
    // A quad seen edge-on has no area to divide by. One wound the other way round gives negative
    // areas and is not hit either.
    if (areaA < 0.0001f || areaB < 0.0001f) return false;
    const bool aligned = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x;
    float w[3];
    int idx[3] = {0, 1, 2};
    Weights(px, py, v[0], v[1], v[2], areaA, w);
    // On an upright rectangle the first triangle's weights serve for the whole of it: at v[3] they
    // are -1, 1, 1, which is v[1] + v[2] - v[0]. Their signs say nothing here, so the box decides.
    if (aligned) {
        if (!onImage) return false;
    } else if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) {
        // Outside the first triangle the second is tried; idx tells which corner each weight now
        // belongs to.
        idx[0] = 2, idx[1] = 1, idx[2] = 3;
        Weights(px, py, v[2], v[1], v[3], areaB, w);
        if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) return false;
    }
    float zMin = v[0].z, zMax = v[0].z;
    for (int i = 1; i < 4; ++i) zMin = std::min(zMin, v[i].z), zMax = std::max(zMax, v[i].z);
    float sx = 0.0f, sy = 0.0f;
    // With depth across the quad the texture does not run evenly over the screen, so each weight
    // is divided by its corner's w and the sum scaled back to 1. Halfway between corners with w 1
    // and 3, the shares 0.5 and 0.167 become 0.75 and 0.25.
    if (zMax - zMin >= 0.0001f) {
        float norm = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // A w of zero is taken as 1, to avoid dividing by it.
            const float k = w[i] / (v[idx[i]].w == 0.0f ? 1.0f : v[idx[i]].w);
            sx += k * tc[idx[i] * 2];
            sy += k * tc[idx[i] * 2 + 1];
            norm += k;
        }
        if (norm == 0.0f) return false;
        sx /= norm;
        sy /= norm;
    } else {
        // Without depth the weights already add up to 1 and serve as they are.
        for (int i = 0; i < 3; ++i) {
            sx += w[i] * tc[idx[i] * 2];
            sy += w[i] * tc[idx[i] * 2 + 1];
        }
    }
    if (wrap) {
        // Scaled from the source's left edge, as in the unrotated case, so that both agree on the
        // repeated picture.
        sx = sLeft + (sx - sLeft) * sp.m_uScale;
        sy = sTop + (sy - sTop) * sp.m_vScale;
    }
    return PixelHit(sx, sy);
}

// ---- Fields others set -----------------------------------------------------------------------

void CSpriteSurface::SuspendTexture() {
    // Kept here as well as in the sprite, so that a sprite made later starts suspended too.
    m_textureSuspend = true;
    if (m_sprite) m_sprite->InvalidateTexture();
}

void CSpriteSurface::ResumeTexture() {
    m_textureSuspend = false;
    // Only lifts the ban; no texture is made here.
    if (m_sprite) m_sprite->m_textureSuspended = 0;
}

void CSpriteSurface::SetTextureOption(uint8_t option) {
    // Stored in the sprite alone: without one the option is lost, and a new sprite starts from its
    // default.
    if (m_sprite) m_sprite->m_mipmap = option;
}

// Shows just this part of a packed surface, and its size becomes the shown size. Call it after the
// surface is attached, since Attach switches the area off.
void CSpriteSurface::SetArea(const common::CRect& area) {
    m_area = area;
    m_areaInUse = true;
}

}  // namespace partsengine
