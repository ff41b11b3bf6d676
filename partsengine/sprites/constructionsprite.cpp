/*
 * Keeps a list of drawing steps and has the construction worker turn it into a picture on request.
 * Recording a step changes the list and not the picture; Build and BuildAsync both pass through
 * BeginBuild, which drops the old picture, and then hand the worker's surface to the bridge. The
 * SetCreate calls start a new list, so they go before the Add calls. Saved data holds the steps
 * and the surface area, not pixels, so both loaders refill the list and build again.
 */
#include "partsengine/sprites/constructionsprite.h"

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/llparts.h"

namespace partsengine {

namespace {

common::CInterfacePtr<CSprite> MakeConstructionSprite(const SSpriteKindContext& context) {
    return common::CInterfacePtr<CSprite>(new CConstructionSprite(context.worker));
}

// Without a CG manager every name counts as unknown, so the steps that ask here are refused rather
// than recorded.
bool ConstructionCGExists(const std::string& name) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->Exists(name);
}

}  // namespace

bool RegisterConstructionSpriteKind() { return RegisterSpriteKind(kKindConstruction, MakeConstructionSprite); }

CConstructionSprite::CConstructionSprite(CConstructionWorker* worker) : m_worker(worker) {}

CConstructionSprite::~CConstructionSprite() = default;

bool CConstructionSprite::SetCreateSurface(int32_t w, int32_t h) {
    ClearProcesses();
    CConstructionProcess step;
    step.command = kStepCreateSurface;
    step.w = w;
    step.h = h;
    AddProcess(step);
    return true;
}

// SetCreateSurface has just pushed the single step of the list, so back() exists and relabelling
// its command is enough.
bool CConstructionSprite::SetCreatePixelOnlySurface(int32_t w, int32_t h) {
    SetCreateSurface(w, h);
    m_list.steps.back().command = kStepCreatePixelOnlySurface;
    return true;
}

// The list is cleared before the name is checked, so a Build after a refused name finds no steps,
// keeps the old picture and returns true.
bool CConstructionSprite::SetCreateCGSurface(const std::string& name) {
    ClearProcesses();
    if (!ConstructionCGExists(name)) return false;
    CConstructionProcess step;
    step.SetCGName(name);
    AddProcess(step);
    return true;
}

// The position is dropped: a fill asked for at (10, 20) with size 30 x 40 is recorded as (0, 0,
// 30, 40).
bool CConstructionSprite::AddFillStep(int32_t, int32_t, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t) {
    CConstructionProcess step;
    step.SetFill(0, 0, w, h, r, g, b, false);
    AddProcess(step);
    return true;
}

bool CConstructionSprite::AddBlendFillStep(int32_t, int32_t, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                           int32_t, int32_t) {
    CConstructionProcess step;
    step.SetBlendFill(0, 0, w, h, r, g, b, 255, false);
    AddProcess(step);
    return true;
}

// This fill passes the caller's alpha on: a = 128 is recorded as 128, where the blend fill records
// 255.
bool CConstructionSprite::AddFillWithAlphaStep(int32_t, int32_t, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                               int32_t a, int32_t) {
    CConstructionProcess step;
    step.SetFillWithAlpha(0, 0, w, h, r, g, b, a, false);
    AddProcess(step);
    return true;
}

bool CConstructionSprite::AddGradientStep(int32_t, int32_t, int32_t w, int32_t h, int32_t r1, int32_t g1, int32_t b1,
                                          int32_t r2, int32_t g2, int32_t b2, int32_t) {
    CConstructionProcess step;
    step.SetGradient(0, 0, w, h, r1, g1, b1, r2, g2, b2, false);
    AddProcess(step);
    return true;
}

bool CConstructionSprite::AddDrawRectStep(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    CConstructionProcess step;
    step.SetDrawRect(x, y, w, h, r, g, b, 1, false, 0);
    AddProcess(step);
    return true;
}

// The name is checked when the step is recorded. A refused name leaves the earlier steps in place,
// unlike in SetCreateCGSurface.
bool CConstructionSprite::AddCopyCGStep(const std::string& name, int32_t, int32_t, int32_t w, int32_t h, int32_t,
                                        int32_t, int32_t sw, int32_t sh, int32_t) {
    if (!ConstructionCGExists(name)) return false;
    CConstructionProcess step;
    step.SetCopyCG(name, 0, 0, w, h, 0, 0, sw, sh, 1);
    AddProcess(step);
    return true;
}

bool CConstructionSprite::AddDrawLineWithAlphaStep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                                   int32_t b, int32_t) {
    CConstructionProcess step;
    step.SetDrawLineWithAlpha(x1, y1, x2, y2, r, g, b, 255, 1, false, 0);
    AddProcess(step);
    return true;
}

// Keeps y and drops x, and AddAlphaGradientStep2 does the reverse: a position of (5, 7) is
// recorded as (0, 7) here and as (5, 0) there.
bool CConstructionSprite::AddAlphaGradientStep(int32_t, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2,
                                               int32_t) {
    CConstructionProcess step;
    step.SetAlphaMapGradient(0, y, w, h, a1, a2, false);
    AddProcess(step);
    return true;
}

bool CConstructionSprite::AddAlphaGradientStep2(int32_t x, int32_t, int32_t w, int32_t h, int32_t a1, int32_t a2,
                                                int32_t) {
    CConstructionProcess step;
    step.SetAlphaMapGradient2(x, 0, w, h, a1, a2, false);
    AddProcess(step);
    return true;
}

// Overwrites out in both cases, so nothing of an earlier record stays in it. It is a copy;
// changing it does not change the list.
void CConstructionSprite::GetProcess(CConstructionProcess& out, int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < m_list.steps.size())
        out = m_list.steps[static_cast<size_t>(index)];
    else
        out = CConstructionProcess();
}

// The picture goes before the worker is asked, so a build that yields no surface leaves none on
// the bridge. The changed flag is set here too, since the old picture is gone whatever happens
// next.
bool CConstructionSprite::BeginBuild() {
    if (m_list.steps.empty()) return false;
    m_bridge.Clear();
    m_changed = true;
    return true;
}

bool CConstructionSprite::Build() {
    if (!BeginBuild()) return true;
    if (!m_worker) {
        common::TraceOutput(common::Cp932("【構築パーツ】構築ワーカーがありません。\n"));
        return false;
    }
    bool failed = false;
    const common::CInterfacePtr<ISurface> surface = m_worker->Construct(m_list, failed);
    if (surface.IsNull()) return false;
    m_bridge.SetEngineSurface(surface.Get());
    // The surface is already on the bridge, so a caller that gets false here still has the partial
    // picture showing.
    return !failed;
}

// True says that a surface was received or that the list was empty; a step that fails later on the
// worker's thread does not show in this result.
bool CConstructionSprite::BuildAsync() {
    if (!BeginBuild()) return true;
    if (!m_worker) {
        common::TraceOutput(common::Cp932("【構築パーツ】構築ワーカーがありません。\n"));
        return false;
    }
    const common::CInterfacePtr<ISurface> proxy = m_worker->StartConstruction(m_list);
    if (proxy.IsNull()) return false;
    m_bridge.SetEngineSurface(proxy.Get());
    return true;
}

// Zeros pass the test, and (0, 0, 0, 0) goes back to the whole picture. A refused call leaves the
// changed flag alone as well.
void CConstructionSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (x < 0 || y < 0 || w < 0 || h < 0) return;
    m_area = common::CRect(x, y, w, h);
    m_changed = true;
}

bool CConstructionSprite::Save(fileimage::CFileImageMaker& out) {
    WriteConstructionList(out, m_list);
    WriteArea(out, m_area);
    return true;
}

bool CConstructionSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    if (textureSuspend)
        SuspendTexture();
    else
        ResumeTexture();
    if (!ReadConstructionList(in, dataVersion, m_list)) return false;
    common::CRect area;
    if (!ReadArea(in, area)) return false;
    // A failed build does not fail the load: the steps stay in the list and can be built again.
    Build();
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    return true;
}

bool CConstructionSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("手順リスト"));
    const std::string inner = prefix + "*\t*\t";
    for (size_t i = 0; i < m_list.steps.size(); ++i) {
        w.WriteLine(common::FormatString(common::Cp932("*\t手順%d"), static_cast<int32_t>(i + 1)));
        m_list.steps[i].WriteText(inner, output);
    }
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CConstructionSprite::LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) {
    if (textureSuspend)
        SuspendTexture();
    else
        ResumeTexture();
    ClearProcesses();
    const common::CEXTreeReader steps(reader.GetTree(common::Cp932("手順リスト")));
    if (steps.Get()) {
        // Steps are taken in tree order; the number in a step's name is not read and does not
        // decide its place.
        for (int32_t i = 0, n = steps.CountTrees(); i < n; ++i) {
            CConstructionProcess step;
            step.ReadEX(dataVersion, common::CEXTreeReader(steps.GetTree(steps.GetTreeName(i))));
            m_list.steps.push_back(std::move(step));
        }
    }
    Build();
    common::CRect area;
    // A missing area resets to the whole picture, whereas one with a negative value, tested below,
    // keeps the area the sprite already had.
    if (!ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), area)) {
        m_area = common::CRect(0, 0, 0, 0);
        m_changed = true;
        return true;
    }
    if (area.position.x < 0 || area.position.y < 0 || area.size.width < 0 || area.size.height < 0) return true;
    m_area = area;
    m_changed = true;
    return true;
}

void CConstructionSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    if (m_bridge.EngineSprite()) out.push_back(m_bridge.EngineSprite());
}

}  // namespace partsengine
