// Parts save-image records of the numeral, loop CG, gauge, movie, 3-D layer and flat sprites and
// the alpha-clipper table, of any bytes. Byte 0 picks the reader (0x60..0x6F the flat sprite, which
// has no flat engine here: only the empty flat name loads), byte 1 the data version (34..45),
// the rest is the record. The movie plays through a fake player and the 3-D layer binds through a
// fake 3-D engine, so their creation paths run. A record that loads writes back as bytes that
// load again to the same bytes; its size, text and frame work without trouble.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/sprites/alphaclipper.h"
#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/layer3d.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/movie.h"
#include "partsengine/sprites/numeral.h"

namespace {

using namespace partsengine;

// Opens any name but "bad"; 24 x 8 pictures, 5 s long, its clock set by Play and Seek.
class CFuzzPlayer final : public IMoviePlayer {
public:
    bool Open(const std::string& fileName, int32_t, int32_t) override { return fileName != "bad"; }
    bool Play(int32_t ms) override {
        m_time = ms;
        return true;
    }
    bool Seek(int32_t ms) override {
        m_time = ms;
        return true;
    }
    bool Stop(int32_t ms) override { return Seek(ms); }
    int32_t GetTime() override { return m_time; }
    bool IsEnd() override { return m_time >= kLength; }
    bool CopyFrameTo(ISurface* surface) override { return surface && (m_time & 1) == 0; }
    int32_t GetWidth() override { return 24; }
    int32_t GetHeight() override { return 8; }
    int32_t GetLength() override { return kLength; }

private:
    static constexpr int32_t kLength = 5000;
    int32_t m_time = 0;
};

std::unique_ptr<IMoviePlayer> MakePlayer() { return std::make_unique<CFuzzPlayer>(); }

// Plug-ins keep the scene value their record carried: version 0, then one int32.
class CFuzzHost final : public I3DPluginHost {
public:
    int32_t CreatePlugin() override {
        m_scenes[m_next] = 0;
        return m_next++;
    }
    bool BindPlugin(int32_t plugin, int32_t) override { return m_scenes.count(plugin) != 0; }
    bool UnbindPlugin(int32_t plugin) override { return m_scenes.count(plugin) != 0; }
    bool DestroyPlugin(int32_t plugin) override { return m_scenes.erase(plugin) != 0; }
    bool SavePluginScene(int32_t plugin, fileimage::CFileImageMaker& out) override {
        out.WriteInt32(0);
        out.WriteInt32(m_scenes[plugin]);
        return true;
    }
    bool LoadPluginScene(int32_t plugin, fileimage::CFileImageAnalyser& in) override {
        int32_t version = -1, scene = 0;
        if (!in.ReadInt32(version) || version != 0 || !in.ReadInt32(scene)) return false;
        m_scenes[plugin] = scene;
        return true;
    }

private:
    std::map<int32_t, int32_t> m_scenes;
    int32_t m_next = 0;
};

common::CInterfacePtr<CSprite> MakeSprite(uint8_t which) {
    if ((which & 0x7F) >= 0x60) return common::CInterfacePtr<CSprite>(new CFlatSprite(nullptr, nullptr));
    switch (which % 6) {
    case 0: return common::CInterfacePtr<CSprite>(new CNumeralSprite());
    case 1: return common::CInterfacePtr<CSprite>(new CLoopCGSprite());
    case 2: return common::CInterfacePtr<CSprite>(new CHGaugeSprite());
    case 3: return common::CInterfacePtr<CSprite>(new CVGaugeSprite());
    case 4: return common::CInterfacePtr<CSprite>(new CMovieSprite());
    default: return common::CInterfacePtr<CSprite>(new C3DLayerSprite(1));
    }
}

std::vector<uint8_t> SaveOf(CSprite& s) {
    fileimage::CFileImageMaker out;
    if (!s.Save(out)) __builtin_trap();
    return out.TakeData();
}

void AlphaClipper(const uint8_t* data, size_t size) {
    CAlphaClipperManager table;
    fileimage::CFileImageAnalyser in(data, size);
    if (!table.Load(in)) return;
    fileimage::CFileImageMaker out;
    table.Save(out);
    CAlphaClipperManager again;
    fileimage::CFileImageAnalyser back(out.GetData());
    if (!again.Load(back) || !back.IsEnd() || again.Counts() != table.Counts()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFuzzHost host;
    static const bool ready = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        SetMoviePlayerFactory(MakePlayer);
        Set3DPluginHost(&host);
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const uint8_t which = data[0];
    if ((which & 0x7F) >= 0x70) {
        AlphaClipper(data + 2, size - 2);
        return 0;
    }
    const int32_t version = 34 + data[1] % 12;
    fileimage::CFileImageAnalyser in(data + 2, size - 2);
    auto sprite = MakeSprite(which);
    if (!sprite->Load(version, in, (which & 0x80) != 0)) return 0;
    const std::vector<uint8_t> first = SaveOf(*sprite.Get());
    auto again = MakeSprite(which);
    fileimage::CFileImageAnalyser back(first);
    if (!again->Load(kPartsDataVersion, back, false) || !back.IsEnd()) __builtin_trap();
    if (SaveOf(*again.Get()) != first) __builtin_trap();
    std::string text;
    sprite->WriteText("*\t", text);
    sprite->AdvanceTime(16);
    sprite->AdvanceTime(1000);
    sprite->GetWidth();
    sprite->GetHeight();
    CDrawState state;
    sprite->ApplyDrawState(state);
    sprite->HitTest(5, 5, CDrawState(), true);
    sprite->ClearChanged();
    return 0;
}
