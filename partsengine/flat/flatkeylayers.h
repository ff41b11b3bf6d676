// The playing sound and script layers of a timeline instance. A sound layer plays its item's sound
// at each of its key frames; a script layer steers its own timeline (jump, stop) and carries
// labels. Both act once when their key's frame is reached, and not again while it is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/common/interfaceptr.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/sprites/partsound.h"

namespace partsengine {

class CFlatSoundLayerInstance {
public:
    // The pairs are never null (the player hands down an empty set when it has none).
    explicit CFlatSoundLayerInstance(const CFlatNamePairs* pairs) : m_pairs(pairs) {}

    void Reset();
    // False when either is empty. The sound is the pair's for the layer's item, else one made from
    // the flat's bytes; none when the flat has no sound of that name, pair or not.
    bool Init(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer);
    // A key at the frame that is not the one last seen plays the sound when `play` is set; a frame
    // without a key forgets the last one.
    void OnFrame(int32_t frame, bool play);
    // After the sound pairs changed: the layer playing that name chooses its sound again, so a
    // new pair replaces the flat's sound and a removed one brings it back.
    void RefreshSound(const std::string& name);

    const std::shared_ptr<CFlatLayerData>& Layer() const { return m_layer; }
    const common::CInterfacePtr<ISound>& Sound() const { return m_sound; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    void ChooseSound();

    FlatDataPtr m_flat;
    std::shared_ptr<CFlatLayerData> m_layer;
    const CFlatNamePairs* m_pairs;
    common::CInterfacePtr<ISound> m_sound;
    std::shared_ptr<CFlatKeyDataSound> m_lastKey;
    bool m_enabled = true;
};

// What a script layer asks of its timeline at a frame.
struct SFlatScriptAnswer {
    bool jump = false;
    int32_t jumpFrame = -1;
    bool stop = false;
};

class CFlatScriptLayerInstance {
public:
    void Reset();
    bool Init(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer);
    // A key at the frame that is not the one last seen: a value other than -1 jumps there; -1 with
    // the flag stops; -1 without it only labels the frame.
    SFlatScriptAnswer OnFrame(int32_t frame);

    const std::shared_ptr<CFlatLayerData>& Layer() const { return m_layer; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    FlatDataPtr m_flat;
    std::shared_ptr<CFlatLayerData> m_layer;
    std::shared_ptr<CFlatKeyDataScript> m_lastKey;
    bool m_enabled = true;
};

}  // namespace partsengine
