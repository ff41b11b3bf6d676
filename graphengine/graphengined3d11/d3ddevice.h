// The thin, stateful layer between the engine and the device: device, context, swap chain, views,
// the fixed pipeline-state objects, and records of what is bound so that a request that would
// change nothing makes no device call. Main thread only; none of these is counted or seen outside
// the graphics engine.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/d3d11.h"

namespace graphengined3d11 {

class CGraphEngine;

class CD3DDevice {
public:
    CD3DDevice() = default;
    ~CD3DDevice() { Uninit(); }
    CD3DDevice(const CD3DDevice&) = delete;
    CD3DDevice& operator=(const CD3DDevice&) = delete;

    bool Init(DXGIWindow window, int32_t width, int32_t height, int32_t sampleCount);
    void Uninit();
    ID3D11Device* GetDevice() const { return m_device.Get(); }
    ID3D11DeviceContext* GetContext() const { return m_context.Get(); }
    IDXGISwapChain* GetSwapChain() const { return m_swapChain.Get(); }
    // Each returns a new shader (the caller's reference), or null.
    ID3D11VertexShader* CreateVertexShader(const void* bytecode, int32_t size);
    ID3D11PixelShader* CreatePixelShader(const void* bytecode, int32_t size);
    bool SetRenderTargets(ID3D11RenderTargetView* target, ID3D11DepthStencilView* depth);
    bool RestoreBackBuffer();
    bool Clear(float r, float g, float b, float a);
    bool ClearDepth();
    bool SetViewport(int32_t width, int32_t height);
    bool SetTexture(uint32_t slot, ID3D11ShaderResourceView* view);
    bool UnbindAll();
    void SetTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    bool SelectDepthState(bool depthTest, bool depthWrite);
    bool SelectRasterizerState(uint32_t index);
    void QueryMultisample(DXGI_FORMAT format, int32_t requested, int32_t* count, int32_t* quality);
    bool Present();
    bool IsDeviceLostFlag() const { return m_deviceLost; }
    int32_t GetSampleCount() const { return m_sampleCount; }

private:
    common::CInterfacePtr<IDXGISwapChain> m_swapChain;
    common::CInterfacePtr<ID3D11Device> m_device;
    common::CInterfacePtr<ID3D11DeviceContext> m_context;
    common::CInterfacePtr<ID3D11RenderTargetView> m_backBufferView;
    common::CInterfacePtr<ID3D11Texture2D> m_depthTexture;
    common::CInterfacePtr<ID3D11DepthStencilView> m_depthView;
    common::CInterfacePtr<ID3D11RenderTargetView> m_currentTarget;
    common::CInterfacePtr<ID3D11DepthStencilView> m_currentDepth;
    common::CInterfacePtr<ID3D11ShaderResourceView> m_textureSlots[8];
    int32_t m_topology = -1;
    std::map<int32_t, common::CInterfacePtr<ID3D11DepthStencilState>> m_depthStates;
    common::CInterfacePtr<ID3D11DepthStencilState> m_currentDepthState;
    common::CInterfacePtr<ID3D11RasterizerState> m_rasterizerStates[3];
    bool m_deviceLost = false;
    int32_t m_sampleCount = 1;
};

// A D24 depth buffer of that size and sampling, and its view (multisampled from 2 samples on).
bool CreateDepthBuffer(ID3D11Device* device, int32_t width, int32_t height, const DXGI_SAMPLE_DESC& samples,
                       common::CInterfacePtr<ID3D11Texture2D>& texture,
                       common::CInterfacePtr<ID3D11DepthStencilView>& view);

class CBlendStateSet {
public:
    bool Create(ID3D11Device* device);
    void Release();
    bool Select(uint32_t mode, bool colourWrite, ID3D11DeviceContext* context);
    // The context's blend state is no longer known: the next Select sets its state whatever it is.
    void Forget();

private:
    common::CInterfacePtr<ID3D11BlendState> m_off[7];
    common::CInterfacePtr<ID3D11BlendState> m_on[7];
    common::CInterfacePtr<ID3D11BlendState> m_current;
    bool m_currentKnown = false;
};

class CSamplerStateSet {
public:
    bool Create(ID3D11Device* device);
    void Release();
    void ForgetBound();
    bool Select(uint32_t slot, uint32_t kind, bool clamp, ID3D11DeviceContext* context);

private:
    common::CInterfacePtr<ID3D11SamplerState> m_wrap[5];
    common::CInterfacePtr<ID3D11SamplerState> m_clamp[5];
    common::CInterfacePtr<ID3D11SamplerState> m_bound[8];
};

class CConstantBuffer {
public:
    bool Create(int32_t size, ID3D11Device* device);
    void Release();
    bool BindVS(uint32_t slot, CGraphEngine* engine);
    bool BindPS(CGraphEngine* engine);
    // `data` holds exactly the buffer's size.
    bool Update(const void* data, ID3D11DeviceContext* context);
    ID3D11Buffer* GetBuffer() const { return m_buffer.Get(); }

private:
    common::CInterfacePtr<ID3D11Buffer> m_buffer;
    std::vector<uint8_t> m_copy;
};

}  // namespace graphengined3d11
