// Flat animation files from any bytes. A flat that reads answers every look-up of what it holds:
// each layer's keys lie within its frames, the end frame is the last frame of a layer, sizes of
// images and atlas sprites come back, labels find a frame, and the debug text is built. It then
// plays: bound, stepped with time, sought, restarted, hit and refreshed, its frames staying on its
// main timeline, its nested timelines within the player's bounds, its emitters' history within
// theirs and the particles and particle images of all its emitters together within the player's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/cgfuzz.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatplayer.h"

namespace {

using cgfuzz::Check;

void CheckTimeLine(const partsengine::CFlatTimeLineData& timeline) {
    // -1 without layers; otherwise the last frame of the latest layer, before 0 when all are.
    int64_t end = -1;
    bool first = true;
    for (const auto& layer : timeline.layers) {
        Check(layer != nullptr && layer->length >= 0);
        const int64_t last = int64_t{layer->startFrame} + layer->length - 1;
        end = first ? last : std::max(end, last);
        first = false;
        if (layer->type == partsengine::kFlatLayerGraphic)
            Check(layer->graphicKeys.size() == static_cast<size_t>(layer->length));
        else
            Check(layer->graphicKeys.empty());
        for (const auto& [frame, key] : layer->scriptKeys) {
            Check(key != nullptr && layer->GetScriptKey(frame) == key);
            // A key the file puts at frame -1 is kept but can never be reached, so its label finds -1.
            if (!key->label.empty() && frame >= 0) Check(layer->FindScriptKeyFrame(key->label) != -1);
        }
        for (const auto& [frame, key] : layer->soundKeys) Check(layer->GetSoundKey(frame) == key);
    }
    Check(timeline.endFrame == end);
}

// Adds up the particles shown and images kept by the emitters of the tree.
void CountParticles(const partsengine::CFlatTimeLineInstance& timeline, int64_t& shown, int64_t& kept) {
    for (const auto& layer : timeline.GraphicLayers()) {
        if (const auto* emitter = layer->Emitter()) {
            Check(emitter->History().size() <= static_cast<size_t>(std::max(1, layer->Layer()->length)));
            shown += static_cast<int64_t>(emitter->Particles().size());
            kept += static_cast<int64_t>(emitter->Images().size());
        }
        if (const auto* nested = layer->NestedTimeLine()) CountParticles(*nested, shown, kept);
    }
}

void CheckFrame(partsengine::CFlatPlayer& player) {
    const auto* root = player.Root();
    if (!root || !root->TimeLine()) return;
    Check(root->GetCurrentFrame() >= 0 && root->GetCurrentFrame() <= std::max(0, root->GetEndFrame()));
    // However many emitters the file names, the player shows and keeps a bounded number.
    int64_t shown = 0, kept = 0;
    CountParticles(*root, shown, kept);
    const partsengine::SFlatParticleBudget& budget = player.ParticleBudget();
    Check(shown == budget.shown && kept == budget.pooled);
    Check(shown <= partsengine::kFlatMaxParticles && kept <= 2 * int64_t{partsengine::kFlatMaxParticles});
}

void Play(const std::shared_ptr<partsengine::CFlatData>& flat) {
    partsengine::CFlatNamePairs pairs;
    partsengine::CFlatPlayer player(nullptr, &pairs);
    const auto& main = flat->GetMainTimeLine();
    Check(player.SetData(flat) == (main != nullptr));
    const int64_t rootLayers = main ? static_cast<int64_t>(main->layers.size()) : 0;
    Check(player.LiveLayerCount() <= std::max<int64_t>(partsengine::kFlatMaxLayerInstances, rootLayers));
    // A few frames due per step at most: the walk of one step is bounded, not cheap.
    const int32_t fps = flat->GetFPS();
    const int32_t frameMs = fps > 0 && fps <= 240 ? 1000 / fps + 1 : 0;
    const partsengine::CDrawState state;
    const auto step = [&](int32_t frames) {
        player.AdvanceTime(frameMs * frames);
        player.ApplyDrawState(state);
        player.Step();
        player.QueueDraw();
        CheckFrame(player);
    };
    for (int32_t i = 0; i < 4; ++i) step(i);
    player.Seek(player.GetCurrentFrame() + 3);
    step(1);
    player.Seek(1);
    step(0);
    player.HitTest(10, 10, true);
    if (main && !main->layers.empty() && main->layers[0]) player.SetLayerEnabled(main->layers[0]->name, false);
    player.RefreshImageNames();
    player.RefreshSoundNames();
    player.SuspendTextures();
    player.Start();
    step(2);
    player.ResumeTextures();
    player.SeekToEnd();
    step(1);
    if (player.GetEndFrame() < 2000) {
        player.Start();
        player.FastForward();
        CheckFrame(player);
    }
    std::vector<std::shared_ptr<quabbit::CSprite>> sprites;
    player.CollectEngineSprites(sprites);
    player.Clear();
    Check(player.LiveLayerCount() == 0);
    const partsengine::SFlatParticleBudget& left = player.ParticleBudget();
    Check(left.shown == 0 && left.pooled == 0 && left.emitters == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = cgfuzz::Registry().IsValid();
    Check(ready);
    const auto shared = std::make_shared<partsengine::CFlatData>();
    partsengine::CFlatData& flat = *shared;
    if (!flat.Read(data, static_cast<int64_t>(size))) return 0;
    if (const auto& main = flat.GetMainTimeLine()) {
        CheckTimeLine(*main);
        Check(main->endFrame >= 0 && !main->layers.empty());
    }
    std::vector<std::string> names;
    flat.GetImageNames(names);
    for (const std::string& name : names) {
        Check(flat.HasImage(name) || name.find('/') != std::string::npos);
        int32_t w = -1, h = -1;
        flat.GetImageSize(name, w, h);
        common::CRect rect;
        if (flat.GetAtlasRect(name, rect)) Check(w == rect.size.width && h == rect.size.height);
    }
    flat.GetSoundNames(names);
    for (const std::string& name : names) Check(flat.GetSound(name).IsValid() || name.find('/') != std::string::npos);
    std::string text;
    flat.GetDebugText(text);
    Check(!text.empty());
    Play(shared);
    return 0;
}
