// The one sound engine of the runner: volume groups and their saved settings, the output device
// that makes sound buffers, and the channel manager. The component registry makes it, the
// engine start initialises it, and the finaliser it registers with the main system tears it
// down when the VM's run ends.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/endstores.h"
#include "sound/engine/channelmanager.h"
#include "sound/output/soundbuffer.h"
#include "sound/volume/volume.h"

namespace fenno {

class IFinalizable {
public:
    virtual bool Finalize() = 0;
    virtual ~IFinalizable() = default;
};

class CFennoSoundEngine final : public IFinalizable {
public:
    CFennoSoundEngine();
    ~CFennoSoundEngine() override;
    CFennoSoundEngine(const CFennoSoundEngine&) = delete;
    CFennoSoundEngine& operator=(const CFennoSoundEngine&) = delete;

    // Once per start; true again when it succeeded before, false for good after Finalize or
    // after a start that found no timer.
    bool Init();
    // The teardown, after which Init always fails.
    bool Finalize() override;
    // Stops every channel and saves Volume.sav (its result); also run by the destructor.
    bool Teardown();
    // Saves Volume.sav as the teardown would, touching nothing else: for a game that ends without
    // its teardown. True when there is nothing to save.
    bool SaveVolumes();

    // Makes a streaming channel for the handle when it has none.
    bool SetLoopCount(int32_t handle, int32_t count);
    void SetPlayInBackground(bool on);
    void SetWindowActive(bool active);
    bool GetPlayInBackground() const { return m_playInBackground; }
    bool IsWindowActive() const { return m_windowActive; }
    bool IsInitialised() const { return m_initialised; }

    // Null before the start and after the teardown.
    CSoundChannelManager* GetChannelManager() const { return m_channels.get(); }
    CVolumeChanger* GetVolumeChanger() const { return m_changer.get(); }
    IVolumeValancer* GetVolumeManager() { return &m_volumes; }
    IGroupTree* GetGroupTree() { return &m_groupTree; }
    // The device's factory; empty before the start and after the teardown.
    ISoundBufferFactory* GetBufferFactory() const { return m_factory.Get(); }

private:
    // What the engine registers with the main system's end-of-run list: when the list lets go of
    // it, the engine is finalised, once. It is counted (the engine holds one reference), so that
    // an engine deleted while the list still holds it leaves the list a harmless object rather
    // than a dangling one.
    class CFinalizer final : public IInterface {
    public:
        explicit CFinalizer(CFennoSoundEngine* engine) : m_engine(engine) {}
        int32_t AddRef() override { return m_count.fetch_add(1) + 1; }
        int32_t Release() override;
        // The engine's own release, at its destruction: nothing is finalised any more.
        void Detach();

    private:
        ~CFinalizer() = default;
        std::atomic<int32_t> m_count{1};
        std::atomic<CFennoSoundEngine*> m_engine;
    };

    bool SetUpVolumeGroups();
    bool CreateChannelManager(ITimer* timer);

    bool m_initialised = false;
    bool m_finalised = false;
    bool m_initialising = false;
    bool m_playInBackground = true;
    bool m_windowActive = true;
    bool m_volumesSetUp = false;
    CSoundVolumeManager m_volumes;
    CGroupTree m_groupTree;
    common::CInterfacePtr<ISoundBufferFactory> m_factory;
    std::unique_ptr<CVolumeChanger> m_changer;
    std::unique_ptr<CSoundChannelManager> m_channels;
    CFinalizer* m_finalizer;
    // Joined while the volumes are the player's (read at set-up); last, so it leaves first.
    endstore::CEntry m_volumesStore;
};

// The component registry's step: deletes any engine there is, empties the status list and
// makes a new one. Always true.
bool CreateSoundEngine();
// The registry's teardown: deletes the engine (running its teardown) and empties the status list.
void DestroySoundEngine();
// Null before CreateSoundEngine and after DestroySoundEngine.
CFennoSoundEngine* GetSoundEngine();
// The main system's engine start: Init of the engine; false without one. The caller reports a
// failure ("サウンドエンジンの初期化に失敗しました。").
bool InitSoundEngine();
// The main window's activation; nothing without an engine.
void SetSoundWindowActive(bool active);
// Headless runs: mixes what the installed clock has passed and runs the stepped threads.
void PumpSoundOutput();

// The sound inspector's list: the channel table's channels, then the sets'.
void CollectSoundStatus();
std::vector<SSoundChannelStatus>& GetSoundStatusList();
void FreeSoundStatusList();

}  // namespace fenno
