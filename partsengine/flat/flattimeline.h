// A playing timeline of a flat and its playing graphic layers. The root instance plays the flat's
// main timeline for the player; a graphic layer whose item is a timeline plays it through a nested
// instance that lives while the layer has keys. Every frame a timeline reaches or re-applies runs
// its script layers, then its sound layers, then its graphic layers from the last to the first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatemitter.h"
#include "partsengine/flat/flatimage.h"
#include "partsengine/flat/flatkeylayers.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/sprites/drawstate.h"

namespace partsengine {

class CFlatPlayer;
class CFlatTimeLineInstance;

// Nested timelines below a root; deeper ones are not made (a timeline nested in itself, directly
// or through others, is never made at all).
inline constexpr int32_t kFlatMaxNesting = 32;
// Layer instances one player may hold at once; a nested timeline that would pass it is not made.
// Every pass over the tree visits each of them, so this bounds what one frame costs.
inline constexpr int32_t kFlatMaxLayerInstances = 4096;

// The frames one advance or apply has evaluated, so that jump keys forming a cycle end it.
class CFlatVisitedFrames {
public:
    bool Contains(int32_t frame) const;
    void Add(int32_t frame);

private:
    std::array<int32_t, 8> m_first{};
    size_t m_count = 0;
    std::vector<int32_t> m_more;
};

class CFlatLayerInstance {
public:
    // The owning timeline instance; the pairs are never null.
    CFlatLayerInstance(CFlatTimeLineInstance* timeline, const CFlatNamePairs* pairs);
    ~CFlatLayerInstance();
    CFlatLayerInstance(const CFlatLayerInstance&) = delete;
    CFlatLayerInstance& operator=(const CFlatLayerInstance&) = delete;

    void Reset();
    // Binds the layer to its item: an image or atlas sprite, a stop motion, a timeline or an
    // emitter, in that order. False when either is empty or the item is of no known kind (the
    // layer then never shows anything).
    bool Bind(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer);
    // A frame with keys (and the layer enabled): the keys placed one inside the other on the
    // state, then the image shown for the frame (only with `images`), or the nested timeline
    // advanced (`advanceNested`) or re-applied. A frame without keys hides the image and drops
    // the nested timeline.
    void Update(int32_t frame, bool sound, bool advanceNested, const CDrawState& state, bool images);

    // The key list of that frame of a graphic layer; empty outside the layer's frames.
    std::span<const CFlatKeyDataGraphic> GetKeysAt(int32_t frame) const;
    bool HasKeyAt(int32_t frame) const;
    // The position of the frame's last key; 0 without one.
    float GetKeyPositionX(int32_t frame) const;
    float GetKeyPositionY(int32_t frame) const;

    void QueueDraw();
    void RefreshImageName(const std::string& name);
    void RefreshSoundName(const std::string& name);
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const;
    // The keys of the current frame from the innermost outwards, then those of the layers that
    // show the enclosing timelines, then the owning part's chain up to the top of its tree.
    void CollectPlacementChain(std::vector<STransformEntry>& out) const;
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    bool HasDisplayElement() const;
    void SuspendTextures();
    void ResumeTextures();

    const std::shared_ptr<CFlatLayerData>& Layer() const { return m_layer; }
    CFlatTimeLineInstance* Owner() const { return m_timeline; }
    CFlatImageInstance* Image() const { return m_image.get(); }
    CFlatTimeLineInstance* NestedTimeLine() const { return m_nested.get(); }
    CFlatEmitterInstance* Emitter() const { return m_emitter.get(); }
    bool ShowsImage() const { return m_showsImage; }
    bool ShowsTimeLine() const { return m_showsTimeLine; }
    bool ShowsEmitter() const { return m_showsEmitter; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsTextureSuspended() const { return m_textureSuspend; }
    void SetTextureSuspend(bool suspend) { m_textureSuspend = suspend; }

private:
    void MakeNestedTimeLine();
    void MakeEmitter();
    // Copies the state only when something will use the placed keys.
    void PlaceKeys(CDrawState& state, std::span<const CFlatKeyDataGraphic> keys) const;

    FlatDataPtr m_flat;
    std::shared_ptr<CFlatLayerData> m_layer;
    const CFlatNamePairs* m_pairs;
    CFlatTimeLineInstance* m_timeline;
    std::unique_ptr<CFlatImageInstance> m_image;
    std::unique_ptr<CFlatTimeLineInstance> m_nested;
    std::unique_ptr<CFlatEmitterInstance> m_emitter;
    bool m_showsImage = false;
    bool m_showsTimeLine = false;
    bool m_showsEmitter = false;
    int32_t m_currentFrame = -1;
    bool m_enabled = true;
    bool m_textureSuspend = false;
    bool m_nestingRefusedTraced = false;
};

class CFlatTimeLineInstance {
public:
    // The root has the player and no parent layer; a nested instance the layer that shows it.
    CFlatTimeLineInstance(CFlatPlayer* rootPlayer, CFlatLayerInstance* parentLayer, const CFlatNamePairs* pairs);
    ~CFlatTimeLineInstance();
    CFlatTimeLineInstance(const CFlatTimeLineInstance&) = delete;
    CFlatTimeLineInstance& operator=(const CFlatTimeLineInstance&) = delete;

    // False when either is empty; otherwise Reset, keep both and build the layer instances.
    bool Init(FlatDataPtr flat, std::shared_ptr<CFlatTimeLineData> timeline);
    // Frame 0, showing it next, not stopped; every layer instance, the timeline and the flat
    // released. The jump frame and the texture suspension are kept.
    void Reset();
    // Init again: every layer instance made anew, at frame 0.
    void Restart();
    // Shows the frame (clamped to the flat's main timeline) at the next advance; lifts a stop.
    void SeekFrame(int32_t frame);
    // Moves on one frame (or shows the current one first), following jump keys at once; returns
    // without updating any layer when a jump leads to a frame this call already evaluated.
    // Skipping scripts also skips this timeline's sound keys (nested timelines run theirs).
    void Advance(bool sound, CFlatVisitedFrames& visited, bool skipScripts, const CDrawState& state, bool images);
    // Evaluates the current frame again without moving: a jump key shows its target while the
    // current frame keeps its number.
    void Apply(CFlatVisitedFrames& visited, const CDrawState& state);
    void AdvanceOne(bool sound, const CDrawState& state, bool images);
    void ApplyCurrent(const CDrawState& state);
    void RunScriptKeys(int32_t frame);
    void RunSoundKeys(int32_t frame, bool play);
    void UpdateLayers(int32_t frame, bool sound, bool advanceNested, const CDrawState& state, bool images);

    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    bool HasDisplayElement() const;
    // Last graphic layer first, so that the first layer is drawn on top.
    void QueueDraw();
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const;
    // Layers of that name at this level only (nested timelines are not searched).
    void SetLayerEnabled(const std::string& name, bool enabled);
    bool IsLayerEnabled(const std::string& name) const;
    void RefreshImageName(const std::string& name);
    // Nested timelines first, then this timeline's sound layers.
    void RefreshSoundName(const std::string& name);
    void SuspendTextures();
    void ResumeTextures();

    // Whether a layer of this timeline may show that timeline in a nested instance now: not one
    // playing here or above, within the nesting depth and the player's layer budget.
    bool CanNest(const CFlatTimeLineData& timeline) const;
    // Puts the current frame there (clamped to the end) without evaluating anything; the next
    // advance moves on from it. Only for walks too long to replay in one step.
    void SkipTo(int64_t frame);

    int32_t GetCurrentFrame() const { return m_currentFrame; }
    bool IsFirstFrame() const { return m_firstFrame; }
    bool IsStopped() const { return m_stopped; }
    void ClearStopped() { m_stopped = false; }
    int32_t GetJumpFrame() const { return m_jumpFrame; }
    // The timeline's end frame; -1 without one.
    int32_t GetEndFrame() const { return m_timeline ? m_timeline->endFrame : -1; }
    const FlatDataPtr& Flat() const { return m_flat; }
    const std::shared_ptr<CFlatTimeLineData>& TimeLine() const { return m_timeline; }
    CFlatPlayer* RootPlayer() const { return m_rootPlayer; }
    CFlatLayerInstance* ParentLayer() const { return m_parentLayer; }
    bool IsTextureSuspended() const { return m_textureSuspend; }
    int32_t Depth() const { return m_depth; }
    const std::vector<std::unique_ptr<CFlatLayerInstance>>& GraphicLayers() const { return m_graphicLayers; }
    const std::vector<std::unique_ptr<CFlatScriptLayerInstance>>& ScriptLayers() const { return m_scriptLayers; }
    const std::vector<std::unique_ptr<CFlatSoundLayerInstance>>& SoundLayers() const { return m_soundLayers; }
    // The particle budget of the whole tree (the player's); null without a player.
    SFlatParticleBudget* ParticleBudget() const;

private:
    void BuildInstances();
    // The player at the root of the tree, found from any timeline in it; null without one.
    CFlatPlayer* TreePlayer() const;
    // The counter of layer instances of the whole tree (the player's); null without a player.
    int32_t* LiveLayerCount() const;

    FlatDataPtr m_flat;
    std::shared_ptr<CFlatTimeLineData> m_timeline;
    const CFlatNamePairs* m_pairs;
    CFlatPlayer* m_rootPlayer;
    CFlatLayerInstance* m_parentLayer;
    std::vector<std::unique_ptr<CFlatLayerInstance>> m_graphicLayers;
    std::vector<std::unique_ptr<CFlatScriptLayerInstance>> m_scriptLayers;
    std::vector<std::unique_ptr<CFlatSoundLayerInstance>> m_soundLayers;
    bool m_firstFrame = true;
    int32_t m_currentFrame = 0;
    bool m_stopped = false;
    int32_t m_jumpFrame = -1;
    bool m_textureSuspend = false;
    int32_t m_depth = 0;
    int32_t m_counted = 0;  // layer instances this one added to the player's count
};

}  // namespace partsengine
