/*
 * Builds and drives the sprites that show one image or an image sequence of a flat. Load fills
 * three parallel vectors (sprites, names, atlas rectangles) through AddElement, and one index
 * stands for the same image in each of them. ApplyFrame turns the layer's frame into an index with
 * SelectElement, shows that sprite alone and places them all. It also stores the frame, from which
 * HitTest later finds the same element again.
 */
#include "partsengine/flat/flatimage.h"

#include <algorithm>
#include <utility>

#include "foundation/common/format.h"
#include "foundation/common/sjis.h"

namespace partsengine {

// The suspend flag is left as it is, so images loaded into a suspended instance start suspended
// too.
void CFlatImageInstance::Clear() {
    m_sequenceMode = kFlatSequenceSingle;
    m_framesPerImage = 1;
    m_lastFrame = 0;
    m_elements.clear();
    m_names.clear();
    m_atlasRects.clear();
    m_flat.reset();
}

void CFlatImageInstance::Load(int32_t framesPerImage, int32_t sequenceMode, FlatDataPtr flat, const std::string& name) {
    // Checked before Clear: a call without a flat leaves the earlier content in place.
    if (!flat) return;
    Clear();
    m_flat = std::move(flat);
    if (sequenceMode == kFlatSequenceSingle) {
        AddElement(name);
        return;
    }
    // Keeps the divisor in SelectElement at 1 or more. The instance then holds the flat but no
    // elements, and SelectElement answers -1.
    if (framesPerImage <= 0) return;
    m_sequenceMode = sequenceMode;
    m_framesPerImage = framesPerImage;
    // When the plain name shows nothing it takes no index, and base_01 becomes element 0.
    if (GetSurface(name).IsValid()) AddElement(name);
    const std::string base = common::RemoveExtension(name);
    const std::string ext = common::GetExtensionLower(name);
    // Each probe needs an image of the flat, so the run ends within the flat's images.
    for (int32_t n = 1;; ++n) {
        // "walk.png" probes walk_01.png, walk_02.png and so on. A gap ends the run: without
        // walk_03.png, walk_04.png is not reached.
        const std::string next = common::FormatString("%s_%02d.%s", base.c_str(), n, ext.c_str());
        if (GetSurface(next).IsNull()) break;
        AddElement(next);
    }
}

void CFlatImageInstance::AddElement(const std::string& name) {
    auto element = std::make_unique<CSpriteSurface>();
    if (m_textureSuspend) element->SuspendTexture();
    element->CreateEngineSprite();
    const common::CInterfacePtr<ISurface> surface = GetSurface(name);
    element->SetEngineSurface(surface.Get());
    element->SetTextureOption(m_flat->IsMipmapped(surface.Get()) ? 1 : 0);
    // Visibility is kept twice, in the bridge and in the engine sprite, and both are set together.
    // A new element stays hidden until a frame is applied.
    element->SetShow(false);
    element->EngineSprite()->m_visible = 0;
    common::CRect rect;
    m_atlasRects.push_back(GetAtlasRect(name, rect) ? std::optional<common::CRect>(rect) : std::nullopt);
    m_names.push_back(name);
    m_elements.push_back(std::move(element));
}

int32_t CFlatImageInstance::SelectElement(int32_t localFrame) const {
    if (!m_flat || m_elements.empty()) return -1;
    const auto n = static_cast<int32_t>(m_elements.size());
    if (m_sequenceMode == kFlatSequenceSingle || n == 1) return 0;
    // At 3 frames per image, frame 7 gives step 2. Negative frames count as step 0.
    const int32_t q = std::max(0, localFrame / m_framesPerImage);
    // Two images loop in every mode; so does any mode without a meaning of its own, which keeps
    // the index within the elements.
    if (m_sequenceMode == kFlatSequenceLoop || n == 2) return q % n;
    // With 4 images, step 9 stays on index 3.
    if (m_sequenceMode == kFlatSequenceOnce) return std::min(q, n - 1);
    if (m_sequenceMode == kFlatSequencePingPong) {
        // The turning points are not repeated. With 4 images the period is 6, and steps 0 to 6
        // give 0, 1, 2, 3, 2, 1, 0. A single image would make the period 0, which is why that case
        // returns earlier.
        const int32_t r = q % (2 * n - 2);
        return r < n ? r : 2 * n - 2 - r;
    }
    return q % n;
}

// An index of -1 matches no element and hides them all.
void CFlatImageInstance::ShowOnly(int32_t selected) {
    for (size_t i = 0; i < m_elements.size(); ++i) {
        CSpriteSurface& e = *m_elements[i];
        if (!e.EngineSprite()) continue;
        const bool show = static_cast<int32_t>(i) == selected;
        e.SetShow(show);
        e.EngineSprite()->m_visible = show ? 1 : 0;
    }
}

void CFlatImageInstance::ApplyFrame(int32_t localFrame, const CDrawState& state) {
    if (!m_flat || m_elements.empty()) return;
    ShowOnly(SelectElement(localFrame));
    const common::CRect& area = state.displayArea;
    // An area of four zeros means that none is set, and the atlas sprite then shows its whole
    // rectangle.
    const bool areaSet = area.position.x != 0 || area.position.y != 0 || area.size.width != 0 || area.size.height != 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (!m_atlasRects[i]) {
            m_elements[i]->ApplyDrawState(state);
            continue;
        }
        const common::CRect& rect = *m_atlasRects[i];
        // Copied because the caller's state serves all elements, while each has a rectangle of its
        // own. The area is relative to the sprite: a rectangle at (64, 32) with an area at (4, 2)
        // sized 8 by 8 gives (68, 34) sized 8 by 8.
        CDrawState atlas = state;
        atlas.displayArea = areaSet
                                ? common::CRect(rect.position.x + area.position.x, rect.position.y + area.position.y,
                                                area.size.width, area.size.height)
                                : rect;
        m_elements[i]->ApplyDrawState(atlas);
    }
    m_lastFrame = localFrame;
}

// Sets all elements alike, whatever the selected one; the next ApplyFrame brings a sequence back
// to one image.
void CFlatImageInstance::SetVisible(bool visible) {
    for (const auto& e : m_elements) {
        if (!e->EngineSprite()) continue;
        e->SetShow(visible);
        e->EngineSprite()->m_visible = visible ? 1 : 0;
    }
}

void CFlatImageInstance::QueueDraw() {
    // The bridge queues only a visible sprite with alpha and a surface that is not empty, and
    // lets a sprite whose CG is still loading miss one frame.
    for (const auto& e : m_elements) e->QueueDraw();
}

common::CInterfacePtr<ISurface> CFlatImageInstance::GetSurface(const std::string& name) const {
    common::CInterfacePtr<ISurface> pair = m_pairs->GetCGPairSurface(name);
    if (pair.IsValid()) return pair;
    return m_flat ? m_flat->GetImage(name) : common::CInterfacePtr<ISurface>();
}

bool CFlatImageInstance::GetAtlasRect(const std::string& name, common::CRect& rect) const {
    // Must agree with GetSurface on when the pair wins, since the rectangle is measured in the
    // flat's atlas and has no meaning on a pair's CG.
    if (m_pairs->GetCGPairSurface(name).IsValid()) return false;
    return m_flat && m_flat->GetAtlasRect(name, rect);
}

// Only elements already there are updated; the sequence is not probed again, so its length stays
// the same. A changed rectangle reaches the sprite with the next ApplyFrame.
void CFlatImageInstance::RefreshName(const std::string& name) {
    if (!m_flat) return;
    const std::string key = NormalizeFlatName(name);
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (NormalizeFlatName(m_names[i]) != key) continue;
        CSpriteSurface& e = *m_elements[i];
        if (!e.EngineSprite()) e.CreateEngineSprite();
        const common::CInterfacePtr<ISurface> surface = GetSurface(m_names[i]);
        // Attaching keeps the sprite's visibility and texture option.
        e.SetEngineSurface(surface.Get());
        common::CRect rect;
        m_atlasRects[i] = GetAtlasRect(m_names[i], rect) ? std::optional<common::CRect>(rect) : std::nullopt;
    }
}

void CFlatImageInstance::SuspendTextures() {
    // Remembered for elements that AddElement creates later.
    m_textureSuspend = true;
    for (const auto& e : m_elements) e->SuspendTexture();
}

void CFlatImageInstance::ResumeTextures() {
    m_textureSuspend = false;
    for (const auto& e : m_elements) e->ResumeTexture();
}

bool CFlatImageInstance::HitTest(int32_t x, int32_t y, bool pixelTest) {
    const int32_t selected = SelectElement(m_lastFrame);
    // Covers an instance without elements, before the index is cast to an unsigned type.
    if (selected < 0) return false;
    CSpriteSurface& e = *m_elements[static_cast<size_t>(selected)];
    // A hidden layer's image keeps its last placement; it must not answer where it is not shown.
    if (!e.IsShown()) return false;
    return e.HitTest(x, y, pixelTest);
}

// Appends to the list without clearing it, and the caller shares ownership of the sprites it
// receives.
void CFlatImageInstance::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const {
    for (const auto& e : m_elements)
        if (e->EngineSprite()) out.push_back(e->EngineSprite());
}

}  // namespace partsengine
