// The CG sprite (kind 17) shows one picture of the CG archive, optionally mirrored, limited to a
// surface area; it is what a part state holds before anything else is asked for. The CG-detection
// sprite (kind 25) loads a CG only to give the part an invisible hit area that follows the
// picture's alpha; it is never drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"
#include "foundation/filesystem/filesystem.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

// What a picture of W x H shows of a surface area: with an area w or h of 0 or less, all of it;
// else from max(0, area x), max(0, area y), as wide and high as the area, cut at the picture's
// right and bottom edges. The CG-detection sprite shows all of it only when both w and h are
// below 1 (wholeWhenEitherUnset false).
common::CRect VisibleArea(const common::CRect& area, int32_t width, int32_t height, bool wholeWhenEitherUnset);

// What the CG and CG-detection sprites share: a CG by name on a bridge, shown through an area.
class CPictureSprite : public common::SuicideRefCounter<CSprite> {
public:
    const std::string& GetCGName() const { return m_name; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    CSpriteSurface& Bridge() { return m_bridge; }

    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    // With an engine sprite: the surface area becomes the state's display area, then the bridge
    // takes the state.
    void ApplyDrawState(CDrawState& state) override;
    bool TakesDrawState() override { return m_bridge.EngineSprite() != nullptr; }
    // ApplyDrawState of a copy of the state hidden unless shown, without the copy.
    void ApplyStateOf(const CDrawState& state, bool shown) {
        if (m_bridge.EngineSprite()) m_bridge.ApplyDrawState(state, m_area, shown && state.visible);
    }

protected:
    // A copy of the state applied first.
    bool HitTestPicture(int32_t x, int32_t y, const CDrawState& state, bool pixelTest);
    common::CRect Shown(bool wholeWhenEitherUnset) {
        return VisibleArea(m_area, m_bridge.GetWidth(), m_bridge.GetHeight(), wholeWhenEitherUnset);
    }

    std::string m_name;
    CSpriteSurface m_bridge;
    common::CRect m_area{0, 0, 0, 0};
    bool m_changed = true;
};

class CCGSprite final : public CPictureSprite {
public:
    CCGSprite() = default;

    // Deform 0 none, 1 mirrored left-right, 2 top-bottom, 3 stretched (with no target size this
    // fails). The same name and deform again does nothing, except for a "<save>" name whose file
    // was written since it was read: that is read again (a slot's thumbnail saved over). A name
    // the CG manager lacks is traced.
    bool SetCG(const std::string& name, int32_t deform);
    // Loads in the background; drawn from the frame after the picture arrived. The same name
    // again as SetCG.
    bool SetCGAsync(const std::string& name);
    // Ignored when any value is negative.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t GetDeform() const { return m_deform; }

    int32_t GetType() override { return kKindCG; }
    void Update() override { m_bridge.QueueDraw(); }
    void SetTextureOption(uint8_t option) override { m_bridge.SetTextureOption(option); }
    bool HasEngineSprite() override { return m_bridge.EngineSprite() != nullptr; }
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override {
        return HitTestPicture(x, y, state, pixelTest);
    }
    int32_t GetWidth() override { return Shown(true).size.width; }
    int32_t GetHeight() override { return Shown(true).size.height; }
    void SuspendTexture() override { m_bridge.SuspendTexture(); }
    void ResumeTexture() override { m_bridge.ResumeTexture(); }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    // Whether the name is the one shown and, for a "<save>" name, its file is as it was read.
    bool Unchanged(const std::string& name);
    // Before a read: the stamp of a "<save>" name's file.
    void TakeSaveStamp(const std::string& name);

    uint8_t m_deform = 0;
    // The file of a "<save>" name shown, as it was when read.
    filesystem::SFileStamp m_saveStamp;
};

class CCGDetectionSprite final : public CPictureSprite {
public:
    CCGDetectionSprite() = default;

    // The same name again does nothing; no existence check of its own.
    bool SetCG(const std::string& name);
    // Stored as given, negative values included.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t GetType() override { return kKindCGDetection; }
    bool HasEngineSprite() override { return true; }
    // Always by the picture's alpha, whatever the caller asks.
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool) override {
        return HitTestPicture(x, y, state, true);
    }
    int32_t GetWidth() override { return Shown(false).size.width; }
    int32_t GetHeight() override { return Shown(false).size.height; }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
};

}  // namespace partsengine
