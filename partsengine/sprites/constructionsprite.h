// The construction sprite (kind 24): a picture built from its own list of drawing steps, at once
// or on the construction worker's thread, shown through a surface area. The step list outlives a
// build and is what the parts save image and the activity data keep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/values.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

// Registers kind 24 with the low-level part.
bool RegisterConstructionSpriteKind();

// The picture side (bridge, surface area, changed flag, draw state, hit test) is the CG sprite's;
// no CG name is kept.
class CConstructionSprite final : public CPictureSprite {
public:
    // The worker is the engine's; not owned.
    explicit CConstructionSprite(CConstructionWorker* worker);
    ~CConstructionSprite() override;

    // ---- The step list (the shown picture stays until the next build)

    void ClearProcesses() { m_list.steps.clear(); }
    bool SetCreateSurface(int32_t w, int32_t h);
    bool SetCreatePixelOnlySurface(int32_t w, int32_t h);
    // False, with the list emptied, for a CG the CG manager does not know.
    bool SetCreateCGSurface(const std::string& name);
    // The fills and gradients are recorded from (0, 0); the unnamed last argument is not used.
    bool AddFillStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t unused);
    // Recorded with alpha 255 whatever a is.
    bool AddBlendFillStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                          int32_t unused);
    bool AddFillWithAlphaStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                              int32_t unused);
    bool AddGradientStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r1, int32_t g1, int32_t b1, int32_t r2,
                         int32_t g2, int32_t b2, int32_t unused);
    bool AddDrawRectStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    // False for a CG the CG manager does not know; recorded at (0, 0) from the source's (0, 0) with
    // interpolation 1.
    bool AddCopyCGStep(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, int32_t interpolation);
    // Recorded with alpha 255 whatever a is.
    bool AddDrawLineWithAlphaStep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                                  int32_t a);
    // 25 from x = 0, 26 from y = 0.
    bool AddAlphaGradientStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2, int32_t unused);
    bool AddAlphaGradientStep2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2, int32_t unused);
    // Whole records, as the GUI view and the script library append them.
    void AddProcess(const CConstructionProcess& step) { m_list.steps.push_back(step); }
    // A default record (command -1) outside 0..count - 1.
    void GetProcess(CConstructionProcess& out, int32_t index) const;
    const CConstructionProcessList& Processes() const { return m_list; }

    // An empty list keeps the picture and is true. Otherwise the picture is replaced by what the
    // list builds (partial when a step failed: false then; none: false).
    bool Build();
    // The same on the worker's thread: the stand-in shows the picture once it is built.
    bool BuildAsync();
    // Ignored when any value is negative.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);

    // ---- Sprite contract

    int32_t GetType() override { return kKindConstruction; }
    void Update() override { m_bridge.QueueDraw(); }
    void SetTextureOption(uint8_t option) override { m_bridge.SetTextureOption(option); }
    bool HasEngineSprite() override { return m_bridge.EngineSprite() != nullptr; }
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override {
        return HitTestPicture(x, y, state, pixelTest);
    }
    // The whole picture only when both area w and h are below 1.
    int32_t GetWidth() override { return Shown(false).size.width; }
    int32_t GetHeight() override { return Shown(false).size.height; }
    void SuspendTexture() override { m_bridge.SuspendTexture(); }
    void ResumeTexture() override { m_bridge.ResumeTexture(); }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    // An empty list keeps the picture (false); otherwise the picture goes and the build may start.
    bool BeginBuild();

    CConstructionWorker* m_worker;
    CConstructionProcessList m_list;
};

}  // namespace partsengine
