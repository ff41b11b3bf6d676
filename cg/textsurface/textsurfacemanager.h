// The text-surface manager: every character surface it renders is kept in a cache keyed by style
// and text, so a character is drawn once and then shared. The cache is bounded by bytes (width x
// height x 4 of each surface): once it holds 16 MiB, the next request first drops the least
// recently used surfaces until it holds less than 8 MiB. Holders keep dropped surfaces alive.
//
// One manager serves the process through the free functions below, under one lock: the main
// thread and the job thread (construction processes) may ask at once. Dashes are drawn beside
// it by a renderer with a lock of its own.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacecreater.h"
#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"

namespace textsurface {

inline constexpr int64_t kCacheLimitBytes = 16777216;
inline constexpr int64_t kCacheTargetBytes = 8388608;
// The glyph pack's name: the compiled-script file's name without its extension, then this.
inline constexpr char kGlyphPackSuffix[] = "Font.fnl";

class CTextSurfaceManager {
public:
    CTextSurfaceManager();
    // Releases every cached surface (holders keep theirs).
    virtual ~CTextSurfaceManager();
    CTextSurfaceManager(const CTextSurfaceManager&) = delete;
    CTextSurfaceManager& operator=(const CTextSurfaceManager&) = delete;

    // The surface of the styled character, from the cache or rendered and cached; empty when it
    // cannot be rendered (nothing is cached then, so the next request tries again). A glyph-pack
    // font is rendered at the pack's first height of at least 4 x size and scaled to the size.
    common::CInterfacePtr<ISurface> GetTextSurface(const std::string& text, const CTextSurfaceProperty& property);
    bool MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t* width);

    void SetSurfaceFactory(ISurfaceFactory* factory);
    void SetGraph(IGraph* graph);
    void SetExternalFontFile(const std::string& name);

    // What the cache holds.
    int64_t GetTotalBytes() const;
    size_t GetEntryCount() const;
    bool IsCached(const std::string& text, const CTextSurfaceProperty& property) const;

private:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        int64_t lastUse = 0;
    };

    void EvictLocked();
    common::CInterfacePtr<ISurface> RenderLocked(const std::string& text, const CTextSurfaceProperty& property);
    // A glyph-pack font type with no glyphs to draw (no pack, no such font) is told once.
    void TellIfNoGlyphs(int32_t fontType);

    // Keys equal as their order has them (a NaN weight as 0); hashed alike when equal.
    struct SKeyHash {
        size_t operator()(const CTextSurfaceCacheProperty& key) const;
    };
    struct SKeyEqual {
        bool operator()(const CTextSurfaceCacheProperty& a, const CTextSurfaceCacheProperty& b) const {
            return a.text == b.text && a.property == b.property;
        }
    };
    using Cache = std::unordered_map<CTextSurfaceCacheProperty, SEntry, SKeyHash, SKeyEqual>;

    Cache m_cache;
    int64_t m_totalBytes = 0;
    int64_t m_limit = kCacheLimitBytes;
    int64_t m_target = kCacheTargetBytes;
    CTextSurfaceCreater m_creater;
    std::set<int32_t> m_toldFontTypes;  // glyph-pack font types without glyphs, told once each
    int64_t m_useCounter = 0;
    thread::CCriticalSection m_lock;
    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
};

// ---- The process's manager and dash renderer --------------------------------------------------

// Component start-up: destroys any earlier manager and dash renderer (releasing every cached
// surface) and makes new ones; always true.
bool CreateTextSurfaceManager();
// Engine start, after the CG manager: takes the surface factory and the surface operations, and
// names the glyph pack after the start-up ini's CodeName. False without a manager, a main
// system, its start-up ini, the factory or the operations.
bool InitTextSurfaceManager();
// Teardown: the manager and the dash renderer go.
void DestroyTextSurfaceManager();
// Null before CreateTextSurfaceManager and after DestroyTextSurfaceManager.
CTextSurfaceManager* GetTextSurfaceManager();

// Forwarders to the manager (empty / false without one).
common::CInterfacePtr<ISurface> GetTextSurface(const std::string& text, const CTextSurfaceProperty& property);
bool MeasureTextWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t* width);
// The dash renderer, outside the manager's lock.
common::CInterfacePtr<ISurface> CreateDashSurface(int32_t width, int32_t height, const CTextSurfaceProperty& property);
// Each sets the service (or name) in the manager and the renderers.
void SetSurfaceFactory(ISurfaceFactory* factory);
void SetGraph(IGraph* graph);
void SetExternalFontFile(const std::string& name);

}  // namespace textsurface
