/*
 * Drives a scene through its frame: BuildModels takes the time step and moves the instances on,
 * then BuildView and Draw pass the result to the renderer. BuildView uses the step BuildModels
 * stored, so the model build comes first. The renderer exists while there is an engine, a draw
 * mode above 0 and no suspension; without it both view calls succeed and do nothing. The last
 * functions turn pixels into world rays and back, using the camera, the projection and the size of
 * the view.
 */
#include "plovengine/scene/scene.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/renderer.h"

namespace plovengine {

// The instances get the address of m_collision, which is declared before them and so already
// constructed. The loader thread may be null; the code below tests for that.
CScene::CScene(ITimer* timer, common::CInterfacePtr<IGraphEngine> graphicsEngine, CGameTextureCache* textureCache,
               CResourceManager* resourceManager, thread::CJobThread* loaderThread)
    : m_timer(timer),
      m_graphicsEngine(std::move(graphicsEngine)),
      m_textureCache(textureCache),
      m_resourceManager(resourceManager),
      m_loaderThread(loaderThread),
      m_instances(loaderThread, &m_collision) {
    // The same size as the view rectangle's default, then near plane, far plane and field of view.
    m_projection.Set(1280, 720, 10.0f, 70.0f, 45.0f);
    SetReportThread(std::this_thread::get_id());
}

// Order matters. The renderer goes first because its views hold draw objects of the instances'
// models. The first wait lets running loads finish before the instances they work on are cleared;
// clearing can queue new collision jobs, which is why there is a second wait.
CScene::~CScene() {
    m_renderer.reset();
    m_graphicsEngine.Reset();
    if (m_loaderThread) m_loaderThread->WaitIdle();
    m_instances.Clear();
    m_collision.Clear();
    // Jobs of this scene's instances (loads, collision rebuilds) may still run on the shared
    // loader thread.
    if (m_loaderThread) m_loaderThread->WaitIdle();
}

// Every call moves m_lastTime on, so a second call in the same frame would take part of the next
// step. A last time of 0 means no reading yet. From 1000, a reading of 1016 gives 16, 1500 gives
// 100, and 990 wraps to a huge unsigned value and also gives 100.
int32_t CScene::StepClock() {
    const int32_t now = m_timer ? m_timer->GetTime() : 0;
    if (m_lastTime == 0 || now == m_lastTime) {
        m_elapsed = 1;
    } else {
        // Unsigned, so that a clock gone backwards counts as a long pause.
        const uint32_t diff = static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastTime);
        // Compared before the cast: a difference above the int32_t range would turn negative and
        // slip under the limit.
        m_elapsed = diff > static_cast<uint32_t>(kMaxStep) ? kMaxStep : static_cast<int32_t>(diff);
    }
    m_lastTime = now;
    return m_elapsed;
}

bool CScene::BuildModels() {
    StepClock();
    // The scope's end shows this step's failures and what the loader thread reported meanwhile.
    CReportScope scope;
    const bool stepped = m_instances.StepAll(m_elapsed, m_speed);
    if (!stepped) ReportError(common::Cp932("モデルのビルドに失敗しました"));
    return stepped;
}

// False also when the instance is there but refuses the name.
bool CScene::SetInstanceData(int32_t k, const std::string& name) {
    CInstance* instance = m_instances.GetRaw(k);
    return instance && instance->SetDataName(name, m_textureCache, m_resourceManager);
}

bool CScene::SetInstanceDataBatch(const std::vector<SDataName>& names) {
    std::vector<IWorkerThread*> jobs;
    for (const SDataName& entry : names)
        if (CInstance* instance = m_instances.GetRaw(entry.instance)) {
            // Without thread loading the names load at once, as a single name does.
            if (!instance->GetThreadLoading() || !m_loaderThread)
                instance->SetDataName(entry.name, m_textureCache, m_resourceManager);
            else if (IWorkerThread* job = instance->SetDataNameForBatch(entry.name, m_textureCache, m_resourceManager))
                jobs.push_back(job);
        }
    // A job got into the list only with a loader thread present, so the pointer needs no test
    // here.
    if (!jobs.empty()) m_loaderThread->PushRange(jobs);
    return true;
}

bool CScene::BuildView() {
    if (!m_renderer || m_suspended) return true;
    CReportScope scope;
    std::vector<std::string> reports;
    bool built = false;
    {
        // The capture holds the build's reports back so that they can be compared with earlier
        // failures. Its block ends before ReportError is called below, so those calls are not
        // captured again.
        CReportCapture capture;
        built = m_renderer->BuildView(m_elapsed);
        reports = capture.Take();
    }
    if (built) {
        // After a success the same failure counts as news again.
        m_toldBuildFailures.clear();
    } else {
        reports.push_back(common::Cp932("ビューのビルドに失敗しました"));
        // The joined text is the key. If A fails, then B, then A again, the third is silent
        // because both are remembered until a build succeeds.
        std::string cause;
        for (const std::string& text : reports) cause += text + "\n";
        // A target or texture the device refuses fails every frame's build: one notice, not one a frame.
        if (std::find(m_toldBuildFailures.begin(), m_toldBuildFailures.end(), cause) != m_toldBuildFailures.end())
            return false;
        m_toldBuildFailures.push_back(std::move(cause));
    }
    // Runs after a successful build too, so reports made along the way are still shown.
    for (const std::string& text : reports) ReportError(text);
    return built;
}

bool CScene::Draw() {
    if (!m_renderer || m_suspended || !m_drawEnabled) return true;
    CReportScope scope;
    if (m_renderer->DrawFrame()) return true;
    // Told once: a frame that fails now fails every frame, and each failure would be a dialog.
    m_drawEnabled = false;
    ReportError(common::Cp932("ビューの描画に失敗しました"));
    return false;
}

bool CScene::SetDrawMode(int32_t mode) {
    m_drawMode = mode;
    // The mode is already stored, so a failed start can be tried again when an engine arrives, and
    // a suspended scene gets its renderer on resuming.
    if (mode <= 0) {
        m_renderer.reset();
        return true;
    }
    return m_suspended || CreateRenderer();
}

bool CScene::CreateRenderer() {
    if (m_renderer || !m_graphicsEngine.Get()) return true;
    // Kept local until Init succeeds, so a renderer that could not start is not left in
    // m_renderer.
    auto renderer = std::make_unique<CRenderer>();
    if (!renderer->Init(this, m_graphicsEngine)) return false;
    renderer->SetThreadLoading(GetThreadLoading());
    m_renderer = std::move(renderer);
    return true;
}

bool CScene::IsLoading() const {
    if (m_instances.IsLoading()) return true;
    if (!m_renderer) return false;
    if (m_renderer->GetViews().IsLoading() || !m_renderer->GetSurfaceTextures().AreAllTexturesCreated()) return true;
    // A finished load still counts as loading until the views have caught up with the instances.
    // While suspended there is no renderer, so just the instances' own loads hold Resume back.
    return !m_renderer->GetViews().MatchesInstances(m_instances);
}

void CScene::SetGraphicsEngine(common::CInterfacePtr<IGraphEngine> engine) {
    // Compared before the move replaces the old pointer. After ReleaseGraphicsEngine the old one
    // is null, so even the same engine coming back counts as new and starts the renderer again.
    const bool same = engine.Get() == m_graphicsEngine.Get();
    m_graphicsEngine = std::move(engine);
    if (m_renderer && !same && !m_renderer->Init(this, m_graphicsEngine)) m_renderer.reset();
    // Also reached when Init has just failed above: a fresh renderer gets one try.
    if (!m_renderer && m_drawMode > 0) SetDrawMode(m_drawMode);
}

void CScene::SetThreadLoading(bool on) {
    m_instances.SetThreadLoading(on);
    if (m_renderer) m_renderer->SetThreadLoading(on);
}

void CScene::ReleaseGraphicsEngine() {
    // The renderer's device objects go with the engine; it starts again when the engine is back.
    if (m_renderer) m_renderer->Reset();
    m_graphicsEngine.Reset();
}

}  // namespace plovengine

namespace plovengine {

bool CScene::ScreenPointToRay(const common::CPoint& pixel, math3d::S3D& nearPoint, math3d::S3D& farPoint) const {
    const int32_t width = m_viewRect.size.width, height = m_viewRect.size.height;
    // Pixels count from the view's own top left corner. This also turns away a view of zero size
    // before the divisions.
    if (pixel.x < 0 || pixel.x >= width || pixel.y < 0 || pixel.y >= height) return false;
    // Maps pixels to -1 to 1, with y turned upwards: in a 1280 by 720 view, pixel (320, 180) gives
    // (-0.5, 0.5).
    const float nx = static_cast<float>(pixel.x) * 2.0f / static_cast<float>(width) - 1.0f;
    const float ny = 1.0f - static_cast<float>(pixel.y) * 2.0f / static_cast<float>(height);
    math3d::SMatrix inverseProjection, cameraToWorld, m;
    m_projection.matrix.Inverse(inverseProjection);
    const math3d::S3D& p = m_camera.position;
    // Turning and then moving to the camera's position undoes the view matrix, so no general
    // inverse is needed for it.
    math3d::SMatrix::Multiply(cameraToWorld, GetInverseRotationMatrix(m_camera),
                              math3d::MakeTranslationMatrix(p.x, p.y, p.z));
    math3d::SMatrix::Multiply(m, inverseProjection, cameraToWorld);
    // Depth 1 is the far plane and 0 the near plane.
    farPoint = math3d::S3D{nx, ny, 1}.TransformCoord(m);
    nearPoint = math3d::S3D{nx, ny, 0}.TransformCoord(m);
    return true;
}

bool CScene::WorldToScreen(const math3d::S3D& p, common::CPoint& pixel) const {
    SFrustum frustum;
    frustum.Build(m_camera, m_projection);
    // Tested before projecting, because the perspective divide can bring a point behind the camera
    // into the -1 to 1 range.
    if (!frustum.Contains(p)) return false;
    math3d::SMatrix m;
    math3d::SMatrix::Multiply(m, GetViewMatrix(m_camera), m_projection.matrix);
    const math3d::S3D v = p.TransformCoord(m);
    // Written as a negated range so that a NaN fails too.
    if (!(v.x >= -1.0f && v.x < 1.0f && v.y >= -1.0f && v.y < 1.0f)) return false;
    const int32_t width = m_viewRect.size.width, height = m_viewRect.size.height;
    // In range by the test above, so the conversions are defined.
    const auto x = static_cast<int32_t>((v.x * 0.5f + 0.5f) * static_cast<float>(width));
    const auto y = static_cast<int32_t>((v.y * -0.5f + 0.5f) * static_cast<float>(height));
    // A y of exactly -1 gives row 720 of 720, which the clamp brings to 719. The inner max keeps
    // the upper bound from falling below 0 for an empty view, which std::clamp does not allow.
    pixel = common::CPoint(std::clamp(x, 0, std::max(width - 1, 0)), std::clamp(y, 0, std::max(height - 1, 0)));
    return true;
}

bool CScene::ScreenPointToInstance(int32_t k, const common::CPoint& pixel, math3d::S3D& hit) const {
    math3d::S3D nearPoint, farPoint;
    if (!ScreenPointToRay(pixel, nearPoint, farPoint)) return false;
    const CInstance* instance = m_instances.GetRaw(k);
    if (!instance) return false;
    const common::CInterfacePtr<CPolyData> model = instance->GetPolyData();
    if (!model.Get()) return false;
    const math3d::SMatrix world = instance->GetWorldMatrix();
    math3d::SMatrix toModel, depth;
    world.Inverse(toModel);
    // World then view: takes points of the model straight into camera space for the intersection.
    math3d::SMatrix::Multiply(depth, world, GetViewMatrix(m_camera));
    math3d::S3D local;
    if (!model->GetHeightMap().IntersectRay(nearPoint.TransformCoord(toModel), farPoint.TransformCoord(toModel), depth,
                                            local))
        return false;
    // hit is written on success alone; on a miss the caller's value stays.
    hit = local.TransformCoord(world);
    return true;
}

}  // namespace plovengine
