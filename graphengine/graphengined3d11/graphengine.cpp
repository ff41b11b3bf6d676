/*
 * Creates and rebuilds the Direct3D 11 device state, and turns drawing requests into shader, blend
 * and depth selections. A frame runs as BuildPlugins, BeginScene, DrawPlugins, EndScene;
 * RenderToSurface runs the same steps into a temporary target. The binders compare each request
 * with a record of what was last bound, so code that changes the context directly must call
 * ForgetBound afterwards. Device loss is handled by ReleaseDeviceObjects followed by
 * RestoreDeviceObjects, which keep the resource objects and replace only what they hold on the
 * device.
 */
#include "graphengine/graphengined3d11/graphengine.h"

#include <algorithm>
#include <limits>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "graphengine/graphengine/shaderbuilder.h"

namespace graphengined3d11 {

namespace {

// The exponent of the model shader's specular lookup.
constexpr float kRampExponent = 32.0f;

}  // namespace

CGraphEngine::CGraphEngine(const common::CSize& viewSize, const common::CSize& backBufferSize,
                           graphdevice::IPresentTarget* window, std::uintptr_t module, IDXOption* option, bool debug)
    : m_viewSize(viewSize),
      m_backBufferSize(backBufferSize),
      m_window(window),
      m_module(module),
      m_option(option),
      m_debug(debug) {}

// The order matters. The shader builder, ramp texture and sprite shaders go first, while the
// engine and its lists are still whole, because they were made with this engine and may call back
// into it. The lists are detached next, and the device goes last.
CGraphEngine::~CGraphEngine() {
    m_shaderBuilder.reset();
    m_rampTexture.Reset();
    m_rampSurface.Reset();
    m_convertedSpriteShader.Uninit();
    m_spriteShader.Uninit();
    // Objects still held outside outlive the engine: they lose their back pointer first.
    m_vertexBuffers.DetachAll();
    m_indexBuffers.DetachAll();
    m_textures.DetachAll();
    m_renderTargets.DetachAll();
    m_viewports.DetachAll();
    m_vertexShaders.DetachAll();
    m_pixelShaders.DetachAll();
    // The records can still hold buffers and shaders, so they are dropped before the device is
    // torn down.
    ForgetBound();
    Uninit();
}

IGraphEngine* CreateGraphEngine(const common::CSize& viewSize, const common::CSize& backBufferSize,
                                graphdevice::IPresentTarget* window, std::uintptr_t module, IDXOption* option,
                                bool debug) {
    return new CGraphEngine(viewSize, backBufferSize, window, module, option, debug);
}

// Returns the engine to its state before Create: device gone and render-state values at their
// defaults. The plug-ins, the sizes and the resource lists stay as they are, so Create can follow.
// It also runs at the start of Create and after the destructor's own clean-up, so each step must
// bear being repeated.
void CGraphEngine::Uninit() {
    m_samplers.Release();
    m_blends.Release();
    m_convertedSpriteShader.Uninit();
    m_spriteShader.Uninit();
    m_shaderBuilder.reset();
    ForgetBound();
    m_d3d.Uninit();
    m_depthTest = false;
    m_depthWrite = false;
    m_colourWrite = true;
    m_blendMode = 0;
    m_alphaTestMode = 0;
    m_alphaTestReference = 0.0f;
}

// A missing option object, a failed read or a value outside 1 to 4 all give 0.
int32_t CGraphEngine::GetAntiAliasLevel() {
    int32_t level = 0;
    if (!m_option || !m_option->Get(0, &level)) return 0;
    return level >= 1 && level <= 4 ? level : 0;
}

// Does nothing when a device already exists. Otherwise it clears what an earlier device left, then
// makes the device layer first, since the sprite shaders, blend states and samplers are built on
// it.
bool CGraphEngine::Create() {
    if (IsCreated()) return true;
    if (!m_window) return false;
    Uninit();
    int32_t level = 0;
    if (m_option) m_option->Get(0, &level);
    // Each level doubles the sample count: level 1 asks for 2 samples, level 3 for 8, level 4 for
    // 16. Any other value, or no option object, asks for 0.
    const int32_t samples = level == 1 ? 2 : level == 2 ? 4 : level == 3 ? 8 : level == 4 ? 16 : 0;
    if (!m_d3d.Init(m_window, m_backBufferSize.width, m_backBufferSize.height, samples)) return false;
    if (!m_spriteShader.Init(m_module))
        return usernotice::Error(common::Cp932("スプライトシェーダの初期化に失敗しました"));
    if (!m_convertedSpriteShader.Init(m_module))
        return usernotice::Error(common::Cp932("変換済みスプライトシェーダの初期化に失敗しました"));
    if (!m_blends.Create(GetDevice()) || !m_samplers.Create(GetDevice())) return false;
    // Set only after everything succeeded. RestoreDeviceObjects reads it to tell a lost device
    // from one that was never made.
    m_createdOnce = true;
    return true;
}

// Only records the size. The swap chain takes it when Create next makes a device, whereas the
// scale shader and the converted sprite shader use the new value from their next selection.
bool CGraphEngine::SetBackBufferSize(int32_t width, int32_t height) {
    m_backBufferSize = {width, height};
    return true;
}

// A minimised window hides the loss: the answer stays false until the window is back, even with
// the flag set. Without a window it is false too.
bool CGraphEngine::IsDeviceLost() { return m_window && !m_window->IsMinimised() && m_d3d.IsDeviceLostFlag(); }

// Lets go of everything made on the device but keeps the resource objects, so pointers held by
// callers stay valid across a rebuild. The device itself is released last, after all that was made
// from it.
bool CGraphEngine::ReleaseDeviceObjects() {
    ForgetBound();
    m_samplers.Release();
    m_blends.Release();
    m_shaderBuilder.reset();
    m_convertedSpriteShader.ReleaseDeviceObjects();
    m_spriteShader.ReleaseDeviceObjects();
    m_pixelShaders.ForEach([](CPixelShader* s) { s->ReleaseDeviceObjects(); });
    m_vertexShaders.ForEach([](CVertexShader* s) { s->ReleaseDeviceObjects(); });
    m_renderTargets.ForEach([](CRenderTarget* t) { t->ReleaseDeviceObjects(); });
    m_textures.ForEach([](CTexture* t) { t->ReleaseDeviceObjects(); });
    m_indexBuffers.ForEach([](CIndexBuffer* b) { b->ReleaseDeviceObjects(); });
    m_vertexBuffers.ForEach([](CVertexBuffer* b) { b->ReleaseDeviceObjects(); });
    m_d3d.Uninit();
    return true;
}

// Create runs only if it succeeded once before; an engine that never had a device returns true
// with nothing to do. Create also passes through Uninit when the device is gone, so the
// render-state values come back as defaults. The first object that fails stops the walk, and those
// after it stay without device objects.
bool CGraphEngine::RestoreDeviceObjects() {
    if (m_createdOnce && !Create()) return false;
    if (!GetDevice()) return true;
    if (!m_vertexBuffers.AllOf([](CVertexBuffer* b) { return b->RestoreDeviceObjects(); })) return false;
    if (!m_indexBuffers.AllOf([](CIndexBuffer* b) { return b->RestoreDeviceObjects(); })) return false;
    if (!m_textures.AllOf([](CTexture* t) { return t->RestoreDeviceObjects(); })) return false;
    if (!m_renderTargets.AllOf([](CRenderTarget* t) { return t->RestoreDeviceObjects(); })) return false;
    if (!m_vertexShaders.AllOf([](CVertexShader* s) { return s->RestoreDeviceObjects(); })) return false;
    if (!m_pixelShaders.AllOf([](CPixelShader* s) { return s->RestoreDeviceObjects(); })) return false;
    if (!m_spriteShader.RestoreDeviceObjects() || !m_convertedSpriteShader.RestoreDeviceObjects()) return false;
    if (!m_blends.Create(GetDevice())) return false;
    return m_samplers.Create(GetDevice());
}

// Refuses null and a plug-in already in the list. The list holds plain pointers and takes no
// reference, so a plug-in must be removed before it is destroyed. Plug-ins are built and drawn in
// the order they were added.
bool CGraphEngine::AddPlugin(IGraphPlugin* plugin) {
    if (!plugin || std::find(m_plugins.begin(), m_plugins.end(), plugin) != m_plugins.end()) return false;
    m_plugins.push_back(plugin);
    return true;
}

bool CGraphEngine::RemovePlugin(IGraphPlugin* plugin) {
    auto it = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (it == m_plugins.end()) return false;
    m_plugins.erase(it);
    return true;
}

bool CGraphEngine::HasDrawablePlugin() {
    for (IGraphPlugin* p : m_plugins)
        if (p->IsDrawable()) return true;
    return false;
}

void CGraphEngine::ReleasePluginDeviceObjects() {
    // Walks a copy, so a plug-in that removes itself during the call does not upset the loop.
    const std::vector<IGraphPlugin*> copy = m_plugins;
    for (IGraphPlugin* p : copy) p->ReleaseDeviceObjects();
    // Resources the plug-ins have just given up may now be held by the lists alone; this deletes
    // them at once.
    PurgeResources();
}

// Like the other Create functions below, it returns an object with no device content yet. The list
// takes a reference of its own beside the caller's, so the caller's last release does not delete
// the object: it becomes a purge candidate and goes in PurgeResources.
IIndexBuffer* CGraphEngine::CreateIndexBuffer() {
    auto* o = new CIndexBuffer(this);
    m_indexBuffers.Add(o);
    return o;
}

IRenderTexture* CGraphEngine::CreateRenderTarget() {
    auto* o = new CRenderTarget(this);
    m_renderTargets.Add(o);
    return o;
}

ITexture* CGraphEngine::CreateTexture() {
    auto* o = new CTexture(this);
    m_textures.Add(o);
    return o;
}

IVertexBuffer* CGraphEngine::CreateVertexBuffer() {
    auto* o = new CVertexBuffer(this);
    m_vertexBuffers.Add(o);
    return o;
}

IViewport* CGraphEngine::CreateViewport() {
    auto* o = new CViewport(this);
    m_viewports.Add(o);
    return o;
}

CVertexShader* CGraphEngine::CreateVertexShaderObject() {
    auto* o = new CVertexShader(this);
    m_vertexShaders.Add(o);
    return o;
}

CPixelShader* CGraphEngine::CreatePixelShaderObject() {
    auto* o = new CPixelShader(this);
    m_pixelShaders.Add(o);
    return o;
}

ITexture* CGraphEngine::GetCachedTexture(ISurface* surface, bool mipmap) {
    return m_textureCache.GetTexture(surface, mipmap);
}

bool CGraphEngine::Clear(uint32_t argb) {
    // This is 1/255, which maps a byte to 0..1. For 0xFF804000 the red byte 128 gives about 0.502,
    // green 64 about 0.251, blue 0 and alpha 1. Alpha is the top byte of the argument but the last
    // one passed on.
    const float k = 0.003921569f;
    return m_d3d.Clear(static_cast<float>((argb >> 16) & 0xFF) * k, static_cast<float>((argb >> 8) & 0xFF) * k,
                       static_cast<float>(argb & 0xFF) * k, static_cast<float>((argb >> 24) & 0xFF) * k);
}

// The depth argument is ignored; the device layer decides the value the depth buffer is cleared
// to.
bool CGraphEngine::ClearWithDepth(uint32_t argb, float) {
    if (!Clear(argb)) return false;
    return m_d3d.ClearDepth();
}

// Stops at the first plug-in that fails, and then skips the purge. After a full build the purge
// frees what the plug-ins replaced, before drawing starts.
bool CGraphEngine::BuildPlugins() {
    for (IGraphPlugin* p : m_plugins)
        if (!p->Build()) return false;
    PurgeResources();
    return true;
}

bool CGraphEngine::BeginScene() {
    if (!m_d3d.RestoreBackBuffer()) return false;
    // Emptying the records first makes the state calls below and the first binds of the frame
    // reach the context, whatever was set on it since the last frame.
    ForgetBound();
    if (!SetBlendMode(0) || !SetDepthTest(false) || !SetDepthWrite(false) || !SetColourWrite(true)) return false;
    SetAlphaTest(0, 0);
    return true;
}

bool CGraphEngine::DrawPlugins() {
    for (IGraphPlugin* p : m_plugins)
        if (!p->Draw()) return false;
    return true;
}

bool CGraphEngine::EndScene() {
    m_d3d.UnbindAll();
    return true;
}

// The plug-ins are built before the target exists, so the purge inside BuildPlugins cannot concern
// it.
bool CGraphEngine::RenderToSurface(ISurface* surface) {
    if (!surface) return false;
    if (!BuildPlugins()) return false;
    // The pointer holds the caller's reference. When it goes out of scope only the list still
    // holds the target, which is then deleted by a later purge.
    common::CInterfacePtr<IRenderTexture> target(CreateRenderTarget());
    if (!target->Create(surface->GetWidth(), surface->GetHeight(), 1, 1, GetAntiAliasLevel(), 1))
        return usernotice::Error(common::Cp932("レンダーターゲットの作成に失敗しました"));
    if (!BeginScene()) return false;
    // Must follow BeginScene, which selects the back buffer and would otherwise undo the
    // redirection to this target.
    if (!target->Begin()) return false;
    ClearWithDepth(0, 1.0f);
    if (!DrawPlugins()) {
        // Begin has succeeded by now, so a failed draw must still end the target before leaving.
        target->End();
        return false;
    }
    target->End();
    EndScene();
    // The copy is made only after the target has ended and the views are unbound.
    return target->CopyToSurface(surface);
}

void CGraphEngine::ResetState() {
    ID3D11DeviceContext* c = GetContext();
    for (uint32_t slot = 0; slot < 8; ++slot) m_samplers.Select(slot, 1, false, c);
    m_d3d.UnbindAll();
    // These calls go straight to the context and bypass the binders, so the records still name the
    // old shaders and layout until the end of this function.
    if (c) {
        c->VSSetShader(nullptr, nullptr, 0);
        c->PSSetShader(nullptr, nullptr, 0);
        c->IASetInputLayout(nullptr);
    }
    SetBlendMode(0);
    SetDepthTest(false);
    SetDepthWrite(false);
    SetColourWrite(true);
    SetAlphaTest(0, 0);
    // Without this, binding the shader that was set before the reset would look like no change and
    // be skipped, leaving the context with none.
    ForgetBound();
}

// Packs the arguments for the pixel shader, selects both shaders and then the blend mode. The
// unnamed arguments are ignored.
bool CGraphEngine::SetSpriteShader(int32_t, bool vertexVariant, int32_t blendKind, bool hasAlpha,
                                   uint32_t multiplyColour, uint32_t addColour, bool subtract, bool shaderOption,
                                   bool mask, float maskLeft, float maskTop, float maskRight, float maskBottom,
                                   float textureWidth, float textureHeight, float, bool clip, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t, int32_t) {
    // A kind outside 0..3 has no blend mode; nothing is bound for it.
    if (blendKind < 0 || blendKind > 3) return false;
    SSpriteShaderParams p;
    p.blendKind = blendKind;
    p.hasAlpha = hasAlpha;
    p.multiply = multiplyColour;
    p.add = addColour;
    p.subtract = subtract;
    p.option = shaderOption;
    p.mask = mask;
    p.maskLeft = maskLeft, p.maskTop = maskTop, p.maskRight = maskRight, p.maskBottom = maskBottom;
    p.textureWidth = textureWidth, p.textureHeight = textureHeight;
    p.clip = clip;
    p.clipLeft = clipLeft, p.clipTop = clipTop, p.clipRight = clipRight, p.clipBottom = clipBottom;
    if (!m_spriteShader.SelectVertexShader(vertexVariant) || !m_spriteShader.SelectPixelShader(p)) return false;
    // Opaque means no source alpha, a multiply colour with full alpha (top byte 255) and no mask.
    // One of these missing is enough to need blending.
    const bool opaque = !hasAlpha && (multiplyColour >> 24) == 255 && !mask;
    // The row is the blend kind, the second column the opaque case. Kind 0 with multiply
    // 0xFFFFFFFF, no alpha and no mask takes mode 0; with 0x80FFFFFF the top byte is 128, so it
    // takes mode 1. Kinds 2 and 3 use the same mode either way.
    static constexpr int32_t kModes[4][2] = {{1, 0}, {3, 2}, {5, 5}, {4, 4}};
    SetBlendMode(kModes[blendKind][opaque ? 1 : 0]);
    return true;
}

// The vertex shader is given either the back buffer size or the view size. The third flag also
// decides the blending: mode 1 when set, mode 0 otherwise.
bool CGraphEngine::SetConvertedSpriteShader(bool a, bool b, bool c, bool d, bool useBackBufferSize, uint32_t colour) {
    const common::CSize size = useBackBufferSize ? m_backBufferSize : m_viewSize;
    if (!m_convertedSpriteShader.SelectVertexShader(&size)) return false;
    if (!m_convertedSpriteShader.SelectPixelShader(a, b, c, d, colour)) return false;
    return SetBlendMode(c ? 1 : 0);
}

// In Direct3D 11 the colour write mask is part of the blend state object, so mode and colour write
// are selected together. The mode is remembered for SetColourWrite, which must pick the matching
// state again.
bool CGraphEngine::SetBlendMode(int32_t mode) {
    m_blendMode = mode;
    return m_blends.Select(static_cast<uint32_t>(mode), m_colourWrite, GetContext());
}

// Makes no device call, as Direct3D 11 has no fixed alpha test. The values are kept and handed to
// the shader builder by SetModelShader, so a change takes effect at the next model shader
// selection. A reference of 128 is stored as about 0.502.
int32_t CGraphEngine::SetAlphaTest(uint8_t mode, uint32_t reference) {
    m_alphaTestMode = mode;
    m_alphaTestReference = static_cast<float>(reference) * 0.003921569f;
    return 1;
}

// Depth test and depth write share one state object, so each setter passes its new value with the
// other's current one.
bool CGraphEngine::SetDepthTest(bool on) {
    m_depthTest = on;
    return m_d3d.SelectDepthState(m_depthTest, m_depthWrite);
}

bool CGraphEngine::SetDepthWrite(bool on) {
    m_depthWrite = on;
    return m_d3d.SelectDepthState(m_depthTest, m_depthWrite);
}

bool CGraphEngine::SetColourWrite(bool on) {
    m_colourWrite = on;
    return m_blends.Select(static_cast<uint32_t>(m_blendMode), m_colourWrite, GetContext());
}

graphengine::CShaderBuilder* CGraphEngine::GetShaderBuilder() {
    if (m_shaderBuilder) return m_shaderBuilder.get();
    // Held in a local until Init succeeds: a builder that fails is destroyed on return and callers
    // never see it.
    auto builder = std::make_unique<graphengine::CShaderBuilder>(this, m_module, m_debug);
    if (!builder->Init()) {
        // Every shader-builder operation tries again; say why once.
        if (!m_shaderBuilderFailureTraced)
            common::TraceOutputLine(IsCreated()
                                        ? "graphengine: the shader builder cannot start (constant buffers, or a "
                                          "corrupt Data\\Shader.slk)"
                                        : "graphengine: the shader builder needs a device");
        // Nothing sets this back, not even Uninit, so the message appears once in the engine's
        // life.
        m_shaderBuilderFailureTraced = true;
        return nullptr;
    }
    m_shaderBuilder = std::move(builder);
    return m_shaderBuilder.get();
}

// The alpha test values last given to SetAlphaTest go into the shader here. Shaders without a
// specular mode are finished after the builder's part; the others also need the ramp texture in
// slot 7.
bool CGraphEngine::SetModelShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) {
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    if (!builder ||
        !builder->SetModelShader(render, draw, shader, m_alphaTestMode, m_alphaTestReference, kRampExponent))
        return false;
    if (!shader->GetSpecularMode()) return true;
    // Made once and then kept for later draws. A failed attempt is repeated at the next draw that
    // needs it.
    if (!m_rampTexture.Get() && !graphengine::MakeRampTexture(this, m_rampSurface, m_rampTexture)) return false;
    return m_rampTexture->SetToSlot(7, 1, 0, true);
}

// This and the other builder-based setters return false when the builder cannot start, and leave
// the present shaders alone in that case.
bool CGraphEngine::SetBlurShader(int32_t g, bool w, int32_t count, bool horizontal, int32_t width, int32_t height) {
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    return builder && builder->SetBlurShader(g, w, count, horizontal, width, height);
}

bool CGraphEngine::SetDepthOfFieldShader(float p1, float p2, float p3, float p4, float width, float height) {
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    return builder && builder->SetDepthOfFieldShader(p1, p2, p3, p4, width, height);
}

bool CGraphEngine::SetAmbientOcclusionShader(int32_t width, int32_t height, float fieldOfView, float k1, float k2,
                                             float k3, float turns, float radiusFrom, float radiusTo, float rangeStart,
                                             float rangeEnd, int32_t W, int32_t H) {
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    return builder && builder->SetAmbientOcclusionShader(width, height, fieldOfView, k1, k2, k3, turns, radiusFrom,
                                                         radiusTo, rangeStart, rangeEnd, W, H);
}

// The first two arguments are not used: the back buffer is the destination.
bool CGraphEngine::SetScaleShader(int32_t, int32_t, int32_t sourceWidth, int32_t sourceHeight) {
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    return builder &&
           builder->SetScaleShader(m_backBufferSize.width, m_backBufferSize.height, sourceWidth, sourceHeight);
}

bool CGraphEngine::ResetShaderBuilder() {
    // This makes the builder if there is none yet, so a reset can itself fail for want of a
    // device.
    graphengine::CShaderBuilder* builder = GetShaderBuilder();
    return builder && builder->Deselect();
}

int32_t CGraphEngine::GetVideoMemorySize() {
    // Summed in 64 bits because the total can pass the 32-bit result, which is then capped: 3 GB
    // is reported as 2147483647. The sum covers listed resources only, not the swap chain or the
    // device layer's own depth buffer.
    int64_t total = 0;
    m_pixelShaders.ForEach([&](CPixelShader* s) { total += s->GetBytecodeSize(); });
    m_vertexShaders.ForEach([&](CVertexShader* s) { total += s->GetBytecodeSize(); });
    m_renderTargets.ForEach([&](CRenderTarget* t) { total += t->GetMemoryEstimate(); });
    m_textures.ForEach([&](CTexture* t) { total += t->GetMemoryEstimate(); });
    m_indexBuffers.ForEach([&](CIndexBuffer* b) { total += b->GetByteSize(); });
    m_vertexBuffers.ForEach([&](CVertexBuffer* b) { total += b->GetByteSize(); });
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

void CGraphEngine::SetMipmapDebug(bool on) {
    // Asking for the present setting must not rebuild every texture.
    if (on == m_mipmapDebug) return;
    // Changed before the rebuild, so a texture that asks GetMipmapDebug while it is being made
    // again sees the new value.
    m_mipmapDebug = on;
    ++m_textureGeneration;
    m_textures.ForEach([](CTexture* t) {
        t->ReleaseDeviceObjects();
        t->RestoreDeviceObjects();
    });
}

void CGraphEngine::PurgeResources() {
    // The cache goes first: textures it lets go of become candidates in time for the texture
    // list's purge below. Each list then deletes a candidate only if no one else has taken a
    // reference since it was marked.
    m_textureCache.Purge();
    m_vertexBuffers.Purge();
    m_indexBuffers.Purge();
    m_textures.Purge();
    m_renderTargets.Purge();
    m_viewports.Purge();
    m_vertexShaders.Purge();
    m_pixelShaders.Purge();
}

// ---- cached binders --------------------------------------------------------------------------

void CGraphEngine::BindVertexBuffer(ID3D11Buffer* buffer, uint32_t stride) {
    ID3D11DeviceContext* c = GetContext();
    // With no device the request is dropped and not recorded, so it must be made again once a
    // device exists. The other binders do the same.
    if (!c || m_boundVertexBuffer.Get() == buffer) return;
    const uint32_t offset = 0;
    c->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    m_boundVertexBuffer.SetInterface(buffer);
}

void CGraphEngine::BindIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format) {
    ID3D11DeviceContext* c = GetContext();
    if (!c || m_boundIndexBuffer.Get() == buffer) return;
    c->IASetIndexBuffer(buffer, format, 0);
    m_boundIndexBuffer.SetInterface(buffer);
}

void CGraphEngine::BindVertexShader(ID3D11VertexShader* shader) {
    ID3D11DeviceContext* c = GetContext();
    if (!c || m_boundVertexShader.Get() == shader) return;
    c->VSSetShader(shader, nullptr, 0);
    m_boundVertexShader.SetInterface(shader);
}

void CGraphEngine::BindPixelShader(ID3D11PixelShader* shader) {
    ID3D11DeviceContext* c = GetContext();
    if (!c || m_boundPixelShader.Get() == shader) return;
    c->PSSetShader(shader, nullptr, 0);
    m_boundPixelShader.SetInterface(shader);
}

void CGraphEngine::BindInputLayout(ID3D11InputLayout* layout) {
    ID3D11DeviceContext* c = GetContext();
    if (!c || m_boundInputLayout.Get() == layout) return;
    c->IASetInputLayout(layout);
    m_boundInputLayout.SetInterface(layout);
}

void CGraphEngine::BindVSConstantBuffer(uint32_t slot, ID3D11Buffer* buffer) {
    ID3D11DeviceContext* c = GetContext();
    // Only slots 0 to 3 have a record, and the range test must come before the array is read. Slot
    // 4 and up are ignored.
    if (!c || slot > 3 || m_boundVSConstants[slot].Get() == buffer) return;
    c->VSSetConstantBuffers(slot, 1, &buffer);
    m_boundVSConstants[slot].SetInterface(buffer);
}

void CGraphEngine::BindPSConstantBuffer(ID3D11Buffer* buffer) {
    ID3D11DeviceContext* c = GetContext();
    if (!c || m_boundPSConstants.Get() == buffer) return;
    // Pixel shaders have a single constant buffer here, in slot 0.
    c->PSSetConstantBuffers(0, 1, &buffer);
    m_boundPSConstants.SetInterface(buffer);
}

// Clears the records, not the context: what is bound there stays bound. It also gives up the
// references the records hold, which is why the release paths call it before the device goes.
void CGraphEngine::ForgetBound() {
    m_boundVertexBuffer.Reset();
    m_boundIndexBuffer.Reset();
    m_boundPSConstants.Reset();
    m_boundVertexShader.Reset();
    m_boundPixelShader.Reset();
    m_boundInputLayout.Reset();
    for (auto& b : m_boundVSConstants) b.Reset();
    m_blends.Forget();
    m_samplers.ForgetBound();
}

}  // namespace graphengined3d11
