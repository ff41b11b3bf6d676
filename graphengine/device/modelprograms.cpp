// The 3-D model programs: one vertex and one pixel family whose variant key is the shader
// builder's key, reading the constant buffers the builder writes for a 3-D draw. What each switch
// computes is written down in docs/threed.md; switches not listed there are not computed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphengine/device/softimpl.h"

namespace graphdevice::soft {

namespace {

// Key bits the programs read.
constexpr uint32_t kKeyZ = 1u << 3, kKeyTexture = 1u << 4, kKeyLighting = 1u << 7, kKeySkinned = 1u << 14,
                   kKeyShadow = 1u << 20, kKeyGrayscale = 1u << 21, kKeyInstanced = 1u << 25;

// Inputs in the order of the mesh vertex.
enum ModelInput : int32_t { kPosition, kNormal, kTangent, kColour0, kColour1, kTex0, kTex1, kTex2, kBones, kWeights };
// Varyings: the colour, the texture coordinate, the world normal and the shadow-map coordinate
// (u, v, light-space depth). A Z-map draw (no lighting) carries its depth in place of the normal.
constexpr int32_t kColour = 0, kU = 4, kV = 5, kNormalX = 6, kShadowU = 9;
constexpr int32_t kModelVaryings = 12;

// Buffer 2 (vertex slot 1): world, world-view, world-view-projection, world-shadow ... each
// transposed, then the draw's multiply colour and colour factor at 80 and the far value at 93.
constexpr uint32_t kWorld = 0, kWorldView = 16, kWorldViewProjection = 32, kWorldShadow = 48, kMultiply = 80, kFar = 93;

// Row r of a transposed matrix at `at` applied to (x, y, z, w).
float Row(const ConstantView& c, uint32_t at, uint32_t r, float x, float y, float z, float w) {
    const uint32_t b = at + r * 4;
    return c.Float(b) * x + c.Float(b + 1) * y + c.Float(b + 2) * z + c.Float(b + 3) * w;
}

// An instance's matrices in buffer 4 (vertex slot 3): the same five as buffer 2, 80 floats each.
constexpr uint32_t kInstanceFloats = 80;

void ModelVS(const VertexIn& in, VertexOut& out) {
    const ConstantView& matrices = in.constants[1];
    ConstantView placement = matrices;
    if (in.variant & kKeyInstanced) {
        placement = in.constants[3];
        const uint32_t skip = in.instance * kInstanceFloats * 4;
        placement.bytes = skip < placement.size ? placement.bytes + skip : nullptr;
        placement.size = skip < placement.size ? placement.size - skip : 0;
    }
    float p[3] = {in.attr[kPosition][0], in.attr[kPosition][1], in.attr[kPosition][2]};
    float n[3] = {in.attr[kNormal][0], in.attr[kNormal][1], in.attr[kNormal][2]};
    if (in.variant & kKeySkinned) {
        // Each bone is three rows of four floats in buffer 3; the weights blend the transformed
        // position and normal.
        const ConstantView& bones = in.constants[2];
        float sp[3] = {0.0f, 0.0f, 0.0f}, sn[3] = {0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i) {
            const float w = in.attr[kWeights][i];
            if (w == 0.0f) continue;
            const auto slot = static_cast<uint32_t>(in.attr[kBones][i]);
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t b = slot * 12 + k * 4;
                sp[k] += w * (bones.Float(b) * p[0] + bones.Float(b + 1) * p[1] + bones.Float(b + 2) * p[2] +
                              bones.Float(b + 3));
                sn[k] += w * (bones.Float(b) * n[0] + bones.Float(b + 1) * n[1] + bones.Float(b + 2) * n[2]);
            }
        }
        std::memcpy(p, sp, sizeof(p));
        std::memcpy(n, sn, sizeof(n));
    }
    for (uint32_t r = 0; r < 4; ++r) out.pos[r] = Row(placement, kWorldViewProjection, r, p[0], p[1], p[2], 1.0f);
    // The vertex colour's bytes are blue, green, red, alpha.
    out.var[kColour + 0] = in.attr[kColour0][2] * matrices.Float(kMultiply + 0);
    out.var[kColour + 1] = in.attr[kColour0][1] * matrices.Float(kMultiply + 1);
    out.var[kColour + 2] = in.attr[kColour0][0] * matrices.Float(kMultiply + 2);
    out.var[kColour + 3] = in.attr[kColour0][3] * matrices.Float(kMultiply + 3);
    out.var[kU] = in.attr[kTex0][0];
    out.var[kV] = in.attr[kTex0][1];
    for (uint32_t r = 0; r < 3; ++r) out.var[kNormalX + r] = Row(placement, kWorld, r, n[0], n[1], n[2], 0.0f);
    if (in.variant & kKeyZ) {
        // The view-space depth over the far value: what the Z map holds.
        const float far = matrices.Float(kFar);
        const float depth = Row(placement, kWorldView, 2, p[0], p[1], p[2], 1.0f);
        out.var[kNormalX] = far != 0.0f ? depth / far : 0.0f;
    }
    if (in.variant & kKeyShadow) {
        float shadow[4];
        for (uint32_t r = 0; r < 4; ++r) shadow[r] = Row(placement, kWorldShadow, r, p[0], p[1], p[2], 1.0f);
        const float w = shadow[3] != 0.0f ? shadow[3] : 1.0f;
        for (uint32_t r = 0; r < 3; ++r) out.var[kShadowU + r] = shadow[r] / w;
    } else {
        for (uint32_t r = 0; r < 3; ++r) out.var[kShadowU + r] = 0.0f;
    }
}

uint8_t Unorm8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Buffer 5 (pixel slot 0): the negated light direction at 0, light value triples 11-13 at 4 and
// 14-16 at 8, the grayscale amount at 34, the shadow strength (times the draw's factor) at 36.
constexpr uint32_t kLightDirection = 0, kDiffuse = 4, kAmbient = 8, kGrayscaleAmount = 34, kShadowStrength = 36;
// The shadow map's texture stage.
constexpr int32_t kShadowStage = 5;
// The map holds depths in 8-bit steps: a receiver within two steps of the stored depth is lit.
constexpr float kShadowTolerance = 2.0f / 255.0f;
// The least variance the test assumes, so that a flat map gives a sharp, not a noisy, edge.
constexpr float kMinShadowVariance = 1.0f / (255.0f * 255.0f);

// How much of the light reaches depth d given the map's mean m1 and mean square m2 around it: 1
// in front of the mean, else the upper bound var / (var + (d - m1)^2).
float ShadowVisibility(float d, float m1, float m2) {
    if (d - kShadowTolerance <= m1) return 1.0f;
    const float variance = std::max(m2 - m1 * m1, kMinShadowVariance);
    const float e = d - kShadowTolerance - m1;
    return variance / (variance + e * e);
}

const uint8_t* ModelShade(const Span& span, uint8_t* scratch) {
    const uint32_t key = span.inputs->variant;
    const ConstantView& c = span.inputs->psConstants[0];
    const uint8_t* texels = nullptr;
    if (key & kKeyTexture) {
        // Sampled into the upper half of the scratch, shaded into the lower half.
        texels = SampleSpan(span, 0, kU, kV, scratch + static_cast<size_t>(span.n) * 4);
    }
    const float light[3] = {c.Float(kLightDirection), c.Float(kLightDirection + 1), c.Float(kLightDirection + 2)};
    const float gray = c.Float(kGrayscaleAmount);
    float values[kModelVaryings][256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min(span.n - done, 256);
        if (key & kKeyZ) {
            part.Evaluate(kNormalX, values[kNormalX]);
            for (int32_t i = 0; i < part.n; ++i) {
                const uint8_t d = Unorm8(values[kNormalX][i]);
                uint8_t* out = scratch + static_cast<size_t>(done + i) * 4;
                out[0] = out[1] = out[2] = d;
                out[3] = 255;
            }
            continue;
        }
        const int32_t used = (key & kKeyShadow) ? kModelVaryings : (key & kKeyLighting) ? kShadowU : kColour + 4;
        for (int32_t k = 0; k < used; ++k) part.Evaluate(k, values[k]);
        for (int32_t i = 0; i < part.n; ++i) {
            float colour[4] = {values[0][i], values[1][i], values[2][i], values[3][i]};
            if (key & kKeyLighting) {
                const float nx = values[kNormalX][i], ny = values[kNormalX + 1][i], nz = values[kNormalX + 2][i];
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                const float d =
                    length > 0.0f ? std::max(0.0f, (nx * light[0] + ny * light[1] + nz * light[2]) / length) : 0.0f;
                for (uint32_t k = 0; k < 3; ++k)
                    colour[k] *= std::min(1.0f, c.Float(kAmbient + k) + c.Float(kDiffuse + k) * d);
            }
            if (key & kKeyShadow) {
                uint8_t moments[4];
                SampleAt(span.inputs->slots[kShadowStage], values[kShadowU][i], values[kShadowU + 1][i], moments);
                const float visible = ShadowVisibility(std::clamp(values[kShadowU + 2][i], 0.0f, 1.0f),
                                                       static_cast<float>(moments[0]) * (1.0f / 255.0f),
                                                       static_cast<float>(moments[1]) * (1.0f / 255.0f));
                const float dim = 1.0f - c.Float(kShadowStrength) * (1.0f - visible);
                for (uint32_t k = 0; k < 3; ++k) colour[k] *= dim;
            }
            uint8_t* out = scratch + static_cast<size_t>(done + i) * 4;
            if (texels) {
                const uint8_t* t = texels + static_cast<size_t>(done + i) * 4;
                for (int32_t k = 0; k < 4; ++k) colour[k] *= static_cast<float>(t[k]) * (1.0f / 255.0f);
            }
            if (key & kKeyGrayscale) {
                const float luminance = 0.299f * colour[0] + 0.587f * colour[1] + 0.114f * colour[2];
                for (int32_t k = 0; k < 3; ++k) colour[k] += (luminance - colour[k]) * gray;
            }
            for (int32_t k = 0; k < 4; ++k) out[k] = Unorm8(colour[k]);
        }
    }
    return scratch;
}

}  // namespace

const VertexProgram kModelVertexProgram{ShaderProgram::ModelVS,
                                        {{"POSITION", 0},
                                         {"NORMAL", 0},
                                         {"TANGENT", 0},
                                         {"COLOR", 0},
                                         {"COLOR", 1},
                                         {"TEXCOORD", 0},
                                         {"TEXCOORD", 1},
                                         {"TEXCOORD", 2},
                                         {"BLENDINDICES", 0},
                                         {"BLENDWEIGHT", 0}},
                                        10,
                                        kModelVaryings,
                                        ModelVS,
                                        kModelKeys,
                                        true};
const PixelProgram kModelPixelProgram{ShaderProgram::ModelPS, ModelShade, kModelKeys, nullptr};

}  // namespace graphdevice::soft
