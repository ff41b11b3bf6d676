/*
 * Bounds-checked access to a draw's texture slots and light values, plus the shadow copy and a
 * code for the textures set.
 */
#include "graphengine/graphengine/drawparamblocks.h"

namespace plovengine {

void CDrawParam::SetTexture(int32_t k, ITexture* texture, uint8_t addressMode) {
    if (k < 0 || k >= static_cast<int32_t>(textures.size())) return;
    textures[static_cast<size_t>(k)] = texture;
    addressModes[static_cast<size_t>(k)] = addressMode;
}

int32_t CDrawParam::GetTextureSetCode() const {
    // Only slots 1 and 3 count, and the code isn't a bit mask: both give 2, slot 3 alone gives 3.
    const bool one = textures[1] != nullptr;
    const bool three = textures[3] != nullptr;
    if (one && three) return 2;
    if (one) return 1;
    if (three) return 3;
    return 0;
}

void CRenderParam::SetShadowParam(const CRenderShadowParam& other) {
    // Copied member by member: a field not listed here keeps its old value.
    shadow.matrix = other.matrix;
    shadow.depthBias = other.depthBias;
    shadow.direction = other.direction;
    shadow.firstSplit = other.firstSplit;
}

float CRenderParam::GetLightValue(int32_t index) const {
    if (!lightValues || index < 0 || index >= kLightValueCount) return 0.0f;
    return (*lightValues)[static_cast<size_t>(index)];
}

}  // namespace plovengine
