// Every channel of the sound engine: a pool that owns them, a table of script handles, numbered
// multi-channel sets for one-shot sounds, and the sound files they load from.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/critical.h"
#include "sound/channel/soundchannel.h"
#include "sound/data/soundfiles.h"
#include "sound/output/soundbuffer.h"

namespace fenno {

class CVolumeChanger;

// One row of what the sound inspector shows.
struct SSoundChannelStatus {
    bool fromTable = false;
    int32_t number = 0;
    std::string name;
    int32_t group = 0;
    bool playing = false;
    float volume = 0.0f;
    int32_t position = 0;
    int32_t length = 0;
};

class CSoundChannelPool {
public:
    CSoundChannelPool() = default;
    ~CSoundChannelPool();
    CSoundChannelPool(const CSoundChannelPool&) = delete;
    CSoundChannelPool& operator=(const CSoundChannelPool&) = delete;

    // False when it has one already.
    bool SetFactory(ISoundBufferFactory* factory, ITimer* timer, std::shared_ptr<CThreadStepper> stepper);
    bool HasFactory() const { return m_factory.IsValid(); }
    // Null without a factory or when it makes no buffer.
    CSoundChannel* CreateChannel(uint8_t kind);
    // Stops, unloads and deletes it; the result of the unload.
    bool ReleaseChannel(CSoundChannel* channel);
    // Under the pool's lock, in creation order.
    void ForEachChannel(const std::function<void(CSoundChannel*)>& callback);

private:
    common::CInterfacePtr<ISoundBufferFactory> m_factory;
    ITimer* m_timer = nullptr;
    std::shared_ptr<CThreadStepper> m_stepper;
    thread::CCriticalObject<std::list<std::unique_ptr<CSoundChannel>>> m_channels;
};

// The smallest number in [first, end) that the test does not find taken; 0 when none.
int32_t FindFreeNumber(int32_t first, int32_t end, const std::function<bool(int32_t)>& taken);

class CSoundChannelTable {
public:
    explicit CSoundChannelTable(CSoundChannelPool* pool) : m_pool(pool) {}
    // Nothing is entered when no channel could be made.
    CSoundChannel* GetOrCreateChannel(int32_t handle, uint8_t kind);
    CSoundChannel* Find(int32_t handle);
    bool ReleaseChannel(int32_t handle);
    int32_t FindFreeNumber(int32_t first, int32_t end);
    void CollectStatus(std::vector<SSoundChannelStatus>& out);
    // Forgets the entries (the pool owns the channels).
    void Clear();

private:
    CSoundChannelPool* m_pool;
    thread::CCriticalObject<std::unordered_map<int32_t, CSoundChannel*>> m_channels;
};

class CMultiChannelSet {
public:
    CMultiChannelSet(CSoundChannelPool* pool, int32_t replayGuardMs, bool allowDuplicates)
        : m_pool(pool), m_replayGuard(replayGuardMs), m_allowDuplicates(allowDuplicates) {}
    ~CMultiChannelSet() { FreeAllChannels(); }
    CMultiChannelSet(const CMultiChannelSet&) = delete;
    CMultiChannelSet& operator=(const CMultiChannelSet&) = delete;

    void Configure(int32_t replayGuardMs, bool allowDuplicates) {
        m_replayGuard = replayGuardMs;
        m_allowDuplicates = allowDuplicates;
    }
    // The channel to play the sound on; null while the same sound is still within the replay
    // guard, or when no channel can be made.
    CSoundChannel* GetChannelForName(const std::string& name);
    CSoundChannel* GetChannelForKey(uintptr_t key);
    // Gives every channel that is not playing back to the pool, except `keep`.
    void Purge(CSoundChannel* keep);
    void FreeAllChannels();
    bool IsPlaying() const;
    void CollectStatus(int32_t number, std::vector<SSoundChannelStatus>& out) const;

private:
    template <class Map, class Key>
    CSoundChannel* GetChannel(Map& map, const Key& key);

    CSoundChannelPool* m_pool;
    int32_t m_replayGuard;
    bool m_allowDuplicates;
    std::multimap<std::string, CSoundChannel*> m_byName;
    std::multimap<uintptr_t, CSoundChannel*> m_byKey;
};

class CMultiChannelSetTable {
public:
    explicit CMultiChannelSetTable(CSoundChannelPool* pool) : m_pool(pool) {}
    ~CMultiChannelSetTable();

    // With the table's section held (GetSection).
    CMultiChannelSet* GetOrCreateSet(int32_t number);
    const thread::CCriticalSection& GetSection() const { return m_sets.GetSection(); }

    bool ConfigureSet(int32_t number, int32_t replayGuardMs, bool allowDuplicates);
    CSoundChannel* GetChannelInSet(int32_t number, uintptr_t key);
    bool ReleaseSet(int32_t number);
    bool IsSetPlaying(int32_t number);
    bool HasSet(int32_t number);
    int32_t FindFreeNumber(int32_t first, int32_t end);
    void CollectStatus(std::vector<SSoundChannelStatus>& out);
    void Clear();

private:
    CSoundChannelPool* m_pool;
    // Ordered by number, so the inspector lists sets in order.
    thread::CCriticalObject<std::map<int32_t, std::unique_ptr<CMultiChannelSet>>> m_sets;
    int32_t m_replayGuard = 0;
    bool m_allowDuplicates = true;
};

class CSoundChannelManager {
public:
    explicit CSoundChannelManager(CVolumeChanger* changer) : m_changer(changer) {}
    ~CSoundChannelManager();
    CSoundChannelManager(const CSoundChannelManager&) = delete;
    CSoundChannelManager& operator=(const CSoundChannelManager&) = delete;

    // Sound files first; then the pool gets the factory (and the stepper of a stepped device).
    bool Init(ISoundBufferFactory* factory, ITimer* timer);

    bool LoadChannel(int32_t handle, const std::string& name, const std::string& filterName, bool streaming);
    bool LoadChannelByName(CSoundChannel* channel, const std::string& name, const std::string& filterName);
    bool LoadChannelFromMemory(int32_t handle, const void* data, uint32_t size, int32_t group);
    bool PlayByNameInSet(int32_t set, const std::string& name, const std::string& filterName);
    bool PlayInSet(int32_t set, const void* data, int32_t size, int32_t startMs);

    bool HasChannel(int32_t handle) { return m_table.Find(handle) != nullptr; }
    bool Play(int32_t handle);
    bool Stop(int32_t handle);
    bool IsPlaying(int32_t handle);
    int32_t GetLoopCount(int32_t handle);
    bool Pause(int32_t handle);
    bool Resume(int32_t handle);
    bool IsPaused(int32_t handle);
    bool Fade(int32_t handle, int32_t durationMs, float volume, bool stopAtEnd, int32_t type);
    bool StopFade(int32_t handle);
    bool IsFading(int32_t handle);
    bool Seek(int32_t handle, int32_t ms);
    int32_t GetPosition(int32_t handle);
    int32_t GetLength(int32_t handle);
    int32_t GetGroup(int32_t handle);

    CSoundFiles& Files() { return m_files; }
    CSoundChannelPool& Pool() { return m_pool; }
    CSoundChannelTable& Table() { return m_table; }
    CMultiChannelSetTable& Sets() { return m_sets; }

    void CollectStatus(std::vector<SSoundChannelStatus>& out);

private:
    // The computed volume at once (duration 0, no stop, linear).
    void ApplyVolume(CSoundChannel* channel);
    // A sound whose bytes were found but cannot be played: its name and why, once per name.
    void TellUnplayable(const std::string& name, const std::string& why);
    // A name no archive or folder holds (a misspelt name plays nothing): once per name.
    void TellMissing(const std::string& name);

    CSoundFiles m_files;
    CSoundChannelPool m_pool;
    CSoundChannelTable m_table{&m_pool};
    CMultiChannelSetTable m_sets{&m_pool};
    CVolumeChanger* m_changer;
    bool m_initialised = false;
    std::set<std::string> m_toldUnplayable;  // names told of, missing or unplayable
};

}  // namespace fenno
