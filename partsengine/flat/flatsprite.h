// The flat sprite (kind 26): a part state that plays a flat. It owns the player and the name
// pairs (CGs and sound files shown and played in place of the flat's own, and the speed), loads
// flats through the GUI engine's flat engine, at once or on the engine's job thread, and writes
// and reads its record of the parts save image and its activity text.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/flat/flatplayer.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CLLParts;

class CFlatSprite final : public common::SuicideRefCounter<CSprite> {
public:
    // Either may be null: no placement chain without a part, nothing loads without an engine.
    CFlatSprite(CLLParts* owner, CFlatEngine* engine);
    ~CFlatSprite() override;
    CFlatSprite(const CFlatSprite&) = delete;
    CFlatSprite& operator=(const CFlatSprite&) = delete;

    // The name shown: true, no restart. "": no flat, true. Otherwise false (with a trace line,
    // the old flat kept) when the engine yields nothing.
    bool Load(const std::string& name);
    // Posts a job that loads the name on the engine's thread; the result lands at the next
    // AdvanceTime while no later LoadAsync replaced it. A flat that does not load is silent.
    bool LoadAsync(const std::string& name);
    // The job's body: the flat of the name it was posted with, kept only while that name is
    // still the one pending; a name that yields no flat stops pending. Any thread.
    bool OnLoadJob(const std::string& name);
    // Main thread: a result that arrived replaces the flat.
    void CompleteAsyncLoad();
    // A name is waiting for its job or for the next AdvanceTime to take its flat.
    bool IsLoadPending() const;
    std::string GetPendingName() const;

    // Ignored when any value is negative.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }
    void SetStartSeek(int32_t frame) { m_startSeek = frame; }
    int32_t GetStartSeek() const { return m_startSeek; }
    void SetSpeed(float speed) { m_pairs.SetSpeed(speed); }
    float GetSpeed() const { return m_pairs.GetSpeed(); }
    const std::string& GetFlatName() const { return m_flatName; }
    // Header values; 0 without a flat.
    int32_t GetFrameRate() const;
    int32_t GetViewWidth() const;
    int32_t GetViewHeight() const;
    // Atlas sprites plus images; sounds with the effect. 0 without a flat.
    int32_t GetImageCount() const;
    int32_t GetSoundCount() const;
    // The vector untouched without a flat.
    void GetImageNames(std::vector<std::string>& names) const;
    void GetSoundNames(std::vector<std::string>& names) const;
    void GetFlatDebugText(std::string& text) const { m_player.GetDebugText(text); }

    void SetCGPair(const std::string& imageName, const std::string& cgName);
    std::string GetCGPair(const std::string& imageName) const { return m_pairs.GetCGPair(imageName); }
    void RemoveCGPair(const std::string& imageName);
    void ClearCGPairs();
    void SetSoundPair(const std::string& soundName, const std::string& fileName);
    std::string GetSoundPair(const std::string& soundName) const { return m_pairs.GetSoundPair(soundName); }
    void RemoveSoundPair(const std::string& soundName);
    void ClearSoundPairs();

    CFlatPlayer& Player() { return m_player; }
    const CFlatPlayer& Player() const { return m_player; }
    CFlatNamePairs& Pairs() { return m_pairs; }

    int32_t GetType() override { return kKindFlat; }
    bool IsChanged() override { return m_changed; }
    void ClearChanged() override;
    void Update() override { m_player.QueueDraw(); }
    void ApplyDrawState(CDrawState& state) override;
    bool HasEngineSprite() override { return m_player.HasDisplayElement(); }
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The flat's size as a part, whatever the surface area; 0 without a flat.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override { m_player.SuspendTextures(); }
    void ResumeTexture() override { m_player.ResumeTextures(); }
    void AdvanceTime(int32_t milliseconds) override;
    void ResetTime() override { m_player.Start(); }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override {
        m_player.CollectEngineSprites(out);
    }

private:
    void ClearFlat();
    void DropPending();

    bool m_changed = true;
    common::CRect m_area{0, 0, 0, 0};
    CFlatNamePairs m_pairs;
    CFlatEngine* m_engine;
    CFlatPlayer m_player;
    std::string m_flatName;
    // Written by the main thread and the job thread, hence the lock.
    mutable std::mutex m_pendingLock;
    std::string m_pendingName;
    FlatDataPtr m_pendingFlat;
    int32_t m_startSeek = 0;
};

// Registers the kind with the low-level parts; the factory takes the flat engine from the
// context's second flat-data slot.
bool RegisterFlatSpriteKind();

}  // namespace partsengine
