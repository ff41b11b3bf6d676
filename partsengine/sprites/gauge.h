// Gauge sprites: a CG cut to numerator / denominator of its size, a bar that fills from one side.
// The horizontal gauge (kind 20) shows the left columns, reversed the right ones; the vertical
// gauge (kind 21) shows the bottom rows, reversed the top ones. The piece shown keeps its place
// in the uncut CG.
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

class CGaugeSprite : public common::SuicideRefCounter<CSprite> {
public:
    // The same name again does nothing; a CG that cannot be loaded keeps the old one (false). The
    // empty name clears the picture.
    bool SetCGName(const std::string& name);
    const std::string& GetCGName() const { return m_name; }
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);
    const common::CRect& GetSurfaceArea() const { return m_area; }
    // Both at once; changed when either differs.
    void SetFraction(float numerator, float denominator);
    float GetNumerator() const { return m_numerator; }
    float GetDenominator() const { return m_denominator; }
    void SetReverse(bool reverse);
    bool IsReverse() const { return m_reverse; }
    CSpriteSurface& Bridge() { return m_bridge; }

    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void Update() override { m_bridge.QueueDraw(); }
    // The cut, recomputed from the fields every frame.
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override { m_bridge.SetTextureOption(option); }
    bool HasEngineSprite() override { return m_bridge.EngineSprite() != nullptr; }
    // The cut part is not hit.
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The CG limited by the surface area; the cut does not count.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override { m_bridge.SuspendTexture(); }
    void ResumeTexture() override { m_bridge.ResumeTexture(); }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

protected:
    explicit CGaugeSprite(bool vertical) : m_vertical(vertical) {}

private:
    bool m_vertical;
    std::string m_name;
    float m_numerator = 100.0f;
    float m_denominator = 100.0f;
    bool m_reverse = false;
    CSpriteSurface m_bridge;
    common::CRect m_area{0, 0, 0, 0};
    bool m_changed = true;
};

class CHGaugeSprite final : public CGaugeSprite {
public:
    CHGaugeSprite() : CGaugeSprite(false) {}
    int32_t GetType() override { return kKindHGauge; }
};

class CVGaugeSprite final : public CGaugeSprite {
public:
    CVGaugeSprite() : CGaugeSprite(true) {}
    int32_t GetType() override { return kKindVGauge; }
};

}  // namespace partsengine
