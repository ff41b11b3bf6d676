// What a scene's renderer reads of the scene besides its instances, camera and view: the option
// block, the light values, the shading values and the display options. The scene owns one; the
// script functions and the scene state write it.
#pragma once

#include <array>
#include <cstdint>

#include "plovengine/resource/lightparam.h"

namespace plovengine {

struct CRenderSettings {
    // Option keys: 0 edges, 1 lighting, 2 depth of field.
    static constexpr int32_t kOptionEdges = 0, kOptionLighting = 1, kOptionDepthOfField = 2;
    // Option values: 0 normal-map mode, 3 fog, 4 specular, 5 light maps, 6 soft fog edge, 7 ambient
    // occlusion (1 and 2 are not read by the renderer).
    static constexpr int32_t kValueNormalMap = 0, kValueFog = 3, kValueSpecular = 4, kValueLightMap = 5,
                             kValueSoftFogEdge = 6, kValueOcclusion = 7;
    // The display mode that hides the translucent passes and reaches the shaders as 0.
    static constexpr int32_t kDisplayOcclusionOnly = 5;

    // Lighting starts on: a scene whose script never touches the options is drawn lit.
    std::array<int32_t, 3> optionKeys{0, 1, 0};
    std::array<int32_t, 8> optionValues{};
    CLightParamList lights;
    // Shading values 0 to 5.
    std::array<float, 6> shading{0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float shadowStrength = 0.5f;
    int32_t textureReduction = 0;
    int32_t textureFilter = 1;
    int32_t displayMode = 0;
    bool shadowMapDebug = false;
    bool collisionDebugLines = false;
    bool skipCameraBuild = false;
    bool depthOfField = false;
};

}  // namespace plovengine
