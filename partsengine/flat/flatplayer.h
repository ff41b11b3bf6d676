// Plays one flat inside one part: turns reported milliseconds into frames, steps the tree of
// timeline instances through them, and draws the flat through its own camera (built from the
// flat's header), with the part tree around it placed again in that camera.
//
// Per drawn frame, as the parts layer calls a flat sprite: AdvanceTime, ApplyDrawState, Step,
// then QueueDraw when the part's sprites are queued. A flat whose state is not shown gets an
// invisible draw state: it keeps playing, silent and undrawn. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/flat/flattimeline.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/projection.h"

namespace partsengine {

class CLLParts;

// The most frames one step advances: a longer wait is dropped beyond it, and a forward seek (or
// a fast-forward) further than that replays only its last frames.
inline constexpr int32_t kFlatMaxStepFrames = 65536;
// The most layer updates those frames may take (frames walked times layer instances held): a flat
// holding many layers walks fewer frames per step, so a long wait over a wide tree of nested
// timelines cannot stall a step.
inline constexpr int64_t kFlatMaxStepLayerFrames = int64_t{1} << 21;

class CFlatPlayer {
public:
    // The part that shows the flat (its component's placement chain places the flat), and the
    // owning sprite's pairs; either may be null (no placement chain; no pairs, speed 1.0).
    CFlatPlayer(CLLParts* owner, const CFlatNamePairs* pairs);
    ~CFlatPlayer();
    CFlatPlayer(const CFlatPlayer&) = delete;
    CFlatPlayer& operator=(const CFlatPlayer&) = delete;

    // An empty flat: false. The flat already held: true, nothing changes. Otherwise Clear, the
    // camera from the header, a new root on the main timeline (its Init is the result).
    bool SetData(FlatDataPtr flat);
    // No flat, no root; the next flat starts with a restart, unpaused, at time 0.
    void Clear();

    // The reported milliseconds times the pairs' speed, truncated toward zero (a speed that is
    // not finite counts as 0, the product saturates to the int32 range); nothing while a restart
    // is pending.
    void AdvanceTime(int32_t milliseconds);
    // The part's state for this frame; re-placed under the flat's camera unless the state already
    // uses an equivalent one.
    void ApplyDrawState(const CDrawState& state);
    // One step of playback; see flatplayer.cpp.
    void Step();
    // The images of the root's graphic layers, the last layer first.
    void QueueDraw();
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    // Below the current frame: shown at the next step. Otherwise the next step walks there (the
    // current frame itself is only re-applied). Lifts a stop; false without a root.
    bool Seek(int32_t frame);
    // After a restore from the save image: silently on to one frame before the end.
    void FastForward();
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const;
    // Empty without a flat.
    void GetDebugText(std::string& text) const;
    bool HasDisplayElement() const;

    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    // The root rebuilt at frame 0, shown at the next step; true.
    bool Start();
    bool IsAtEnd() const;
    // The root's frame plus the frames of a seek still pending.
    int32_t GetCurrentFrame() const;
    int32_t GetEndFrame() const;
    bool SeekToEnd();
    // The frame of a label of the main timeline; -1 when none has it, 0 without a flat.
    int32_t FindLabelFrame(const std::string& label) const;
    // False (nothing sought) without a flat or without the label.
    bool SeekToLabel(const std::string& label);
    void SetLayerEnabled(const std::string& name, bool enabled);
    bool IsLayerEnabled(const std::string& name) const;
    // After the pairs changed: layers showing or playing that name take it again.
    void RefreshImageName(const std::string& name);
    void RefreshSoundName(const std::string& name);
    // The same for every image or sound name of the flat.
    void RefreshImageNames();
    void RefreshSoundNames();
    void SuspendTextures();
    void ResumeTextures();

    // The owning part's placement chain, from it up to the top of its tree.
    void CollectOwnerPlacementChain(std::vector<STransformEntry>& chain) const;

    const FlatDataPtr& Flat() const { return m_flat; }
    const CProjection& GetCamera() const { return *m_camera; }
    const CDrawState& GetDrawState() const { return m_drawState; }
    CFlatTimeLineInstance* Root() const { return m_root.get(); }
    const CFlatNamePairs& Pairs() const { return *m_pairs; }
    int64_t GetElapsed() const { return m_elapsed; }
    int32_t GetSteppedFrames() const { return m_steppedFrames; }
    bool IsRestartPending() const { return m_restartPending; }
    bool IsSeekPending() const { return m_seekPending; }
    bool IsTextureSuspended() const { return m_textureSuspend; }
    // Layer instances of the whole tree (bounded by kFlatMaxLayerInstances for nested ones).
    int32_t& LiveLayerCount() { return m_liveLayers; }
    // What the emitters of the whole tree show and keep (bounded by kFlatMaxParticles).
    SFlatParticleBudget& ParticleBudget() { return m_particles; }

private:
    // The frames stepped before the last seek plus trunc(elapsed / frame time); 0 for a flat of 0
    // or fewer frames per second.
    int32_t DueFrames() const;
    // Frames a seek must walk: to the target, or to the end when it lies beyond.
    int64_t SeekDistance() const;
    // The most frames one step, seek or fast-forward walks for the layers held now.
    int64_t MaxStepFrames() const;

    FlatDataPtr m_flat;
    const CFlatNamePairs* m_pairs;
    std::shared_ptr<CProjection> m_camera;
    std::unique_ptr<CFlatTimeLineInstance> m_root;
    CDrawState m_drawState;
    int64_t m_elapsed = 0;
    int32_t m_steppedFrames = 0;
    // A seek restarts the elapsed time but not the count of frames stepped, which a restore's
    // fast-forward counts from.
    int32_t m_seekBaseFrames = 0;
    bool m_restartPending = true;
    bool m_paused = false;
    bool m_seekPending = false;
    int32_t m_pendingSeekFrames = 0;
    CLLParts* m_owner;
    bool m_textureSuspend = false;
    int32_t m_liveLayers = 0;
    SFlatParticleBudget m_particles;
    std::vector<STransformEntry> m_chain;  // reused by ApplyDrawState
};

}  // namespace partsengine
