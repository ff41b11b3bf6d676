/*
 * Turns requests to load, play and fade sounds into channels that a single pool owns, while the
 * handle table and the numbered sets keep only raw pointers to them. A request finds or makes its
 * channel, loads the sound data, sets group and volume, then plays. Whoever drops a pointer for
 * good hands the channel back through the pool's ReleaseChannel, which deletes it. Locks nest in
 * one order, the table's or the sets' section first and the pool's inside it. Init must succeed
 * before channels can be made, since the pool returns null without a factory.
 */
#include "sound/engine/channelmanager.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "sound/output/directsound.h"
#include "sound/volume/volume.h"

namespace fenno {

// ---- pool

CSoundChannelPool::~CSoundChannelPool() {
    {
        // The inner scope ends the lock before the factory is let go, and the channels with their
        // buffers are gone before the factory that made them.
        thread::CCriticalLock lock(m_channels.GetSection());
        for (auto& channel : m_channels.Get()) channel->StopAndUnload();
        m_channels.Get().clear();
    }
    m_factory.Reset();
}

bool CSoundChannelPool::SetFactory(ISoundBufferFactory* factory, ITimer* timer,
                                   std::shared_ptr<CThreadStepper> stepper) {
    // The factory can be set once only, so the timer and stepper given with it stay the same for
    // every channel the pool makes.
    if (m_factory.IsValid()) return false;
    m_factory.SetInterface(factory);
    m_timer = timer;
    m_stepper = std::move(stepper);
    return true;
}

// The buffer is made outside the lock, which covers only the insertion into the list. The returned
// pointer stays valid until ReleaseChannel or the pool's destruction, because the list holds the
// channel by unique_ptr.
CSoundChannel* CSoundChannelPool::CreateChannel(uint8_t kind) {
    if (!m_factory.IsValid()) return nullptr;
    common::CInterfacePtr<ISoundBuffer> buffer(m_factory->CreateBuffer(kind == kChannelStreaming));
    if (!buffer.IsValid()) return nullptr;
    auto channel = std::make_unique<CSoundChannel>(std::move(buffer), m_timer, kind, m_stepper);
    // Taken before the move below, which leaves the unique_ptr empty.
    CSoundChannel* raw = channel.get();
    thread::CCriticalLock lock(m_channels.GetSection());
    m_channels.Get().push_back(std::move(channel));
    return raw;
}

// The pointer is dead afterwards, so a caller that keeps it in a map must remove that entry too.
// The unload result is stored first because remove_if deletes the channel.
bool CSoundChannelPool::ReleaseChannel(CSoundChannel* channel) {
    if (!channel) return false;
    thread::CCriticalLock lock(m_channels.GetSection());
    const bool unloaded = channel->StopAndUnload();
    auto& list = m_channels.Get();
    list.remove_if([channel](const std::unique_ptr<CSoundChannel>& c) { return c.get() == channel; });
    return unloaded;
}

// The callback runs with the pool's section held and must not release the channel it is given, as
// that would erase the list node the loop stands on. Calling into the table or the sets from it
// would also reverse the usual lock order.
void CSoundChannelPool::ForEachChannel(const std::function<void(CSoundChannel*)>& callback) {
    thread::CCriticalLock lock(m_channels.GetSection());
    for (auto& channel : m_channels.Get()) callback(channel.get());
}

// With 1 and 2 taken, the range 1 to 5 gives 3; with 1 to 4 all taken, or an empty range, it gives
// 0. A caller can tell "none" from a free number only if its range leaves out 0.
int32_t FindFreeNumber(int32_t first, int32_t end, const std::function<bool(int32_t)>& taken) {
    for (int64_t n = first; n < end; ++n)
        if (!taken(static_cast<int32_t>(n))) return static_cast<int32_t>(n);
    return 0;
}

namespace {

// Takes a snapshot by value, so the row stays usable after the channel is deleted. The number is a
// handle for table rows and a set number for set rows, so several set rows may share one.
SSoundChannelStatus StatusOf(bool fromTable, int32_t number, CSoundChannel* channel) {
    ISoundBuffer* buffer = channel->GetBuffer();
    SSoundChannelStatus s;
    s.fromTable = fromTable;
    s.number = number;
    s.name = channel->GetName();
    s.group = channel->GetGroup();
    s.playing = buffer->IsPlaying();
    s.volume = buffer->GetVolume();
    s.position = buffer->GetPosition();
    s.length = buffer->GetLength();
    return s;
}

}  // namespace

// ---- channel table

CSoundChannel* CSoundChannelTable::GetOrCreateChannel(int32_t handle, uint8_t kind) {
    // Held over both the search and the insertion, so that two callers with the same new handle
    // cannot each make a channel.
    thread::CCriticalLock lock(m_channels.GetSection());
    auto& map = m_channels.Get();
    auto it = map.find(handle);
    // An existing channel is returned whatever its kind; the kind argument counts only when one is
    // made.
    if (it != map.end()) return it->second;
    CSoundChannel* channel = m_pool->CreateChannel(kind);
    if (channel) map.emplace(handle, channel);
    return channel;
}

CSoundChannel* CSoundChannelTable::Find(int32_t handle) {
    thread::CCriticalLock lock(m_channels.GetSection());
    auto it = m_channels.Get().find(handle);
    return it == m_channels.Get().end() ? nullptr : it->second;
}

// The entry is erased before the pool deletes the channel, so Find cannot hand out a pointer to a
// deleted one. The table's lock is already released when the pool is called.
bool CSoundChannelTable::ReleaseChannel(int32_t handle) {
    CSoundChannel* channel = nullptr;
    {
        thread::CCriticalLock lock(m_channels.GetSection());
        auto it = m_channels.Get().find(handle);
        if (it == m_channels.Get().end()) return false;
        channel = it->second;
        m_channels.Get().erase(it);
    }
    return m_pool->ReleaseChannel(channel);
}

int32_t CSoundChannelTable::FindFreeNumber(int32_t first, int32_t end) {
    thread::CCriticalLock lock(m_channels.GetSection());
    const auto& map = m_channels.Get();
    // The qualifier is needed, because inside the class the member of the same name hides the free
    // function.
    return fenno::FindFreeNumber(first, end, [&](int32_t n) { return map.count(n) != 0; });
}

void CSoundChannelTable::CollectStatus(std::vector<SSoundChannelStatus>& out) {
    thread::CCriticalLock lock(m_channels.GetSection());
    // Rows are appended without clearing the list, and in no fixed order, since the map is
    // unordered.
    for (const auto& [handle, channel] : m_channels.Get()) out.push_back(StatusOf(true, handle, channel));
}

void CSoundChannelTable::Clear() {
    thread::CCriticalLock lock(m_channels.GetSection());
    m_channels.Get().clear();
}

// ---- sets

template <class Map, class Key>
CSoundChannel* CMultiChannelSet::GetChannel(Map& map, const Key& key) {
    auto [first, last] = map.equal_range(key);
    if (first != last) {
        if (m_replayGuard > 0) {
            for (auto it = first; it != last; ++it) {
                ISoundBuffer* buffer = it->second->GetBuffer();
                // With a guard of 50, a playing copy at position 30 refuses the request and one at
                // 50 does not. Compared as unsigned, a negative position becomes huge and so never
                // counts as within the guard.
                if (buffer->IsPlaying() &&
                    static_cast<uint32_t>(buffer->GetPosition()) < static_cast<uint32_t>(m_replayGuard)) {
                    // Finished channels are given back even when the request is refused. This can
                    // erase entries from the map being walked, so the loop must not go on
                    // afterwards.
                    Purge(nullptr);
                    return nullptr;
                }
            }
        }
        if (!m_allowDuplicates) {
            // Several entries can exist if duplicates were allowed earlier; the first is the
            // oldest, as a multimap keeps equal keys in insertion order. It is passed to Purge as
            // the one to keep, since it may have finished playing and would otherwise be deleted
            // just before its reuse.
            CSoundChannel* reuse = first->second;
            Purge(reuse);
            reuse->GetBuffer()->Stop();
            return reuse;
        }
    }
    // A finished one-shot stays in its set until a later request: nothing in the set gives it back
    // at the moment it ends.
    Purge(nullptr);
    CSoundChannel* channel = m_pool->CreateChannel(kChannelWhole);
    if (!channel) return nullptr;
    map.emplace(key, channel);
    return channel;
}

CSoundChannel* CMultiChannelSet::GetChannelForName(const std::string& name) { return GetChannel(m_byName, name); }
CSoundChannel* CMultiChannelSet::GetChannelForKey(uintptr_t key) { return GetChannel(m_byKey, key); }

// Covers both maps, so a request by name also clears out finished sounds that were started by key.
// Paused or not, the test is only what the buffer answers to IsPlaying.
void CMultiChannelSet::Purge(CSoundChannel* keep) {
    auto purge = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->second != keep && !it->second->GetBuffer()->IsPlaying()) {
                m_pool->ReleaseChannel(it->second);
                // Erasing returns the next valid iterator; advancing the old one after the erase
                // would be undefined.
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    purge(m_byName);
    purge(m_byKey);
}

void CMultiChannelSet::FreeAllChannels() {
    for (auto& [name, channel] : m_byName) m_pool->ReleaseChannel(channel);
    for (auto& [key, channel] : m_byKey) m_pool->ReleaseChannel(channel);
    m_byName.clear();
    m_byKey.clear();
}

bool CMultiChannelSet::IsPlaying() const {
    for (const auto& [name, channel] : m_byName)
        if (channel->GetBuffer()->IsPlaying()) return true;
    for (const auto& [key, channel] : m_byKey)
        if (channel->GetBuffer()->IsPlaying()) return true;
    return false;
}

void CMultiChannelSet::CollectStatus(int32_t number, std::vector<SSoundChannelStatus>& out) const {
    for (const auto& [name, channel] : m_byName) out.push_back(StatusOf(false, number, channel));
    for (const auto& [key, channel] : m_byKey) out.push_back(StatusOf(false, number, channel));
}

CMultiChannelSetTable::~CMultiChannelSetTable() { Clear(); }

// Takes no lock itself, and a new set starts with the table's defaults: no replay guard and
// duplicates allowed.
CMultiChannelSet* CMultiChannelSetTable::GetOrCreateSet(int32_t number) {
    auto& map = m_sets.Get();
    auto it = map.find(number);
    if (it != map.end()) return it->second.get();
    auto set = std::make_unique<CMultiChannelSet>(m_pool, m_replayGuard, m_allowDuplicates);
    return map.emplace(number, std::move(set)).first->second.get();
}

// Makes the set if needed. Channels already playing are left alone; the new rules apply from the
// next request.
bool CMultiChannelSetTable::ConfigureSet(int32_t number, int32_t replayGuardMs, bool allowDuplicates) {
    thread::CCriticalLock lock(m_sets.GetSection());
    GetOrCreateSet(number)->Configure(replayGuardMs, allowDuplicates);
    return true;
}

CSoundChannel* CMultiChannelSetTable::GetChannelInSet(int32_t number, uintptr_t key) {
    thread::CCriticalLock lock(m_sets.GetSection());
    return GetOrCreateSet(number)->GetChannelForKey(key);
}

bool CMultiChannelSetTable::ReleaseSet(int32_t number) {
    thread::CCriticalLock lock(m_sets.GetSection());
    auto it = m_sets.Get().find(number);
    if (it == m_sets.Get().end()) return false;
    // Only the channels go. The set stays in the table with its configuration, so HasSet remains
    // true and FindFreeNumber does not offer its number.
    it->second->FreeAllChannels();
    return true;
}

bool CMultiChannelSetTable::IsSetPlaying(int32_t number) {
    thread::CCriticalLock lock(m_sets.GetSection());
    auto it = m_sets.Get().find(number);
    return it != m_sets.Get().end() && it->second->IsPlaying();
}

bool CMultiChannelSetTable::HasSet(int32_t number) {
    thread::CCriticalLock lock(m_sets.GetSection());
    return m_sets.Get().count(number) != 0;
}

int32_t CMultiChannelSetTable::FindFreeNumber(int32_t first, int32_t end) {
    thread::CCriticalLock lock(m_sets.GetSection());
    const auto& map = m_sets.Get();
    return fenno::FindFreeNumber(first, end, [&](int32_t n) { return map.count(n) != 0; });
}

void CMultiChannelSetTable::CollectStatus(std::vector<SSoundChannelStatus>& out) {
    thread::CCriticalLock lock(m_sets.GetSection());
    for (const auto& [number, set] : m_sets.Get()) set->CollectStatus(number, out);
}

void CMultiChannelSetTable::Clear() {
    thread::CCriticalLock lock(m_sets.GetSection());
    // Destroying a set hands its channels back to the pool, so the pool must still be alive here.
    m_sets.Get().clear();
}

// ---- manager

CSoundChannelManager::~CSoundChannelManager() {
    // Explicitly in the order the channels must go: sets and table hand channels back before
    // the pool stops and deletes the rest.
    m_sets.Clear();
    m_table.Clear();
}

bool CSoundChannelManager::Init(ISoundBufferFactory* factory, ITimer* timer) {
    // A second call fails without touching the files or the pool.
    if (m_initialised || !m_files.SetUp()) return false;
    std::shared_ptr<CThreadStepper> stepper;
    // A stepped device steps the fades with its buffers, so their order follows the clock alone.
    if (auto* device = dynamic_cast<CDirectSound*>(factory)) stepper = device->GetSharedStepper();
    if (!m_pool.SetFactory(factory, timer, stepper)) return false;
    if (m_changer) m_changer->SetPool(&m_pool);
    m_initialised = true;
    return true;
}

void CSoundChannelManager::TellUnplayable(const std::string& name, const std::string& why) {
    // The reason is tested before the name is inserted, so a failure without a reason does not use
    // up the name's one message. TellMissing shares the same set of names, so a name reported by
    // either is not reported by the other.
    if (why.empty() || !m_toldUnplayable.insert(name).second) return;
    mainsystem::TellAuthor("sound: \"" + name + "\" cannot be played: " + why + " (" + kPlayableSounds + ")");
}

void CSoundChannelManager::TellMissing(const std::string& name) {
    if (name.empty() || !m_toldUnplayable.insert(name).second) return;
    mainsystem::TellAuthor("sound: no sound is named \"" + name + "\": nothing plays");
}

void CSoundChannelManager::ApplyVolume(CSoundChannel* channel) {
    // Without a volume changer the channel plays at full volume, 1.0.
    const float volume = m_changer ? m_changer->ComputeChannelVolume(channel) : 1.0f;
    channel->StartFade(volume, 0, false, -1);
}

bool CSoundChannelManager::LoadChannel(int32_t handle, const std::string& name, const std::string& filterName,
                                       bool streaming) {
    // The channel is entered under its handle before the load and stays there if the load fails.
    CSoundChannel* channel = m_table.GetOrCreateChannel(handle, streaming ? kChannelStreaming : kChannelWhole);
    return LoadChannelByName(channel, name, filterName);
}

bool CSoundChannelManager::LoadChannelByName(CSoundChannel* channel, const std::string& name,
                                             const std::string& filterName) {
    // Callers pass on the result of their channel request unchecked. A replay refused by the guard
    // ends here, before any sound data is read.
    if (!channel) return false;
    common::CInterfacePtr<IMemory> bytes = m_files.LoadSoundData(name);
    if (!bytes.IsValid()) {
        TellMissing(name);
        return false;
    }
    if (!channel->LoadMemoryImage(name, bytes.Get(), filterName)) {
        TellUnplayable(name, channel->GetLoadFailure());
        return false;
    }
    const int32_t group = m_files.GetSoundGroup(name);
    // Set before ApplyVolume, so that the volume is computed for a channel that already has its
    // group. A negative group means none is given: -1 takes the default for the channel's kind,
    // while 0 is kept as a real group.
    channel->SetGroup(group < 0 ? CSoundChannel::DefaultGroup(channel->GetKind()) : group);
    const int32_t start = m_files.GetSoundLoopStart(name);
    const int32_t end = m_files.GetSoundLoopEnd(name);
    // Both ends are required: a start of 0 with an end of 1000 is applied, a start of 1000 with an
    // end of -1 is not.
    if (start >= 0 && end >= 0) channel->GetBuffer()->SetLoopPoints(start, end);
    ApplyVolume(channel);
    return true;
}

bool CSoundChannelManager::LoadChannelFromMemory(int32_t handle, const void* data, uint32_t size, int32_t group) {
    CSoundChannel* channel = m_table.GetOrCreateChannel(handle, kChannelStreaming);
    if (!channel || !channel->LoadData(data, size, std::string())) return false;
    channel->SetGroup(group < 0 ? CSoundChannel::DefaultGroup(channel->GetKind()) : group);
    ApplyVolume(channel);
    return true;
}

bool CSoundChannelManager::PlayByNameInSet(int32_t set, const std::string& name, const std::string& filterName) {
    CSoundChannel* channel = nullptr;
    {
        // GetOrCreateSet needs the section held. It is released before the load, so reading a file
        // does not hold up other calls on the sets.
        thread::CCriticalLock lock(m_sets.GetSection());
        channel = m_sets.GetOrCreateSet(set)->GetChannelForName(name);
    }
    if (!LoadChannelByName(channel, name, filterName)) return false;
    return channel->Play();
}

bool CSoundChannelManager::PlayInSet(int32_t set, const void* data, int32_t size, int32_t startMs) {
    // Checked before the cast to unsigned below, where a size of -1 would become 4294967295.
    if (!data || size <= 0) return false;
    // The data's address is the key, so the guard and the duplicate rule compare pointers, not
    // contents: equal bytes at two addresses count as two sounds.
    CSoundChannel* channel = m_sets.GetChannelInSet(set, reinterpret_cast<uintptr_t>(data));
    if (!channel || !channel->LoadData(data, static_cast<uint32_t>(size), std::string())) return false;
    channel->Seek(startMs);
    ApplyVolume(channel);
    return channel->Play();
}

bool CSoundChannelManager::Play(int32_t handle) {
    CSoundChannel* channel = m_table.Find(handle);
    if (!channel) return false;
    // ApplyVolume is itself a StartFade call, so it is left out during a fade to let one begun
    // before Play carry on.
    if (!channel->IsFading()) ApplyVolume(channel);
    return channel->Play();
}

bool CSoundChannelManager::Stop(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->GetBuffer()->Stop();
}
bool CSoundChannelManager::IsPlaying(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->GetBuffer()->IsPlaying();
}
int32_t CSoundChannelManager::GetLoopCount(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    // Zero is also the answer for an unknown handle, as in the position, length and group queries
    // below; HasChannel tells the cases apart.
    return c ? c->GetBuffer()->GetLoopCount() : 0;
}
bool CSoundChannelManager::Pause(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->GetBuffer()->Pause();
}
bool CSoundChannelManager::Resume(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->GetBuffer()->Resume();
}
bool CSoundChannelManager::IsPaused(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->GetBuffer()->IsPaused();
}

bool CSoundChannelManager::Fade(int32_t handle, int32_t durationMs, float volume, bool stopAtEnd, int32_t type) {
    CSoundChannel* channel = m_table.Find(handle);
    if (!channel) return false;
    if (std::isnan(volume)) volume = 0.0f;  // a script's volume that is not a number is silence
    // Stored first, because the computation below receives only the channel and not the requested
    // volume. The fade's target is the computed value, or the requested one when there is no
    // changer.
    channel->SetVolume(volume);
    const float computed = m_changer ? m_changer->ComputeChannelVolume(channel) : volume;
    return channel->StartFade(computed, durationMs, stopAtEnd, type);
}

bool CSoundChannelManager::StopFade(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->StopFade();
}
bool CSoundChannelManager::IsFading(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->IsFading();
}
bool CSoundChannelManager::Seek(int32_t handle, int32_t ms) {
    CSoundChannel* c = m_table.Find(handle);
    return c && c->Seek(ms);
}
int32_t CSoundChannelManager::GetPosition(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c ? c->GetBuffer()->GetPosition() : 0;
}
int32_t CSoundChannelManager::GetLength(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c ? c->GetBuffer()->GetLength() : 0;
}
int32_t CSoundChannelManager::GetGroup(int32_t handle) {
    CSoundChannel* c = m_table.Find(handle);
    return c ? c->GetGroup() : 0;
}

void CSoundChannelManager::CollectStatus(std::vector<SSoundChannelStatus>& out) {
    m_table.CollectStatus(out);
    m_sets.CollectStatus(out);
}

}  // namespace fenno
