// The values of a scene that steer its drawing and that scripts set and read: depth of field,
// shadows, light and shading values, the option block, the texture levels and the occlusion
// values, with the scene's own light parameters. The renderer reads them at its next view build
// or draw; the scene state image carries all of them but the display options.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "plovengine/resource/lightparam.h"

namespace plovengine {

struct SShadowSettings {
    static constexpr size_t kDefaultMapCount = 4;

    int32_t count = 0;  // shadows are drawn when above 0
    int32_t fitMethod = 0;
    math3d::S3D lightDirection{0.0f, -1.0f, 0.0f};
    float depthBias = 0.007f;
    int32_t sizeLevel = 2;
    // A saved image may hold lists of any length: readers go through Margin and Split.
    std::vector<float> margins = std::vector<float>(kDefaultMapCount, 0.0f);
    std::vector<float> splits{0.0f, 0.965f, 0.975f, 1.0f};
    float strength = 0.5f;
    float casterSpread = 0.1f;

    // Entry i, or the default for an index past the list.
    float Margin(size_t i) const { return i < margins.size() ? margins[i] : 0.0f; }
    float Split(size_t i) const;
};

struct SSceneSettings {
    // Option keys the renderer reads: 0 edges, 1 lighting, 2 depth of field.
    static constexpr int32_t kOptionEdges = 0, kOptionLighting = 1, kOptionDepthOfField = 2;
    // Option values it reads: 0 normal-map mode, 3 fog, 4 specular, 5 light maps, 6 soft fog edge,
    // 7 ambient occlusion (1 and 2 are kept for scripts only).
    static constexpr int32_t kValueNormalMap = 0, kValueFog = 3, kValueSpecular = 4, kValueLightMap = 5,
                             kValueSoftFogEdge = 6, kValueOcclusion = 7;
    // Display options: 1 collision debug lines, 3 camera-build skip, 4 shadow-map debug quads,
    // 5 the display mode, whose value 5 hides the translucent passes.
    static constexpr int32_t kDisplayCollisionLines = 1, kDisplaySkipCameraBuild = 3, kDisplayShadowMapDebug = 4,
                             kDisplayMode = 5;
    static constexpr int32_t kDisplayOcclusionOnly = 5;
    // Display options the instance views read: vertex-normal lines, shadow spheres, bone markers.
    static constexpr int32_t kDisplayVertexNormals = 0, kDisplayShadowSpheres = 2, kDisplayBoneMarkers = 6;
    static constexpr int32_t kOptionKeyCount = 3;
    static constexpr int32_t kOptionValueCount = 8;
    static constexpr int32_t kDisplayOptionCount = 7;
    static constexpr int32_t kOcclusionValueCount = 9;

    bool depthOfField = false;
    std::array<float, 3> depthOfFieldValues{0.0f, 0.0f, 0.0f};
    SShadowSettings shadow;
    // Light value 0 is an int; values 1 to 7 are floats (3 to 6 the light colour).
    int32_t lightValue0 = 0;
    std::array<float, 8> lightValues{0.0f, 1.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 6> shadingValues{0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::map<int32_t, int32_t> optionKeys{{0, 0}, {1, 1}, {2, 0}};
    std::array<int32_t, kOptionValueCount> optionValues{};
    int32_t scriptValue = 0;
    std::array<int32_t, kDisplayOptionCount> displayOptions{};
    int32_t textureReduction = 0;
    int32_t textureFilter = 1;
    // Float bit patterns; the image keeps them as an int list.
    std::vector<int32_t> occlusionValues = std::vector<int32_t>(kOcclusionValueCount, 0);
    CLightParamList lightParams;

    // Entry i as a float, 0 past the list.
    float Occlusion(size_t i) const;
    // The option key's value; 0 for a key never set.
    int32_t OptionKey(int32_t key) const {
        const auto found = optionKeys.find(key);
        return found == optionKeys.end() ? 0 : found->second;
    }
    int32_t DisplayMode() const { return displayOptions[kDisplayMode]; }
};

// The angle brought into [0, 360) by whole turns.
float NormaliseDegrees(float degrees);

}  // namespace plovengine
