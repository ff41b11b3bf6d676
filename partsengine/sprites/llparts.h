// The low-level part behind every GUI component of type 16: one sprite per state (an unnamed slot
// 0, then normal, on-cursor and key-down), made in the kind each request needs; it picks the
// state to show, applies the frame's draw state to its sprites, keeps the on-cursor and click
// sounds, and writes and reads its states in the parts save image and the activity data.
//
// Kinds 17 (CG), 18 (loop CG), 20 and 21 (gauges), 22 (numeral), 23 (rectangle detection), 25
// (CG detection), 27 (3-D layer) and 28 (movie) are made here; the other sprite kinds are made by
// factories their code registers (RegisterSpriteKind). A kind without one is refused with a trace
// line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/partsound.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CConstructionWorker;
class CLLParts;

// The GUI component a low-level part belongs to, as the part reads it.
class ILLPartsComponent {
public:
    virtual ~ILLPartsComponent() = default;
    // Its owner's texture suspension, else its own.
    virtual bool IsTextureSuspended() = 0;
    // The texture-creation option handed to the sprites every frame.
    virtual uint8_t GetTextureOption() = 0;
    // Appends one placement per part from this one up to the top of its tree, so that a sprite
    // drawing under a camera of its own (a flat) can place the part tree again in that camera.
    virtual void CollectPlacementChain(std::vector<STransformEntry>& chain) const = 0;
};

// What a registered sprite factory receives.
struct SSpriteKindContext {
    CLLParts* part = nullptr;
    int32_t ownerKey = 0;
    void* flatData1 = nullptr;
    void* flatData2 = nullptr;
    CConstructionWorker* worker = nullptr;
};
using SpriteKindFactory = common::CInterfacePtr<CSprite> (*)(const SSpriteKindContext& context);

// For the kinds whose code lies above this layer (text, construction, flat). False for any other
// kind; a second registration replaces the first, null removes it.
bool RegisterSpriteKind(int32_t kind, SpriteKindFactory factory);

inline constexpr int32_t kStateCount = 4;
inline constexpr int32_t kStateNormal = 1;
inline constexpr int32_t kStateOnCursor = 2;
inline constexpr int32_t kStateKeyDown = 3;

class CLLParts final : public common::SuicideRefCounter<IInterface> {
public:
    // Four CG sprites, shown state 1, fallback on. The component may be null (no suspension,
    // texture option 0).
    CLLParts(int32_t ownerKey, ILLPartsComponent* component, void* flatData1, void* flatData2,
             CConstructionWorker* worker);
    ~CLLParts() override;
    CLLParts(const CLLParts&) = delete;
    CLLParts& operator=(const CLLParts&) = delete;

    // Makes the state's sprite of the kind unless it already is; a kind outside 17..28 makes a CG
    // sprite. False for a state outside 0..3 and for a kind whose factory is not registered (the
    // state keeps its sprite).
    bool EnsureSpriteKind(int32_t kind, int32_t state);
    // The state's sprite after EnsureSpriteKind; empty when that failed.
    common::CInterfacePtr<CSprite> EnsureSpriteKindAndGet(int32_t kind, int32_t state);
    // The same without a reference of its own, for the main thread that owns the slots.
    CSprite* EnsureSpriteKindOnOwnerThread(int32_t kind, int32_t state) {
        return EnsureSpriteKind(kind, state) ? Slot(state) : nullptr;
    }
    // Empty for a state outside 0..3.
    common::CInterfacePtr<CSprite> GetStateSprite(int32_t state) const;
    // The same without a reference of its own, for the main thread that owns the slots (the hit
    // tests that run over every part each frame).
    CSprite* GetStateSpriteOnOwnerThread(int32_t state) const;
    // The state's sprite kind; -1 for a state outside 0..3.
    int32_t GetStateSpriteType(int32_t state) const;
    // 0 when the state's sprite has nothing to show.
    int32_t GetStateSpriteWidth(int32_t state) const;
    int32_t GetStateSpriteHeight(int32_t state) const;

    // With fallback on, a state without anything to show falls back: key-down to on-cursor, then
    // to normal.
    int32_t ResolveShownState(int32_t wanted) const;
    // Stores the resolved state; a newly shown sprite restarts its animation.
    void SetShownState(int32_t wanted);
    int32_t GetShownState() const { return m_shownState; }
    void SetStateFallback(bool on) { m_stateFallback = on; }
    bool IsStateFallback() const { return m_stateFallback; }

    // State 2 names the on-cursor sound, 3 the click sound (0 and 1 are only stored).
    void SetStateSoundName(const std::string& name, int32_t state);
    // True when the state (0..3) already has the name: a frame passes the same names again.
    bool HasStateSoundName(const std::string& name, int32_t state) const { return m_soundNames[state] == name; }
    std::string GetStateSoundName(int32_t state) const;
    // 0 without the sound, else the sound's Play result.
    int32_t PlayClickSound();
    int32_t PlayOnCursorSound();
    void ReleaseSounds();
    void ReleaseStateSprites();

    // States 1, 2 and 3: the draw pass, the animations' time, texture suspension and resumption.
    void UpdateStates();
    void AdvanceTimes(int32_t milliseconds);
    void SuspendTextures();
    void ResumeTextures();

    // Once per frame: every state gets the state (the ones not shown invisible), the shown one is
    // drawn by UpdateStates later. The extras widen a rectangle-detection sprite's rectangle.
    void Draw(ILLPartsComponent* component, const CDrawState& state, int32_t extraWidth, int32_t extraHeight);

    // The states record of the parts save image.
    bool SaveStates(fileimage::CFileImageMaker& out);
    bool LoadStates(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    // The activity text of states 1..3, and reading it back.
    bool DumpStates(const std::string& prefix, std::string& output);
    bool LoadStatesFromEX(int32_t dataVersion, int32_t formatVersion, const common::CEXTreeReader& reader);

    int32_t GetOwnerKey() const { return m_ownerKey; }
    // The component the part belongs to; null for a part made without one.
    ILLPartsComponent* GetComponent() const { return m_component; }

private:
    bool TextureSuspendOfComponent() const;
    // The state's sprite without a reference of its own (the slots change on the main thread
    // only, where the part is used); null outside 0..3.
    CSprite* Slot(int32_t state) const;

    int32_t m_ownerKey;
    std::string m_soundNames[kStateCount];
    int32_t m_shownState = kStateNormal;
    bool m_stateFallback = true;
    common::CInterfacePtr<ISound> m_onCursorSound;
    common::CInterfacePtr<ISound> m_clickSound;
    common::CInterfacePtr<CSprite> m_sprites[kStateCount];
    void* m_flatData1;
    void* m_flatData2;
    CConstructionWorker* m_worker;
    ILLPartsComponent* m_component;
};

}  // namespace partsengine
