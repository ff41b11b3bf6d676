#include "sound/engine/soundengine.h"

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "sound/output/directsound.h"

namespace fenno {
namespace {

// Main thread only, like every user of the engine.
CFennoSoundEngine* g_engine = nullptr;
std::vector<SSoundChannelStatus> g_status;

template <class T>
T* Query(IMainSystem* mainSystem, const common::GUID& iid) {
    return static_cast<T*>(mainSystem->QueryInterface(&iid));
}

}  // namespace

int32_t CFennoSoundEngine::CFinalizer::Release() {
    const int32_t n = m_count.fetch_sub(1) - 1;
    // Back to the engine's own reference: the list let it go.
    if (n == 1) {
        if (CFennoSoundEngine* engine = m_engine.exchange(nullptr)) engine->Finalize();
    }
    if (n == 0) delete this;
    return n;
}

void CFennoSoundEngine::CFinalizer::Detach() {
    m_engine.store(nullptr);
    Release();
}

CFennoSoundEngine::CFennoSoundEngine() : m_finalizer(new CFinalizer(this)) {}

CFennoSoundEngine::~CFennoSoundEngine() {
    Teardown();
    m_finalizer->Detach();
}

bool CFennoSoundEngine::Init() {
    if (m_finalised) return false;
    if (m_initialised) return true;
    if (m_initialising) return false;
    m_initialising = true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) {
        Teardown();
        return false;
    }
    // Without the timer nothing can be timed: the start fails for good.
    auto* timer = Query<ITimer>(mainSystem, iid::ITimer);
    if (!timer) return false;
    if (!SetUpVolumeGroups()) {
        Teardown();
        return false;
    }
    m_factory = CreateSoundBufferFactory();
    if (!m_factory.IsValid() || !CreateChannelManager(timer)) {
        Teardown();
        return false;
    }
    auto* callbacks = Query<ISetCallback>(mainSystem, iid::ISetCallback);
    if (!callbacks) {
        Teardown();
        return false;
    }
    callbacks->SetCallback(m_finalizer);
    m_initialised = true;
    m_initialising = false;
    return true;
}

bool CFennoSoundEngine::SetUpVolumeGroups() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    auto* readers = mainSystem ? Query<IEXReaderList>(mainSystem, iid::IEXReaderList) : nullptr;
    if (!readers) return false;
    // The main system hands out the reader list with a reference of the caller's own.
    m_groupTree.SetReaderList(common::CInterfacePtr<IEXReaderList>(readers));
    m_volumes.SetGroupTree(&m_groupTree);
    m_volumes.SetDefaultsFromGroupTree();
    m_volumesSetUp = true;
    m_volumes.Load();
    m_volumes.SetGroupCount(m_groupTree.GetGroupCount());
    m_volumesStore.Join(
        "the volumes", endstore::EOrder::kVolumes,
        [](void* engine) { return static_cast<CFennoSoundEngine*>(engine)->SaveVolumes(); }, this);
    return true;
}

bool CFennoSoundEngine::CreateChannelManager(ITimer* timer) {
    m_channels.reset();
    m_changer = std::make_unique<CVolumeChanger>(m_playInBackground, m_windowActive);
    m_changer->SetGroupTree(&m_groupTree);
    m_channels = std::make_unique<CSoundChannelManager>(m_changer.get());
    if (!m_channels->Init(m_factory.Get(), timer)) return false;
    for (int32_t i = 0; i < m_volumes.GetGroupCount(); ++i) {
        m_changer->OnVolumeChanged(i, m_volumes.GetVolume(i));
        m_changer->OnMuteChanged(i, m_volumes.GetMute(i));
    }
    m_volumes.AddListener(m_changer.get());
    return true;
}

bool CFennoSoundEngine::Teardown() {
    m_channels.reset();
    m_changer.reset();
    m_factory.Reset();
    m_groupTree.ReleaseReaderList();
    m_volumes.ClearListeners();
    // An engine that never read the settings has none of its own: saving its defaults would
    // overwrite the player's file. Once saved they are the player's file: the destructor after a
    // finalise writes nothing again (twice, a save folder that refuses writes told it twice, the
    // second time after the window had gone).
    // Written as the end's walk writes it: a failure joins the end's one notice.
    const bool saved = m_volumesStore.Joined() ? endstore::SaveNow(m_volumesStore) : SaveVolumes();
    m_volumesStore.Leave();
    m_volumesSetUp = false;
    m_initialised = false;
    return saved;
}

bool CFennoSoundEngine::SaveVolumes() { return !m_volumesSetUp || m_volumes.Save(); }

bool CFennoSoundEngine::Finalize() {
    const bool result = Teardown();
    m_finalised = true;
    return result;
}

bool CFennoSoundEngine::SetLoopCount(int32_t handle, int32_t count) {
    if (!m_channels) return false;
    CSoundChannel* channel = m_channels->Table().GetOrCreateChannel(handle, kChannelStreaming);
    return channel && channel->GetBuffer()->SetLoopCount(count);
}

void CFennoSoundEngine::SetPlayInBackground(bool on) {
    if (on == m_playInBackground) return;
    m_playInBackground = on;
    if (m_changer) {
        m_changer->SetPlayInBackground(on);
        m_changer->ReapplyAll();
    }
}

void CFennoSoundEngine::SetWindowActive(bool active) {
    if (active == m_windowActive) return;
    m_windowActive = active;
    if (m_changer) {
        m_changer->SetWindowActive(active);
        m_changer->ReapplyAll();
    }
}

bool CreateSoundEngine() {
    delete g_engine;
    g_engine = nullptr;
    FreeSoundStatusList();
    g_engine = new CFennoSoundEngine();
    return true;
}

void DestroySoundEngine() {
    delete g_engine;
    g_engine = nullptr;
    FreeSoundStatusList();
}

CFennoSoundEngine* GetSoundEngine() { return g_engine; }

bool InitSoundEngine() { return g_engine && g_engine->Init(); }

void SetSoundWindowActive(bool active) {
    if (g_engine) g_engine->SetWindowActive(active);
}

void PumpSoundOutput() {
    if (!g_engine) return;
    if (auto* device = dynamic_cast<CDirectSound*>(g_engine->GetBufferFactory())) device->Pump();
}

void CollectSoundStatus() {
    CSoundChannelManager* channels = g_engine ? g_engine->GetChannelManager() : nullptr;
    if (!channels) return;
    g_status.clear();
    channels->CollectStatus(g_status);
}

std::vector<SSoundChannelStatus>& GetSoundStatusList() { return g_status; }

void FreeSoundStatusList() { std::vector<SSoundChannelStatus>().swap(g_status); }

}  // namespace fenno
