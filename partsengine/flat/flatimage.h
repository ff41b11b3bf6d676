// What a flat shows of one image, atlas sprite or stop motion: one sprite bridge per image of the
// sequence, of which the one selected for the layer's frame is visible.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/drawstate.h"

namespace partsengine {

// Sequence modes of stop motions.
enum FlatSequenceMode : int32_t {
    kFlatSequenceOnce = 0,  // play once, hold the last image
    kFlatSequenceLoop = 1,
    kFlatSequencePingPong = 2,
    kFlatSequenceSingle = 3,
};

class CFlatImageInstance {
public:
    // The pairs are never null.
    explicit CFlatImageInstance(const CFlatNamePairs* pairs) : m_pairs(pairs) {}

    // Single mode, one frame per image, last frame 0; no elements, no flat.
    void Clear();
    // Mode 3: one element for the name, whatever it shows. Other modes, with frames per image
    // above 0: the name itself when it shows something, then base_01.ext, base_02.ext, ... up to
    // the first that shows nothing. Nothing without a flat.
    void Load(int32_t framesPerImage, int32_t sequenceMode, FlatDataPtr flat, const std::string& name);
    // The selected element shown, the others hidden; every element placed with the state (an atlas
    // sprite through its rectangle, moved by the state's display area when that is not all 0).
    void ApplyFrame(int32_t localFrame, const CDrawState& state);
    // -1 without a flat or without elements.
    int32_t SelectElement(int32_t localFrame) const;
    void SetVisible(bool visible);
    void QueueDraw();
    // The pair's CG when it loaded, else the flat's image.
    common::CInterfacePtr<ISurface> GetSurface(const std::string& name) const;
    // The rectangle an element of that name shows of its surface: none for a pair's CG that loaded
    // (shown whole), the flat's atlas rectangle otherwise.
    bool GetAtlasRect(const std::string& name, common::CRect& rect) const;
    // After the CG pairs changed: every element of that name takes its surface and rectangle again.
    void RefreshName(const std::string& name);
    void SuspendTextures();
    void ResumeTextures();
    // The element selected for the last applied frame, when it is shown.
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const;

    size_t ElementCount() const { return m_elements.size(); }
    CSpriteSurface& Element(size_t index) const { return *m_elements[index]; }
    const std::string& ElementName(size_t index) const { return m_names[index]; }
    const std::optional<common::CRect>& ElementAtlasRect(size_t index) const { return m_atlasRects[index]; }
    int32_t GetSequenceMode() const { return m_sequenceMode; }
    int32_t GetFramesPerImage() const { return m_framesPerImage; }
    int32_t GetLastFrame() const { return m_lastFrame; }

private:
    void AddElement(const std::string& name);
    void ShowOnly(int32_t selected);

    FlatDataPtr m_flat;
    const CFlatNamePairs* m_pairs;
    std::vector<std::unique_ptr<CSpriteSurface>> m_elements;
    std::vector<std::string> m_names;
    std::vector<std::optional<common::CRect>> m_atlasRects;
    int32_t m_framesPerImage = 1;
    int32_t m_lastFrame = 0;
    int32_t m_sequenceMode = kFlatSequenceSingle;
    bool m_textureSuspend = false;
};

}  // namespace partsengine
