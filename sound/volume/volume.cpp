/*
 * Keeps the player's group volumes, reads the group tree from the EX data and combines both into
 * channel volumes. A change made through the manager is stored, then told to its listeners; the
 * changer, as one of them, records it as a factor and sets the pool's channels anew. A channel's
 * volume is its own factor times the factors up the tree times an internal level. Defaults and
 * loaded settings are stored without telling listeners, so they do not reach the changer by
 * themselves.
 */
#include "sound/volume/volume.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/savedata/savedata.h"
#include "sound/channel/soundchannel.h"
#include "sound/engine/channelmanager.h"

namespace fenno {
namespace {

struct SKeys {
    std::string groupTable = common::Cp932("Ｅ＿サウンドグループ設定");
    std::string defaultVolume = common::Cp932("デフォルトボリューム");
    std::string voiceGroup = common::Cp932("対応音声グループ番号");
    std::string bgm = common::Cp932("Ｅ＿サウンド＿内部ボリューム＿ＢＧＭ");
    std::string se = common::Cp932("Ｅ＿サウンド＿内部ボリューム＿効果音");
    std::string voice = common::Cp932("Ｅ＿サウンド＿内部ボリューム＿音声");
    std::string movie = common::Cp932("Ｅ＿サウンド＿内部ボリューム＿ムービー");
};
// Built on the first call and kept until the program ends, so the c_str() pointers handed to the
// readers stay valid.
const SKeys& Keys() {
    static const SKeys keys;
    return keys;
}

}  // namespace

// ---- group tree

IEXTableReader* CGroupTree::GroupTable() const {
    IEXTreeReader* tree = Tree();
    return tree ? tree->GetTable(Keys().groupTable.c_str()) : nullptr;
}

// Counts integer keys from 0 up to the first one without a row or a default volume: keys 0, 1, 2
// and 4 give 3.
int32_t CGroupTree::GetGroupCount() {
    IEXTableReader* table = GroupTable();
    if (!table) return 0;
    const int32_t column = table->FindColumn(Keys().defaultVolume.c_str());
    if (column < 0) return 0;
    int32_t n = 0;
    for (;; ++n) {
        const int32_t row = table->FindIntKeyRow(n);
        if (row < 0 || !table->Exists(row, column)) break;
    }
    return n;
}

int32_t CGroupTree::GetParentGroup(int32_t group) {
    // Groups up to 5 hang directly below the root. The parents returned further down are 3 and 5,
    // so a walk upwards from any group soon ends.
    if (group <= kGroupVoiceParent) return kGroupRoot;
    if (!Tree()) return kGroupVoiceDefaultParent;
    IEXTableReader* table = GroupTable();
    if (!table) return kGroupVoiceParent;
    const int32_t voice = table->GetInt(table->FindIntKeyRow(group), table->FindColumn(Keys().voiceGroup.c_str()), -1);
    // A voice number of 0 counts as present: a group 9 with 0 there gets parent 5, with -1 parent
    // 3.
    return voice >= 0 ? kGroupVoiceParent : kGroupVoiceDefaultParent;
}

float CGroupTree::GetInternalVolume(int32_t group) {
    if (group == kGroupRoot) return 1.0f;
    // Groups other than the root, 1 and 2 share the voice level, with 1.0 as fallback instead of
    // 0.5.
    const std::string* key = &Keys().voice;
    float fallback = 1.0f;
    if (group == kGroupBGM) {
        key = &Keys().bgm;
        fallback = 0.5f;
    } else if (group == kGroupSE) {
        key = &Keys().se;
        fallback = 0.5f;
    }
    IEXTreeReader* tree = Tree();
    return tree ? tree->GetFloat(key->c_str(), fallback) : fallback;
}

float CGroupTree::GetDefaultVolume(int32_t group) {
    // No EX tree at all gives 0.8, but a tree without the group table gives silence.
    if (!Tree()) return 0.8f;
    IEXTableReader* table = GroupTable();
    if (!table) return 0.0f;
    return table->GetFloat(table->FindIntKeyRow(group), table->FindColumn(Keys().defaultVolume.c_str()), 0.8f);
}

float CGroupTree::GetMovieInternalVolume() {
    IEXTreeReader* tree = Tree();
    return tree ? tree->GetFloat(Keys().movie.c_str(), 0.5f) : 0.5f;
}

// ---- volume manager

namespace {

// The EX file's factor in hundredths: one that is not a number is silence, one past the int's
// range is held at its end, before any conversion.
int32_t Percent(float factor) {
    // A double holds both int limits exactly; in float the upper one would round up to 2147483648,
    // which no longer fits. The cast truncates: 0.8f gives 80, but 0.7f, stored slightly below
    // 0.7, gives 69.
    const double percent = static_cast<double>(factor) * 100.0;
    // clamp would let NaN through, and converting NaN to an int is undefined.
    if (std::isnan(percent)) return 0;
    return static_cast<int32_t>(std::clamp(percent, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

void CSoundVolumeManager::SetGroupCount(int32_t count) {
    // A count above 64 is ignored and the previous one stays; it is not cut to 64.
    if (count <= kMaxGroups) m_count = count;
}

void CSoundVolumeManager::SetGroupName(int32_t group, const char* name) {
    if (InRange(group)) m_groups[group].name = name ? name : "";
}

void CSoundVolumeManager::SetVolume(int32_t group, int32_t volume) {
    // Listeners get what is stored: a factor above 1 would play louder than any saved setting
    // can say, and differ from what the next start plays.
    const int32_t stored = std::clamp(volume, 0, 100);
    if (InRange(group)) m_groups[group].volume = stored;
    // The value is stored first, so a listener that reads it back sees the new one. Listeners must
    // not be added or cleared from inside this loop, since that would invalidate it.
    for (IChangeVolumeCallback* l : m_listeners) l->OnVolumeChanged(group, stored);
}

void CSoundVolumeManager::SetMute(int32_t group, bool mute) {
    // Mute is kept apart from the volume, so unmuting brings the old level back.
    if (InRange(group)) m_groups[group].mute = mute;
    for (IChangeVolumeCallback* l : m_listeners) l->OnMuteChanged(group, mute);
}

const char* CSoundVolumeManager::GetGroupName(int32_t group) {
    // Points into the stored string, so it holds only until the group is renamed.
    return InRange(group) ? m_groups[group].name.c_str() : nullptr;
}
int32_t CSoundVolumeManager::GetVolume(int32_t group) { return InRange(group) ? m_groups[group].volume : 0; }
int32_t CSoundVolumeManager::GetDefaultVolume(int32_t group) {
    return InRange(group) ? m_groups[group].defaultVolume : 0;
}
bool CSoundVolumeManager::GetMute(int32_t group) { return InRange(group) ? m_groups[group].mute : false; }

void CSoundVolumeManager::SetVolumeQuietly(int32_t group, int32_t volume) {
    if (InRange(group)) m_groups[group].volume = std::clamp(volume, 0, 100);
}

// Fills all 64 slots whatever the group count and overwrites current volumes, so it has to run
// before Load, not after. A default of 1.5 is kept as 150 while the volume becomes 100. Without a
// tree both are 0.
void CSoundVolumeManager::SetDefaultsFromGroupTree() {
    for (int32_t i = 0; i < kMaxGroups; ++i) {
        const int32_t d = m_tree ? Percent(m_tree->GetDefaultVolume(i)) : 0;
        m_groups[i].defaultVolume = d;
        m_groups[i].volume = std::clamp(d, 0, 100);
    }
}

std::vector<uint8_t> CSoundVolumeManager::MakeImage() const {
    // The count fits one byte because it is at most 64. Two groups, one at 80 and one muted at 50,
    // give 0, 2, 80, 0, 0, 50, 1, 0.
    std::vector<uint8_t> bytes{0, static_cast<uint8_t>(m_count)};
    for (int32_t i = 0; i < m_count && i < kMaxGroups; ++i) {
        bytes.push_back(static_cast<uint8_t>(m_groups[i].volume));
        bytes.push_back(m_groups[i].mute ? 1 : 0);
        bytes.push_back(0);
    }
    return bytes;
}

bool CSoundVolumeManager::ParseImage(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 2) return false;
    const size_t n = bytes[1];
    // A cut file changes no volume.
    if (2 + 3 * n > size) return false;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 2 + 3 * i;
        // Records past the 64th must be present but are skipped. The stored count does not change
        // the manager's own.
        if (i < kMaxGroups) {
            // A byte can hold up to 255; the quiet setter cuts it to 100.
            SetVolumeQuietly(static_cast<int32_t>(i), bytes[at]);
            m_groups[i].mute = bytes[at + 1] != 0;
        }
    }
    return true;
}

bool CSoundVolumeManager::Save() {
    if (savedata::WriteSaveFile(kSaveName, MakeImage())) return true;
    return endstore::TellNotWritten(kSaveName);
}

bool CSoundVolumeManager::Load() {
    if (!savedata::SaveFileExists(kSaveName)) return true;
    // A file that does not read leaves the volumes as they were and is kept aside by the next save.
    std::vector<uint8_t> bytes;
    if (!savedata::ReadSaveFile(kSaveName, bytes, savedata::kMaxSettingFileBytes) || bytes.empty()) {
        savedata::RefuseFile(kSaveName, "empty, unreadable, or larger than a settings file");
        return false;
    }
    // Catches a single-byte file as well as one with fewer records than its count says.
    if (!ParseImage(bytes.data(), bytes.size())) {
        savedata::RefuseFile(kSaveName, "cut short");
        return false;
    }
    return true;
}

// ---- group factors

float CGroupVolume::Factor(int32_t group) const {
    auto it = m_entries.find(group);
    // A group nobody has reported yet is neutral in the product.
    if (it == m_entries.end()) return 1.0f;
    return it->second.mute ? 0.0f : it->second.factor;
}

float CGroupVolume::GetVolume(int32_t group) const {
    std::vector<int32_t> chain;
    for (int32_t c = group; c != kGroupRoot;) {
        // A group met twice ends the walk, so a tree whose parents form a loop cannot hang it.
        if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
        chain.push_back(c);
        if (!m_tree) break;
        c = m_tree->GetParentGroup(c);
        if (c == -1) break;
    }
    // The root is left out of the chain and multiplied in here, so it counts exactly once, even
    // for group 0 or without a tree. Root 0.8, group 5 at 0.5 and its child at 0.5 give 0.2.
    float x = Factor(kGroupRoot);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) x = Factor(*it) * x;
    return x;
}

// ---- changer

void CVolumeChanger::OnVolumeChanged(int32_t group, int32_t volume) {
    m_groups.SetVolume(group, static_cast<float>(volume) * 0.01f);
    // Channels of other groups may hang below the changed one, so the whole pool is recomputed.
    ReapplyAll();
}

void CVolumeChanger::OnMuteChanged(int32_t group, bool mute) {
    m_groups.SetMute(group, mute);
    ReapplyAll();
}

void CVolumeChanger::ReapplyAll() {
    if (m_pool) m_pool->ForEachChannel([this](CSoundChannel* channel) { ReapplyChannel(channel); });
}

void CVolumeChanger::ReapplyChannel(CSoundChannel* channel) {
    if (channel) channel->StartFade(ComputeChannelVolume(channel), 0, false, -1);
}

float CVolumeChanger::ComputeChannelVolume(CSoundChannel* channel) const {
    if (!channel) return 1.0f;
    // The setters behind IsAudible store their flags and nothing more; ReapplyAll is what carries
    // such a change to the channels.
    const float g = IsAudible() ? m_groups.GetVolume(channel->GetGroup()) : 0.0f;
    float v = g * channel->GetVolume();
    if (m_tree) {
        // A stream without a name is a movie's sound track.
        if (!channel->GetName().empty() || channel->GetKind() == kChannelWhole)
            v *= m_tree->GetInternalVolume(channel->GetGroup());
        else
            v *= m_tree->GetMovieInternalVolume();
    }
    // An internal level of the EX file that is not a number (or 0 × inf) is silence.
    return std::isnan(v) ? 0.0f : v;
}

}  // namespace fenno
