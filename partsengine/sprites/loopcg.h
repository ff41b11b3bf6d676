// The loop CG sprite (kind 18): a frame animation over numbered CGs that repeats for ever. Frame i
// shows the CG named by the pattern formatted with start + i ("anim%03d" from 1, 3 frames: anim001,
// anim002, anim003); a pattern without a conversion shows the same CG in every frame. The sprite
// steps to the next frame every so many milliseconds of the time the part is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CLoopCGSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CLoopCGSprite() = default;

    // Loads count CGs from start and restarts the animation from its first frame; the same four
    // values again only restart it. A CG that cannot be loaded (or more frames than a loop may
    // have) answers false and changes nothing: the old frames and values stay.
    bool SetLoopCG(const std::string& name, int32_t start, int32_t count, int32_t milliseconds);
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);

    const std::string& GetCGName() const { return m_name; }
    int32_t GetStartNumber() const { return m_start; }
    int32_t GetFrameCount() const { return m_count; }
    int32_t GetFrameMilliseconds() const { return m_milliseconds; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    int32_t GetCurrentFrame() const { return m_current; }
    int32_t GetElapsedRemainder() const { return m_remainder; }
    int32_t GetLoadedFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
    // Null outside the loaded frames.
    CSpriteSurface* Frame(int32_t index) const;

    int32_t GetType() override { return kKindLoopCG; }
    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    // Only the current frame is visible, so only it is queued.
    void Update() override;
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override;
    bool HasEngineSprite() override;
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The current frame limited by the surface area; 0 when no frame is loaded.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    // The first advance after a load or ResetTime is swallowed (it holds the load's own time).
    void AdvanceTime(int32_t milliseconds) override;
    // Restarts the current frame's timing; the frame stays.
    void ResetTime() override;
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    CSpriteSurface* CurrentFrame() const { return Frame(m_current); }

    std::vector<std::unique_ptr<CSpriteSurface>> m_frames;
    std::string m_name;
    int32_t m_start = 0;
    int32_t m_count = 0;
    int32_t m_milliseconds = 0;
    bool m_skipNextAdvance = true;
    int32_t m_remainder = 0;
    int32_t m_current = 0;
    common::CRect m_area{0, 0, 0, 0};
    bool m_changed = true;
    bool m_textureSuspended = false;
};

}  // namespace partsengine
