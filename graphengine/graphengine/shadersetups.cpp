// The draw set-ups of the shader builder and the constants each one writes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/math3d/vectors.h"
#include "graphengine/graphengine/drawparams.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "graphengine/graphengined3d11/graphengine.h"

namespace graphengine {

namespace {

using math3d::Product;
using math3d::SMatrix;

// a / b, or 0 when b is 0 (a degenerate size or range must not give infinities).
float SafeDivide(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// Float r * 4 + c takes m[c][r], so the offsets kept in row 3 of a matrix land in floats 3, 7 and
// 11.
void WriteTransposed(const SMatrix& m, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[c][r];
}

// The unit vector of (x, y, z); unchanged when its length is 0.
void Unit(float x, float y, float z, float* out) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Only an exact 0 is caught; it avoids dividing by zero and passes the zero vector on.
    if (length == 0.0f) {
        out[0] = x, out[1] = y, out[2] = z;
        return;
    }
    out[0] = x / length, out[1] = y / length, out[2] = z / length;
}

// The screen-texture matrix of a target of `width` x `height`: clip space to texture space, the
// half-texel offset included.
SMatrix ScreenTexture(int32_t width, int32_t height) {
    // Starts from a default matrix, which this code uses as the identity, so z and w pass through
    // and only x and y change.
    SMatrix t;
    t.m[0][0] = 0.5f;
    // Negative because clip y points up while texture rows run down: y = 1 maps to the top edge, y
    // = -1 to the bottom.
    t.m[1][1] = -0.5f;
    // For a width of 1024 this is 0.5 + 0.5 / 1024 = 0.50048828, so clip x = -1 gives half a
    // texel, 0.00048828, and not 0. A width of 0 leaves the offset out.
    t.m[3][0] = width == 0 ? 0.5f : 0.5f + 0.5f / static_cast<float>(width);
    t.m[3][1] = height == 0 ? 0.5f : 0.5f + 0.5f / static_cast<float>(height);
    return t;
}

// For each bone the mesh uses, the first three columns of its matrix as three rows of four floats.
bool WriteBones(const IDrawParam& draw, std::vector<float>& out) {
    // Needs `out` to hold 12 floats for each list entry. A false return can leave the earlier
    // bones written, so the caller must drop the whole buffer; an empty list succeeds and writes
    // nothing.
    const IBoneMatrixSource* source = draw.GetBoneMatrices();
    const IBoneIndexList* list = draw.GetBoneIndices();
    if (!source || !list) return false;
    const int32_t count = list->GetEntryCount();
    if (count < 0 || count > kMaxBones) return false;
    for (int32_t e = 0; e < count; ++e) {
        // The list maps a position in the buffer to a bone of the skeleton: entry e is stored at
        // float e * 12 whatever the bone's number, so only the bones listed take up room.
        const int32_t bone = list->GetBoneNumber(e);
        if (bone < 0 || bone >= source->GetMatrixCount()) return false;
        const SMatrix* m = source->GetMatrix(bone);
        if (!m) return false;
        // The fourth column is dropped, which loses nothing while the bone matrices are affine, as
        // that column is then 0, 0, 0, 1.
        for (int k = 0; k < 3; ++k)
            for (int r = 0; r < 4; ++r) out[static_cast<size_t>(e) * 12 + static_cast<size_t>(k) * 4 + r] = m->m[r][k];
    }
    return true;
}

// The 80 floats of buffer 2 that depend on the world matrix: W, W V, W V P, W S, W V P T.
void WriteWorldMatrices(const SMatrix& world, const SMatrix& view, const SMatrix& projection, const SMatrix& shadow,
                        const SMatrix& screen, float* out) {
    // Products run left to right in the order of application, world first. The unfinished results
    // are kept because the later products build on them.
    const SMatrix wv = Product(world, view);
    const SMatrix wvp = Product(wv, projection);
    WriteTransposed(world, out);
    WriteTransposed(wv, out + 16);
    WriteTransposed(wvp, out + 32);
    WriteTransposed(Product(world, shadow), out + 48);
    WriteTransposed(Product(wvp, screen), out + 64);
}

bool InstanceCount(const IDrawParam& draw, int32_t* count) {
    *count = draw.GetInstanceCount();
    // This limit keeps the per-instance writes, at i * 16 and i * 80 floats, inside their buffers.
    // The count is stored even on failure.
    return *count >= 0 && *count <= kMaxInstances;
}

}  // namespace

// Scale and offset from pixels to clip space. With W = 800, x = 400 gives 400 * 2 / 800 - 1 = 0;
// the y scale is negative because pixel rows run down. A size of 0 gives a scale of 0.
void FilterVertexConstants(int32_t W, int32_t H, float out[4]) {
    out[0] = SafeDivide(2.0f, static_cast<float>(W));
    out[1] = SafeDivide(-2.0f, static_cast<float>(H));
    out[2] = -1.0f;
    out[3] = 1.0f;
}

// Fills records of four floats: the offset in x or y by direction, and with `w` a weight in the
// third. Plain mode with 5 taps gives -2, -1, 0, 1, 2 texels. Weighted mode gives -3.5, -1.5, 0,
// 1.5, 3.5 with weights 2, 2, 1, 2, 2, so 5 samples cover 9 texels.
void ShadeOffConstants(bool w, int32_t taps, bool horizontal, int32_t W, int32_t H, float out[128]) {
    std::fill(out, out + 128, 0.0f);
    // The 128 floats hold 32 records of four, so this cap keeps the loops below inside `out`.
    const int32_t records = std::min(taps, 32);
    const int32_t n = taps / 2;
    const float s = SafeDivide(1.0f, static_cast<float>(horizontal ? W : H));
    float* offsets = out + (horizontal ? 0 : 1);
    if (!w) {
        for (int32_t i = 0; i < records; ++i) offsets[i * 4] = static_cast<float>(i - n) * s;
        return;
    }
    // Paired taps between two texels (a linear sample reads both), weighted 2; the middle one 1.
    float c = static_cast<float>(-((2 * taps - 1) / 2)) + 0.5f;
    // Three stages share i and c: the n pairs before the middle, the middle tap, then the pairs
    // after it. For 5 taps c starts at -(9 / 2) + 0.5 = -3.5 in integer division and is 0.5 when
    // the first loop ends.
    int32_t i = 0;
    for (; i < n; ++i, c += 2.0f) {
        if (i >= records) return;
        offsets[i * 4] = c * s;
        out[i * 4 + 2] = 2.0f;
    }
    // With 0 taps this returns with the buffer all zero; with 1 tap only the middle record gets
    // written.
    if (i >= records) return;
    offsets[i * 4] = 0.0f;
    out[i * 4 + 2] = 1.0f;
    // The step of 1 crosses from the middle to the first pair after it: for 5 taps c goes from 0.5
    // to 1.5, then on by 2 to 3.5.
    for (++i, c += 1.0f; i < records; ++i, c += 2.0f) {
        offsets[i * 4] = c * s;
        out[i * 4 + 2] = 2.0f;
    }
}

void DepthOfFieldConstants(float p1, float p2, float p3, float p4, float W, float out[128]) {
    std::fill(out, out + 128, 0.0f);
    out[0] = p1;
    out[1] = p2;
    // The test is on the product, because that is the divisor: either factor being 0 gives 0 here
    // and not an infinity.
    out[2] = p2 * p3 == 0.0f ? 0.0f : p4 * p4 / (p2 * p3) * (W * 27.777777f);
}

void AmbientOcclusionConstants(int32_t width, int32_t height, float fieldOfView, float k1, float k2, float k3,
                               float turns, float radiusFrom, float radiusTo, float rangeStart, float rangeEnd,
                               float out[128]) {
    std::fill(out, out + 128, 0.0f);
    // Turns degrees into radians and takes the tangent of the half angle; 90 degrees gives about
    // 1. With a size of 1920 x 1080 floats 8 to 11 are then about 1, 0.5625, 1 and 1.7778, the
    // last two being the reciprocals of the first two.
    const float t = std::tan(fieldOfView * 0.5f * 0.017453292f);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    out[0] = k3;
    out[1] = SafeDivide(1.0f, rangeEnd - rangeStart);
    out[2] = rangeEnd;
    out[4] = k1;
    out[5] = k2;
    out[8] = t;
    out[9] = SafeDivide(h * t, w);
    out[10] = SafeDivide(1.0f, t);
    out[11] = SafeDivide(w, h * t);
    // Places 24 points on a spiral. With one turn, point 0 lies at angle 0 on radiusFrom, and
    // point 6 at a quarter circle, a quarter of the way to radiusTo. The radius stops one step
    // short of radiusTo. The last point ends at float 105, inside the 128.
    for (int32_t i = 0; i < 24; ++i) {
        const float r = static_cast<float>(i) * (radiusTo - radiusFrom) * (1.0f / 24.0f) + radiusFrom;
        const float theta = 6.2831855f * (static_cast<float>(i) / 24.0f) * turns;
        out[12 + i * 4] = std::sin(theta) * r;
        out[13 + i * 4] = std::cos(theta) * r;
    }
}

void BicubicConstants(int32_t sourceWidth, int32_t sourceHeight, float out[128]) {
    std::fill(out, out + 128, 0.0f);
    const auto w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
    out[0] = w;
    out[1] = h;
    // Sixteen offsets in source texels, row by row, cover columns and rows -1 to 2 around the
    // sample. Record 5 is the zero offset, and the last one ends at float 69.
    float* record = out + 8;
    for (int32_t r = -1; r <= 2; ++r)
        for (int32_t c = -1; c <= 2; ++c, record += 4) {
            record[0] = SafeDivide(static_cast<float>(c), w);
            record[1] = SafeDivide(static_cast<float>(r), h);
        }
}

// Builds the constants in memory only, so a refused draw has not touched the device buffers. After
// a false return `out` may be partly filled and must not be uploaded.
bool MakeModelConstants(IRenderParam& render, IDrawParam& draw, const CShaderParam& params, float alphaReference,
                        float rampExponent, SModelConstants* out) {
    // Zeroing first gives floats that no step below sets a known value, and clearing the marks
    // keeps a reused `out` from uploading old buffers.
    for (int32_t i = 0; i < kConstantBufferCount; ++i) {
        out->buffers[i].assign(static_cast<size_t>(kConstantBufferBytes[i]) / 4, 0.0f);
        out->written[i] = false;
    }
    const SMatrix identity;
    const SMatrix* worldPtr = draw.GetWorldMatrix();
    const SMatrix* viewPtr = render.GetViewMatrix();
    const SMatrix* projectionPtr = render.GetProjectionMatrix();
    // A missing matrix counts as the identity, so the products below need no null checks.
    const SMatrix& world = worldPtr ? *worldPtr : identity;
    const SMatrix& view = viewPtr ? *viewPtr : identity;
    const SMatrix& projection = projectionPtr ? *projectionPtr : identity;
    int32_t instances = 0;
    // Must come before the instance loops, which index the buffers without a check of their own.
    if (!InstanceCount(draw, &instances)) return false;
    // Asking for a buffer also marks it as written, so call this only when filling it. Numbers
    // start at 1 and the arrays at 0: buffer 7 is buffers[6].
    auto buffer = [&](int32_t number) -> float* {
        out->written[number - 1] = true;
        return out->buffers[number - 1].data();
    };

    // A shadow-caster draw fills only buffers 6 to 9 and leaves before any light or material value
    // is read.
    if (params.m_subKind == 1) {
        WriteTransposed(Product(Product(world, view), projection), buffer(6));
        // Goes past the lambda, so the bone buffer is marked only after its bones were accepted.
        if (params.nVertexOperation && !WriteBones(draw, out->buffers[6])) return false;
        out->written[6] = params.nVertexOperation != 0;
        // With no instances the loop never asks for buffer 8, which then stays unmarked and is not
        // uploaded.
        for (int32_t i = 0; i < instances; ++i) {
            const SMatrix* wi = draw.GetInstanceMatrix(i);
            WriteTransposed(Product(Product(wi ? *wi : identity, view), projection), buffer(8) + i * 16);
        }
        if (params.ALPHATEST) buffer(9)[0] = alphaReference;
        return true;
    }

    auto L = [&](int32_t k) { return render.GetLightValue(k); };
    float* b1 = buffer(1);
    const float b1Values[] = {render.GetCameraX(),
                              render.GetCameraY(),
                              render.GetCameraY(),
                              0.0f,
                              L(27),
                              L(28),
                              L(29),
                              0.0f,
                              L(30),
                              L(31),
                              L(32),
                              0.0f,
                              L(20),
                              L(21),
                              L(22),
                              SafeDivide(1.0f, L(23))};
    std::copy(std::begin(b1Values), std::end(b1Values), b1);
    Unit(L(24), L(25), L(26), b1 + 16);
    // Precomputes terms of the light values. With g = L(22), floats 21 and 22 are the parts of 1 +
    // g * g - 2 * g * cosine: for g = 0.5 they are -1 and 1.25, and the factor (1 - g) squared in
    // float 23 is 0.25.
    b1[20] = L(20) * 0.5890486f;
    b1[21] = -2.0f * L(22);
    b1[22] = L(22) * L(22) + 1.0f;
    b1[23] = (1.0f - L(22)) * (1.0f - L(22)) * L(21) * 0.7853982f;
    // The reciprocal of the sum, or 0 when both values are 0.
    b1[24] = SafeDivide(1.0f, L(21) + L(20));
    b1[25] = -(L(21) + L(20));

    // Stays at its default when shadows are off or the shadow matrix is missing; the world-shadow
    // product is still written.
    SMatrix shadow;
    if (params.nShadowMode) {
        const IRenderShadowParam* s = render.GetShadowParam();
        if (s && s->GetShadowMatrix()) shadow = *s->GetShadowMatrix();
    }
    const SMatrix screen = ScreenTexture(render.GetZMapWidth(), render.GetZMapHeight());
    float* b2 = buffer(2);
    WriteWorldMatrices(world, view, projection, shadow, screen, b2);
    // An edge draw takes its three multiply colours from the render block's shading values in
    // place of the draw's own.
    const bool edge = params.Edge != 0;
    const float b2Tail[] = {edge ? render.GetShadingValue2() : draw.GetMultiplyR(),
                            edge ? render.GetShadingValue3() : draw.GetMultiplyG(),
                            edge ? render.GetShadingValue4() : draw.GetMultiplyB(),
                            draw.GetColourFactor(),
                            draw.GetAddR(),
                            draw.GetAddG(),
                            draw.GetAddB(),
                            draw.GetAddA(),
                            draw.GetVertexFactor1(),
                            draw.GetVertexFactor2(),
                            0.0f,
                            0.0f,
                            render.GetShadingValue0(),
                            render.GetFar(),
                            render.GetShadingValue1(),
                            0.0f};
    // Starts at float 80, right behind the five matrices of 16 floats.
    std::copy(std::begin(b2Tail), std::end(b2Tail), b2 + 80);

    if (params.nVertexOperation) {
        if (!WriteBones(draw, out->buffers[2])) return false;
        out->written[2] = true;
    }
    for (int32_t i = 0; i < instances; ++i) {
        const SMatrix* wi = draw.GetInstanceMatrix(i);
        // Each instance gets the same 80-float layout as the start of buffer 2, with its own world
        // matrix. View, projection, shadow and screen are shared.
        WriteWorldMatrices(wi ? *wi : identity, view, projection, shadow, screen, buffer(4) + i * 80);
    }

    float* b5 = buffer(5);
    float direction[3];
    // Normalised here and negated in the table, so the first three floats point against the given
    // direction; a zero direction stays zero.
    Unit(L(8), L(9), L(10), direction);
    const float b5Values[] = {-direction[0],
                              -direction[1],
                              -direction[2],
                              0.0f,
                              L(11),
                              L(12),
                              L(13),
                              0.0f,
                              L(14),
                              L(15),
                              L(16),
                              0.0f,
                              L(17),
                              L(18),
                              L(19),
                              0.0f,
                              L(0),
                              L(1),
                              L(2),
                              L(3),
                              L(4) * L(3),
                              L(6) * L(5),
                              L(7) * L(5),
                              SafeDivide(L(6), L(7)),
                              render.GetCameraX(),
                              render.GetCameraY(),
                              render.GetCameraZ(),
                              render.GetFar(),
                              draw.GetMaterialColour1R(),
                              draw.GetMaterialColour1G(),
                              draw.GetMaterialColour1B(),
                              draw.GetMaterialColour1A(),
                              draw.GetMaterialFactorA(),
                              draw.GetMaterialFactorB(),
                              draw.GetGrayscaleAmount(),
                              alphaReference,
                              render.GetShadowStrength() * draw.GetShadowFactor(),
                              0.0f,
                              0.0f,
                              0.0f,
                              draw.GetMaterialColour2R(),
                              draw.GetMaterialColour2G(),
                              draw.GetMaterialColour2B(),
                              SafeDivide(draw.GetSpecularValue(), rampExponent),
                              render.GetSoftFogEdgeValue(),
                              SafeDivide(1.0f, render.GetSoftFogEdgeValue()),
                              0.0f,
                              0.0f,
                              draw.GetMaterialSwitch() ? 1.0f : 0.0f,
                              0.0f,
                              0.0f,
                              0.0f};
    // Checks the size, 52 floats, but not the order. The fog step below writes floats 37 to 39 and
    // 46 by index, which the table leaves at 0, so moving an entry means changing those indexes
    // too.
    static_assert(sizeof(b5Values) == 208);
    std::copy(std::begin(b5Values), std::end(b5Values), b5);
    if (params.nFog) {
        // The fog, for the pixel program: its colour (scattering colour 30-32) and its density,
        // the scattering coefficients' sum over the scattering scalar.
        for (int32_t k = 0; k < 3; ++k) b5[37 + k] = L(30 + k);
        b5[46] = SafeDivide(L(20) + L(21), L(23));
    }
    return true;
}

// ---- the set-ups ----------------------------------------------------------------------------

bool CShaderBuilder::Write(int32_t number, const void* data) {
    // Takes the buffer number counted from 1 and fails without an engine, before its context is
    // asked for.
    return m_engine && m_buffers[number - 1].Update(data, m_engine->GetContext());
}

// The common end of the filter set-ups: picks the variant, then fills and binds buffer 10 for the
// vertex program and buffer 11 for the pixel program. The first failure stops it, so a false
// return can leave some of the state already changed.
bool CShaderBuilder::WriteFilterBuffers(const CShaderParam& preset, int32_t W, int32_t H, const float constants[128]) {
    if (!Select(preset)) return false;
    float vertex[4];
    FilterVertexConstants(W, H, vertex);
    if (!Write(10, vertex) || !m_buffers[9].BindVS(0, m_engine)) return false;
    return Write(11, constants) && m_buffers[10].BindPS(m_engine);
}

bool CShaderBuilder::SetBlurShader(int32_t g, bool w, int32_t taps, bool horizontal, int32_t W, int32_t H) {
    CShaderParam preset;
    // Any non-zero g becomes 1, so values such as 2 and 3 select the same variant.
    preset.SetShadeOff(g != 0 ? 1 : 0, w ? 1 : 0, taps);
    float k[128];
    ShadeOffConstants(w, taps, horizontal, W, H, k);
    return WriteFilterBuffers(preset, W, H, k);
}

bool CShaderBuilder::SetDepthOfFieldShader(float p1, float p2, float p3, float p4, float W, float H) {
    CShaderParam preset;
    preset.SetDepthOfField();
    float k[128];
    DepthOfFieldConstants(p1, p2, p3, p4, W, k);
    // The target's size as the integers of the pixel mapping.
    return WriteFilterBuffers(preset, static_cast<int32_t>(W), static_cast<int32_t>(H), k);
}

bool CShaderBuilder::SetAmbientOcclusionShader(int32_t width, int32_t height, float fieldOfView, float k1, float k2,
                                               float k3, float turns, float radiusFrom, float radiusTo,
                                               float rangeStart, float rangeEnd, int32_t W, int32_t H) {
    CShaderParam preset;
    preset.SetAmbientOcclusion();
    float k[128];
    // Two sizes are in play: width and height shape the view ratio in the constants, W and H the
    // pixel mapping of the target.
    AmbientOcclusionConstants(width, height, fieldOfView, k1, k2, k3, turns, radiusFrom, radiusTo, rangeStart, rangeEnd,
                              k);
    return WriteFilterBuffers(preset, W, H, k);
}

bool CShaderBuilder::SetScaleShader(int32_t W, int32_t H, int32_t sourceWidth, int32_t sourceHeight) {
    CShaderParam preset;
    preset.SetBicubic();
    float k[128];
    // The texel offsets follow the source size, while the pixel mapping follows the target size W
    // x H.
    BicubicConstants(sourceWidth, sourceHeight, k);
    return WriteFilterBuffers(preset, W, H, k);
}

// Copies the switches together with the alpha test, selects the variant, builds the constants in
// memory, then uploads and binds them. The variant is already selected when a draw is refused for
// its constants.
bool CShaderBuilder::SetModelShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader, uint8_t alphaTest,
                                    float alphaReference, float rampExponent) {
    if (!render || !draw || !shader) return false;
    const CShaderParam params(*shader, alphaTest);
    if (!Select(params)) return false;
    SModelConstants c;
    if (!MakeModelConstants(*render, *draw, params, alphaReference, rampExponent, &c)) {
        common::TraceOutputLine(common::FormatString(
            "graphengine: 3-D draw refused: bones or instances missing or beyond the buffers (%d instances)",
            draw->GetInstanceCount()));
        return false;
    }
    // A buffer that was not marked counts as success without an upload, so callers need not ask
    // which ones this draw uses.
    auto write = [&](int32_t number) { return !c.written[number - 1] || Write(number, c.buffers[number - 1].data()); };
    if (params.m_subKind == 1) {
        if (!write(6) || !write(7) || !write(8)) return false;
        // Slot 3 takes the instance matrices in both paths, buffer 8 here and buffer 4 below; slot
        // 2 is not bound for casters.
        if (!m_buffers[5].BindVS(0, m_engine) || !m_buffers[6].BindVS(1, m_engine) || !m_buffers[7].BindVS(3, m_engine))
            return false;
        // Without the alpha test a caster gets no pixel constants.
        if (params.ALPHATEST && (!write(9) || !m_buffers[8].BindPS(m_engine))) return false;
        return true;
    }
    for (int32_t number = 1; number <= 5; ++number)
        if (!write(number)) return false;
    // Buffers 1 to 4 go to vertex slots 0 to 3 even when the bones or instances were not written;
    // buffer 5 goes to the pixel program.
    for (uint32_t slot = 0; slot < 4; ++slot)
        if (!m_buffers[slot].BindVS(slot, m_engine)) return false;
    return m_buffers[4].BindPS(m_engine);
}

}  // namespace graphengine
