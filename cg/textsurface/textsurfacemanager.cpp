/*
 * Answers requests for styled text from memory and renders on a miss. A request takes the
 * manager's lock, trims an overgrown cache, looks the key up and, on a miss, renders, charges the
 * bytes and stores the result. The free functions pass calls to two process-wide objects, the
 * manager and the dash renderer. These are created first and given their factory, graph and pack
 * name afterwards. Creation and teardown replace them without the manager's lock, so no other
 * thread may be asking meanwhile.
 */
#include "cg/textsurface/textsurfacemanager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/common/sjis.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"

namespace textsurface {

// ---- The manager -----------------------------------------------------------------------------

CTextSurfaceManager::CTextSurfaceManager() = default;

CTextSurfaceManager::~CTextSurfaceManager() {
    thread::CCriticalLock lock(m_lock);
    m_cache.clear();
    m_totalBytes = 0;
}

// Mixes the text's hash with the style values one at a time, multiplying after each so that
// position counts. Whatever SKeyEqual treats as equal must hash alike here, or an equal key would
// be missed and rendered twice.
size_t CTextSurfaceManager::SKeyHash::operator()(const CTextSurfaceCacheProperty& key) const {
    const CTextSurfaceProperty& p = key.property;
    // Widths as the order compares them: NaN and -0 are 0.
    const auto width = [](float v) {
        const float usable = UsableWidth(v);
        // 0.0f and -0.0f compare equal but differ in their sign bit, so zero is replaced before
        // the bits are taken.
        return static_cast<int32_t>(std::bit_cast<uint32_t>(usable == 0.0f ? 0.0f : usable));
    };
    size_t h = std::hash<std::string>()(key.text);
    for (const int32_t v : {p.fontType, p.size, p.colour.r, p.colour.g, p.colour.b, p.colour.a, width(p.weight),
                            width(p.edge), p.edgeColour.r, p.edgeColour.g, p.edgeColour.b, p.edgeColour.a})
        h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    return h;
}

// Needs the lock held. The gap between the two thresholds keeps the sort rare: after a trim, more
// than half the limit must be added before the next one. With 64 x 64 surfaces of 16384 bytes,
// 1024 reach 16777216 and start a trim; dropping 512 leaves exactly 8388608, which is not below
// the target, so 513 go.
void CTextSurfaceManager::EvictLocked() {
    if (m_totalBytes < m_limit) return;
    using Iterator = Cache::iterator;
    std::vector<Iterator> byUse;
    byUse.reserve(m_cache.size());
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) byUse.push_back(it);
    std::sort(byUse.begin(), byUse.end(),
              [](const Iterator& a, const Iterator& b) { return a->second.lastUse < b->second.lastUse; });
    // Erasing from an unordered_map leaves iterators to its other elements valid, so the sorted
    // list survives the erasing.
    for (const Iterator& it : byUse) {
        if (m_totalBytes < m_target) break;
        ISurface* s = it->second.surface.Get();
        // The same sum that GetTextSurface added, taken before the erase because s is only
        // borrowed from the entry.
        m_totalBytes -= int64_t{s->GetWidth()} * s->GetHeight() * 4;
        m_cache.erase(it);
    }
}

// Asking for a height of at least 1 finds out whether the font has any glyph height. A type that
// passes is not remembered and is checked again at its next render.
void CTextSurfaceManager::TellIfNoGlyphs(int32_t fontType) {
    if (m_toldFontTypes.count(fontType)) return;
    const bool open = m_creater.OpenExternalFontPack();
    const CExternalFontPack& pack = m_creater.GetExternalFontPack();
    const int32_t font = fontType - kExternalFontType;
    if (open && pack.FindHeightAtLeast(font, 1) > 0) return;
    m_toldFontTypes.insert(fontType);
    // Its text takes its place but shows nothing: the author learns why.
    const std::string& file = m_creater.GetExternalFontFile();
    // Causes are tested from the outermost inwards, because the last message needs an open pack
    // with at least one font: three fonts give 256 + 3 - 1, so 256 to 258.
    std::string why;
    if (!open)
        why = file.empty() ? "the game has no glyph pack" : "the glyph pack " + file + " is missing or cannot be read";
    else if (pack.GetFontCount() == 0)
        why = "the glyph pack " + file + " holds no font";
    else
        why = "the glyph pack " + file + " holds fonts " + std::to_string(kExternalFontType) + " to " +
              std::to_string(kExternalFontType + pack.GetFontCount() - 1);
    mainsystem::TellAuthor("text: font type " + std::to_string(fontType) + " draws nothing: " + why);
}

// Needs the lock held. For size 12 the wanted height is 48; if the pack's next height is 64, the
// text is rendered at size 64 / 4 = 16 and shrunk by 48 / 64 = 0.75, so a width of 21 becomes 15
// (15.75 cut off).
common::CInterfacePtr<ISurface> CTextSurfaceManager::RenderLocked(const std::string& text,
                                                                  const CTextSurfaceProperty& property) {
    CTextSurfaceProperty rendering = property;
    float ratio = 1.0f;
    bool scaled = false;
    // Multiplied in 64 bits and clamped, so the cast to int32_t below cannot wrap: size 600000000
    // gives 2147483647.
    const int64_t wanted = std::clamp<int64_t>(int64_t{property.size} * kSupersample, INT32_MIN, INT32_MAX);
    if (property.IsExternalFont()) TellIfNoGlyphs(property.fontType);
    if (property.IsExternalFont() && m_creater.OpenExternalFontPack()) {
        // Glyphs exist only at the pack's heights: draw the nearest one at or above and scale.
        const int32_t key = m_creater.GetExternalFontPack().FindHeightAtLeast(property.fontType - kExternalFontType,
                                                                              static_cast<int32_t>(wanted));
        // With a key of 0 or less, scaled stays false, nothing is divided by 0, and what Create
        // makes is returned as it is.
        rendering.size = key / kSupersample;
        if (key > 0) {
            ratio = static_cast<float>(wanted) / static_cast<float>(key);
            scaled = true;
        }
    }
    common::CInterfacePtr<ISurface> surface = m_creater.Create(rendering, text);
    if (surface.IsNull() || !scaled) return surface;

    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    const auto wantedWidth = static_cast<int32_t>(std::trunc(static_cast<float>(width) * ratio));
    const auto wantedHeight = static_cast<int32_t>(std::trunc(static_cast<float>(height) * ratio));
    if (wantedWidth == width && wantedHeight == height) return surface;
    if (m_factory.IsNull() || m_graph.IsNull()) return {};
    common::CInterfacePtr<ISurface> resized(m_factory->CreateSurface(wantedWidth, wantedHeight, 32));
    if (resized.IsNull()) return {};
    m_graph->CopyStretchBilinear(resized.Get(), 0, 0, static_cast<float>(wantedWidth), static_cast<float>(wantedHeight),
                                 surface.Get(), 0, 0, static_cast<float>(width), static_cast<float>(height));
    return resized;
}

// The lock is held through rendering, so two threads asking for the same new character render it
// once. Trimming comes first, so a surface is not dropped by the request that added it, and the
// total may stand above the limit until the next request.
common::CInterfacePtr<ISurface> CTextSurfaceManager::GetTextSurface(const std::string& text,
                                                                    const CTextSurfaceProperty& property) {
    thread::CCriticalLock lock(m_lock);
    EvictLocked();
    CTextSurfaceCacheProperty key(property, text);
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        it->second.lastUse = m_useCounter++;
        return it->second.surface;
    }
    common::CInterfacePtr<ISurface> surface = RenderLocked(text, property);
    if (surface.IsNull()) return {};
    SEntry entry;
    entry.surface = surface;
    entry.lastUse = m_useCounter++;
    m_totalBytes += int64_t{surface->GetWidth()} * surface->GetHeight() * 4;
    // The lookup missed under this same lock, so the key is new and the bytes just charged belong
    // to one entry.
    m_cache.emplace(std::move(key), std::move(entry));
    return surface;
}

// Leaves the cache alone but shares m_creater with rendering, hence the lock.
bool CTextSurfaceManager::MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text,
                                           int32_t* width) {
    thread::CCriticalLock lock(m_lock);
    return m_creater.MeasureTextWidth(property, text, width);
}

void CTextSurfaceManager::SetSurfaceFactory(ISurfaceFactory* factory) {
    thread::CCriticalLock lock(m_lock);
    m_factory.SetInterface(factory);
    m_creater.SetSurfaceFactory(factory);
}

void CTextSurfaceManager::SetGraph(IGraph* graph) {
    thread::CCriticalLock lock(m_lock);
    m_graph.SetInterface(graph);
    m_creater.SetGraph(graph);
}

// The cache key holds no pack name, so surfaces rendered from an earlier pack would still be
// found; name the pack before the first request for its fonts.
void CTextSurfaceManager::SetExternalFontFile(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    m_creater.SetExternalFontFile(name);
}

int64_t CTextSurfaceManager::GetTotalBytes() const {
    thread::CCriticalLock lock(m_lock);
    return m_totalBytes;
}

size_t CTextSurfaceManager::GetEntryCount() const {
    thread::CCriticalLock lock(m_lock);
    return m_cache.size();
}

// Leaves lastUse alone, so asking does not protect an entry from eviction.
bool CTextSurfaceManager::IsCached(const std::string& text, const CTextSurfaceProperty& property) const {
    thread::CCriticalLock lock(m_lock);
    return m_cache.count(CTextSurfaceCacheProperty(property, text)) != 0;
}

// ---- The process's manager -------------------------------------------------------------------

namespace {

std::unique_ptr<CTextSurfaceManager> g_manager;
std::unique_ptr<CDashTextSurfaceCreater> g_dash;

}  // namespace

bool CreateTextSurfaceManager() {
    g_dash.reset();
    g_manager.reset();
    g_manager = std::make_unique<CTextSurfaceManager>();
    g_dash = std::make_unique<CDashTextSurfaceCreater>();
    return true;
}

void DestroyTextSurfaceManager() {
    g_dash.reset();
    g_manager.reset();
}

CTextSurfaceManager* GetTextSurfaceManager() { return g_manager.get(); }

// Everything that can be missing is looked up before the setters run, so a false return leaves the
// manager and the dash renderer as they were.
bool InitTextSurfaceManager() {
    if (!g_manager || !g_dash) return false;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    auto* ini = static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni2));
    if (!ini) return false;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<IGraph> operations = graph::GetGraph();
    if (factory.IsNull() || operations.IsNull()) return false;
    const char* codeName = ini->GetCodeName();
    // A CodeName of "game.bin" gives "gameFont.fnl". Null is replaced first because std::string
    // cannot be built from it.
    SetExternalFontFile(common::RemoveExtension(codeName ? codeName : "") + kGlyphPackSuffix);
    SetSurfaceFactory(factory.Get());
    SetGraph(operations.Get());
    return true;
}

common::CInterfacePtr<ISurface> GetTextSurface(const std::string& text, const CTextSurfaceProperty& property) {
    return g_manager ? g_manager->GetTextSurface(text, property) : common::CInterfacePtr<ISurface>();
}

bool MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t* width) {
    return g_manager && g_manager->MeasureTextWidth(property, text, width);
}

common::CInterfacePtr<ISurface> CreateDashSurface(int32_t width, int32_t height, const CTextSurfaceProperty& property) {
    return g_dash ? g_dash->CreateDash(width, height, property) : common::CInterfacePtr<ISurface>();
}

void SetSurfaceFactory(ISurfaceFactory* factory) {
    if (g_manager) g_manager->SetSurfaceFactory(factory);
    if (g_dash) g_dash->SetSurfaceFactory(factory);
}

void SetGraph(IGraph* graph) {
    if (g_manager) g_manager->SetGraph(graph);
    if (g_dash) g_dash->SetGraph(graph);
}

// The dash renderer is given no pack name, so this setter reaches the manager alone.
void SetExternalFontFile(const std::string& name) {
    if (g_manager) g_manager->SetExternalFontFile(name);
}

}  // namespace textsurface
