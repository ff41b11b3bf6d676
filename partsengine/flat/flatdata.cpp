/*
 * Answers look-ups on a flat held in memory, and builds its information text. Asked names go
 * through NormalizeFlatName before they meet a map, while script labels are compared as they are.
 * Image queries try the atlas sprites before the separate images, and a size query first replaces
 * a stop motion by its base image. Clear and AddSoundEffect change the model without any lock, so
 * they belong before sharing; the const methods write nothing but the cached text, which a
 * once-flag guards.
 */
#include "partsengine/flat/flatdata.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/poweroftwo.h"
#include "foundation/common/sjis.h"

namespace partsengine {

// Skipping the second byte of a pair keeps the scan in step. In the bytes 83 83 2F the second 83
// is a trail byte; read as a lead byte, it would hide the slash behind it. A lead byte at the very
// end just ends the loop.
std::string NormalizeFlatName(const std::string& name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        // The unsigned cast matters because a plain char may be signed, and bytes from 0x80 up
        // would then be negative.
        const auto b = static_cast<unsigned char>(out[i]);
        if (common::IsSJISLeadByte(b))
            ++i;
        else if (b == '/')
            out[i] = '\\';
    }
    return out;
}

// ---- Layers and timelines -------------------------------------------------------------------

std::shared_ptr<CFlatKeyDataSound> CFlatLayerData::GetSoundKey(int32_t frame) const {
    if (type != kFlatLayerSound) return {};
    const auto it = soundKeys.find(frame);
    return it == soundKeys.end() ? nullptr : it->second;
}

std::shared_ptr<CFlatKeyDataScript> CFlatLayerData::GetScriptKey(int32_t frame) const {
    if (type != kFlatLayerScript) return {};
    const auto it = scriptKeys.find(frame);
    return it == scriptKeys.end() ? nullptr : it->second;
}

int32_t CFlatLayerData::FindScriptKeyFrame(const std::string& label) const {
    // An empty label is refused because keys without a label hold the empty string and would match
    // it.
    if (type != kFlatLayerScript || label.empty()) return -1;
    for (const auto& [frame, key] : scriptKeys)
        if (key && key->label == label) return frame;
    return -1;
}

// A layer that starts at frame 10 with length 5 ends at frame 14. A null layer is ignored and
// leaves the end frame alone.
void CFlatTimeLineData::AddLayer(std::shared_ptr<CFlatLayerData> layer) {
    if (!layer) return;
    // The reader refuses layers whose last frame does not fit an int32.
    const int64_t last = int64_t{layer->startFrame} + layer->length - 1;
    // The first layer sets it, whatever its frames: a timeline of frames before 0 ends there.
    if (layers.empty() || last > endFrame) endFrame = static_cast<int32_t>(last);
    // The layer is added last: the test for the first layer must see the list without it, and the
    // move leaves the pointer empty.
    layers.push_back(std::move(layer));
}

// ---- The flat -------------------------------------------------------------------------------

void CFlatData::Clear() {
    m_fps = 0;
    m_frameTime = 0.0f;
    m_viewWidth = m_viewHeight = 0;
    m_cameraDistance = m_viewWidthMetres = 0.0f;
    m_pixelsPerMetre = m_metresPerPixel = 0.0f;
    m_partWidth = m_partHeight = 0;
    m_dataVersion = 0;
    m_namesScrambled = false;
    m_mainTimeLine.reset();
    m_atlasSprites.clear();
    m_images.clear();
    // The flags are keyed by plain surface pointers, so they go before the references that keep
    // those surfaces alive.
    m_mipmapFlags.clear();
    m_atlasSurfaces.clear();
    m_sounds.clear();
    m_timeLines.clear();
    m_stopMotions.clear();
    m_emitters.clear();
    // With the old flag, a text asked for before the clear would still count as built, and later
    // calls would return the emptied string.
    m_debugTextOnce = std::make_unique<std::once_flag>();
    m_debugText.clear();
}

bool CFlatData::AddSoundEffect(const common::CInterfacePtr<IMemory>& bytes) {
    if (bytes.IsNull() || bytes->GetSize() <= 0) return false;
    // A second call replaces the effect stored before. GetSound finds it under the empty name.
    m_sounds[std::string()] = bytes;
    return true;
}

// Looks at the keys alone, so true does not promise that GetImage returns a valid surface.
bool CFlatData::HasImage(const std::string& name) const {
    const std::string key = NormalizeFlatName(name);
    return m_atlasSprites.count(key) != 0 || m_images.count(key) != 0;
}

bool CFlatData::HasTimeLine(const std::string& name) const { return m_timeLines.count(NormalizeFlatName(name)) != 0; }

bool CFlatData::HasStopMotion(const std::string& name) const {
    return m_stopMotions.count(NormalizeFlatName(name)) != 0;
}

bool CFlatData::HasEmitter(const std::string& name) const { return m_emitters.count(NormalizeFlatName(name)) != 0; }

common::CInterfacePtr<ISurface> CFlatData::GetImage(const std::string& name) const {
    const std::string key = NormalizeFlatName(name);
    // An atlas sprite shares its surface with others, so the caller also needs GetAtlasRect to
    // know which part is its own.
    if (const auto atlas = m_atlasSprites.find(key); atlas != m_atlasSprites.end())
        return common::CInterfacePtr<ISurface>(atlas->second.surface.Get(), true);
    if (const auto image = m_images.find(key); image != m_images.end()) return image->second;
    return {};
}

bool CFlatData::GetAtlasRect(const std::string& name, common::CRect& rect) const {
    const auto it = m_atlasSprites.find(NormalizeFlatName(name));
    if (it == m_atlasSprites.end()) return false;
    rect = it->second.rect;
    return true;
}

void CFlatData::GetImageSize(const std::string& name, int32_t& width, int32_t& height) const {
    std::string key = NormalizeFlatName(name);
    // The base name comes from the stored record and is normalised here, so "a/b" is looked up as
    // "a\b". Only one step is followed: a base name that is itself a stop motion is not resolved
    // further.
    if (const auto motion = m_stopMotions.find(key); motion != m_stopMotions.end() && motion->second)
        key = NormalizeFlatName(motion->second->baseName);
    if (const auto atlas = m_atlasSprites.find(key); atlas != m_atlasSprites.end()) {
        // The size is that of the sprite's rectangle, not of the whole atlas surface.
        width = atlas->second.rect.size.width;
        height = atlas->second.rect.size.height;
        return;
    }
    if (const auto image = m_images.find(key); image != m_images.end() && image->second.IsValid()) {
        width = image->second->GetWidth();
        height = image->second->GetHeight();
    }
}

bool CFlatData::IsMipmapped(ISurface* surface) const {
    // The pointer serves only as a key and is not followed, so a surface the flat does not know
    // simply gives false.
    const auto it = m_mipmapFlags.find(surface);
    return it != m_mipmapFlags.end() && it->second == 1;
}

common::CInterfacePtr<IMemory> CFlatData::GetSound(const std::string& name) const {
    const auto it = m_sounds.find(NormalizeFlatName(name));
    return it == m_sounds.end() ? common::CInterfacePtr<IMemory>() : it->second;
}

// The result shares ownership, so the timeline stays valid even after the flat is released. An
// unknown name gives null.
std::shared_ptr<CFlatTimeLineData> CFlatData::GetTimeLine(const std::string& name) const {
    const auto it = m_timeLines.find(NormalizeFlatName(name));
    return it == m_timeLines.end() ? nullptr : it->second;
}

std::shared_ptr<CFlatStopMotionData> CFlatData::GetStopMotion(const std::string& name) const {
    const auto it = m_stopMotions.find(NormalizeFlatName(name));
    return it == m_stopMotions.end() ? nullptr : it->second;
}

std::shared_ptr<CFlatEmitterData> CFlatData::GetEmitter(const std::string& name) const {
    const auto it = m_emitters.find(NormalizeFlatName(name));
    return it == m_emitters.end() ? nullptr : it->second;
}

void CFlatData::GetImageNames(std::vector<std::string>& names) const {
    names.clear();
    // A name present in both maps is listed twice, as the lists are joined without a check for
    // duplicates.
    names.reserve(m_atlasSprites.size() + m_images.size());
    for (const auto& entry : m_atlasSprites) names.push_back(entry.first);
    for (const auto& entry : m_images) names.push_back(entry.first);
}

void CFlatData::GetSoundNames(std::vector<std::string>& names) const {
    names.clear();
    names.reserve(m_sounds.size());
    for (const auto& entry : m_sounds) names.push_back(entry.first);
}

int32_t CFlatData::FindScriptKeyFrame(const std::string& label) const {
    if (!m_mainTimeLine || label.empty()) return -1;
    // Layers are asked in their stored order and the first match wins. Layers of other types
    // answer -1 themselves, so no type test is needed here.
    for (const auto& layer : m_mainTimeLine->layers) {
        if (!layer) continue;
        const int32_t frame = layer->FindScriptKeyFrame(label);
        if (frame != -1) return frame;
    }
    return -1;
}

void CFlatData::GetDebugText(std::string& text) const {
    // Players on several threads may ask first at once: the text is built exactly once.
    std::call_once(*m_debugTextOnce, [this] {
        // The text grows in a local string and is moved to the member at the end. If building it
        // throws, the once-flag stays unset, the member is untouched and the next caller tries
        // again.
        std::string out;
        out += common::FormatString("FPS\n > %d\n\n", m_fps);
        out += common::FormatString(common::Cp932("ビューサイズ (px)\n > [%d, %d]\n\n"), m_viewWidth, m_viewHeight);
        out += common::FormatString(common::Cp932("カメラからの距離 (m)\n > %f\n\n"), m_cameraDistance);
        out += common::FormatString(common::Cp932("１ｍのピクセル数\n > %f\n\n"), m_pixelsPerMetre);
        out += common::FormatString(common::Cp932("パーツとしてのサイズ (px)\n > [%d, %d]\n\n"), m_partWidth,
                                    m_partHeight);
        out += common::FormatString(common::Cp932("終了フレーム\n > %d\n\n"),
                                    m_mainTimeLine ? m_mainTimeLine->endFrame : -1);
        // The count includes the sound effect under the empty name, if one was added.
        out += common::FormatString(common::Cp932("サウンド数\n > %d\n\n"), static_cast<int32_t>(m_sounds.size()));

        const std::string imageFormat = common::Cp932(" >> %s [%d x %d]\n >> αマップ%s ミップマップ%s\n >> %f kb\n\n");
        const std::string yes = common::Cp932("あり");
        const std::string no = common::Cp932("なし");
        // The image entries are gathered apart because the summary line with their total has to
        // come before them.
        std::string blocks;
        float total = 0.0f;
        for (const auto& [name, surface] : m_images) {
            // An image without a surface is still listed, as 0 x 0. Atlas sprites are not part of
            // this list.
            ISurface* s = surface.Get();
            const int32_t w = s ? s->GetWidth() : 0;
            const int32_t h = s ? s->GetHeight() : 0;
            const bool mipmapped = IsMipmapped(s);
            // Four bytes a pixel on power-of-two sides; a mip chain adds half of that.
            const double factor = mipmapped ? 0.005859375 : 0.00390625;
            // A 100 x 60 image counts as 128 x 64, which is 8192 pixels or 32 kb, and 48 kb with
            // mipmaps. The first side is made a double so that the product is not formed in int32.
            const auto kilobytes = static_cast<float>(static_cast<double>(common::RoundUpToPowerOfTwo(w)) *
                                                      common::RoundUpToPowerOfTwo(h) * factor);
            total += kilobytes;
            blocks += common::FormatString(imageFormat, name, w, h, s && s->HasAlpha() ? yes : no, mipmapped ? yes : no,
                                           kilobytes);
        }
        out += common::FormatString(common::Cp932("テクスチャ数\n > %d枚 %f kb\n\n"),
                                    static_cast<int32_t>(m_images.size()), total);
        out += blocks;
        m_debugText = std::move(out);
    });
    // Reading without a lock works because call_once returns to each caller only after the build
    // has finished, and the text then stays unchanged until Clear.
    text = m_debugText;
}

}  // namespace partsengine
