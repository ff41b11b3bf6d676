// Flat animation files from any bytes. A flat that reads answers every look-up of what it holds:
// each layer's keys lie within its frames, the end frame is the last frame of a layer, sizes of
// images and atlas sprites come back, labels find a frame, and the debug text is built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/cgfuzz.h"
#include "partsengine/flat/flatdata.h"

namespace {

using cgfuzz::Check;

void CheckTimeLine(const partsengine::CFlatTimeLineData& timeline) {
    int64_t end = -1;
    for (const auto& layer : timeline.layers) {
        Check(layer != nullptr && layer->length >= 0);
        end = std::max<int64_t>(end, int64_t{layer->startFrame} + layer->length - 1);
        if (layer->type == partsengine::kFlatLayerGraphic)
            Check(layer->graphicKeys.size() == static_cast<size_t>(layer->length));
        else
            Check(layer->graphicKeys.empty());
        for (const auto& [frame, key] : layer->scriptKeys) {
            Check(key != nullptr && layer->GetScriptKey(frame) == key);
            if (!key->label.empty()) Check(layer->FindScriptKeyFrame(key->label) != -1);
        }
        for (const auto& [frame, key] : layer->soundKeys) Check(layer->GetSoundKey(frame) == key);
    }
    Check(timeline.endFrame == end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = cgfuzz::Registry().IsValid();
    Check(ready);
    partsengine::CFlatData flat;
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
    return 0;
}
