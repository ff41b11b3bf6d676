// The Direct3D-11-shaped device interface the graphics engine draws through: device, immediate
// context, swap chain, resources, views and state objects, with the descriptors and constants of
// the subset the engine uses. Objects are counted interfaces (AddRef/Release); creation returns
// HRESULTs. The one backend today is our CPU renderer (graphengine/device/softdevice.h).
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

namespace graphdevice {
// A forward declaration is enough because this header only passes pointers to the type around,
// through DXGIWindow. Code that calls into the target must include its full definition.
class IPresentTarget;
}

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
// Positive, so it counts as success: a test of hr == S_OK and a call to Succeeded(hr) give
// different answers for this value.
inline constexpr HRESULT S_FALSE = 1;
// The failure codes are written as unsigned literals because they exceed the int32_t range. The
// cast keeps the bit pattern, so 0x80004001 becomes -2147467263, and that negative sign is what
// Failed looks for.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// Failed is true for the two device-loss codes as for any other error, so a caller that wants to
// rebuild the device must compare against them by value.
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007u);
// Tests the sign and not equality with S_OK, so S_FALSE (1) passes. Every HRESULT satisfies
// exactly one of Succeeded and Failed.
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// The window a swap chain presents to: the main window's present target.
using DXGIWindow = graphdevice::IPresentTarget*;

// The numbers are those of DXGI, which is why there are gaps. The names give bits per channel,
// from which the element size follows: R32G32B32_FLOAT is 3 * 32 bits, or 12 bytes, and
// R8G8B8A8_UNORM is 4 bytes.
enum DXGI_FORMAT : int32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R32_SINT = 43,
    // Depth and stencil share one 4-byte pixel, 24 bits and 8 bits, so a clear of only one of them
    // has to preserve the other.
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    // As an index format this takes 2 bytes per index and reaches at most 65535 before the base
    // vertex is added; R32_UINT takes 4 bytes.
    DXGI_FORMAT_R16_UINT = 57,
};

enum D3D_DRIVER_TYPE : int32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

// The major version sits in the top hex digit and the minor in the next, so 0xa100 is 10.1. Higher
// levels have higher values and can be compared with < and >=.
enum D3D_FEATURE_LEVEL : int32_t {
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_10_1 = 0xa100,
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
};

enum D3D11_USAGE : int32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

// Single bits meant to be combined. OR-ing two enumerators yields an integer and not this enum, so
// the descriptors hold them as uint32_t: SHADER_RESOURCE | RENDER_TARGET is 0x28.
enum D3D11_BIND_FLAG : uint32_t {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
};

enum D3D11_CPU_ACCESS_FLAG : uint32_t {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

// Modes, not flags. READ_WRITE happens to equal READ | WRITE, but 5 is not a mix of 4 and 1, so
// code must compare whole values and not test bits.
enum D3D11_MAP : int32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    // The previous contents are given up, so the caller must write again everything that later
    // draws will read.
    D3D11_MAP_WRITE_DISCARD = 4,
    // The caller promises to leave alone the parts that earlier draws still use, and writes only
    // to unused space, as when appending to a dynamic vertex buffer.
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// The topology decides how many primitives a vertex count gives: 6 vertices make 2 separate
// triangles as a list, but 4 as a strip, where each vertex after the second adds one.
enum D3D11_PRIMITIVE_TOPOLOGY : int32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

// The factors start at 1, so a descriptor cleared to zero bytes holds no valid factor. The default
// member values of D3D11_RENDER_TARGET_BLEND_DESC avoid that.
enum D3D11_BLEND : int32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
};

enum D3D11_BLEND_OP : int32_t { D3D11_BLEND_OP_ADD = 1 };

// The incoming value is the left operand and the stored one the right: with LESS, a pixel at depth
// 0.3 passes over a stored 0.5. Zero is not a valid value here either.
enum D3D11_COMPARISON_FUNC : int32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : int32_t { D3D11_DEPTH_WRITE_MASK_ZERO = 0, D3D11_DEPTH_WRITE_MASK_ALL = 1 };
// Keeping the old value is the sole operation, so a depth-stencil state built from these types
// cannot ask a draw to change the stencil; ClearDepthStencilView can set it.
enum D3D11_STENCIL_OP : int32_t { D3D11_STENCIL_OP_KEEP = 1 };
enum D3D11_FILL_MODE : int32_t { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
enum D3D11_CULL_MODE : int32_t { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT = 2, D3D11_CULL_BACK = 3 };

// The values are built from bits for linear mip (0x1), magnification (0x4) and minification
// (0x10), which together make 0x15. Anisotropic adds 0x40, giving 0x55.
enum D3D11_FILTER : int32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
};

enum D3D11_TEXTURE_ADDRESS_MODE : int32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
};

enum D3D11_SRV_DIMENSION : int32_t { D3D11_SRV_DIMENSION_TEXTURE2D = 4 };
// The multisampled form is for a depth texture whose SampleDesc.Count is above 1; the view's
// dimension has to agree with the texture it is made on.
enum D3D11_DSV_DIMENSION : int32_t { D3D11_DSV_DIMENSION_TEXTURE2D = 3, D3D11_DSV_DIMENSION_TEXTURE2DMS = 5 };
enum D3D11_INPUT_CLASSIFICATION : int32_t { D3D11_INPUT_PER_VERTEX_DATA = 0, D3D11_INPUT_PER_INSTANCE_DATA = 1 };
enum D3D11_CLEAR_FLAG : uint32_t { D3D11_CLEAR_DEPTH = 0x1, D3D11_CLEAR_STENCIL = 0x2 };
// One bit per colour channel, so 0x0F writes all four. The uint8_t base matches the
// RenderTargetWriteMask field that stores it.
enum D3D11_COLOR_WRITE_ENABLE : uint8_t { D3D11_COLOR_WRITE_ENABLE_ALL = 0x0F };
enum D3D11_RESOURCE_DIMENSION : int32_t { D3D11_RESOURCE_DIMENSION_BUFFER = 1, D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3 };

// A marker for AlignedByteOffset and not a real offset: the element goes right after the previous
// one in its slot. After an R32G32B32_FLOAT at offset 0, the next element lands at 12.
inline constexpr uint32_t D3D11_APPEND_ALIGNED_ELEMENT = 0xffffffffu;
inline constexpr uint32_t D3D11_SDK_VERSION = 7;
inline constexpr uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
inline constexpr uint32_t DXGI_MWA_NO_ALT_ENTER = 0x2;
inline constexpr int32_t DXGI_SWAP_EFFECT_DISCARD = 0;
// The longest side of a texture the device makes: render targets and a swap chain's buffer too.
inline constexpr uint32_t D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;

// The default of one sample means no multisampling. Descriptors that embed this struct start out
// single-sampled without the caller doing anything.
struct DXGI_SAMPLE_DESC {
    uint32_t Count = 1;
    uint32_t Quality = 0;
};

struct D3D11_BUFFER_DESC {
    uint32_t ByteWidth = 0;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
    uint32_t StructureByteStride = 0;
};

// Width, Height, ArraySize and Format start at values that describe no usable texture, so the
// caller must fill them in. In Direct3D a MipLevels of 0 asks for the full chain: 256x256 then
// gets 9 levels, from 256 down to 1.
struct D3D11_TEXTURE2D_DESC {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t MipLevels = 0;
    uint32_t ArraySize = 0;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
};

// A plain pointer to the caller's memory, which must stay valid during the creation call.
// SysMemPitch is the byte distance between rows: 1024 for a tightly packed R8G8B8A8 image 256
// pixels wide. Textures need it; buffers do not.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem = nullptr;
    uint32_t SysMemPitch = 0;
    uint32_t SysMemSlicePitch = 0;
};

// Rows must be stepped by RowPitch and not by width times pixel size, since a row may carry
// padding. The pointer must not be used after the matching Unmap.
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData = nullptr;
    uint32_t RowPitch = 0;
    uint32_t DepthPitch = 0;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_SRV_DIMENSION ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    struct {
        uint32_t MostDetailedMip = 0;
        // Counts levels from MostDetailedMip on, and is not the index of the last one: 2 and 3
        // cover mips 2, 3 and 4. The default of 0 covers none, so the caller must set it.
        uint32_t MipLevels = 0;
    } Texture2D;
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_DSV_DIMENSION ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    uint32_t Flags = 0;
    struct {
        uint32_t MipSlice = 0;
    } Texture2D;
};

// Depth is mapped as MinDepth + z * (MaxDepth - MinDepth). With both defaults at 0 every depth
// collapses to 0, so a caller that wants the usual range must set MaxDepth to 1.
struct D3D11_VIEWPORT {
    float TopLeftX = 0.0f;
    float TopLeftY = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    float MinDepth = 0.0f;
    float MaxDepth = 0.0f;
};

// The result is source * SrcBlend + destination * DestBlend, worked out separately for colour and
// alpha. The defaults, ONE and ZERO, give back the source. With SRC_ALPHA and INV_SRC_ALPHA, a
// source of 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
struct D3D11_RENDER_TARGET_BLEND_DESC {
    int32_t BlendEnable = 0;
    D3D11_BLEND SrcBlend = D3D11_BLEND_ONE;
    D3D11_BLEND DestBlend = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOp = D3D11_BLEND_OP_ADD;
    D3D11_BLEND SrcBlendAlpha = D3D11_BLEND_ONE;
    D3D11_BLEND DestBlendAlpha = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOpAlpha = D3D11_BLEND_OP_ADD;
    uint8_t RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
};

struct D3D11_BLEND_DESC {
    int32_t AlphaToCoverageEnable = 0;
    // While this is 0, RenderTarget[0] governs every bound target and the other seven entries are
    // ignored.
    int32_t IndependentBlendEnable = 0;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp = D3D11_STENCIL_OP_KEEP;
    D3D11_STENCIL_OP StencilDepthFailOp = D3D11_STENCIL_OP_KEEP;
    D3D11_STENCIL_OP StencilPassOp = D3D11_STENCIL_OP_KEEP;
    D3D11_COMPARISON_FUNC StencilFunc = D3D11_COMPARISON_ALWAYS;
};

// The defaults test and write depth, keep the nearer pixel and leave stencil off. Drawing that
// should be tested but not hide what comes later needs DepthWriteMask set to ZERO with DepthEnable
// left at 1.
struct D3D11_DEPTH_STENCIL_DESC {
    int32_t DepthEnable = 1;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    D3D11_COMPARISON_FUNC DepthFunc = D3D11_COMPARISON_LESS;
    int32_t StencilEnable = 0;
    uint8_t StencilReadMask = 0xFF;
    uint8_t StencilWriteMask = 0xFF;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

// With FrontCounterClockwise at 0, triangles wound clockwise on screen face front, so the default
// CULL_BACK drops the counter-clockwise ones. A mirrored transform reverses the winding and needs
// one of the two settings changed.
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode = D3D11_FILL_SOLID;
    D3D11_CULL_MODE CullMode = D3D11_CULL_BACK;
    int32_t FrontCounterClockwise = 0;
    int32_t DepthBias = 0;
    float DepthBiasClamp = 0.0f;
    float SlopeScaledDepthBias = 0.0f;
    int32_t DepthClipEnable = 1;
    int32_t ScissorEnable = 0;
    int32_t MultisampleEnable = 0;
    int32_t AntialiasedLineEnable = 0;
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    D3D11_TEXTURE_ADDRESS_MODE AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    float MipLODBias = 0.0f;
    uint32_t MaxAnisotropy = 1;
    D3D11_COMPARISON_FUNC ComparisonFunc = D3D11_COMPARISON_NEVER;
    float BorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The two limits default to the ends of the float range, so the chosen mip level is not
    // clamped until a caller narrows them.
    float MinLOD = -3.402823466e+38f;
    float MaxLOD = 3.402823466e+38f;
};

// SemanticName is a borrowed pointer: copying the struct copies only the address, so the text must
// outlive each use of the copy. String literals meet this.
struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName = nullptr;
    uint32_t SemanticIndex = 0;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    uint32_t InputSlot = 0;
    uint32_t AlignedByteOffset = 0;
    D3D11_INPUT_CLASSIFICATION InputSlotClass = D3D11_INPUT_PER_VERTEX_DATA;
    uint32_t InstanceDataStepRate = 0;
};

// The default is 0/0, so code that turns it into a rate must check the denominator before
// dividing. 60 Hz is written as 60/1.
struct DXGI_RATIONAL {
    uint32_t Numerator = 0;
    uint32_t Denominator = 0;
};

struct DXGI_MODE_DESC {
    uint32_t Width = 0;
    uint32_t Height = 0;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    int32_t ScanlineOrdering = 0;
    int32_t Scaling = 0;
};

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    uint32_t BufferUsage = 0;
    uint32_t BufferCount = 0;
    // A plain pointer: the descriptor holds no reference, and copying it does not extend the
    // target's life.
    DXGIWindow OutputWindow = nullptr;
    // Starts at 0, which means full screen, so a caller that wants a window must set it.
    int32_t Windowed = 0;
    int32_t SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    uint32_t Flags = 0;
};

// Every object is deleted by its last Release.
class ID3D11DeviceChild : public IInterface {
protected:
    // Being protected, the destructor stops code that holds only an interface pointer from using
    // delete on it, which would bypass the reference count. The interfaces below repeat this for
    // the same reason.
    ~ID3D11DeviceChild() = default;
};

class ID3D11Resource : public ID3D11DeviceChild {
public:
    // Lets code holding only an ID3D11Resource pointer learn whether it is a buffer or a 2-D
    // texture before casting down to read its descriptor.
    virtual D3D11_RESOURCE_DIMENSION GetDimension() = 0;

protected:
    ~ID3D11Resource() = default;
};

class ID3D11Buffer : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;

protected:
    ~ID3D11Buffer() = default;
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

protected:
    ~ID3D11Texture2D() = default;
};

class ID3D11View : public ID3D11DeviceChild {
public:
    // The viewed resource with a reference added.
    virtual void GetResource(ID3D11Resource** resource) = 0;

protected:
    ~ID3D11View() = default;
};

// The view kinds add no methods of their own. Being separate types, they let the compiler reject,
// for instance, a render target view passed where a shader resource is expected.
class ID3D11ShaderResourceView : public ID3D11View {
protected:
    ~ID3D11ShaderResourceView() = default;
};
class ID3D11RenderTargetView : public ID3D11View {
protected:
    ~ID3D11RenderTargetView() = default;
};
class ID3D11DepthStencilView : public ID3D11View {
protected:
    ~ID3D11DepthStencilView() = default;
};

// State objects offer a way to read their descriptor but none to change it, so a different setting
// means creating another object and binding that.
class ID3D11BlendState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;

protected:
    ~ID3D11BlendState() = default;
};
class ID3D11DepthStencilState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;

protected:
    ~ID3D11DepthStencilState() = default;
};
class ID3D11RasterizerState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;

protected:
    ~ID3D11RasterizerState() = default;
};
class ID3D11SamplerState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;

protected:
    ~ID3D11SamplerState() = default;
};
class ID3D11VertexShader : public ID3D11DeviceChild {
protected:
    ~ID3D11VertexShader() = default;
};
class ID3D11PixelShader : public ID3D11DeviceChild {
protected:
    ~ID3D11PixelShader() = default;
};
class ID3D11InputLayout : public ID3D11DeviceChild {
protected:
    ~ID3D11InputLayout() = default;
};

// Holds the bindings that draws use. A draw call names only ranges of vertices, indices and
// instances, so shaders, buffers, views and states must be set beforehand, and they stay bound for
// later draws until replaced or cleared.
class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    // buffers[i] goes to slot startSlot + i, so startSlot 2 with count 3 sets slots 2, 3 and 4 and
    // leaves the others as they were. The other slot-range setters work alike.
    virtual void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, void* const* classInstances, uint32_t count) = 0;
    virtual void PSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState* const* samplers) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader, void* const* classInstances, uint32_t count) = 0;
    // baseVertex is added to each index after it is read: index 5 with a base of 100 fetches
    // vertex 105. This lets several meshes share one vertex buffer without rewriting their
    // indices.
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    // Check the result before touching mapped->pData, and pair each successful call with Unmap on
    // the same resource and subresource before drawing from it.
    virtual HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, uint32_t subresource) = 0;
    virtual void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    // buffers, strides and offsets are parallel arrays of count entries each. Strides and offsets
    // are in bytes, and the stride must match the vertex size that the bound input layout expects.
    virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers,
                                    const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) = 0;
    virtual void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                               uint32_t startInstance) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* targets,
                                    ID3D11DepthStencilView* depth) = 0;
    // The [4] is not enforced, since an array parameter is just a pointer; the caller must supply
    // four floats or null. None of the D3D11_BLEND values above refers to this constant factor.
    virtual void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    // The destination comes first, as in memcpy. Both parameters have the same type, so the
    // compiler will not catch swapped arguments.
    virtual void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) = 0;
    // A null box means the whole subresource. rowPitch describes the layout of the caller's data,
    // not that of the destination.
    virtual void UpdateSubresource(ID3D11Resource* dst, uint32_t subresource, const void* box, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    // Averages a multisampled source into a single-sampled destination, which is needed before the
    // image can be read as an ordinary texture.
    virtual void ResolveSubresource(ID3D11Resource* dst, uint32_t dstSubresource, ID3D11Resource* src,
                                    uint32_t srcSubresource, DXGI_FORMAT format) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) = 0;
    // Each returned view carries a reference for the caller.
    virtual void OMGetRenderTargets(uint32_t count, ID3D11RenderTargetView** targets,
                                    ID3D11DepthStencilView** depth) = 0;
    // count works both ways: on entry it is the room in the viewports array, on return the number
    // reported. It must be set before the call.
    virtual void RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) = 0;
    virtual void ClearState() = 0;

protected:
    ~ID3D11DeviceContext() = default;
};

class IDXGISwapChain : public IInterface {
public:
    virtual HRESULT Present(uint32_t syncInterval, uint32_t flags) = 0;
    virtual HRESULT GetBuffer(uint32_t index, ID3D11Texture2D** buffer) = 0;
    virtual void GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;

protected:
    ~IDXGISwapChain() = default;
};

class IDXGIFactory : public IInterface {
public:
    // The inline "class" declares ID3D11Device here, because its definition comes further down.
    virtual HRESULT CreateSwapChain(class ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                                    IDXGISwapChain** swapChain) = 0;
    virtual HRESULT MakeWindowAssociation(DXGIWindow window, uint32_t flags) = 0;

protected:
    ~IDXGIFactory() = default;
};

class ID3D11Device : public IInterface {
public:
    // initial may be null when the contents are to be written later, except for IMMUTABLE usage,
    // which has no later chance to be filled.
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    // Only a null descriptor (the resource's own format, mip 0) is taken.
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    // Takes vertex shader bytecode because the elements are matched by semantic name and index
    // against that shader's inputs. A layout therefore suits shaders with the same input
    // signature.
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* bytecode,
                                      size_t bytecodeSize, ID3D11InputLayout** layout) = 0;
    virtual HRESULT CreateVertexShader(const void* bytecode, size_t size, void* classLinkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, size_t size, void* classLinkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    // A level count of 0 means that the format does not support this sample count. Otherwise a
    // valid SampleDesc.Quality runs from 0 to levels - 1.
    virtual HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t sampleCount, uint32_t* levels) = 0;
    // The immediate context with a reference added.
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    // The factory of the device's adapter, with a reference added (the device -> adapter -> factory
    // walk in one step).
    virtual HRESULT GetFactory(IDXGIFactory** factory) = 0;

protected:
    ~ID3D11Device() = default;
};
