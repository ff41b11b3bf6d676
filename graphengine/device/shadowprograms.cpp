// The shadow-caster programs: one vertex and one pixel family whose variant key is the shader
// builder's caster key (tags 2 and 6), reading the buffers the builder writes for a caster draw.
// The map holds the light-space depth in red and its square in green, as half floats
// (docs/threed.md).
#include <algorithm>
#include <cstring>

#include "graphengine/device/softimpl.h"

namespace graphdevice::soft {

namespace {

constexpr uint32_t kKeySkinned = 1u << 14, kKeyAlphaTest = 1u << 24, kKeyInstanced = 1u << 25;

// Inputs in the order of the mesh vertex (as the model program takes them).
enum CasterInput : int32_t { kPosition = 0, kTex0 = 5, kBones = 8, kWeights = 9 };
// Varyings: clip z and w, the texture coordinate.
constexpr int32_t kZ = 0, kW = 1, kU = 2, kV = 3;
constexpr int32_t kCasterVaryings = 4;

// The matrix's 16 floats (0 past the buffer's end), read once per vertex.
void Matrix(const ConstantView& c, float* m) {
    if (c.bytes && c.size >= 64) {
        std::memcpy(m, c.bytes, 64);
        return;
    }
    for (uint32_t i = 0; i < 16; ++i) m[i] = c.Float(i);
}

float Row(const float* m, uint32_t r, float x, float y, float z) {
    const float* b = m + r * 4;
    return b[0] * x + b[1] * y + b[2] * z + b[3];
}

// Vertex slot 0: world-view-projection (transposed); slot 1: bones, three rows each; slot 3: the
// instances' world-view-projection matrices, 16 floats each.
void ShadowVS(const VertexIn& in, VertexOut& out) {
    ConstantView placement = in.constants[0];
    if (in.variant & kKeyInstanced) {
        placement = in.constants[3];
        const uint32_t skip = in.instance * 16 * 4;
        placement.bytes = skip < placement.size ? placement.bytes + skip : nullptr;
        placement.size = skip < placement.size ? placement.size - skip : 0;
    }
    float p[3] = {in.attr[kPosition][0], in.attr[kPosition][1], in.attr[kPosition][2]};
    if (in.variant & kKeySkinned) {
        const ConstantView& bones = in.constants[1];
        float sp[3] = {0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i) {
            const float w = in.attr[kWeights][i];
            if (w == 0.0f) continue;
            const auto slot = static_cast<uint32_t>(in.attr[kBones][i]);
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t b = slot * 12 + k * 4;
                sp[k] += w * (bones.Float(b) * p[0] + bones.Float(b + 1) * p[1] + bones.Float(b + 2) * p[2] +
                              bones.Float(b + 3));
            }
        }
        std::memcpy(p, sp, sizeof(p));
    }
    float m[16];
    Matrix(placement, m);
    for (uint32_t r = 0; r < 4; ++r) out.pos[r] = Row(m, r, p[0], p[1], p[2]);
    out.var[kZ] = out.pos[2];
    out.var[kW] = out.pos[3];
    out.var[kU] = in.attr[kTex0][0];
    out.var[kV] = in.attr[kTex0][1];
}

// The caster reads the position and texture coordinate, and the bones and weights when skinned.
uint32_t ShadowReads(uint32_t variant) {
    const uint32_t skinned = variant & kKeySkinned ? (1u << kBones) | (1u << kWeights) : 0u;
    return (1u << kPosition) | (1u << kTex0) | skinned;
}

uint8_t Unorm8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

const uint8_t* ShadowShade(const Span& span, uint8_t* scratch) {
    float z[256], w[256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min(span.n - done, 256);
        part.Evaluate(kZ, z);
        part.Evaluate(kW, w);
        for (int32_t i = 0; i < part.n; ++i) {
            float d = w[i] != 0.0f ? z[i] / w[i] : z[i];
            d = std::clamp(d, 0.0f, 1.0f);
            uint8_t* out = scratch + static_cast<size_t>(done + i) * 4;
            out[0] = Unorm8(d);
            out[1] = Unorm8(d * d);
            out[2] = 0;
            out[3] = 255;
        }
    }
    return scratch;
}

// The map's own precision: the depth and its square as they are (the target keeps them as half
// floats).
void ShadowShadeFloat(const Span& span, float* out) {
    float z[kFloatSpan], w[kFloatSpan];
    span.Evaluate(kZ, z);
    span.Evaluate(kW, w);
    for (int32_t i = 0; i < span.n; ++i) {
        const float q = w[i] != 0.0f ? z[i] / w[i] : z[i];
        const float d = q > 0.0f ? std::min(q, 1.0f) : 0.0f;  // NaN too: 0, as the 8-bit depth
        float* o = out + static_cast<size_t>(i) * 4;
        o[0] = d;
        o[1] = d * d;
        o[2] = 0.0f;
        o[3] = 1.0f;
    }
}

// Pixel slot 0 holds the reference (0 to 1) when the key asks for the alpha test: texels of
// texture 0 whose alpha is below it are dropped.
bool ShadowKeepsAll(uint32_t key) { return !(key & kKeyAlphaTest); }

void ShadowCoverage(const Span& span, uint8_t* keep) {
    if (ShadowKeepsAll(span.inputs->variant)) {
        std::memset(keep, 1, static_cast<size_t>(span.n));
        return;
    }
    const float reference = span.inputs->psConstants[0].Float(0);
    ForEachPixelCoord(span, kU, kV, [&](int32_t i, float u, float v) {
        uint8_t texel[4];
        SampleAt(span.inputs->slots[0], u, v, texel);
        keep[i] = static_cast<float>(texel[3]) * (1.0f / 255.0f) >= reference ? 1 : 0;
    });
}

// The caster's pixel program reads its four varyings only.
int32_t ShadowPlanesRead(uint32_t) { return kCasterVaryings; }

}  // namespace

constexpr VertexProgram kShadowVertexProgram = ModelLayoutProgram(
    ShaderProgram::ShadowVS, kCasterVaryings, ShadowVS, kModelKeys, ShadowReads, nullptr, nullptr, kCasterVaryings);
const PixelProgram kShadowPixelProgram{.id = ShaderProgram::ShadowPS,
                                       .shade = ShadowShade,
                                       .variants = kModelKeys,
                                       .coverage = ShadowCoverage,
                                       .keepsAll = ShadowKeepsAll,
                                       .planesRead = ShadowPlanesRead,
                                       .shadeFloat = ShadowShadeFloat};

}  // namespace graphdevice::soft
