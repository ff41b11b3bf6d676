/*
 * Runs the sound and script layers of a timeline. Each instance holds the flat and one of its
 * layers, and asks that layer for the key at the frame it is given. Both compare the key's pointer
 * with the one last seen, so a held key acts once. The sound side plays the sound chosen
 * beforehand; the script side only returns an answer and leaves the jump or stop to its caller.
 * OnFrame does nothing until Init has succeeded.
 */
#include "partsengine/flat/flatkeylayers.h"

#include <utility>

namespace partsengine {

// ---- Sound layers ---------------------------------------------------------------------------

void CFlatSoundLayerInstance::Reset() {
    m_sound.Reset();
    m_lastKey.reset();
    m_layer.reset();
    m_flat.reset();
}

bool CFlatSoundLayerInstance::Init(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer) {
    if (!flat || !layer) return false;
    // Reset must come before the moves, since it clears the same members. It leaves m_enabled
    // alone, so a disabled layer stays disabled.
    Reset();
    m_flat = std::move(flat);
    m_layer = std::move(layer);
    ChooseSound();
    return true;
}

void CFlatSoundLayerInstance::ChooseSound() {
    m_sound.Reset();
    const std::string& name = m_layer->itemName;
    const common::CInterfacePtr<IMemory> bytes = m_flat->GetSound(name);
    if (bytes.IsNull()) return;
    common::CInterfacePtr<ISound> pair = m_pairs->GetSoundPairSound(name);
    if (pair.IsValid())
        m_sound = std::move(pair);
    else
        m_sound = m_pairs->MakeMemorySound(bytes->GetData(), bytes->GetSize());
}

void CFlatSoundLayerInstance::OnFrame(int32_t frame, bool play) {
    if (!m_flat || !m_layer || !m_enabled) return;
    std::shared_ptr<CFlatKeyDataSound> key = m_layer->GetSoundKey(frame);
    if (key == m_lastKey) return;
    // Recorded even when `play` is false, so a key first met silently does not sound later while
    // it is held.
    m_lastKey = std::move(key);
    if (!m_lastKey || !play) return;
    const common::CInterfacePtr<ISound> sound = m_sound;
    if (sound.IsValid()) sound->Play();
}

void CFlatSoundLayerInstance::RefreshSound(const std::string& name) {
    if (!m_flat || !m_layer) return;
    if (NormalizeFlatName(m_layer->itemName) != NormalizeFlatName(name)) return;
    ChooseSound();
}

// ---- Script layers --------------------------------------------------------------------------

void CFlatScriptLayerInstance::Reset() {
    m_lastKey.reset();
    m_layer.reset();
    m_flat.reset();
}

bool CFlatScriptLayerInstance::Init(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer) {
    if (!flat || !layer) return false;
    Reset();
    m_flat = std::move(flat);
    m_layer = std::move(layer);
    return true;
}

SFlatScriptAnswer CFlatScriptLayerInstance::OnFrame(int32_t frame) {
    SFlatScriptAnswer answer;
    if (!m_flat || !m_layer || !m_enabled) return answer;
    std::shared_ptr<CFlatKeyDataScript> key = m_layer->GetScriptKey(frame);
    if (!key) {
        m_lastKey.reset();
        return answer;
    }
    // A held key returns the default answer, so one key asks for its jump or stop once.
    if (key == m_lastKey) return answer;
    m_lastKey = std::move(key);
    if (m_lastKey->value != -1) {
        answer.jump = true;
        answer.jumpFrame = m_lastKey->value;
    } else {
        answer.stop = m_lastKey->flag;
    }
    return answer;
}

}  // namespace partsengine
