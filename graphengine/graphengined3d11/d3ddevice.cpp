/*
 * Sets up the Direct3D 11 device, swap chain, back buffer and depth buffer, and manages the depth,
 * rasterizer, blend and sampler states and the constant buffers used for drawing. State objects
 * are built in advance by Init and the Create methods, and the Select methods then choose among
 * them. Several setters remember what they last sent to the context and skip repeats, so that
 * record must be dropped when the context is changed by other means. Newly created objects enter
 * their holders through Attach, borrowed ones through SetInterface.
 */
#include "graphengine/graphengined3d11/d3ddevice.h"

#include <cfloat>
#include <cstring>

#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"

namespace graphengined3d11 {

// Builds in order of dependency, from the device to the fixed states. A failed step returns false
// and leaves the earlier objects held until Uninit, which also runs first here.
bool CD3DDevice::Init(DXGIWindow window, int32_t width, int32_t height, int32_t sampleCount) {
    Uninit();
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    bool made = false;
    // Tries the graphics hardware, then the WARP software renderer, then the reference device, and
    // keeps the first that opens.
    for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP, D3D_DRIVER_TYPE_REFERENCE}) {
        ID3D11Device* device = nullptr;
        ID3D11DeviceContext* context = nullptr;
        D3D_FEATURE_LEVEL level{};
        if (Succeeded(graphdevice::CreateDevice(type, levels, 3, &device, &level, &context))) {
            m_device.Attach(device);
            m_context.Attach(context);
            made = true;
            break;
        }
    }
    if (!made) return false;

    IDXGIFactory* factory = nullptr;
    if (Failed(m_device->GetFactory(&factory)) || !factory) return false;
    common::CInterfacePtr<IDXGIFactory> factoryHeld(factory);

    // Preset to single sampling because QueryMultisample leaves both values alone when it finds no
    // supported count, or when sampleCount is 0.
    int32_t count = 1, quality = 0;
    QueryMultisample(DXGI_FORMAT_R8G8B8A8_UNORM, sampleCount, &count, &quality);

    m_swapChain.Reset();
    DXGI_SWAP_CHAIN_DESC desc;
    desc.BufferDesc.Width = static_cast<uint32_t>(width);
    desc.BufferDesc.Height = static_cast<uint32_t>(height);
    desc.BufferDesc.RefreshRate = {0, 1};
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {static_cast<uint32_t>(count), static_cast<uint32_t>(quality)};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = 1;
    // With this model the back buffer's contents are undefined after Present, so each frame must
    // be drawn in full. It also allows multisampling, which the flip models do not.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    IDXGISwapChain* swapChain = nullptr;
    if (Failed(factory->CreateSwapChain(m_device.Get(), &desc, &swapChain))) return false;
    m_swapChain.Attach(swapChain);
    factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
    factoryHeld.Reset();

    ID3D11Texture2D* backBuffer = nullptr;
    if (Failed(m_swapChain->GetBuffer(0, &backBuffer))) return false;
    ID3D11RenderTargetView* backView = nullptr;
    const HRESULT hr = m_device->CreateRenderTargetView(backBuffer, nullptr, &backView);
    // The view holds its own reference to the texture. Releasing before the check covers the
    // failure path too.
    backBuffer->Release();
    if (Failed(hr)) return false;
    m_backBufferView.Attach(backView);

    // Direct3D needs a colour target and depth view bound together to agree in sample count, so
    // both use the same SampleDesc.
    if (!CreateDepthBuffer(m_device.Get(), width, height, desc.SampleDesc, m_depthTexture, m_depthView)) return false;

    SetRenderTargets(m_backBufferView.Get(), m_depthView.Get());
    SetViewport(width, height);

    // The key adds 2 for depth testing and 1 for depth writing: key 3 does both, key 2 tests
    // without changing the stored depth. SelectDepthState computes the same key, so change the two
    // together.
    for (int32_t key = 0; key < 4; ++key) {
        D3D11_DEPTH_STENCIL_DESC ds;
        ds.DepthEnable = (key & 2) ? 1 : 0;
        ds.DepthWriteMask = (key & 1) ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
        ds.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
        ds.StencilEnable = 0;
        ID3D11DepthStencilState* state = nullptr;
        if (Failed(m_device->CreateDepthStencilState(&ds, &state))) return false;
        m_depthStates[key].Attach(state);
    }
    // State 0 keeps both faces. States 1 and 2 cull back faces but differ in which winding is the
    // front: counterclockwise for 1, clockwise for 2.
    const D3D11_CULL_MODE culls[3] = {D3D11_CULL_NONE, D3D11_CULL_BACK, D3D11_CULL_BACK};
    for (int32_t i = 0; i < 3; ++i) {
        D3D11_RASTERIZER_DESC rd;
        rd.FillMode = D3D11_FILL_SOLID;
        rd.CullMode = culls[i];
        rd.FrontCounterClockwise = i == 1 ? 1 : 0;
        rd.DepthClipEnable = 1;
        rd.MultisampleEnable = count != 1 ? 1 : 0;
        ID3D11RasterizerState* state = nullptr;
        m_device->CreateRasterizerState(&rd, &state);
        if (!state) return false;
        m_rasterizerStates[i].Attach(state);
    }
    m_sampleCount = count;
    m_deviceLost = false;
    return true;
}

bool CreateDepthBuffer(ID3D11Device* device, int32_t width, int32_t height, const DXGI_SAMPLE_DESC& samples,
                       common::CInterfacePtr<ID3D11Texture2D>& texture,
                       common::CInterfacePtr<ID3D11DepthStencilView>& view) {
    D3D11_TEXTURE2D_DESC td;
    td.Width = static_cast<uint32_t>(width);
    td.Height = static_cast<uint32_t>(height);
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    td.SampleDesc = samples;
    td.Usage = D3D11_USAGE_DEFAULT;
    td.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depth = nullptr;
    if (!device || Failed(device->CreateTexture2D(&td, nullptr, &depth))) return false;
    texture.Attach(depth);
    D3D11_DEPTH_STENCIL_VIEW_DESC dv;
    dv.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    // The view type must agree with the texture: a count of 1 needs the plain view, 4 the
    // multisampled one.
    dv.ViewDimension = samples.Count < 2 ? D3D11_DSV_DIMENSION_TEXTURE2D : D3D11_DSV_DIMENSION_TEXTURE2DMS;
    ID3D11DepthStencilView* depthView = nullptr;
    if (Failed(device->CreateDepthStencilView(depth, &dv, &depthView))) return false;
    view.Attach(depthView);
    return true;
}

void CD3DDevice::Uninit() {
    // Clearing first makes the context let go of bound views and states before their holders are
    // reset. The context is null on a first Init, hence the test.
    if (ID3D11DeviceContext* c = m_context.Get()) c->ClearState();
    for (auto& r : m_rasterizerStates) r.Reset();
    m_depthStates.clear();
    m_currentDepthState.Reset();
    m_currentTarget.Reset();
    m_currentDepth.Reset();
    m_depthView.Reset();
    m_depthTexture.Reset();
    m_backBufferView.Reset();
    m_swapChain.Reset();
    m_context.Reset();
    m_device.Reset();
    // No topology equals -1, so the next SetTopology is sent to the new context.
    m_topology = -1;
    m_deviceLost = false;
    m_sampleCount = 1;
}

// The caller takes over the returned reference, as CVertexShader::Create does with Attach. Null
// means failure.
ID3D11VertexShader* CD3DDevice::CreateVertexShader(const void* bytecode, int32_t size) {
    ID3D11Device* d = m_device.Get();
    if (!d || size < 1) return nullptr;
    ID3D11VertexShader* s = nullptr;
    return Succeeded(d->CreateVertexShader(bytecode, static_cast<size_t>(size), nullptr, &s)) ? s : nullptr;
}

ID3D11PixelShader* CD3DDevice::CreatePixelShader(const void* bytecode, int32_t size) {
    ID3D11Device* d = m_device.Get();
    if (!d || size < 1) return nullptr;
    ID3D11PixelShader* s = nullptr;
    return Succeeded(d->CreatePixelShader(bytecode, static_cast<size_t>(size), nullptr, &s)) ? s : nullptr;
}

// Clear and ClearDepth act on the views recorded here. A null depth is accepted and makes
// ClearDepth return false. The viewport stays as it was, so a target of another size also needs
// SetViewport.
bool CD3DDevice::SetRenderTargets(ID3D11RenderTargetView* target, ID3D11DepthStencilView* depth) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c) return false;
    c->OMSetRenderTargets(1, &target, depth);
    m_currentTarget.SetInterface(target);
    m_currentDepth.SetInterface(depth);
    return true;
}

bool CD3DDevice::RestoreBackBuffer() {
    if (!m_context.Get() || !m_backBufferView.Get()) return false;
    // Makes the next SelectDepthState send its state even if it is the same as before.
    m_currentDepthState.Reset();
    return SetRenderTargets(m_backBufferView.Get(), m_depthView.Get());
}

bool CD3DDevice::Clear(float r, float g, float b, float a) {
    ID3D11DeviceContext* c = m_context.Get();
    ID3D11RenderTargetView* v = m_currentTarget.Get();
    if (!c || !v) return false;
    const float colour[4] = {r, g, b, a};
    c->ClearRenderTargetView(v, colour);
    return true;
}

bool CD3DDevice::ClearDepth() {
    ID3D11DeviceContext* c = m_context.Get();
    ID3D11DepthStencilView* v = m_currentDepth.Get();
    if (!c || !v) return false;
    // 1.0 is the far end of the viewport's depth range, so after a clear every depth in range
    // passes LESS_EQUAL. Stencil values are kept.
    c->ClearDepthStencilView(v, D3D11_CLEAR_DEPTH, 1.0f, 0);
    return true;
}

bool CD3DDevice::SetViewport(int32_t width, int32_t height) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c) return false;
    D3D11_VIEWPORT vp;
    vp.Width = static_cast<float>(width);
    vp.Height = static_cast<float>(height);
    vp.MinDepth = 0.0f;
    vp.MaxDepth = 1.0f;
    c->RSSetViewports(1, &vp);
    return true;
}

// Each of the 8 slots remembers its view, which is right only while pixel shader textures are set
// through here. A null view unbinds the slot.
bool CD3DDevice::SetTexture(uint32_t slot, ID3D11ShaderResourceView* view) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c || slot > 7) return false;
    if (m_textureSlots[slot].Get() == view) return true;
    c->PSSetShaderResources(slot, 1, &view);
    m_textureSlots[slot].SetInterface(view);
    return true;
}

bool CD3DDevice::UnbindAll() {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c) return false;
    for (uint32_t i = 0; i < 8; ++i)
        if (!SetTexture(i, nullptr)) return false;
    c->VSSetShader(nullptr, nullptr, 0);
    c->PSSetShader(nullptr, nullptr, 0);
    c->IASetInputLayout(nullptr);
    // The context keeps its topology; only the record is dropped, so the next SetTopology is sent
    // in any case.
    m_topology = -1;
    return true;
}

void CD3DDevice::SetTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c || m_topology == topology) return;
    c->IASetPrimitiveTopology(topology);
    m_topology = topology;
}

bool CD3DDevice::SelectDepthState(bool depthTest, bool depthWrite) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c) return false;
    auto it = m_depthStates.find((depthTest ? 2 : 0) + (depthWrite ? 1 : 0));
    if (it == m_depthStates.end() || !it->second.Get()) return false;
    ID3D11DepthStencilState* state = it->second.Get();
    if (m_currentDepthState.Get() != state) {
        c->OMSetDepthStencilState(state, 0);
        m_currentDepthState.SetInterface(state);
    }
    return true;
}

bool CD3DDevice::SelectRasterizerState(uint32_t index) {
    ID3D11DeviceContext* c = m_context.Get();
    if (!c || index > 2) return false;
    // Null selects Direct3D's default state: solid fill, back faces culled, clockwise triangles in
    // front.
    if (index == 2) {
        c->RSSetState(nullptr);
        return true;
    }
    ID3D11RasterizerState* state = m_rasterizerStates[index].Get();
    if (!state) return false;
    c->RSSetState(state);
    return true;
}

// Walks down from the requested count to the first supported one: a request for 8 on a device that
// stops at 4 gives 4. If none fits, the outputs keep the caller's values.
void CD3DDevice::QueryMultisample(DXGI_FORMAT format, int32_t requested, int32_t* count, int32_t* quality) {
    ID3D11Device* d = m_device.Get();
    if (!d || !count || !quality) return;
    for (int32_t n = requested; n >= 1; --n) {
        uint32_t levels = 0;
        // The call can succeed with 0 levels, which means the count is unsupported. Valid
        // qualities run from 0 to levels - 1, and the highest is taken.
        if (Succeeded(d->CheckMultisampleQualityLevels(format, static_cast<uint32_t>(n), &levels)) && levels > 0) {
            *count = n;
            *quality = static_cast<int32_t>(levels) - 1;
            return;
        }
    }
}

// Returns true whenever a swap chain exists; a removed or reset device shows only in m_deviceLost.
bool CD3DDevice::Present() {
    IDXGISwapChain* s = m_swapChain.Get();
    if (!s) return false;
    const HRESULT hr = s->Present(0, 0);
    if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET) m_deviceLost = true;
    return true;
}

// ---- blend states ----------------------------------------------------------------------------

namespace {
struct ModeFactors {
    int32_t enable;
    D3D11_BLEND src, dst;
};
// The row number is the mode given to Select. With source colour 0.8, target 0.4 and source alpha
// 0.25, mode 1 gives 0.2 + 0.3 = 0.5, mode 3 gives 0.2 + 0.4 = 0.6, mode 4 gives 0.48 + 0.4 =
// 0.88, mode 5 gives 0.32 and mode 6 gives 0.6.
constexpr ModeFactors kBlendModes[7] = {
    {0, D3D11_BLEND_ONE, D3D11_BLEND_ZERO},
    {1, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
    {1, D3D11_BLEND_ONE, D3D11_BLEND_ONE},
    {1, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE},
    {1, D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ONE},
    {1, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR},
    {1, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ZERO},
};
}  // namespace

// Builds each mode twice, with colour writes masked off and with all on, so 14 states. After a
// failure the earlier ones stay, and Select returns false when it needs a missing one.
bool CBlendStateSet::Create(ID3D11Device* device) {
    Release();
    if (!device) return false;
    for (int32_t set = 0; set < 2; ++set) {
        for (int32_t mode = 0; mode < 7; ++mode) {
            D3D11_BLEND_DESC bd;
            bd.AlphaToCoverageEnable = 0;
            bd.IndependentBlendEnable = 0;
            D3D11_RENDER_TARGET_BLEND_DESC& rt = bd.RenderTarget[0];
            rt.BlendEnable = kBlendModes[mode].enable;
            rt.SrcBlend = kBlendModes[mode].src;
            rt.DestBlend = kBlendModes[mode].dst;
            rt.BlendOp = D3D11_BLEND_OP_ADD;
            // Alpha is not blended like colour: these factors store the source alpha unchanged in
            // every mode.
            rt.SrcBlendAlpha = D3D11_BLEND_ONE;
            rt.DestBlendAlpha = D3D11_BLEND_ZERO;
            rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
            rt.RenderTargetWriteMask = set == 0 ? 0 : D3D11_COLOR_WRITE_ENABLE_ALL;
            ID3D11BlendState* state = nullptr;
            if (Failed(device->CreateBlendState(&bd, &state))) return false;
            (set == 0 ? m_off : m_on)[mode].Attach(state);
        }
    }
    return true;
}

void CBlendStateSet::Release() {
    for (auto& s : m_off) s.Reset();
    for (auto& s : m_on) s.Reset();
    m_current.Reset();
    m_currentKnown = false;
}

// Keeps the states but makes the next Select send its choice, for when the context's blend state
// was changed elsewhere.
void CBlendStateSet::Forget() {
    m_current.Reset();
    m_currentKnown = false;
}

bool CBlendStateSet::Select(uint32_t mode, bool colourWrite, ID3D11DeviceContext* context) {
    if (mode > 6 || !context) return false;
    ID3D11BlendState* choice = nullptr;
    // Mode 0 with colour writes equals Direct3D's default blend state, so null is sent for it.
    if (mode != 0 || !colourWrite) {
        choice = (colourWrite ? m_on : m_off)[mode].Get();
        if (!choice) return false;
    }
    // Null is a valid choice, so an empty m_current can't stand for unknown. Without the flag, a
    // first Select of mode 0 with writes would match it and skip the call.
    if (m_currentKnown && m_current.Get() == choice) return true;
    const float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    context->OMSetBlendState(choice, factor, 0xFFFFFFFFu);
    m_current.SetInterface(choice);
    m_currentKnown = true;
    return true;
}

// ---- samplers --------------------------------------------------------------------------------

bool CSamplerStateSet::Create(ID3D11Device* device) {
    Release();
    if (!device) return false;
    // Kinds 0 and 1 filter by point and linearly; kinds 2 to 4 are anisotropic with limits 4, 8
    // and 16. The limit has no effect on the first two.
    const D3D11_FILTER filters[5] = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                     D3D11_FILTER_ANISOTROPIC, D3D11_FILTER_ANISOTROPIC, D3D11_FILTER_ANISOTROPIC};
    const uint32_t anisotropy[5] = {16, 16, 4, 8, 16};
    for (int32_t set = 0; set < 2; ++set) {
        for (int32_t kind = 0; kind < 5; ++kind) {
            D3D11_SAMPLER_DESC sd;
            sd.Filter = filters[kind];
            // Set 0 repeats the texture and set 1 holds its edge: coordinate 1.25 reads at 0.25 or
            // at 1.0.
            const D3D11_TEXTURE_ADDRESS_MODE mode = set == 0 ? D3D11_TEXTURE_ADDRESS_WRAP : D3D11_TEXTURE_ADDRESS_CLAMP;
            sd.AddressU = sd.AddressV = sd.AddressW = mode;
            sd.MipLODBias = 0.0f;
            sd.MaxAnisotropy = anisotropy[kind];
            sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
            for (float& c : sd.BorderColor) c = 0.0f;
            sd.MinLOD = -FLT_MAX;
            sd.MaxLOD = FLT_MAX;
            ID3D11SamplerState* state = nullptr;
            if (Failed(device->CreateSamplerState(&sd, &state))) return false;
            (set == 0 ? m_wrap : m_clamp)[kind].Attach(state);
        }
    }
    return true;
}

void CSamplerStateSet::Release() {
    for (auto& s : m_bound) s.Reset();
    for (auto& s : m_clamp) s.Reset();
    for (auto& s : m_wrap) s.Reset();
}

void CSamplerStateSet::ForgetBound() {
    for (auto& s : m_bound) s.Reset();
}

bool CSamplerStateSet::Select(uint32_t slot, uint32_t kind, bool clamp, ID3D11DeviceContext* context) {
    if (slot > 7 || kind > 4 || !context) return false;
    ID3D11SamplerState* s = (clamp ? m_clamp : m_wrap)[kind].Get();
    if (!s) return false;
    // s is not null here, so an empty record can't match it, and ForgetBound needs no extra flag
    // to force a new call.
    if (m_bound[slot].Get() != s) {
        context->PSSetSamplers(slot, 1, &s);
        m_bound[slot].SetInterface(s);
    }
    return true;
}

// ---- constant buffers ------------------------------------------------------------------------

bool CConstantBuffer::Create(int32_t size, ID3D11Device* device) {
    // Direct3D wants constant buffer sizes in multiples of 16, so 64 works while 20 makes creation
    // fail.
    m_buffer.Reset();
    if (!device || size < 1) return false;
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = static_cast<uint32_t>(size);
    // Update relies on UpdateSubresource, which can't write to dynamic or immutable buffers.
    bd.Usage = D3D11_USAGE_DEFAULT;
    bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    ID3D11Buffer* b = nullptr;
    if (Failed(device->CreateBuffer(&bd, nullptr, &b))) return false;
    m_buffer.Attach(b);
    m_copy.assign(static_cast<size_t>(size), 0);
    return true;
}

void CConstantBuffer::Release() {
    m_buffer.Reset();
    m_copy.clear();
}

bool CConstantBuffer::BindVS(uint32_t slot, CGraphEngine* engine) {
    ID3D11Buffer* b = m_buffer.Get();
    if (!b || !engine) return false;
    engine->BindVSConstantBuffer(slot, b);
    return true;
}

bool CConstantBuffer::BindPS(CGraphEngine* engine) {
    ID3D11Buffer* b = m_buffer.Get();
    if (!b || !engine) return false;
    engine->BindPSConstantBuffer(b);
    return true;
}

// Skips the upload when the bytes equal those in m_copy. The whole buffer is compared and
// replaced, so data must hold at least the size given to Create.
bool CConstantBuffer::Update(const void* data, ID3D11DeviceContext* context) {
    ID3D11Buffer* b = m_buffer.Get();
    if (!b || !data || !context) return false;
    if (std::memcmp(m_copy.data(), data, m_copy.size()) == 0) return true;
    context->UpdateSubresource(b, 0, nullptr, data, 0, 0);
    std::memcpy(m_copy.data(), data, m_copy.size());
    return true;
}

}  // namespace graphengined3d11
