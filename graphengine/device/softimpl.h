// The software device's objects, shared by its source files (not part of the interface).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/device/d3d11.h"
#include "graphengine/device/softdevice.h"

namespace graphdevice::soft {

class CDrawQueue;

// What a device, its context and its swap chains share.
struct Shared {
    std::shared_ptr<CDrawQueue> draws;  // the context's draws not drawn yet
    std::atomic<bool> removed{false};
    std::atomic<bool> failMaps{false};
    std::atomic<int32_t> simdLevel{0};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(ContextCall::Count)> calls{};
};

// Bytes per element of a format in a buffer, vertex or texture; 0 when unknown.
uint32_t FormatBytes(DXGI_FORMAT format);

class CBuffer : public common::SuicideRefCounter<ID3D11Buffer> {
public:
    D3D11_RESOURCE_DIMENSION GetDimension() override { return D3D11_RESOURCE_DIMENSION_BUFFER; }
    void GetDesc(D3D11_BUFFER_DESC* desc) override {
        if (desc) *desc = m_desc;
    }
    D3D11_BUFFER_DESC m_desc;
    std::vector<uint8_t> m_data;
};

struct Level {
    int32_t width = 0, height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> bytes;
    uint8_t* Row(int32_t y) { return bytes.data() + static_cast<size_t>(pitch) * y; }
    const uint8_t* Row(int32_t y) const { return bytes.data() + static_cast<size_t>(pitch) * y; }
};

class CTexture2D : public common::SuicideRefCounter<ID3D11Texture2D> {
public:
    D3D11_RESOURCE_DIMENSION GetDimension() override { return D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
        if (desc) *desc = m_desc;
    }
    D3D11_TEXTURE2D_DESC m_desc;
    std::vector<Level> m_levels;
    // Set by a depth clear: every texel holds m_uniformValue. Anything that may write the texture
    // clears it.
    bool m_uniform = false;
    uint32_t m_uniformValue = 0;
    // A clear of an RGBA8 target to one byte value is kept pending: row y of level 0 still has to
    // be filled with m_pendingByte while m_pendingRows[y] is set, so that a draw copying over the
    // whole row need not fill it first. Empty: nothing pending. Whatever else reads or writes the
    // level fills the pending rows first (FillPending).
    std::vector<uint8_t> m_pendingRows;
    uint8_t m_pendingByte = 0;
    void FillPending() {
        if (m_pendingRows.empty()) return;
        Level& l = m_levels[0];
        for (int32_t y = 0; y < l.height; ++y)
            if (m_pendingRows[static_cast<size_t>(y)]) std::memset(l.Row(y), m_pendingByte, l.pitch);
        m_pendingRows.clear();
    }
    // Bumped by everything that may change a texel (a draw into it, a clear, copy, update, resolve
    // or map): a copy made from the texture is stale once this has moved on.
    uint64_t m_generation = 0;
    void Written() { ++m_generation; }
    // The RGBA8 copy of ConvertedRgba8 (every level), made at m_rgba8Generation.
    common::CInterfacePtr<CTexture2D> m_rgba8;
    uint64_t m_rgba8Generation = 0;
};

template <class I>
class CView : public common::SuicideRefCounter<I> {
public:
    void GetResource(ID3D11Resource** resource) override {
        if (!resource) return;
        *resource = m_texture.Get();
        if (*resource) (*resource)->AddRef();
    }
    common::CInterfacePtr<CTexture2D> m_texture;
    uint32_t m_firstMip = 0;
    uint32_t m_mipCount = 1;
};
using CShaderResourceView = CView<ID3D11ShaderResourceView>;
using CRenderTargetView = CView<ID3D11RenderTargetView>;
using CDepthStencilView = CView<ID3D11DepthStencilView>;

template <class I, class Desc>
class CState : public common::SuicideRefCounter<I> {
public:
    void GetDesc(Desc* desc) override {
        if (desc) *desc = m_desc;
    }
    Desc m_desc;
};
using CBlendState = CState<ID3D11BlendState, D3D11_BLEND_DESC>;
using CDepthStencilState = CState<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
using CRasterizerState = CState<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using CSamplerState = CState<ID3D11SamplerState, D3D11_SAMPLER_DESC>;

// ---- native programs -------------------------------------------------------------------------

inline constexpr int32_t kMaxInputs = 10;
inline constexpr int32_t kMaxVaryings = 24;
inline constexpr int32_t kSlots = 8;

struct Semantic {
    const char* name;
    uint32_t index;
};

struct ConstantView {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // Float i of the buffer, 0 past its end.
    float Float(uint32_t i) const;
};

struct VertexIn {
    float attr[kMaxInputs][4];
    ConstantView constants[4];
    uint32_t variant = 0;   // the vertex program's variant key
    uint32_t instance = 0;  // the instance number of an instanced draw
};
struct VertexOut {
    float pos[4];
    float var[kMaxVaryings];
};

struct VertexProgram {
    ShaderProgram id;
    Semantic inputs[kMaxInputs];
    int32_t inputCount;
    int32_t varyingCount;
    void (*run)(const VertexIn& in, VertexOut& out);
    // Variant keys below this count belong to the family (0: a single program).
    uint32_t variants = 0;
    // The program reads the instance number: an instanced draw fetches its vertices per instance.
    bool readsInstance = false;
    // The inputs variant `variant` reads (bit i: input i); the others need not be fetched. Null:
    // every input.
    uint32_t (*reads)(uint32_t variant) = nullptr;
    // The clip position alone, the same bits as run's (null: none), and the inputs it reads: a draw
    // that culls finds its culled triangles before it shades the rest of their vertices.
    void (*position)(const VertexIn& in, float* pos) = nullptr;
    uint32_t (*positionReads)(uint32_t variant) = nullptr;
    // The planes a triangle drawn with it keeps: its varyings' and, past them, zero planes that a
    // pixel program paired with it may still read. Fewer than kMaxVaryings: smaller triangles to
    // write and read back (the set-up leaves the planes past these unwritten).
    int32_t planes = kMaxVaryings;
};

// The vertex layout of the model meshes, read alike by the model and the shadow-caster programs.
inline constexpr Semantic kModelInputs[kMaxInputs] = {
    {"POSITION", 0}, {"NORMAL", 0},   {"TANGENT", 0},  {"COLOR", 0},        {"COLOR", 1},
    {"TEXCOORD", 0}, {"TEXCOORD", 1}, {"TEXCOORD", 2}, {"BLENDINDICES", 0}, {"BLENDWEIGHT", 0}};

// A program family over the model layout that reads the instance number.
constexpr VertexProgram ModelLayoutProgram(ShaderProgram id, int32_t varyingCount,
                                           void (*run)(const VertexIn& in, VertexOut& out), uint32_t variants,
                                           uint32_t (*reads)(uint32_t variant),
                                           void (*position)(const VertexIn& in, float* pos) = nullptr,
                                           uint32_t (*positionReads)(uint32_t variant) = nullptr,
                                           int32_t planes = kMaxVaryings) {
    VertexProgram program{id,   {},    kMaxInputs, varyingCount,  run,   variants,
                          true, reads, position,   positionReads, planes};
    for (int32_t i = 0; i < kMaxInputs; ++i) program.inputs[i] = kModelInputs[i];
    return program;
}

// value(px, py) = a * (px - x0) + (b * (py - y0) + f0); perspective: numerator / the q plane.
struct Plane {
    float a = 0.0f, b = 0.0f, f0 = 0.0f;
    bool Flat() const { return a == 0.0f && b == 0.0f; }
};
struct Interp {
    float x0 = 0.0f, y0 = 0.0f;
    bool perspective = false;
    Plane q;
    Plane z;
    int32_t count = 0;
    uint32_t flat = 0;  // bit k: varying k is the same over the whole primitive
    Plane v[kMaxVaryings];
};

struct SamplerSlot {
    const CTexture2D* texture = nullptr;
    uint32_t firstMip = 0, mipCount = 0;
    D3D11_SAMPLER_DESC sampler;
};

// What a pixel program reads besides its span.
struct DrawInputs {
    SamplerSlot slots[kSlots];
    ConstantView psConstants[4];
    SimdLevel level = SimdLevel::Scalar;
    uint32_t variant = 0;  // the pixel program's variant key
};

// Texels a draw has found for a span: pixel x reads slot `slot` at varyings (uVar, vVar) on the
// planes of `interp` as exactly the RGBA8 texel at row + (x + dx) * 4.
struct SpanTexels {
    const Interp* interp;
    int32_t slot, uVar, vVar;
    const uint8_t* row;
    int32_t dx;
};

// What a pixel program grows once and reuses from span to span (the screen filters' tap rows and
// texel coordinates). One per tile thread of a draw queue, owned by the queue: a draw drawn as its
// device is released (at exit, say, after the releasing thread's own objects are gone) still has it.
struct ProgramBuffers {
    std::vector<uint8_t> taps;
    std::vector<int64_t> u, v;
    std::vector<float> columns;
};

struct Span {
    const Interp* interp;
    const DrawInputs* inputs;
    int32_t x, y, n;
    const SpanTexels* texels = nullptr;
    // The shading thread's; null: a program that needs them makes its own.
    ProgramBuffers* buffers = nullptr;
    // Varying k of every pixel of the span into out[0..n).
    void Evaluate(int32_t k, float* out) const;
    // Varyings ks[0 .. count) (at most kMaxVaryings), ks[j] into out[j]: Evaluate's values, the
    // pixels' common terms taken once, four pixels at a time at SSE2 and up, where every out[j]
    // takes n rounded up to four values (the extra ones of pixels past the span's end).
    void Evaluate(SimdLevel level, const int32_t* ks, int32_t count, float* const* out) const;
};

// left.Evaluate(level, ks, count, out) and then right.Evaluate(level, ks, count, rightOut), where
// rightOut[j] is out[j] + left.n: the same values (left's extra ones overwritten by right's). At
// AVX2, with both in perspective or both not, left's last four pixels or fewer and right's first
// are evaluated in one eight-lane pass.
void EvaluateSpans(const Span& left, const Span& right, SimdLevel level, const int32_t* ks, int32_t count,
                   float* const* out, float* const* rightOut);

// f(i, u, v) for each pixel i of the span, (u, v) its varyings uVar and vVar at the pixel centre;
// evaluated in parts of at most 256 pixels.
template <class F>
void ForEachPixelCoord(const Span& span, int32_t uVar, int32_t vVar, F f) {
    float us[256], vs[256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = span.n - done < 256 ? span.n - done : 256;
        part.Evaluate(uVar, us);
        part.Evaluate(vVar, vs);
        for (int32_t i = 0; i < part.n; ++i) f(done + i, us[i], vs[i]);
    }
}

struct PixelProgram {
    ShaderProgram id;
    // RGBA8 colours of the span's pixels: into scratch (its first n * 4 bytes; it holds 8 bytes a
    // pixel and 16 more, the rest the program's own), or a pointer to bytes that stay valid until
    // the next call (a texture row).
    const uint8_t* (*shade)(const Span& span, uint8_t* scratch);
    // Variant keys below this count belong to the family (0: a single program).
    uint32_t variants = 0;
    // The program's discard test, when it has one: pixel centres outside a rectangle are not
    // drawn at all (no colour, no depth). Narrows row y's pixels [xl, xr]; false when none is left.
    bool (*bounds)(const DrawInputs& inputs, int32_t y, int32_t* xl, int32_t* xr) = nullptr;
    // The program writes exactly the span's n * 4 bytes of its scratch and reads nothing back that
    // it did not write: a copying draw may hand it the target row itself as its scratch.
    bool writesSpanOnly = false;
    // The program's per-pixel discard, when it has one: keep[i] = 0 drops pixel i of the span (no
    // colour, no depth).
    void (*coverage)(const Span& span, uint8_t* keep) = nullptr;
    // Variant `variant` reads texture slot 0 only through the 8-bit sampling paths (SampleSpan,
    // FetchAddressed): a float texture there may be handed over converted (ConvertToRgba8).
    bool (*reads8BitSlot0)(uint32_t variant) = nullptr;
    // Whether shading `left` and `right` (the next pixels of the same row, each with its own
    // primitive's planes) as one span with left's planes gives the same bytes as shading each.
    bool (*joins)(const Span& left, const Span& right) = nullptr;
    // Shading without the last step when that is a modulate of every pixel by one colour (a tint,
    // a fade): the colour into tint[4] (all 255 when there is no such step), for the blend to apply.
    const uint8_t* (*shadeUntinted)(const Span& span, uint8_t* scratch, uint8_t* tint) = nullptr;
    // Whether variant `variant` reads a span's planes only to sample one slot at two varyings
    // (given back): a draw that has found those texels may hand them over (Span::texels).
    bool (*samplesOnly)(uint32_t variant, int32_t* slot, int32_t* uVar, int32_t* vVar) = nullptr;
    // Variant `variant`'s coverage keeps every pixel: the draw need not ask for it.
    bool (*keepsAll)(uint32_t variant) = nullptr;
    // Whether every span of the draw handed its texels (samplesOnly) shades to exactly those texels
    // modulated by one colour (kernel::ModulateSpan; tint all 255: the texels as they are), and that
    // colour into tint[4]: the draw may then take the texels without calling the program.
    bool (*texelTint)(const DrawInputs& inputs, uint8_t* tint) = nullptr;
    // Shading two spans of a row, `right` starting where `left` ends, each on its own primitive's
    // planes, in one call: left's colours then right's into scratch (which holds 8 bytes a pixel of
    // both and 16 more), the bytes of shading each. The draw then shades a pair's adjoining spans
    // together where neither one's depth test or shading can see what the other writes.
    const uint8_t* (*shadeTwo)(const Span& left, const Span& right, uint8_t* scratch) = nullptr;
    // The slots (bit s: slot s) variant `variant` reads only through SampleAt and SampleAtPoints: a
    // float texture there may be handed over as its kept RGBA8 copy (ConvertedRgba8), the same bytes.
    uint32_t (*reads8BitSlots)(uint32_t variant) = nullptr;
    // Whether every span of the draw handed its texels (samplesOnly) shades to exactly those texels,
    // with every alpha byte 255 when *opaque is set (kernel::OpaqueSpan): a copy of them may be
    // written later, and only where nothing is drawn over it.
    bool (*texelCopy)(const DrawInputs& inputs, bool* opaque) = nullptr;
    // Variant `variant`'s bounds keep every row whole: the draw need not ask for them.
    bool (*boundsAll)(uint32_t variant) = nullptr;
    // The planes variant `variant` may read (it reads none past them); unset: any of them. A draw's
    // triangles keep at least these, zero past the vertex program's varyings.
    int32_t (*planesRead)(uint32_t variant) = nullptr;
    // Shading for a float target: the colours of the span (at most kFloatSpan pixels) as four floats
    // a pixel into out, kept as they are where the 8-bit colours would round them (the shadow map's
    // depths). Unset: a float target takes the 8-bit colours / 255.
    void (*shadeFloat)(const Span& span, float* out) = nullptr;
};

// The most pixels a program's shadeFloat is given at once.
inline constexpr int32_t kFloatSpan = 256;

// Draws span into row `p` (its first pixel) of a float target of `format`: the program's
// shadeFloat colours, written through the blend's write mask and blended in float as the 8-bit
// colours are.
void ColourFloatSpan(const PixelProgram& program, const Span& span, DXGI_FORMAT format,
                     const D3D11_RENDER_TARGET_BLEND_DESC& blend, uint8_t* p);

const VertexProgram* FindVertexProgram(const void* bytecode, size_t size, uint32_t* variant = nullptr);
// The program a bytecode names and its variant key.
const PixelProgram* FindPixelProgram(const void* bytecode, size_t size, uint32_t* variant = nullptr);
// The sprite programs' families (programs.cpp).
extern const PixelProgram kSpritePixelProgram;
extern const PixelProgram kConvertedSpritePixelProgram;
extern const VertexProgram kSpriteVertexPrograms[2];
// The screen filters' family (filterprograms.cpp).
extern const PixelProgram kFilterPixelProgram;
// The 3-D model programs' families (modelprograms.cpp).
extern const VertexProgram kModelVertexProgram;
// The model family's program for a variant: one that sets up only the varyings the variant uses.
const VertexProgram* ModelVertexProgramFor(uint32_t variant);
extern const PixelProgram kModelPixelProgram;
// The shadow-caster programs' families (shadowprograms.cpp).
extern const VertexProgram kShadowVertexProgram;
extern const PixelProgram kShadowPixelProgram;

// The texel of slot `slot` at (u, v) in the slot's filter and address modes, at its first level.
void SampleAt(const SamplerSlot& slot, float u, float v, uint8_t* out);
// SampleAt of pixels 0 .. n - 1 at (u[i], v[i]) into out (n * 4 bytes): the same bytes, the linear
// filter's coordinates four pixels at a time and its texels through kernel::BilinearPoints at
// `level`. At SSE2 and up u and v are read to n rounded up to four (the extra values unused); with
// `padded`, so is out written (the extra pixels unspecified), which spares a copy of the last group.
void SampleAtPoints(const SamplerSlot& slot, SimdLevel level, const float* u, const float* v, int32_t n, uint8_t* out,
                    bool padded = false);
// Levels firstMip .. firstMip + mipCount - 1 of `from` as RGBA8 texels, exactly as sampling reads
// them (the other levels stay empty): a filter that reads a float texture only through the 8-bit
// sampling paths may read this copy instead, with the same bytes.
// Half rows convert through the processor's half conversion at AVX2 (the same bytes).
void ConvertToRgba8(const CTexture2D& from, uint32_t firstMip, uint32_t mipCount, CTexture2D& to,
                    SimdLevel level = SimdLevel::AVX2);
// ConvertToRgba8 of every level of `from`, kept with it and made again only once `from` has been
// written since: a texture sampled by many draws between two writes (the shadow map) is converted
// once. Called where draws are set up (one thread), for a texture no pending draw writes.
const CTexture2D* ConvertedRgba8(CTexture2D& from);
// Texel (x, y) of the slot's first level after its address modes, as RGBA8; zeros without a
// texture.
void FetchAddressed(const SamplerSlot& slot, int32_t x, int32_t y, uint8_t* out);
// The texel of slot `slot` at (u, v) in its filter and address modes at its first level, as four
// floats: a float format as stored (missing channels 0, alpha 1), RGBA8 as bytes / 255. The linear
// filter weighs the texels with SampleAt's 8-bit weights, in float. Zeros without a texture.
void SampleFloatAt(const SamplerSlot& slot, float u, float v, float* out);
// SampleFloatAt's red and green of pixels 0 .. n - 1 at (u[i], v[i]) into red[i] and green[i]: the
// same floats; at AVX2 a linearly filtered two-channel half level (the shadow map) eight pixels at
// a time where all their texels lie inside it.
void SampleRedGreenAt(const SamplerSlot& slot, SimdLevel level, const float* u, const float* v, int32_t n, float* red,
                      float* green);
// SampleFloatAt for the span's pixels at varyings (uVar, vVar), the coordinates found as SampleSpan
// finds them at the first level (n * 4 floats into out).
void SampleSpanFloat(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, float* out);
// Whether SampleSpanFloat of the span reads one texel a pixel along one texel row, each at its
// centre (linear filter, no weight): that row of the slot's first level and the column of the
// span's first pixel (before the address mode).
bool TexelRowOf(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, const uint8_t** row, int32_t* x0);
// HalfToFloat of every half, indexed by its bits.
const float* HalfFloats();
// Texel coordinate t of a level `size` texels long after an address mode.
int32_t AddressCoord(D3D11_TEXTURE_ADDRESS_MODE mode, int32_t t, int32_t size);
// The red channel at (u, v) as a float, point-sampled at the first level in the slot's address
// modes: float formats as stored, RGBA8 as r / 255; 0 without a texture.
float SampleRedAt(const SamplerSlot& slot, float u, float v);
// Texel coordinates of the span's pixels along varying `var` for a level `size` texels long, in
// 16.16 fixed point rounded to the nearest 1/256, as linear filtering reads them: the left texel
// is value >> 16 and the right one's weight (value >> 8) & 255. `out` takes n values.
void TexelCoords(const Span& span, int32_t var, float size, int64_t* out);
// The same for a span without perspective: pixel i's value is first + step * i. False (nothing
// written) for a span in perspective.
bool AffineTexelCoords(const Span& span, int32_t var, float size, int64_t* first, int64_t* step);

// Whether SampleSpan over `left` followed by `right` (the next pixels of the row) reads, for every
// pixel, what it reads over each of them on its own planes.
bool SampleSpansJoin(const Span& left, const Span& right, int32_t slot, int32_t uVar, int32_t vVar);
// AlignedTexels' answers kept by the values they were found for, made on first use (programs.cpp).
// One per tile thread of a draw queue, owned by the queue as ProgramBuffers.
struct AlignedAnswerTable;
struct AlignedAnswerTableDelete {
    void operator()(AlignedAnswerTable* table) const;
};
using AlignedAnswers = std::unique_ptr<AlignedAnswerTable, AlignedAnswerTableDelete>;
// Whether SampleSpan of slot `slot` at varyings (uVar, vVar), over any span of columns [xl, xr] of
// any row in [yt, yb] on the planes of `a` or of `b`, reads consecutive texels of one RGBA8 level
// unfiltered, all inside it: column x reads texel x + *dx of row rows[y - yt] (yb - yt + 1 entries).
// The answer is looked up in `answers` first, and kept there.
bool AlignedTexels(const Interp& a, const Interp& b, const DrawInputs& inputs, int32_t slot, int32_t uVar, int32_t vVar,
                   int32_t xl, int32_t xr, int32_t yt, int32_t yb, int32_t* dx, const uint8_t** rows,
                   AlignedAnswers& answers);
// Sample texture slot `slot` for the span's pixels at varyings (u, v); same contract as shade.
const uint8_t* SampleSpan(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, uint8_t* scratch);
// The same with the varyings already evaluated for a span of at most 256 pixels (us, vs: the
// multi-varying Evaluate's rows at the span's level), so that they are not evaluated twice. With
// `padded`, scratch holds n rounded up to four pixels, which may be written (the extra ones unspecified).
const uint8_t* SampleSpan(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, const float* us, const float* vs,
                          uint8_t* scratch, bool padded = false);
// SampleSpan of two spans of a row, `right` starting where `left` ends, each on its own planes, at
// varyings evaluated already (us, vs: left's pixels, then right's; at most 256 in all) into scratch
// (left's pixels, then right's): each span's bytes. Spans in perspective that read one level linearly
// are sampled in one pass. `padded` as for SampleSpan.
const uint8_t* SampleSpans(const Span& left, const Span& right, int32_t slot, int32_t uVar, int32_t vVar,
                           const float* us, const float* vs, uint8_t* scratch, bool padded);

class CVertexShader : public common::SuicideRefCounter<ID3D11VertexShader> {
public:
    const VertexProgram* m_program = nullptr;
    uint32_t m_variant = 0;
    // Whether the last draw of this shader that culled dropped a third or more of its primitives:
    // the next one then works out positions first (a guess: the bytes are the same either way).
    mutable std::atomic<bool> m_cullsMany{true};
};
class CPixelShader : public common::SuicideRefCounter<ID3D11PixelShader> {
public:
    const PixelProgram* m_program = nullptr;
    uint32_t m_variant = 0;
};

struct LayoutInput {
    uint32_t offset = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};
class CInputLayout : public common::SuicideRefCounter<ID3D11InputLayout> {
public:
    const VertexProgram* m_program = nullptr;
    LayoutInput m_inputs[kMaxInputs];  // in the program's input order
};

// How a draw fetches its vertices, planned once per draw: the inputs its program's variant reads,
// each with its offset and format, and how many bytes from a vertex's start they reach.
class VertexFetch {
public:
    // The inputs of `layout` whose bit is set in `inputs`, out of its first `count`.
    void Plan(const CInputLayout& layout, int32_t count, uint32_t inputs);
    // The planned inputs of the vertex at byte `at` of `size` bytes at `data` into vin.attr: one
    // bounds check when the whole vertex is there. Inputs past the end read zeros.
    void Fetch(const uint8_t* data, uint64_t size, uint64_t at, VertexIn& vin) const;
    // The same input by input: every input checked, every format through one switch.
    void FetchEach(const uint8_t* data, uint64_t size, uint64_t at, VertexIn& vin) const;

private:
    int32_t m_count = 0;
    uint64_t m_extent = 0;
    int32_t m_input[kMaxInputs] = {};
    uint32_t m_offset[kMaxInputs] = {};
    uint32_t m_bytes[kMaxInputs] = {};
    DXGI_FORMAT m_format[kMaxInputs] = {};
};

// ---- the context's state and drawing ---------------------------------------------------------

// A member added here is copied in raster.cpp's CopyPipeline too.
struct Pipeline {
    common::CInterfacePtr<CVertexShader> vs;
    common::CInterfacePtr<CPixelShader> ps;
    common::CInterfacePtr<CInputLayout> layout;
    common::CInterfacePtr<CBuffer> vertexBuffer;
    uint32_t stride = 0, offset = 0;
    common::CInterfacePtr<CBuffer> indexBuffer;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_R16_UINT;
    uint32_t indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    common::CInterfacePtr<CBuffer> vsConstants[4];
    common::CInterfacePtr<CBuffer> psConstants[4];
    common::CInterfacePtr<CShaderResourceView> views[kSlots];
    common::CInterfacePtr<CSamplerState> samplers[kSlots];
    common::CInterfacePtr<CRenderTargetView> target;
    common::CInterfacePtr<CDepthStencilView> depth;
    common::CInterfacePtr<CBlendState> blend;
    common::CInterfacePtr<CDepthStencilState> depthState;
    common::CInterfacePtr<CRasterizerState> raster;
    D3D11_VIEWPORT viewport;
    uint32_t viewportCount = 0;
};

// One draw call: vertices from `indices` (null: consecutive from `first`), repeated per instance.
struct DrawCall {
    uint32_t count = 0;
    uint32_t first = 0;
    bool indexed = false;
    int32_t baseVertex = 0;
    uint32_t instances = 1;
};

// The context's draws, in order (raster.cpp). A draw may be kept and drawn later together with
// the next ones: FlushDraws draws every kept one, and must come before anything else reads or
// writes a texture (a map, copy, update, clear or present); FlushDrawsReading before a buffer is
// written (the kept draws' vertex and index buffers are read when they are drawn; constant buffers
// are copied when a draw is kept).
std::shared_ptr<CDrawQueue> MakeDrawQueue();
void QueueDraw(CDrawQueue& queue, const Pipeline& state, const DrawCall& call, SimdLevel level);
void FlushDraws(CDrawQueue& queue);
void FlushDrawsReading(CDrawQueue& queue, const CBuffer* buffer);

// ---- half floats -----------------------------------------------------------------------------
uint16_t FloatToHalf(float f);
float HalfToFloat(uint16_t h);

}  // namespace graphdevice::soft
