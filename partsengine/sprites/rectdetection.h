// The rectangle-detection sprite (kind 23) gives a part an invisible hit area: a rectangle that
// follows the part's transform like a picture would (rectangle mode), or four free corners in
// screen pixels measured from the part's projected origin. It draws nothing and holds no surface.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"
#include "partsengine/sprites/hitrect.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CRectangleDetectionSprite final : public common::SuicideRefCounter<CSprite> {
public:
    enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

    CRectangleDetectionSprite() = default;

    void SetCorner(int32_t corner, float x, float y);
    SPointF GetCorner(int32_t corner) const;
    void SetSurfaceArea(const common::CRect& area) { m_area = area; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    void SetRectangleMode(bool on) { m_rectangleMode = on; }
    bool IsRectangleMode() const { return m_rectangleMode; }
    // Rectangle mode: the corners span the shown size plus the extras, from (0, 0).
    void RefreshRectangle(int32_t extraWidth, int32_t extraHeight);

    int32_t GetType() override { return kKindRectangleDetection; }
    bool HasEngineSprite() override { return true; }
    // The pixel test does not apply: there are no pixels.
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;

private:
    SPointF m_corners[4];
    common::CRect m_area{0, 0, 0, 0};
    bool m_rectangleMode = true;
    CHitRectMemo m_hitRect;
};

}  // namespace partsengine
