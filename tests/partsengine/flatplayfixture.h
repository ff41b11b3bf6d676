// Flat playback on the parts fixture (headless sprite engine, 64 x 48 view): flats written by
// tamsel_flatpack from records and read at once, a player owned by a low-level part whose
// component hands out a placement chain, a recording sound maker in place of CSound's, and
// helpers that run the parts layer's calls of one frame and name what was queued.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/flat/flatplayer.h"
#include "partsengine/sprites/llparts.h"
#include "tests/partsengine/flatfixture.h"
#include "tests/partsengine/partsfixture.h"

namespace flatplay {

using partsengine::CDrawState;
using partsengine::CFlatPlayer;
using partsengine::FlatDataPtr;

// A picture of one colour, opaque.
inline cgpack::Image Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    cgpack::Image image(w, h, true, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return image;
}

inline flatpack::SItem Image(const std::string& name, int32_t w = 4, int32_t h = 4, uint8_t r = 200, uint8_t g = 0,
                             uint8_t b = 0) {
    return flatpack::ImageItem(name, cgtest::QNT(Solid(w, h, r, g, b)), 0, 15);
}

// A graphic layer with one default key (or the key given) in every frame.
inline flatpack::SLayer Keyed(const std::string& name, const std::string& item, int32_t start, int32_t length,
                              const flatpack::SGraphicKey& key = {}) {
    flatpack::SLayer l = flattest::GraphicLayer(name, item, start, length);
    l.frames.assign(static_cast<size_t>(length), {key});
    return l;
}

inline flatpack::SLayer SoundLayer(const std::string& name, const std::string& item, int32_t start, int32_t length,
                                   std::vector<int32_t> frames) {
    flatpack::SLayer l;
    l.name = name;
    l.item = item;
    l.type = 4;
    l.start = start;
    l.length = length;
    l.soundFrames = std::move(frames);
    return l;
}

inline flatpack::SScriptKey Jump(int32_t frame, int32_t to) {
    flatpack::SScriptKey k;
    k.frame = frame;
    k.value = to;
    return k;
}

inline flatpack::SScriptKey Stop(int32_t frame, bool flag, const std::string& label = "") {
    flatpack::SScriptKey k;
    k.frame = frame;
    k.value = -1;
    k.flag = flag;
    if (!label.empty()) k.label = label;
    return k;
}

inline flatpack::SLayer ScriptLayer(const std::string& name, int32_t start, int32_t length,
                                    std::vector<flatpack::SScriptKey> keys) {
    flatpack::SLayer l;
    l.name = name;
    l.type = 5;
    l.start = start;
    l.length = length;
    l.scriptKeys = std::move(keys);
    return l;
}

// What a flat is made of; the header is 30 fps over the 64 x 48 view.
struct SFlatBuild {
    SFlatBuild() {
        header = flattest::Header(15);
        header.viewWidth = 64;
        header.viewHeight = 48;
        header.partWidth = 64;
        header.partHeight = 48;
    }
    flatpack::SHeader header;
    std::vector<flatpack::SItem> items;
    std::vector<flatpack::SAtlas> atlases;
    flatpack::STimeline main;
    bool withMain = true;
};

// A sound that writes its label into the fixture's log when played.
class CRecordedSound final : public common::SuicideRefCounter<partsengine::ISound> {
public:
    CRecordedSound(std::vector<std::string>* log, std::string label) : m_log(log), m_label(std::move(label)) {}
    bool Play() override {
        m_log->push_back(m_label);
        return true;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_label;
};

// Memory sounds are labelled with the flat's sound name that holds the bytes ("effect" for the
// sound effect), file sounds with "file:" and the file name.
class CRecordingSoundMaker : public partsengine::IFlatSoundMaker {
public:
    common::CInterfacePtr<partsengine::ISound> MakeMemorySound(const void* data, int32_t size) override {
        (void)size;
        const auto it = labels.find(data);
        return common::CInterfacePtr<partsengine::ISound>(
            new CRecordedSound(&played, it == labels.end() ? "?" : it->second));
    }
    common::CInterfacePtr<partsengine::ISound> MakeFileSound(const std::string& fileName) override {
        return common::CInterfacePtr<partsengine::ISound>(new CRecordedSound(&played, "file:" + fileName));
    }

    std::map<const void*, std::string> labels;
    std::vector<std::string> played;
};

// A component whose part lies at the end of a chain the test sets; counts the requests.
class CChainComponent : public partsengine::ILLPartsComponent {
public:
    bool IsTextureSuspended() override { return false; }
    uint8_t GetTextureOption() override { return 0; }
    void CollectPlacementChain(std::vector<partsengine::STransformEntry>& out) const override {
        ++requests;
        out.insert(out.end(), chain.begin(), chain.end());
    }

    std::vector<partsengine::STransformEntry> chain;
    mutable int requests = 0;
};

inline partsengine::STransformEntry At(float x, float y) {
    partsengine::STransformEntry e;
    e.x = x;
    e.y = y;
    return e;
}

class FlatPlayFixture : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        pairs.SetSoundMaker(&sounds);
        part.Attach(new partsengine::CLLParts(1, &component, nullptr, nullptr, nullptr));
        player = std::make_unique<CFlatPlayer>(part.Get(), &pairs);
    }
    void TearDown() override {
        player.reset();
        part.Reset();
        PartsFixture::TearDown();
    }

    // The flat read from what flatpack writes; a sound effect is attached when given.
    FlatDataPtr Build(const SFlatBuild& b, const std::vector<uint8_t>& effect = {}) {
        std::vector<flatpack::SChunk> chunks = {flatpack::HeaderChunk(b.header)};
        if (!b.items.empty()) chunks.push_back(flatpack::LibraryChunk(b.items));
        if (!b.atlases.empty()) chunks.push_back(flatpack::AtlasChunk(b.atlases));
        if (b.withMain) chunks.push_back(flatpack::TimelineChunk(b.main));
        auto flat = flattest::Read(flattest::Flat(chunks));
        EXPECT_TRUE(flat);
        if (!flat) return nullptr;
        if (!effect.empty()) {
            EXPECT_TRUE(flat->AddSoundEffect(common::CInterfacePtr<IMemory>(
                new common::CIMemory(effect.data(), static_cast<int32_t>(effect.size())))));
        }
        std::vector<std::string> names;
        flat->GetSoundNames(names);
        for (const auto& name : names) sounds.labels[flat->GetSound(name)->GetData()] = name.empty() ? "effect" : name;
        return flat;
    }
    // Build, then the player's flat.
    FlatDataPtr Play(const SFlatBuild& b, const std::vector<uint8_t>& effect = {}) {
        FlatDataPtr flat = Build(b, effect);
        EXPECT_TRUE(player->SetData(flat));
        return flat;
    }

    // One frame as the parts layer runs it: time, draw state, step, queueing. Returns the names
    // of the images queued, in queue order.
    std::vector<std::string> Frame(int32_t milliseconds, bool visible = true) {
        player->AdvanceTime(milliseconds);
        CDrawState state;
        state.visible = visible;
        player->ApplyDrawState(state);
        player->Step();
        quabbit::ClearFrameList();
        player->QueueDraw();
        return QueuedNames();
    }
    // Frames of 34 ms (one frame due each at 30 fps).
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame(34);
    }

    std::vector<std::string> QueuedNames() {
        std::map<const quabbit::CSprite*, std::string> names;
        if (player->Root()) NameSprites(*player->Root(), names);
        std::vector<std::string> out;
        for (const auto& record : Queued()) {
            const auto it = names.find(record.get());
            out.push_back(it == names.end() ? "?" : it->second);
        }
        return out;
    }

    int32_t Current() const { return player->GetCurrentFrame(); }
    partsengine::CFlatLayerInstance& Layer(size_t index) const { return *player->Root()->GraphicLayers().at(index); }

    partsengine::CFlatNamePairs pairs;
    CRecordingSoundMaker sounds;
    CChainComponent component;
    common::CInterfacePtr<partsengine::CLLParts> part;
    std::unique_ptr<CFlatPlayer> player;

private:
    static void NameSprites(const partsengine::CFlatTimeLineInstance& t,
                            std::map<const quabbit::CSprite*, std::string>& names) {
        for (const auto& layer : t.GraphicLayers()) {
            if (const auto* image = layer->Image())
                for (size_t i = 0; i < image->ElementCount(); ++i)
                    names[image->Element(i).EngineSprite().get()] = image->ElementName(i);
            if (const auto* nested = layer->NestedTimeLine()) NameSprites(*nested, names);
            if (const auto* emitter = layer->Emitter())
                for (const auto& image : emitter->Images())
                    for (size_t i = 0; i < image->ElementCount(); ++i)
                        names[image->Element(i).EngineSprite().get()] = image->ElementName(i);
        }
    }
};

}  // namespace flatplay
