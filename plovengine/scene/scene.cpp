#include "plovengine/scene/scene.h"

#include "foundation/common/codepage.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

CScene::CScene(ITimer* timer, common::CInterfacePtr<IGraphEngine> graphicsEngine, CGameTextureCache* textureCache,
               CResourceManager* resourceManager, thread::CJobThread* loaderThread)
    : m_timer(timer),
      m_graphicsEngine(std::move(graphicsEngine)),
      m_textureCache(textureCache),
      m_resourceManager(resourceManager),
      m_loaderThread(loaderThread),
      m_instances(loaderThread) {
    SetReportThread(std::this_thread::get_id());
}

CScene::~CScene() {
    m_graphicsEngine.Reset();
    if (m_loaderThread) m_loaderThread->WaitIdle();
    m_instances.Clear();
    // Jobs of this scene's instances may still run on the shared loader thread.
    if (m_loaderThread) m_loaderThread->WaitIdle();
}

int32_t CScene::StepClock() {
    const int32_t now = m_timer ? m_timer->GetTime() : 0;
    if (m_lastTime == 0 || now == m_lastTime) {
        m_elapsed = 1;
    } else {
        // Unsigned, so that a clock gone backwards counts as a long pause.
        const uint32_t diff = static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastTime);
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
    if (!jobs.empty()) m_loaderThread->PushRange(jobs);
    return true;
}

bool CScene::BuildView() { return true; }

bool CScene::Draw() { return true; }

bool CScene::SetDrawMode(int32_t mode) {
    m_drawMode = mode;
    return true;
}

}  // namespace plovengine
