// Volume groups: the player's settings per group (volume 0..100, mute, name; kept in
// Volume.sav), the game's fixed group tree (parents, default volumes, internal levels from the
// EX data), and the changer that turns both into each channel's volume.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"

// Told of every group volume and mute change.
class IChangeVolumeCallback {
public:
    virtual void OnVolumeChanged(int32_t group, int32_t volume) = 0;
    virtual void OnMuteChanged(int32_t group, bool mute) = 0;
    virtual ~IChangeVolumeCallback() = default;
};

// The player's group settings as the script library reads and writes them. Groups outside
// 0..63 read as empty and are not stored.
class IVolumeValancer {
public:
    virtual void SetGroupCount(int32_t count) = 0;
    virtual void SetGroupName(int32_t group, const char* name) = 0;
    virtual void SetVolume(int32_t group, int32_t volume) = 0;
    virtual void SetMute(int32_t group, bool mute) = 0;
    virtual int32_t GetGroupCount() = 0;
    virtual const char* GetGroupName(int32_t group) = 0;  // null outside 0..63
    virtual int32_t GetVolume(int32_t group) = 0;
    virtual int32_t GetDefaultVolume(int32_t group) = 0;
    virtual bool GetMute(int32_t group) = 0;
    virtual void AddListener(IChangeVolumeCallback* listener) = 0;
    virtual ~IVolumeValancer() = default;
};

namespace fenno {

class CSoundChannel;
class CSoundChannelPool;

inline constexpr int32_t kMaxGroups = 64;
// The fixed roles of the first groups.
inline constexpr int32_t kGroupRoot = 0;
inline constexpr int32_t kGroupBGM = 1;
inline constexpr int32_t kGroupSE = 2;
inline constexpr int32_t kGroupVoiceDefaultParent = 3;
inline constexpr int32_t kGroupVoiceParent = 5;

class IGroupTree {
public:
    virtual int32_t GetGroupCount() = 0;
    virtual int32_t GetParentGroup(int32_t group) = 0;
    virtual float GetInternalVolume(int32_t group) = 0;
    virtual float GetDefaultVolume(int32_t group) = 0;
    virtual float GetMovieInternalVolume() = 0;
    virtual ~IGroupTree() = default;
};

// Reads the group table and the internal levels through the main EX reader list.
class CGroupTree final : public IGroupTree {
public:
    void SetReaderList(common::CInterfacePtr<IEXReaderList> readers) { m_readers = std::move(readers); }
    void ReleaseReaderList() { m_readers.Reset(); }

    int32_t GetGroupCount() override;
    int32_t GetParentGroup(int32_t group) override;
    float GetInternalVolume(int32_t group) override;
    float GetDefaultVolume(int32_t group) override;
    float GetMovieInternalVolume() override;

private:
    IEXTreeReader* Tree() const { return GetEXTreeFace(m_readers.Get()); }
    IEXTableReader* GroupTable() const;

    common::CInterfacePtr<IEXReaderList> m_readers;
};

class CSoundVolumeManager final : public IVolumeValancer {
public:
    static constexpr const char* kSaveName = "Volume.sav";

    void SetGroupCount(int32_t count) override;
    void SetGroupName(int32_t group, const char* name) override;
    // Stores the volume clamped to 0..100 and tells the listeners that stored value.
    void SetVolume(int32_t group, int32_t volume) override;
    void SetMute(int32_t group, bool mute) override;
    int32_t GetGroupCount() override { return m_count; }
    const char* GetGroupName(int32_t group) override;
    int32_t GetVolume(int32_t group) override;
    int32_t GetDefaultVolume(int32_t group) override;
    bool GetMute(int32_t group) override;
    void AddListener(IChangeVolumeCallback* listener) override { m_listeners.push_back(listener); }

    void ClearListeners() { m_listeners.clear(); }
    void SetGroupTree(IGroupTree* tree) { m_tree = tree; }
    // Every group's default and volume from the tree's default volume (× 100, truncated).
    void SetDefaultsFromGroupTree();
    void SetVolumeQuietly(int32_t group, int32_t volume);

    // Volume.sav in the save folder. Failures answer false: a failed save shows a notice, a file
    // the load does not take changes nothing, is told once and kept aside by the next save
    // (savedata::RefuseFile); a missing file loads as success without changing anything.
    bool Save();
    bool Load();
    // The file's bytes: [0] 0, [1] n, then n records of volume, mute, 0.
    std::vector<uint8_t> MakeImage() const;
    // Applies the records in order; false, with nothing applied, when one is incomplete.
    bool ParseImage(const uint8_t* bytes, size_t size);

private:
    struct SGroup {
        int32_t volume = 100;
        int32_t defaultVolume = 100;
        bool mute = false;
        std::string name;
    };
    static bool InRange(int32_t group) { return static_cast<uint32_t>(group) < kMaxGroups; }

    std::array<SGroup, kMaxGroups> m_groups{};
    int32_t m_count = 0;
    std::vector<IChangeVolumeCallback*> m_listeners;
    IGroupTree* m_tree = nullptr;
};

// The factor of each group as the changer was told it, and the product up the tree.
class CGroupVolume {
public:
    virtual ~CGroupVolume() = default;
    void SetGroupTree(IGroupTree* tree) { m_tree = tree; }
    void SetVolume(int32_t group, float factor) { m_entries[group].factor = factor; }
    void SetMute(int32_t group, bool mute) { m_entries[group].mute = mute; }
    // The group's factor times its ancestors' (the root's included).
    float GetVolume(int32_t group) const;

private:
    struct SEntry {
        bool mute = false;
        float factor = 1.0f;
    };
    float Factor(int32_t group) const;

    std::unordered_map<int32_t, SEntry> m_entries;
    IGroupTree* m_tree = nullptr;
};

class CVolumeChanger final : public IChangeVolumeCallback {
public:
    CVolumeChanger(bool playInBackground, bool windowActive)
        : m_playInBackground(playInBackground), m_windowActive(windowActive) {}

    void OnVolumeChanged(int32_t group, int32_t volume) override;
    void OnMuteChanged(int32_t group, bool mute) override;

    void SetGroupTree(IGroupTree* tree) {
        m_tree = tree;
        m_groups.SetGroupTree(tree);
    }
    void SetPool(CSoundChannelPool* pool) { m_pool = pool; }
    void SetPlayInBackground(bool on) { m_playInBackground = on; }
    void SetWindowActive(bool on) { m_windowActive = on; }
    bool IsAudible() const { return m_playInBackground || m_windowActive; }

    // Every channel at its computed volume at once (running fades end).
    void ReapplyAll();
    void ReapplyChannel(CSoundChannel* channel);
    // own factor × group chain × internal level; 0 while sound may not be heard.
    float ComputeChannelVolume(CSoundChannel* channel) const;
    const CGroupVolume& GetGroupVolume() const { return m_groups; }

private:
    CGroupVolume m_groups;
    IGroupTree* m_tree = nullptr;
    CSoundChannelPool* m_pool = nullptr;
    bool m_playInBackground;
    bool m_windowActive;
};

}  // namespace fenno
