// Our CPU renderer behind the device interface: deterministic (same calls, same bytes), headless,
// the reference every golden image is made with.
//
// What it draws: RGBA8 textures with mip chains; render targets RGBA8, RGBA16F, RG16F and R32F with
// a D24 depth buffer; triangle lists and strips and line lists, plain, indexed (16- and 32-bit) and
// instanced; clip-space clipping at the near and far planes (and a wide guard band), a fixed
// top-left fill rule on an 8-bit subpixel grid, perspective-correct attributes; depth tests with a
// write mask; cull modes; blending with the factors of D3D11_BLEND, operation ADD only, and write
// masks; point, linear and anisotropic (drawn as trilinear) sampling with wrap, mirror and clamp.
// Multisampling is not offered: CheckMultisampleQualityLevels answers 0 levels above one sample.
//
// Shaders are native programs: a shader's bytecode names a program (ShaderBytecode). Each program
// declares its input semantics; an input layout must name exactly the inputs its program reads.
//
// Pixels are shaded and blended in 8-bit integers for RGBA8 targets: the blend of one channel is
// round((s * Fs + d * Fd) / 255), saturated. Float targets store the shaded colour / 255, or the
// float colours of a program that shades in float (the shadow casters, the blurs, a Z draw), and
// blend in float.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphengine/device/d3d11.h"
#include "graphengine/device/simd.h"

namespace graphdevice {

// D3D11CreateDevice's shape. Every driver type but the ones refused by the test hook gets the same
// software device. The feature level obtained is the first one asked for (11_0 without a list).
HRESULT CreateDevice(D3D_DRIVER_TYPE driverType, const D3D_FEATURE_LEVEL* levels, uint32_t levelCount,
                     ID3D11Device** device, D3D_FEATURE_LEVEL* obtained, ID3D11DeviceContext** context);

// The native programs a shader's bytecode can name.
enum class ShaderProgram : uint32_t {
    // Vertex programs. Inputs POSITION (xyzw; a 3-component position gets w = 1), COLOR 0 and
    // TEXCOORD 0; outputs the colour and the texture coordinate.
    // Position in pixels: clip = (x * c0 + c2, y * c1 + c3, z, 1) with c = vertex constant buffer 0.
    PixelQuadVS = 1,
    // Position already in clip space.
    ClipSpaceVS = 2,
    // Pixel programs.
    ColourPS = 101,           // the vertex colour
    TextureModulatePS = 102,  // texture 0 times the vertex colour
    ConstantColourPS = 103,   // pixel constant buffer 0 (float rgba)
    // The sprite vertex programs. Inputs POSITION (xyz, clip space), TEXCOORD 0 (u, v) and
    // TEXCOORD 1 (w, unused); output the texture coordinate.
    SpriteVS = 3,       // clip = (x, y, z, w): perspective-correct sprites
    SpriteUnitWVS = 4,  // clip = (x, y, z, 1)
    // Families of pixel programs: the number is the family plus a variant key, which selects what
    // the program computes (docs/spriteshaders.md).
    SpritePS = 0x10000,           // keys 0..511: the sprite pixel shader
    ConvertedSpritePS = 0x20000,  // keys 0..31: the converted sprite pixel shader
    // Keys 0..13: the screen filters by filter number (docs/filters.md); they read the quad
    // program's colour and texture coordinate (PixelQuadVS).
    FilterPS = 0x30000,
    // The 3-D model programs: the number is the family plus the variant key of the shader
    // builder (tags 3 and 7 in its low bits), which selects what the program computes
    // (docs/threed.md). The vertex program reads the 88-byte mesh vertex (POSITION, NORMAL,
    // TANGENT, COLOR 0 and 1, TEXCOORD 0 to 2, BLENDINDICES, BLENDWEIGHT) and vertex constant
    // buffers 0 to 3; the pixel program reads pixel constant buffer 0 and texture 0.
    ModelVS = 0x40000000,
    ModelPS = 0x48000000,
    // The shadow-caster programs, keyed the same way (tags 2 and 6): the vertex program reads the
    // mesh vertex and vertex constant buffers 0, 1 and 3; the pixel program writes the light-space
    // depth and its square, alpha-tested against texture 0 when the key asks (docs/threed.md).
    ShadowVS = 0x50000000,
    ShadowPS = 0x58000000,
};
inline constexpr uint32_t kModelKeys = 1u << 26;
inline constexpr uint32_t kSpritePSKeys = 512;
inline constexpr uint32_t kConvertedSpritePSKeys = 32;
inline constexpr uint32_t kFilterPSKeys = 14;

// The bytecode of a program (8 bytes: a tag and the program number).
std::vector<uint8_t> ShaderBytecode(ShaderProgram program);
// The bytecode of a family's variant.
std::vector<uint8_t> ShaderBytecode(ShaderProgram family, uint32_t variant);
// True when the bytes have the form of our programs' bytecode (whether or not the program exists);
// anything else (a game's compiled shader) is foreign to this device.
bool IsNativeBytecode(const void* bytecode, size_t size);

// The context's calls, for counting (a recording device for tests of redundant-state filters).
enum class ContextCall : int32_t {
    VSSetConstantBuffers,
    PSSetShaderResources,
    PSSetShader,
    PSSetSamplers,
    VSSetShader,
    DrawIndexed,
    Draw,
    Map,
    Unmap,
    PSSetConstantBuffers,
    IASetInputLayout,
    IASetVertexBuffers,
    IASetIndexBuffer,
    DrawIndexedInstanced,
    DrawInstanced,
    IASetPrimitiveTopology,
    OMSetRenderTargets,
    OMSetBlendState,
    OMSetDepthStencilState,
    RSSetViewports,
    RSSetState,
    CopyResource,
    UpdateSubresource,
    ResolveSubresource,
    ClearRenderTargetView,
    ClearDepthStencilView,
    OMGetRenderTargets,
    RSGetViewports,
    ClearState,
    Count
};

// Controls of a software device beyond the interface: test hooks and counters.
class ISoftDeviceControl {
public:
    // The next Present of every swap chain of this device answers DXGI_ERROR_DEVICE_REMOVED.
    virtual void SimulateDeviceRemoved() = 0;
    // While on, Map fails with E_FAIL (a failing buffer lock).
    virtual void SetFailMaps(bool fail) = 0;
    virtual uint64_t GetCallCount(ContextCall call) = 0;
    virtual uint64_t GetTotalCallCount() = 0;
    virtual void ResetCallCounts() = 0;
    // The inner loops' level, clamped to what the processor has (tests force Scalar).
    virtual void SetSimdLevel(SimdLevel level) = 0;
    virtual SimdLevel GetSimdLevel() = 0;

protected:
    ~ISoftDeviceControl() = default;
};

// The controls of a device made by CreateDevice; null for any other device.
ISoftDeviceControl* GetSoftDeviceControl(ID3D11Device* device);

// Threads that draw a draw's screen tiles (the caller and count - 1 pool threads). The bytes drawn
// are the same at every count. 0 (the default) takes TAMSEL_DRAW_THREADS when it is set, else the
// processor count; either is held to kMaxDrawThreads. Process-wide.
inline constexpr int32_t kMaxDrawThreads = 8;
void SetDrawThreads(int32_t count);
int32_t GetDrawThreads();

namespace testhooks {
// Driver types CreateDevice refuses with E_FAIL: bit (1 << type). 0 (the default) refuses none.
void SetRefusedDriverTypes(uint32_t mask);
// Off: the bicubic filter computes every pixel on its own (its reference), never a row's columns
// first. On by default.
void SetBicubicSeparable(bool on);
// Off: linear filtering of RGBA8 textures reads every pixel's texels through the address modes
// (the reference), never a row's inside texels directly. On by default.
void SetBilinearRows(bool on);
// Off: every triangle is drawn on its own (the reference), never a quad's two halves row by row
// together with their spans joined. On by default.
void SetJoinedQuads(bool on);
// Off: quads that tile an axis-aligned rectangle one texel a pixel are drawn as any joined quad
// (the reference), never their rows whole with the texels found once for the draw. On by default.
void SetAlignedRects(bool on);
// Off: every draw is drawn when it is called (the reference), never kept to be drawn together with
// the next ones into the same target. On by default.
void SetKeptDraws(bool on);
// Kept draws are set up once this many triangles wait (0: the default, 16,384), and a draw of more
// than a quarter of it (in whole chunks of 256 primitives) is drawn or kept in pieces of that many.
void SetKeptTriangles(size_t count);
// Off: every vertex of a draw that culls is shaded whole before its triangles are culled (the
// reference), never its positions first. On by default.
void SetCullFirst(bool on);
// Off: a draw that copies a texture's texels over a rectangle writes them at once (the reference),
// never only where the next draws leave them showing. On by default.
void SetDeferredCopies(bool on);
}  // namespace testhooks

}  // namespace graphdevice
