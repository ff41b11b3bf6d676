// The runner's one graphics engine: owns the device layer, makes every device resource and keeps it
// in a list (so all of them can be released and rebuilt when the device is lost or the window
// changes), keeps the render-state values, and runs a frame as build and draw of its plug-ins.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/services.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/texturecache.h"
#include "graphengine/graphengined3d11/d3ddevice.h"
#include "graphengine/graphengined3d11/resources.h"
#include "graphengine/graphengined3d11/spriteshader.h"

namespace graphengine {
class CShaderBuilder;
}

namespace graphengined3d11 {

// Objects held by the list (one reference each) and the ones only the list still holds.
template <class T>
class CResourceList {
public:
    void Add(T* object) { m_items.emplace_back(object, true); }
    void MarkCandidate(T* object) { m_candidates.insert(object); }
    void Forget(T* object) { m_candidates.erase(object); }
    size_t Size() const { return m_items.size(); }
    bool HasCandidates() const { return !m_candidates.empty(); }

    // f(T*) on every object, over a copy (f may release objects).
    template <class F>
    void ForEach(F f) const {
        std::vector<T*> copy;
        copy.reserve(m_items.size());
        for (const auto& p : m_items) copy.push_back(p.Get());
        for (T* p : copy) f(p);
    }
    template <class F>
    bool AllOf(F f) const {
        std::vector<T*> copy;
        for (const auto& p : m_items) copy.push_back(p.Get());
        for (T* p : copy)
            if (!f(p)) return false;
        return true;
    }

    // Deletes the candidates nobody but the list holds any more.
    void Purge() {
        if (m_candidates.empty()) return;
        const std::vector<T*> candidates(m_candidates.begin(), m_candidates.end());
        for (T* p : candidates) {
            const int32_t held = p->AddRef();
            p->Release();
            if (held != 2) continue;
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (it->Get() != p) continue;
                common::CInterfacePtr<T> last(std::move(*it));
                m_items.erase(it);
                break;  // `last` releases it: deleted
            }
        }
        m_candidates.clear();
    }

    // Cuts every object's engine pointer and drops the list's references.
    void DetachAll() {
        m_candidates.clear();
        for (auto& p : m_items)
            if (T* o = p.Get()) o->DetachEngine();
        m_items.clear();
    }

private:
    std::vector<common::CInterfacePtr<T>> m_items;
    std::unordered_set<T*> m_candidates;
};

class CGraphEngine final : public common::SuicideRefCounter<IGraphEngine> {
public:
    // Nothing is made on the device here. `window` is the main window's present target (null: no
    // window, Create fails); `option` answers the anti-alias level (not counted, must outlive the
    // engine).
    CGraphEngine(const common::CSize& viewSize, const common::CSize& backBufferSize,
                 graphdevice::IPresentTarget* window, std::uintptr_t module, IDXOption* option, bool debug);
    ~CGraphEngine() override;

    // IGraphEngine
    void Uninit() override;
    bool Create() override;
    bool IsCreated() override { return m_d3d.GetDevice() != nullptr; }
    bool SetBackBufferSize(int32_t width, int32_t height) override;
    bool IsDeviceLost() override;
    bool ReleaseDeviceObjects() override;
    bool RestoreDeviceObjects() override;
    void SetViewSize(int32_t width, int32_t height) override { m_viewSize = {width, height}; }
    int32_t GetViewWidth() override { return m_viewSize.width; }
    int32_t GetViewHeight() override { return m_viewSize.height; }
    int32_t GetBackBufferWidth() override { return m_backBufferSize.width; }
    int32_t GetBackBufferHeight() override { return m_backBufferSize.height; }
    bool AddPlugin(IGraphPlugin* plugin) override;
    bool RemovePlugin(IGraphPlugin* plugin) override;
    bool HasDrawablePlugin() override;
    void ReleasePluginDeviceObjects() override;
    void ClearPlugins() override { m_plugins.clear(); }
    bool HasOnlyPlugin(const IGraphPlugin* plugin) const { return m_plugins.size() == 1 && m_plugins[0] == plugin; }
    // Counts the times every texture was made again in its place (its pixels may differ since).
    uint32_t GetTextureGeneration() const { return m_textureGeneration; }
    IIndexBuffer* CreateIndexBuffer() override;
    IRenderTexture* CreateRenderTarget() override;
    ITexture* CreateTexture() override;
    IVertexBuffer* CreateVertexBuffer() override;
    IViewport* CreateViewport() override;
    ITexture* GetCachedTexture(ISurface* surface, bool mipmap) override;
    bool Clear(uint32_t argb) override;
    bool ClearWithDepth(uint32_t argb, float depth) override;
    bool BuildPlugins() override;
    bool BeginScene() override;
    bool DrawPlugins() override;
    bool EndScene() override;
    bool Present() override { return m_d3d.Present(); }
    bool RenderToSurface(ISurface* surface) override;
    bool SupportsTargetFormat(int32_t) override { return true; }
    int32_t GetAntiAliasLevel() override;
    bool AcceptsAntiAliasLevel(int32_t) override { return true; }
    bool SupportsShaderLevel2() override { return true; }
    bool GetCapabilityLevel() override { return true; }
    bool SupportsAnisotropicFiltering() override { return true; }
    uint32_t GetMaxAnisotropy() override { return 16; }
    bool SupportsShadowMaps() override { return true; }
    bool SupportsSoftFogEdge() override { return GetCapabilityLevel(); }
    bool SupportsDepthOfField() override { return true; }
    bool SupportsAmbientOcclusion() override { return GetCapabilityLevel(); }
    bool SupportsInstancing() override { return true; }
    void ResetState() override;
    bool SetSpriteShader(int32_t, bool, int32_t, bool, uint32_t, uint32_t, bool, bool, bool, float, float, float, float,
                         float, float, float, bool, float, float, float, float, int32_t, int32_t) override;
    bool SetConvertedSpriteShader(bool, bool, bool, bool, bool, uint32_t) override;
    bool SetBlendMode(int32_t mode) override;
    int32_t SetAlphaTest(uint8_t mode, uint32_t reference) override;
    bool SetDepthTest(bool on) override;
    bool SetDepthWrite(bool on) override;
    bool SetColourWrite(bool on) override;
    bool SetRasterizerState(uint32_t index) override { return m_d3d.SelectRasterizerState(index); }
    bool SetModelShader(IRenderParam*, IDrawParam*, IShaderParam*) override;
    bool SetBlurShader(int32_t, bool, int32_t, bool, int32_t, int32_t) override;
    bool SetDepthOfFieldShader(float, float, float, float, float, float) override;
    bool SetAmbientOcclusionShader(int32_t, int32_t, float, float, float, float, float, float, float, float, float,
                                   int32_t, int32_t) override;
    bool SetScaleShader(int32_t, int32_t, int32_t, int32_t) override;
    bool ResetShaderBuilder() override;
    int32_t GetVideoMemorySize() override;
    void SetMipmapDebug(bool on) override;
    bool GetMipmapDebug() override { return m_mipmapDebug; }
    void PurgeResources() override;

    // Services of the resource classes.
    ID3D11Device* GetDevice() const { return m_d3d.GetDevice(); }
    ID3D11DeviceContext* GetContext() const { return m_d3d.GetContext(); }
    CD3DDevice& GetD3DDevice() { return m_d3d; }
    CSamplerStateSet& GetSamplers() { return m_samplers; }
    void BindVertexBuffer(ID3D11Buffer* buffer, uint32_t stride);
    void BindIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format);
    void BindVertexShader(ID3D11VertexShader* shader);
    void BindPixelShader(ID3D11PixelShader* shader);
    void BindInputLayout(ID3D11InputLayout* layout);
    void BindVSConstantBuffer(uint32_t slot, ID3D11Buffer* buffer);
    void BindPSConstantBuffer(ID3D11Buffer* buffer);
    void ForgetBound();
    // New shader objects, already in their lists (the caller owns the returned reference).
    CVertexShader* CreateVertexShaderObject();
    CPixelShader* CreatePixelShaderObject();

    // Notify of the resources: count 1 makes a purge candidate; deletion leaves the candidates.
    void MarkCandidate(CVertexBuffer* o) { m_vertexBuffers.MarkCandidate(o); }
    void MarkCandidate(CIndexBuffer* o) { m_indexBuffers.MarkCandidate(o); }
    void MarkCandidate(CTexture* o) { m_textures.MarkCandidate(o); }
    void MarkCandidate(CRenderTarget* o) { m_renderTargets.MarkCandidate(o); }
    void MarkCandidate(CViewport* o) { m_viewports.MarkCandidate(o); }
    void MarkCandidate(CVertexShader* o) { m_vertexShaders.MarkCandidate(o); }
    void MarkCandidate(CPixelShader* o) { m_pixelShaders.MarkCandidate(o); }
    void Forget(CVertexBuffer* o) { m_vertexBuffers.Forget(o); }
    void Forget(CIndexBuffer* o) { m_indexBuffers.Forget(o); }
    void Forget(CTexture* o) { m_textures.Forget(o); }
    void Forget(CRenderTarget* o) { m_renderTargets.Forget(o); }
    void Forget(CViewport* o) { m_viewports.Forget(o); }
    void Forget(CVertexShader* o) { m_vertexShaders.Forget(o); }
    void Forget(CPixelShader* o) { m_pixelShaders.Forget(o); }

    // What the sprite shaders and the shader builder are made from.
    std::uintptr_t GetModule() const { return m_module; }
    bool IsDebug() const { return m_debug; }

    // For tests and tools: resources held by the lists.
    size_t GetTextureCount() const { return m_textures.Size(); }
    size_t GetRenderTargetCount() const { return m_renderTargets.Size(); }
    size_t GetViewportCount() const { return m_viewports.Size(); }
    graphengine::CTextureCache& GetTextureCache() { return m_textureCache; }
    CSpriteShader& GetSpriteShader() { return m_spriteShader; }
    CConvertedSpriteShader& GetConvertedSpriteShader() { return m_convertedSpriteShader; }
    // The shader builder, made and initialised on first use (null when that fails: no device, a
    // constant buffer refused, a corrupt shader archive).
    graphengine::CShaderBuilder* GetShaderBuilder();
    // The builder as it stands, without making one.
    graphengine::CShaderBuilder* PeekShaderBuilder() const { return m_shaderBuilder.get(); }
    // True the first time it is asked: the notice of a missing or unreadable Data\Shader.slk is
    // shown once for the engine, however often its builders are made again.
    bool FirstShaderArchiveNotice() { return !std::exchange(m_shaderArchiveTold, true); }

private:
    common::CSize m_viewSize;
    common::CSize m_backBufferSize;
    bool m_createdOnce = false;
    graphdevice::IPresentTarget* m_window;
    std::uintptr_t m_module;
    CD3DDevice m_d3d;
    CResourceList<CVertexBuffer> m_vertexBuffers;
    CResourceList<CIndexBuffer> m_indexBuffers;
    CResourceList<CTexture> m_textures;
    CResourceList<CRenderTarget> m_renderTargets;
    CResourceList<CViewport> m_viewports;
    CResourceList<CVertexShader> m_vertexShaders;
    CResourceList<CPixelShader> m_pixelShaders;
    common::CInterfacePtr<ID3D11Buffer> m_boundVertexBuffer;
    common::CInterfacePtr<ID3D11Buffer> m_boundIndexBuffer;
    common::CInterfacePtr<ID3D11Buffer> m_boundPSConstants;
    common::CInterfacePtr<ID3D11VertexShader> m_boundVertexShader;
    common::CInterfacePtr<ID3D11PixelShader> m_boundPixelShader;
    common::CInterfacePtr<ID3D11InputLayout> m_boundInputLayout;
    common::CInterfacePtr<ID3D11Buffer> m_boundVSConstants[4];
    CBlendStateSet m_blends;
    CSamplerStateSet m_samplers;
    bool m_depthTest = false, m_depthWrite = false, m_colourWrite = true;
    int32_t m_blendMode = 0;
    uint8_t m_alphaTestMode = 0;
    float m_alphaTestReference = 0.0f;
    IDXOption* m_option;
    std::vector<IGraphPlugin*> m_plugins;
    bool m_debug;
    bool m_mipmapDebug = false;
    uint32_t m_textureGeneration = 0;
    CSpriteShader m_spriteShader{this};
    CConvertedSpriteShader m_convertedSpriteShader{this};
    graphengine::CTextureCache m_textureCache{this};
    std::unique_ptr<graphengine::CShaderBuilder> m_shaderBuilder;
    bool m_shaderBuilderFailureTraced = false;
    bool m_shaderArchiveTold = false;
    // The specular lookup of the model shader, made on the first draw that asks for it.
    common::CInterfacePtr<ISurface> m_rampSurface;
    common::CInterfacePtr<ITexture> m_rampTexture;
};

// The notify of every listed resource: count 0 deletes it; count 1 (only its list still holds it)
// makes it a purge candidate.
template <class T>
void NotifyListed(T* resource, CGraphEngine* engine, int32_t newCount) {
    if (newCount == 0)
        delete resource;
    else if (newCount == 1 && engine)
        engine->MarkCandidate(resource);
}

// A texture's or render target's view to a pixel slot with the sampler of that kind and address mode.
bool BindViewToSlot(CGraphEngine* engine, ID3D11ShaderResourceView* view, uint32_t slot, uint32_t filterKind,
                    bool clamp);

// An immutable buffer of `data`, or a dynamic one (CPU writes) when data is null.
bool MakeGeometryBuffer(CGraphEngine* engine, int32_t bytes, uint32_t bindFlag, const void* data,
                        common::CInterfacePtr<ID3D11Buffer>& buffer);
// Map with discard (null on failure) and Unmap of a dynamic buffer.
void* LockBuffer(CGraphEngine* engine, ID3D11Buffer* buffer);
bool UnlockBuffer(CGraphEngine* engine, ID3D11Buffer* buffer);

// The engine as the main view makes it (count 1, the caller's).
IGraphEngine* CreateGraphEngine(const common::CSize& viewSize, const common::CSize& backBufferSize,
                                graphdevice::IPresentTarget* window, std::uintptr_t module, IDXOption* option,
                                bool debug);

}  // namespace graphengined3d11
