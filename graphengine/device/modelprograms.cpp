// The 3-D model programs: one vertex and one pixel family whose variant key is the shader
// builder's key, reading the constant buffers the builder writes for a 3-D draw. What each switch
// computes is written down in docs/threed.md; switches not listed there are not computed.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAMSEL_MODEL_X86 1
#endif

#include "graphengine/device/softimpl.h"

namespace graphdevice::soft {

namespace {

// Key bits the programs read.
constexpr uint32_t kKeyZ = 1u << 3, kKeyTexture = 1u << 4, kKeyLighting = 1u << 7, kKeyEnvironment = 1u << 8,
                   kKeyFog = 1u << 13, kKeySkinned = 1u << 14, kKeySkyDome = 1u << 15, kKeySoftFogEdge = 1u << 16,
                   kKeyBump = 3u << 17, kKeyZOffset = 1u << 19, kKeyShadow = 1u << 20, kKeyGrayscale = 1u << 21,
                   kKeySpecular = 1u << 22, kKeyEdge = 1u << 23, kKeyAlphaTest = 1u << 24, kKeyInstanced = 1u << 25;
// The debug field of the pixel key.
constexpr uint32_t kDebugShift = 9, kDebugMask = 7;

// Inputs in the order of the mesh vertex.
enum ModelInput : int32_t { kPosition, kNormal, kTangent, kColour0, kColour1, kTex0, kTex1, kTex2, kBones, kWeights };
// Varyings: the colour, the texture coordinate, the world normal, the shadow-map coordinate
// (u, v, light-space depth), the second texture coordinate (light map); then, only for the keys
// that read them, the world position (specular, bump), the view-space depth (fog, soft fog edge),
// the clip x, y and w (soft fog edge) and the world tangent (bump). A Z-map draw (no lighting)
// carries its depth in place of the normal. Varyings a key does not use are 0.
constexpr int32_t kColour = 0, kU = 4, kV = 5, kNormalX = 6, kShadowU = 9, kU1 = 12, kV1 = 13, kWorldX = 14,
                  kViewDepth = 17, kClipX = 18, kClipY = 19, kClipW = 20, kTangentX = 21;
constexpr int32_t kModelVaryings = 24;
// A key without those switches runs with the first 14 only: fewer planes to set up per triangle.
constexpr int32_t kPlainVaryings = 14;

// Buffer 2 (vertex slot 1): world, world-view, world-view-projection, world-shadow ... each
// transposed, then the draw's multiply colour and colour factor at 80 (an edge draw: the edge
// colour), shading value 0 (the edge width) at 92, the far value at 93 and shading value 1 (the
// Z offset) at 94.
constexpr uint32_t kWorld = 0, kWorldView = 16, kWorldViewProjection = 32, kWorldShadow = 48, kMultiply = 80,
                   kEdgeWidth = 92, kFar = 93, kZOffset = 94;

// The sky dome's depth (over w): 1 - 2^-20, in front of a cleared depth buffer's 1.
constexpr float kSkyDepth = 1.0f - 1.0f / 1048576.0f;

// Floats at .. at + count - 1 of a buffer (0 past its end) into out: one copy when all are there.
void Floats(const ConstantView& c, uint32_t at, uint32_t count, float* out) {
    if (c.bytes && (uint64_t{at} + count) * 4 <= c.size) {
        std::memcpy(out, c.bytes + size_t{at} * 4, size_t{count} * 4);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) out[i] = c.Float(at + i);
}

// A transposed matrix of a buffer, read once per vertex rather than float by float.
struct Matrix {
    float m[16];
    Matrix(const ConstantView& c, uint32_t at) { Floats(c, at, 16, m); }
    // Row r applied to (x, y, z, w).
    float Row(uint32_t r, float x, float y, float z, float w) const {
        const float* b = m + r * 4;
        return b[0] * x + b[1] * y + b[2] * z + b[3] * w;
    }
};

// An instance's matrices in buffer 4 (vertex slot 3): the same five as buffer 2, 80 floats each.
constexpr uint32_t kInstanceFloats = 80;

// The buffer the vertex's matrices are read from: buffer 2, or its instance's in buffer 4.
ConstantView Placement(const VertexIn& in) {
    ConstantView placement = in.constants[1];
    if (in.variant & kKeyInstanced) {
        placement = in.constants[3];
        const uint32_t skip = in.instance * kInstanceFloats * 4;
        placement.bytes = skip < placement.size ? placement.bytes + skip : nullptr;
        placement.size = skip < placement.size ? placement.size - skip : 0;
    }
    return placement;
}

// The clip position, and (kAll) the skinned normal and tangent: one body for ModelVS and
// ModelPosition, so that both give the same bits. Without kAll only the inputs ModelPositionReads
// lists are read.
template <bool kAll>
[[gnu::always_inline]] inline void ModelClip(const VertexIn& in, const ConstantView& placement, float p[3], float n[3],
                                             float t[3], float pos[4]) {
    const ConstantView& matrices = in.constants[1];
    const bool normal = kAll || (in.variant & kKeyEdge);
    for (int32_t k = 0; k < 3; ++k) {
        p[k] = in.attr[kPosition][k];
        n[k] = normal ? in.attr[kNormal][k] : 0.0f;
        t[k] = kAll ? in.attr[kTangent][k] : 0.0f;
    }
    if (in.variant & kKeySkinned) {
        // Each bone is three rows of four floats in buffer 3; the weights blend the transformed
        // position and normal.
        const ConstantView& bones = in.constants[2];
        float sp[3] = {0.0f, 0.0f, 0.0f}, sn[3] = {0.0f, 0.0f, 0.0f}, st[3] = {0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i) {
            const float w = in.attr[kWeights][i];
            if (w == 0.0f) continue;
            const auto slot = static_cast<uint32_t>(in.attr[kBones][i]);
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t b = slot * 12 + k * 4;
                sp[k] += w * (bones.Float(b) * p[0] + bones.Float(b + 1) * p[1] + bones.Float(b + 2) * p[2] +
                              bones.Float(b + 3));
                if (normal)
                    sn[k] += w * (bones.Float(b) * n[0] + bones.Float(b + 1) * n[1] + bones.Float(b + 2) * n[2]);
                if (kAll) st[k] += w * (bones.Float(b) * t[0] + bones.Float(b + 1) * t[1] + bones.Float(b + 2) * t[2]);
            }
        }
        std::memcpy(p, sp, sizeof(sp));
        std::memcpy(n, sn, sizeof(sn));
        std::memcpy(t, st, sizeof(st));
    }
    if (in.variant & kKeyEdge) {
        // The edge pass draws the back faces pushed out along the normal by the edge width.
        const float width = matrices.Float(kEdgeWidth);
        for (uint32_t k = 0; k < 3; ++k) p[k] += n[k] * width;
    }
    const Matrix wvp(placement, kWorldViewProjection);
    for (uint32_t r = 0; r < 4; ++r) pos[r] = wvp.Row(r, p[0], p[1], p[2], 1.0f);
    // A sky dome lies behind everything: its depth just in front of the far plane, whatever its size.
    if (in.variant & kKeySkyDome) pos[2] = pos[3] * kSkyDepth;
    // Z offset: the depth pulled toward the camera by the offset (in depth units, so scaled by w).
    if (in.variant & kKeyZOffset) pos[2] -= matrices.Float(kZOffset) * pos[3];
}

// ModelVS's position alone.
void ModelPosition(const VertexIn& in, float* pos) {
    float p[3], n[3], t[3];
    ModelClip<false>(in, Placement(in), p, n, t, pos);
}

// Inputs ModelPosition reads: the normal only for the edge push, the bones and weights when skinned.
uint32_t ModelPositionReads(uint32_t variant) {
    uint32_t inputs = 1u << kPosition;
    if (variant & kKeyEdge) inputs |= 1u << kNormal;
    if (variant & kKeySkinned) inputs |= (1u << kBones) | (1u << kWeights);
    return inputs;
}

void ModelVS(const VertexIn& in, VertexOut& out) {
    const ConstantView& matrices = in.constants[1];
    const ConstantView placement = Placement(in);
    float p[3], n[3], t[3];
    ModelClip<true>(in, placement, p, n, t, out.pos);
    // The vertex colour's bytes are blue, green, red, alpha.
    float multiply[4];
    Floats(matrices, kMultiply, 4, multiply);
    out.var[kColour + 0] = in.attr[kColour0][2] * multiply[0];
    out.var[kColour + 1] = in.attr[kColour0][1] * multiply[1];
    out.var[kColour + 2] = in.attr[kColour0][0] * multiply[2];
    out.var[kColour + 3] = in.attr[kColour0][3] * multiply[3];
    out.var[kU] = in.attr[kTex0][0];
    out.var[kV] = in.attr[kTex0][1];
    if (in.variant & kKeyEnvironment) {
        // The base texture as a sphere map: the coordinate is the view-space normal's x and y.
        float v[3];
        const Matrix worldView(placement, kWorldView);
        for (uint32_t r = 0; r < 3; ++r) v[r] = worldView.Row(r, n[0], n[1], n[2], 0.0f);
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        out.var[kU] = length > 0.0f ? v[0] / length * 0.5f + 0.5f : 0.5f;
        out.var[kV] = length > 0.0f ? v[1] / length * -0.5f + 0.5f : 0.5f;
    }
    const Matrix world(placement, kWorld);
    for (uint32_t r = 0; r < 3; ++r) out.var[kNormalX + r] = world.Row(r, n[0], n[1], n[2], 0.0f);
    if (in.variant & kKeyZ) {
        // The view-space depth over the far value: what the Z map holds.
        const float far = matrices.Float(kFar);
        const float depth = Matrix(placement, kWorldView).Row(2, p[0], p[1], p[2], 1.0f);
        out.var[kNormalX] = far != 0.0f ? depth / far : 0.0f;
    }
    out.var[kU1] = in.attr[kTex1][0];
    out.var[kV1] = in.attr[kTex1][1];
    for (int32_t k = kWorldX; k < kModelVaryings; ++k) out.var[k] = 0.0f;
    if (in.variant & (kKeySpecular | kKeyBump))
        for (uint32_t r = 0; r < 3; ++r) out.var[kWorldX + r] = world.Row(r, p[0], p[1], p[2], 1.0f);
    if (in.variant & kKeyBump)
        for (uint32_t r = 0; r < 3; ++r) out.var[kTangentX + r] = world.Row(r, t[0], t[1], t[2], 0.0f);
    if (in.variant & (kKeyFog | kKeySoftFogEdge))
        out.var[kViewDepth] = Matrix(placement, kWorldView).Row(2, p[0], p[1], p[2], 1.0f);
    if (in.variant & kKeySoftFogEdge) {
        out.var[kClipX] = out.pos[0];
        out.var[kClipY] = out.pos[1];
        out.var[kClipW] = out.pos[3];
    }
    if (in.variant & kKeyShadow) {
        float shadow[4];
        const Matrix worldShadow(placement, kWorldShadow);
        for (uint32_t r = 0; r < 4; ++r) shadow[r] = worldShadow.Row(r, p[0], p[1], p[2], 1.0f);
        const float w = shadow[3] != 0.0f ? shadow[3] : 1.0f;
        for (uint32_t r = 0; r < 3; ++r) out.var[kShadowU + r] = shadow[r] / w;
    } else {
        for (uint32_t r = 0; r < 3; ++r) out.var[kShadowU + r] = 0.0f;
    }
}

// Inputs ModelVS reads: the tangent only for bump mapping, the bones and weights only when skinned.
uint32_t ModelReads(uint32_t variant) {
    uint32_t inputs = (1u << kPosition) | (1u << kNormal) | (1u << kColour0) | (1u << kTex0) | (1u << kTex1);
    if (variant & kKeyBump) inputs |= 1u << kTangent;
    if (variant & kKeySkinned) inputs |= (1u << kBones) | (1u << kWeights);
    return inputs;
}

uint8_t Unorm8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Buffer 5 (pixel slot 0): the negated light direction at 0, light value triples 11-13 at 4,
// 14-16 at 8 and 17-19 (the specular light) at 12, the camera position at 24, the far value at 27,
// the second texture layer's u and v scale at 30, the parallax and relief scales at 32 and 33, the
// grayscale amount at 34, the alpha-test reference at 35, the shadow strength (times the draw's
// factor) at 36, the fog colour at 37, the material's specular colour at 40, the specular ramp's
// row at 43, the reciprocal of the soft fog edge's depth at 45, the fog density at 46.
constexpr uint32_t kLightDirection = 0, kDiffuse = 4, kAmbient = 8, kSpecularLight = 12, kCamera = 24, kFarValue = 27,
                   kLayerScale = 30, kParallaxScale = 32, kReliefScale = 33, kGrayscaleAmount = 34,
                   kAlphaReference = 35, kShadowStrength = 36, kFogColour = 37, kSpecularColour = 40, kRampRow = 43,
                   kSoftFogEdgeScale = 45, kFogDensity = 46;
// Texture stages: the light map, the normal map, the second layer, the shadow map, the Z map, the
// specular ramp.
constexpr int32_t kLightMapStage = 1, kNormalMapStage = 2, kLayerStage = 3, kShadowStage = 5, kZMapStage = 6,
                  kRampStage = 7;
// A receiver within 2/255 of the map's depth is lit: the depth bias's part (the constant buffers do
// not carry the bias).
constexpr float kShadowTolerance = 2.0f / 255.0f;
// The least variance the test assumes, so that a flat map gives a sharp, not a noisy, edge.
constexpr float kMinShadowVariance = 1.0f / (255.0f * 255.0f);

// The shadow map's mean depth m1 and mean square m2 at the pixels of a part, as the map holds
// them (half floats).
struct Moments {
    float m1[256], m2[256];
};

void SampleMoments(const SamplerSlot& slot, SimdLevel level, const float* u, const float* v, int32_t n, Moments& out) {
    SampleRedGreenAt(slot, level, u, v, n, out.m1, out.m2);
}

// How much of the light reaches depth d given the map's mean m1 and mean square m2 around it: 1
// in front of the mean, else the upper bound var / (var + (d - m1)^2).
float ShadowVisibility(float d, float m1, float m2) {
    if (d - kShadowTolerance <= m1) return 1.0f;
    const float variance = std::max(m2 - m1 * m1, kMinShadowVariance);
    const float e = d - kShadowTolerance - m1;
    return variance / (variance + e * e);
}

float Channel(const uint8_t* texel, int32_t k) { return static_cast<float>(texel[k]) * (1.0f / 255.0f); }

// The texel of stage 0 with the second layer over it by the layer's alpha (texture lapping 1 and
// 2; the layer's coordinate is the first one times the layer's scale).
void LayeredTexel(const Span& span, uint32_t key, float u, float v, float out[4]) {
    uint8_t base[4];
    SampleAt(span.inputs->slots[0], u, v, base);
    for (int32_t k = 0; k < 4; ++k) out[k] = Channel(base, k);
    const uint32_t lapping = (key >> 5) & 3u;
    if (lapping != 1 && lapping != 2) return;
    const ConstantView& c = span.inputs->psConstants[0];
    uint8_t layer[4];
    SampleAt(span.inputs->slots[kLayerStage], u * c.Float(kLayerScale), v * c.Float(kLayerScale + 1), layer);
    const float a = Channel(layer, 3);
    for (int32_t k = 0; k < 3; ++k) out[k] += (Channel(layer, k) - out[k]) * a;
}

constexpr uint32_t kKeyLapping = 3u << 5, kKeyLightMap = 1u << 12;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// a / |a| in place; unchanged when its length is 0.
void Normalise(float a[3]) {
    const float length = std::sqrt(Dot(a, a));
    if (length > 0.0f)
        for (int32_t k = 0; k < 3; ++k) a[k] /= length;
}

// Bump: the unit normal n replaced by the normal map's (stage 2), in the frame of the tangent
// (made normal to n) and n x tangent. Modes 2 and 3 first move the texture coordinate (u, v) along
// the eye vector in that frame by the height in the map's alpha: 2 once by (h - 1/2) times the
// parallax scale, 3 by a search of eight steps into the surface, each the relief scale / 8 deep.
void BumpedNormal(const Span& span, uint32_t mode, float n[3], const float (*tangent)[256], const float (*world)[256],
                  int32_t i, float* u, float* v) {
    const ConstantView& c = span.inputs->psConstants[0];
    const SamplerSlot& map = span.inputs->slots[kNormalMapStage];
    float t[3] = {tangent[0][i], tangent[1][i], tangent[2][i]};
    const float nt = Dot(n, t);
    for (int32_t k = 0; k < 3; ++k) t[k] -= n[k] * nt;
    Normalise(t);
    const float b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
    uint8_t texel[4];
    if (mode >= 2) {
        float eye[3] = {c.Float(kCamera) - world[0][i], c.Float(kCamera + 1) - world[1][i],
                        c.Float(kCamera + 2) - world[2][i]};
        Normalise(eye);
        const float ex = Dot(eye, t), ey = Dot(eye, b), ez = Dot(eye, n);
        if (mode == 2) {
            const float scale = c.Float(kParallaxScale);
            SampleAt(map, *u, *v, texel);
            const float offset = Channel(texel, 3) * scale - scale * 0.5f;
            *u += offset * ex;
            *v += offset * ey;
        } else if (ez > 0.0f) {
            const float step = c.Float(kReliefScale) * 0.125f;
            const float du = ex / ez * step, dv = ey / ez * step;
            float su = *u, sv = *v;
            for (int32_t s = 1; s <= 8; ++s) {
                su = *u - du * static_cast<float>(s);
                sv = *v - dv * static_cast<float>(s);
                SampleAt(map, su, sv, texel);
                if (1.0f - Channel(texel, 3) <= static_cast<float>(s) * 0.125f) break;
            }
            *u = su;
            *v = sv;
        }
    }
    SampleAt(map, *u, *v, texel);
    float m[3];
    for (int32_t k = 0; k < 3; ++k) m[k] = Channel(texel, k) * 2.0f - 1.0f;
    for (int32_t k = 0; k < 3; ++k) n[k] = t[k] * m[0] + b[k] * m[1] + n[k] * m[2];
    Normalise(n);
}

// The diffuse light factors of n pixels from their (unnormalised) normals: min(1, ambient + diffuse
// * max(0, n . light / |n|)), 0 for the dot where |n| is not above 0. The SSE2 loop takes four
// pixels at a time through the same operations in the same order (each correctly rounded, max and
// min picking as the scalar comparisons do, NaN included); the scalar loop is its oracle.
#ifdef TAMSEL_MODEL_X86
// The SSE2 loop's operations eight pixels at a time (AVX2 alone, not FMA: nothing is contracted).
// Returns the pixels done, a multiple of eight.
__attribute__((target("avx2"))) int32_t LightFactorsAVX2(int32_t n, const float* nx, const float* ny, const float* nz,
                                                         const float light[3], const float ambient[3],
                                                         const float diffuse[3], float (*factor)[256]) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 l0 = _mm256_set1_ps(light[0]), l1 = _mm256_set1_ps(light[1]), l2 = _mm256_set1_ps(light[2]);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(nx + i), y = _mm256_loadu_ps(ny + i), z = _mm256_loadu_ps(nz + i);
        const __m256 length =
            _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)));
        const __m256 dot =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, l0), _mm256_mul_ps(y, l1)), _mm256_mul_ps(z, l2));
        __m256 d = _mm256_max_ps(_mm256_div_ps(dot, length), zero);
        d = _mm256_and_ps(d, _mm256_cmp_ps(length, zero, _CMP_GT_OQ));
        for (int32_t k = 0; k < 3; ++k) {
            const __m256 v = _mm256_add_ps(_mm256_set1_ps(ambient[k]), _mm256_mul_ps(_mm256_set1_ps(diffuse[k]), d));
            _mm256_storeu_ps(factor[k] + i, _mm256_min_ps(v, one));
        }
    }
    return i;
}
#endif

void LightFactors(SimdLevel level, int32_t n, const float* nx, const float* ny, const float* nz, const float light[3],
                  const float ambient[3], const float diffuse[3], float (*factor)[256]) {
    int32_t i = 0;
#ifdef TAMSEL_MODEL_X86
    if (ClampSimdLevel(level) == SimdLevel::AVX2) i = LightFactorsAVX2(n, nx, ny, nz, light, ambient, diffuse, factor);
    if (level >= SimdLevel::SSE2) {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 l0 = _mm_set1_ps(light[0]), l1 = _mm_set1_ps(light[1]), l2 = _mm_set1_ps(light[2]);
        for (; i + 4 <= n; i += 4) {
            const __m128 x = _mm_loadu_ps(nx + i), y = _mm_loadu_ps(ny + i), z = _mm_loadu_ps(nz + i);
            const __m128 length =
                _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
            const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, l0), _mm_mul_ps(y, l1)), _mm_mul_ps(z, l2));
            // max(q, 0) gives q only above 0, else (NaN too) the 0, as std::max(0.0f, q) does.
            __m128 d = _mm_max_ps(_mm_div_ps(dot, length), zero);
            d = _mm_and_ps(d, _mm_cmpgt_ps(length, zero));
            for (int32_t k = 0; k < 3; ++k) {
                // min(v, 1) gives v only below 1, else (NaN too) the 1, as std::min(1.0f, v) does.
                const __m128 v = _mm_add_ps(_mm_set1_ps(ambient[k]), _mm_mul_ps(_mm_set1_ps(diffuse[k]), d));
                _mm_storeu_ps(factor[k] + i, _mm_min_ps(v, one));
            }
        }
    }
#endif
    for (; i < n; ++i) {
        const float length = std::sqrt(nx[i] * nx[i] + ny[i] * ny[i] + nz[i] * nz[i]);
        const float d =
            length > 0.0f ? std::max(0.0f, (nx[i] * light[0] + ny[i] * light[1] + nz[i] * light[2]) / length) : 0.0f;
        for (int32_t k = 0; k < 3; ++k) factor[k][i] = std::min(1.0f, ambient[k] + diffuse[k] * d);
    }
}

#ifdef TAMSEL_MODEL_X86
// Unorm8 of four values as the low bytes of 32-bit lanes: 0 unless above 0 (NaN too), 255 from 1
// up, else v * 255 + 0.5 truncated.
inline __m128i Unorm8x4(__m128 v) {
    const __m128i r = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(1.0f)));
    const __m128i full = _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, _mm_set1_epi32(255)));
    return _mm_and_si128(full, _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps())));
}

// Channel k of four RGBA8 pixels as floats times 1 / 255.
inline __m128 Channel4(__m128i pixels, int32_t k) {
    const __m128i c = _mm_and_si128(_mm_srli_epi32(pixels, 8 * k), _mm_set1_epi32(255));
    return _mm_mul_ps(_mm_cvtepi32_ps(c), _mm_set1_ps(1.0f / 255.0f));
}

// Unorm8x4 and Channel4 of eight.
__attribute__((target("avx2"))) inline __m256i Unorm8x8(__m256 v) {
    const __m256i r =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    const __m256i high = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_GE_OQ));
    const __m256i full = _mm256_blendv_epi8(r, _mm256_set1_epi32(255), high);
    return _mm256_and_si256(full, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

__attribute__((target("avx2"))) inline __m256 Channel8(__m256i pixels, int32_t k) {
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * k), _mm256_set1_epi32(255));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(c), _mm256_set1_ps(1.0f / 255.0f));
}

// PlainPixels' four-pixel step eight pixels at a time, over whole groups of eight within n (AVX2
// alone, not FMA: nothing is contracted). Returns the pixels done, a multiple of eight.
__attribute__((target("avx2"))) int32_t PlainPixelsAVX2(int32_t n, const float (*values)[256],
                                                        const float (*lightFactor)[256], bool lit,
                                                        const Moments* moments, float shadowStrength,
                                                        const uint8_t* texels, uint8_t* out) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), tolerance = _mm256_set1_ps(kShadowTolerance);
    const __m256 minVariance = _mm256_set1_ps(kMinShadowVariance), strength = _mm256_set1_ps(shadowStrength);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 c[4];
        for (int32_t k = 0; k < 4; ++k) c[k] = _mm256_loadu_ps(values[kColour + k] + i);
        if (lit)
            for (int32_t k = 0; k < 3; ++k) c[k] = _mm256_mul_ps(c[k], _mm256_loadu_ps(lightFactor[k] + i));
        if (moments) {
            const __m256 d = _mm256_min_ps(one, _mm256_max_ps(zero, _mm256_loadu_ps(values[kShadowU + 2] + i)));
            const __m256 m1 = _mm256_loadu_ps(moments->m1 + i), m2 = _mm256_loadu_ps(moments->m2 + i);
            const __m256 near = _mm256_sub_ps(d, tolerance);
            const __m256 front = _mm256_cmp_ps(near, m1, _CMP_LE_OQ);
            const __m256 variance = _mm256_max_ps(minVariance, _mm256_sub_ps(m2, _mm256_mul_ps(m1, m1)));
            const __m256 e = _mm256_sub_ps(near, m1);
            const __m256 bound = _mm256_div_ps(variance, _mm256_add_ps(variance, _mm256_mul_ps(e, e)));
            const __m256 visible = _mm256_blendv_ps(bound, one, front);
            const __m256 dim = _mm256_sub_ps(one, _mm256_mul_ps(strength, _mm256_sub_ps(one, visible)));
            for (int32_t k = 0; k < 3; ++k) c[k] = _mm256_mul_ps(c[k], dim);
        }
        if (texels) {
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i * 4));
            for (int32_t k = 0; k < 4; ++k) c[k] = _mm256_mul_ps(c[k], Channel8(t, k));
        }
        __m256i bytes = Unorm8x8(c[0]);
        for (int32_t k = 1; k < 4; ++k) bytes = _mm256_or_si256(bytes, _mm256_slli_epi32(Unorm8x8(c[k]), 8 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), bytes);
    }
    return i;
}
#endif

// The per-pixel loop of the variants without per-pixel switches (a texture sampled for the span or
// none, per-pixel lighting without a unit normal afterwards or none, the shadow or none, nothing
// else): four pixels at a time through ModelShade's operations in its order (each correctly
// rounded; the comparisons pick as the scalar ones do, NaN included). Returns the pixels done (all
// or, below SSE2, none); the scalar loop is the oracle. With `padded`, the texels and out hold n
// rounded up to four pixels: a last short group is read and written whole.
int32_t PlainPixels(SimdLevel level, int32_t n, const float (*values)[256], const float (*lightFactor)[256], bool lit,
                    const Moments* moments, float shadowStrength, const uint8_t* texels, uint8_t* out, bool padded) {
#ifdef TAMSEL_MODEL_X86
    if (level < SimdLevel::SSE2) return 0;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), tolerance = _mm_set1_ps(kShadowTolerance);
    const __m128 minVariance = _mm_set1_ps(kMinShadowVariance), strength = _mm_set1_ps(shadowStrength);
    // Whole groups of eight first: up to n, or up to n rounded up to four where that much is there.
    int32_t first = 0;
    if (ClampSimdLevel(level) == SimdLevel::AVX2)
        first =
            PlainPixelsAVX2(padded ? (n + 3) & ~3 : n, values, lightFactor, lit, moments, shadowStrength, texels, out);
    for (int32_t i = first; i < n; i += 4) {
        // Pixels i .. i + 3; a last group of fewer writes only its own (the rows and the moments
        // reach a multiple of four pixels, the texels are copied).
        const int32_t count = padded ? 4 : std::min(n - i, 4);
        auto floats = [&](const float* p) { return _mm_loadu_ps(p + i); };
        auto pixels = [&](const uint8_t* p) {
            if (count == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4));
            alignas(16) uint8_t b[16] = {};
            std::memcpy(b, p + i * 4, static_cast<size_t>(count) * 4);
            return _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        };
        __m128 c[4];
        for (int32_t k = 0; k < 4; ++k) c[k] = floats(values[kColour + k]);
        if (lit)
            for (int32_t k = 0; k < 3; ++k) c[k] = _mm_mul_ps(c[k], floats(lightFactor[k]));
        if (moments) {
            // ShadowVisibility of clamp(depth, 0, 1): max(0, d) and min(1, .) pick as std::clamp.
            const __m128 d = _mm_min_ps(one, _mm_max_ps(zero, floats(values[kShadowU + 2])));
            const __m128 m1 = floats(moments->m1), m2 = floats(moments->m2);
            const __m128 near = _mm_sub_ps(d, tolerance);
            const __m128 front = _mm_cmple_ps(near, m1);
            const __m128 variance = _mm_max_ps(minVariance, _mm_sub_ps(m2, _mm_mul_ps(m1, m1)));
            const __m128 e = _mm_sub_ps(near, m1);
            const __m128 bound = _mm_div_ps(variance, _mm_add_ps(variance, _mm_mul_ps(e, e)));
            const __m128 visible = _mm_or_ps(_mm_and_ps(front, one), _mm_andnot_ps(front, bound));
            const __m128 dim = _mm_sub_ps(one, _mm_mul_ps(strength, _mm_sub_ps(one, visible)));
            for (int32_t k = 0; k < 3; ++k) c[k] = _mm_mul_ps(c[k], dim);
        }
        if (texels) {
            const __m128i t = pixels(texels);
            for (int32_t k = 0; k < 4; ++k) c[k] = _mm_mul_ps(c[k], Channel4(t, k));
        }
        __m128i bytes = Unorm8x4(c[0]);
        for (int32_t k = 1; k < 4; ++k) bytes = _mm_or_si128(bytes, _mm_slli_epi32(Unorm8x4(c[k]), 8 * k));
        if (count == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), bytes);
        } else {
            alignas(16) uint8_t b[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(b), bytes);
            std::memcpy(out + i * 4, b, static_cast<size_t>(count) * 4);
        }
    }
    return n;
#else
    (void)level, (void)values, (void)lightFactor, (void)lit, (void)moments, (void)shadowStrength, (void)texels,
        (void)out;
    return 0;
#endif
}

// Whether a key's pixels have no per-pixel switch beyond plain light factors, the shadow and a
// span's texels (PlainPixels takes them at SSE2 and up). Only a fog draw writes a density (the fog
// switch is in the vertex key alone).
bool PlainKey(uint32_t key, float fogDensity) {
    const bool textured = key & kKeyTexture, lit = key & kKeyLighting;
    const bool layered = textured && (key & kKeyLapping), bump = textured && lit && (key & kKeyBump);
    return !layered && !bump && !(key & kKeyLightMap) && !((key & kKeySpecular) && lit) && fogDensity == 0.0f &&
           !(key & (kKeySoftFogEdge | kKeyGrayscale)) && ((key >> kDebugShift) & kDebugMask) == 0;
}

const uint8_t* ModelShade(const Span& span, uint8_t* scratch) {
    const uint32_t key = span.inputs->variant;
    const SimdLevel level = span.inputs->level;
    const ConstantView& c = span.inputs->psConstants[0];
    const uint32_t debug = (key >> kDebugShift) & kDebugMask;
    const bool layered = (key & kKeyTexture) && (key & kKeyLapping);
    const uint32_t bump = (key & kKeyTexture) && (key & kKeyLighting) ? (key & kKeyBump) >> 17 : 0;
    // Bump reads the textures where its normal map sends it: each pixel samples its own.
    const bool perPixelTexel = layered || bump;
    const uint8_t* texels = nullptr;
    // A span of one part samples its texels at the u and v evaluated with the other varyings.
    const bool spanTexels = (key & kKeyTexture) && !perPixelTexel;
    const bool texelsInPart = spanTexels && span.n <= 256 && !(key & kKeyZ);
    if (spanTexels && !texelsInPart) {
        // Sampled into the upper half of the scratch, shaded into the lower half.
        texels = SampleSpan(span, 0, kU, kV, scratch + static_cast<size_t>(span.n) * 4);
    }
    // The span's constants, read once (in one copy) rather than per pixel.
    float constants[kFogDensity + 1];
    Floats(c, 0, kFogDensity + 1, constants);
    const float* light = constants + kLightDirection;
    const float gray = constants[kGrayscaleAmount];
    // Only a fog draw writes a density (the fog switch is in the vertex key alone).
    const float fogDensity = constants[kFogDensity];
    const bool fog = fogDensity != 0.0f;
    const bool specular = (key & kKeySpecular) && (key & kKeyLighting);
    const bool needNormal = (key & kKeyLighting) || debug == 1;
    const float* ambient = constants + kAmbient;
    const float* diffuse = constants + kDiffuse;
    const float shadowStrength = constants[kShadowStrength];
    // Lighting that needs no unit normal afterwards (no bump, no specular, no normal display):
    // the factors of a whole part at once.
    const bool plainLight = (key & kKeyLighting) && !bump && !specular && debug != 1;
    // No per-pixel switch beyond the light factors, the shadow and a span's texels.
    const bool plainPixels = PlainKey(key, fogDensity);
    float lightFactor[3][256];
    float values[kModelVaryings][256];
    // The shadow map's samples of a part.
    Moments moments;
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
        // The varyings this key reads, evaluated together.
        int32_t ks[kModelVaryings], count = 0;
        float* rows[kModelVaryings];
        auto use = [&](int32_t first, int32_t n) {
            for (int32_t k = first; k < first + n; ++k, ++count) {
                ks[count] = k;
                rows[count] = values[k];
            }
        };
        use(kColour, 4);
        if (perPixelTexel || (key & kKeyLightMap) || texelsInPart) use(kU, 2);
        if (bump) use(kTangentX, 3);
        if (key & kKeyLightMap) use(kU1, 2);
        if (needNormal) use(kNormalX, 3);
        if (key & kKeyShadow) use(kShadowU, 3);
        if (specular || bump >= 2) use(kWorldX, 3);
        if (fog || (key & kKeySoftFogEdge)) use(kViewDepth, 1);
        if (key & kKeySoftFogEdge) use(kClipX, 3);
        part.Evaluate(level, ks, count, rows);
        // At SSE2 and up the samples are taken to a multiple of four pixels (the scratch has room
        // for them in its upper half, the moments are a whole number of groups).
        const bool padded = level >= SimdLevel::SSE2;
        uint8_t* upper = scratch + static_cast<size_t>(span.n) * 4;
        if (texelsInPart) texels = SampleSpan(span, 0, kU, kV, values[kU], values[kV], upper, padded);
        if (key & kKeyShadow) {
            SampleMoments(span.inputs->slots[kShadowStage], level, values[kShadowU], values[kShadowU + 1],
                          padded ? (part.n + 3) & ~3 : part.n, moments);
        }
        if (specular || bump >= 2)
            for (int32_t k = 0; k < 3; ++k) part.Evaluate(kWorldX + k, values[kWorldX + k]);
        // At SSE2 and up the rows are evaluated to a multiple of four pixels: so are the factors.
        const int32_t groups = padded ? (part.n + 3) & ~3 : part.n;
        if (plainLight)
            LightFactors(level, groups, values[kNormalX], values[kNormalX + 1], values[kNormalX + 2], light, ambient,
                         diffuse, lightFactor);
        int32_t first = 0;
        if (plainPixels && padded) {
            // A last short group may be read and written whole where the span is in one part and its
            // texels, if any, were sampled here (a texture row handed back may end with the span):
            // its extra pixels fall into the upper half, whose texels that group has read already.
            const bool whole = (!texels || texels == upper) && span.n <= 256;
            first = PlainPixels(level, part.n, values, lightFactor, plainLight, (key & kKeyShadow) ? &moments : nullptr,
                                shadowStrength, texels ? texels + static_cast<size_t>(done) * 4 : nullptr,
                                scratch + static_cast<size_t>(done) * 4, whole);
        }
        for (int32_t i = first; i < part.n; ++i) {
            float colour[4] = {values[0][i], values[1][i], values[2][i], values[3][i]};
            float factor[3] = {1.0f, 1.0f, 1.0f};
            float normal[3] = {0.0f, 0.0f, 0.0f};
            // The texture coordinate where a pixel samples its own texels (bump may move it).
            float u = perPixelTexel ? values[kU][i] : 0.0f, v = perPixelTexel ? values[kV][i] : 0.0f;
            if (plainLight) {
                for (uint32_t k = 0; k < 3; ++k) {
                    factor[k] = lightFactor[k][i];
                    colour[k] *= factor[k];
                }
            } else if (needNormal) {
                float nx = values[kNormalX][i], ny = values[kNormalX + 1][i], nz = values[kNormalX + 2][i];
                float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                if (length > 0.0f) normal[0] = nx / length, normal[1] = ny / length, normal[2] = nz / length;
                if (bump) {
                    BumpedNormal(span, bump, normal, &values[kTangentX], &values[kWorldX], i, &u, &v);
                    nx = normal[0], ny = normal[1], nz = normal[2];
                    length = 1.0f;
                }
                if (key & kKeyLighting) {
                    const float d =
                        length > 0.0f ? std::max(0.0f, (nx * light[0] + ny * light[1] + nz * light[2]) / length) : 0.0f;
                    for (uint32_t k = 0; k < 3; ++k) {
                        factor[k] = std::min(1.0f, ambient[k] + diffuse[k] * d);
                        colour[k] *= factor[k];
                    }
                }
            }
            float dim = 1.0f;
            if (key & kKeyShadow) {
                const float visible =
                    ShadowVisibility(std::clamp(values[kShadowU + 2][i], 0.0f, 1.0f), moments.m1[i], moments.m2[i]);
                dim = 1.0f - shadowStrength * (1.0f - visible);
                for (uint32_t k = 0; k < 3; ++k) colour[k] *= dim;
            }
            if (key & kKeyLightMap) {
                uint8_t lit[4];
                SampleAt(span.inputs->slots[kLightMapStage], values[kU1][i], values[kV1][i], lit);
                for (int32_t k = 0; k < 3; ++k) colour[k] *= Channel(lit, k);
            }
            uint8_t* out = scratch + static_cast<size_t>(done + i) * 4;
            float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (texels) {
                const uint8_t* t = texels + static_cast<size_t>(done + i) * 4;
                for (int32_t k = 0; k < 4; ++k) {
                    texel[k] = static_cast<float>(t[k]) * (1.0f / 255.0f);
                    colour[k] *= texel[k];
                }
            } else if (perPixelTexel) {
                LayeredTexel(span, key, u, v, texel);
                for (int32_t k = 0; k < 4; ++k) colour[k] *= texel[k];
            }
            if (specular) {
                // Blinn's half vector between the light and the eye; the ramp's row holds
                // x^(32 * row), so the ramp read at (n . h, row) is (n . h) to the power of the
                // material's specular value.
                float eye[3], half[3];
                for (uint32_t k = 0; k < 3; ++k) eye[k] = c.Float(kCamera + k) - values[kWorldX + k][i];
                const float eyeLength = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
                for (uint32_t k = 0; k < 3; ++k) half[k] = light[k] + (eyeLength > 0.0f ? eye[k] / eyeLength : 0.0f);
                const float halfLength = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
                const float nh =
                    halfLength > 0.0f
                        ? std::max(0.0f, (normal[0] * half[0] + normal[1] * half[1] + normal[2] * half[2]) / halfLength)
                        : 0.0f;
                uint8_t ramp[4];
                SampleAt(span.inputs->slots[kRampStage], nh, c.Float(kRampRow), ramp);
                const float shine = Channel(ramp, 0) * dim;
                for (uint32_t k = 0; k < 3; ++k)
                    colour[k] += c.Float(kSpecularColour + k) * c.Float(kSpecularLight + k) * shine;
            }
            if (fog) {
                const float kept = std::exp(-fogDensity * std::max(0.0f, values[kViewDepth][i]));
                for (uint32_t k = 0; k < 3; ++k) colour[k] = colour[k] * kept + c.Float(kFogColour + k) * (1.0f - kept);
            }
            if (key & kKeySoftFogEdge) {
                // The scene's depth where this pixel lies, from the Z map (depth over far, as the
                // map holds it).
                const float w = values[kClipW][i];
                const float sx = w != 0.0f ? values[kClipX][i] / w : 0.0f,
                            sy = w != 0.0f ? values[kClipY][i] / w : 0.0f;
                float z[4];
                SampleFloatAt(span.inputs->slots[kZMapStage], sx * 0.5f + 0.5f, sy * -0.5f + 0.5f, z);
                const float scene = z[0] * c.Float(kFarValue);
                colour[3] *= std::clamp((scene - values[kViewDepth][i]) * c.Float(kSoftFogEdgeScale), 0.0f, 1.0f);
            }
            if (key & kKeyGrayscale) {
                const float luminance = 0.299f * colour[0] + 0.587f * colour[1] + 0.114f * colour[2];
                for (int32_t k = 0; k < 3; ++k) colour[k] += (luminance - colour[k]) * gray;
            }
            if (debug == 1) {
                for (int32_t k = 0; k < 3; ++k) colour[k] = normal[k] * 0.5f + 0.5f;
                colour[3] = 1.0f;
            } else if (debug == 3) {
                for (int32_t k = 0; k < 4; ++k) colour[k] = texel[k];
            } else if (debug == 4) {
                for (int32_t k = 0; k < 3; ++k) colour[k] = factor[k] * dim;
                colour[3] = 1.0f;
            }
            for (int32_t k = 0; k < 4; ++k) out[k] = Unorm8(colour[k]);
        }
    }
    return scratch;
}

// Two spans of a row, `right` starting where `left` ends, each on its own planes. A plain key at
// SSE2 and up shades them as one span: each span's varyings evaluated on its own planes into one
// row, then the samples, factors and pixels of both in one pass (every pixel through the same
// operations as on its own). Other keys shade each span.
const uint8_t* ModelShadeTwo(const Span& left, const Span& right, uint8_t* scratch) {
    const uint32_t key = left.inputs->variant;
    const SimdLevel level = left.inputs->level;
    const int32_t n = left.n + right.n;
    float constants[kFogDensity + 1];
    Floats(left.inputs->psConstants[0], 0, kFogDensity + 1, constants);
    // Each span's rows reach its length rounded up to four: the right one's must end in the row.
    if (level < SimdLevel::SSE2 || n > 252 || (key & kKeyZ) || !PlainKey(key, constants[kFogDensity])) {
        ModelShade(left, scratch);
        ModelShade(right, scratch + static_cast<size_t>(left.n) * 4);
        return scratch;
    }
    const bool textured = key & kKeyTexture, lit = key & kKeyLighting, shadow = key & kKeyShadow;
    float values[kModelVaryings][256];
    int32_t ks[kModelVaryings], count = 0;
    float *rows[kModelVaryings], *rightRows[kModelVaryings];
    auto use = [&](int32_t first, int32_t m) {
        for (int32_t k = first; k < first + m; ++k, ++count) {
            ks[count] = k;
            rows[count] = values[k];
            rightRows[count] = values[k] + left.n;
        }
    };
    use(kColour, 4);
    if (textured) use(kU, 2);
    if (lit) use(kNormalX, 3);
    if (shadow) use(kShadowU, 3);
    // The right span's values over the left one's extra ones; the last group's pixels that neither
    // wrote are 0 (they shade into the upper half, unread).
    EvaluateSpans(left, right, level, ks, count, rows, rightRows);
    const int32_t groups = (n + 3) & ~3, written = left.n + ((right.n + 3) & ~3);
    if (written < groups) {
#ifdef TAMSEL_MODEL_X86
        // One store of four a row rather than a call of memset (the rows hold 256 > groups + 3).
        for (int32_t j = 0; j < count; ++j) _mm_storeu_ps(rows[j] + written, _mm_setzero_ps());
#else
        for (int32_t j = 0; j < count; ++j)
            for (int32_t i = written; i < groups; ++i) rows[j][i] = 0.0f;
#endif
    }
    uint8_t* upper = scratch + static_cast<size_t>(n) * 4;
    const uint8_t* texels =
        textured ? SampleSpans(left, right, 0, kU, kV, values[kU], values[kV], upper, true) : nullptr;
    Moments moments;
    if (shadow)
        SampleMoments(left.inputs->slots[kShadowStage], level, values[kShadowU], values[kShadowU + 1], groups, moments);
    float lightFactor[3][256];
    if (lit)
        LightFactors(level, groups, values[kNormalX], values[kNormalX + 1], values[kNormalX + 2],
                     constants + kLightDirection, constants + kAmbient, constants + kDiffuse, lightFactor);
    PlainPixels(level, n, values, lightFactor, lit, shadow ? &moments : nullptr, constants[kShadowStrength], texels,
                scratch, true);
    return scratch;
}

// Into a float target: a Z draw (the Z map, four half floats) keeps the depth over far as it is,
// held to 0 to 1 as the 8-bit depth; any other key gives its 8-bit colours / 255.
void ModelShadeFloat(const Span& span, float* out) {
    if (span.inputs->variant & kKeyZ) {
        float depth[kFloatSpan];
        span.Evaluate(kNormalX, depth);
        for (int32_t i = 0; i < span.n; ++i) {
            const float d = depth[i] > 0.0f ? std::min(depth[i], 1.0f) : 0.0f;  // NaN too: 0
            float* o = out + static_cast<size_t>(i) * 4;
            o[0] = o[1] = o[2] = d;
            o[3] = 1.0f;
        }
        return;
    }
    uint8_t colours[kFloatSpan * 8 + 16];
    const uint8_t* shaded = ModelShade(span, colours);
    for (int32_t i = 0; i < span.n * 4; ++i) out[i] = static_cast<float>(shaded[i]) / 255.0f;
}

// The alpha test: pixels whose alpha (the colour's times the texel's) is below the reference
// are dropped (no colour, no depth).
bool ModelKeepsAll(uint32_t key) { return !(key & kKeyAlphaTest) || (key & kKeyZ); }

void ModelCoverage(const Span& span, uint8_t* keep) {
    const uint32_t key = span.inputs->variant;
    if (ModelKeepsAll(key)) {
        std::memset(keep, 1, static_cast<size_t>(span.n));
        return;
    }
    const float reference = span.inputs->psConstants[0].Float(kAlphaReference);
    const bool layered = (key & kKeyTexture) && (key & kKeyLapping);
    float alpha[256];
    ForEachPixelCoord(span, kU, kV, [&](int32_t i, float u, float v) {
        if (i % 256 == 0) {
            Span part = span;
            part.x = span.x + i;
            part.n = std::min(span.n - i, 256);
            part.Evaluate(kColour + 3, alpha);
        }
        float a = alpha[i % 256];
        if (key & kKeyTexture) {
            float texel[4];
            if (layered) {
                LayeredTexel(span, key, u, v, texel);
            } else {
                uint8_t t[4];
                SampleAt(span.inputs->slots[0], u, v, t);
                texel[3] = Channel(t, 3);
            }
            a *= texel[3];
        }
        keep[i] = a >= reference ? 1 : 0;
    });
}

}  // namespace

constexpr VertexProgram kModelVertexProgram = ModelLayoutProgram(
    ShaderProgram::ModelVS, kModelVaryings, ModelVS, kModelKeys, ModelReads, ModelPosition, ModelPositionReads);
// A plain key's pixel program has none of the switches that read varyings 14 to 16 and 18 on (the
// builder makes both keys of one set of switches), but it reads the view depth for fog by its
// constants alone: that plane is kept, zero.
constexpr VertexProgram kPlainModelVertexProgram =
    ModelLayoutProgram(ShaderProgram::ModelVS, kPlainVaryings, ModelVS, kModelKeys, ModelReads, ModelPosition,
                       ModelPositionReads, kViewDepth + 1);

const VertexProgram* ModelVertexProgramFor(uint32_t variant) {
    return variant & (kKeySpecular | kKeyBump | kKeyFog | kKeySoftFogEdge) ? &kModelVertexProgram
                                                                           : &kPlainModelVertexProgram;
}

// The planes ModelShade evaluates: the clip position for the soft fog edge, the tangent for bump;
// the view depth (fog by its constants alone) and all below it otherwise.
int32_t ModelPlanesRead(uint32_t key) {
    if (key & kKeyBump) return kModelVaryings;
    return key & kKeySoftFogEdge ? kClipW + 1 : kViewDepth + 1;
}

const PixelProgram kModelPixelProgram{.id = ShaderProgram::ModelPS,
                                      .shade = ModelShade,
                                      .variants = kModelKeys,
                                      .coverage = ModelCoverage,
                                      .keepsAll = ModelKeepsAll,
                                      .shadeTwo = ModelShadeTwo,
                                      .planesRead = ModelPlanesRead,
                                      .shadeFloat = ModelShadeFloat};

}  // namespace graphdevice::soft
