// A graph engine that records what the 3-D draws ask of it: the capability answers it is given,
// every texture bind (slot, filter, clamp) in order, the model-shader calls and shader resets,
// and the vertex and index buffers it makes (their bytes, element codes and draws). Every state
// call, shader set-up and draw also goes, with its arguments, into one call log in order, and each
// set-up keeps a copy of its switches and of the draw block's values. Binds and shader set-ups can
// be made to fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/format.h"
#include "foundation/common/interface.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/drawparams.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/shaderparam.h"

namespace plovtest {

// Drawing code under test receives the engine in place of a real one, creates textures and buffers
// through it and draws, after which a test reads the recorded lists. The objects it hands out
// write into vectors owned by the engine through raw pointers, so the engine must outlive any use
// of them. It holds one extra reference on each buffer, so buffers can still be inspected after
// the drawing code has released them; textures get no such reference. Switches set by a test
// decide which creations, binds, shader set-ups and draws fail, and a call is recorded before its
// failure is reported.
class CRecordingEngine;

// The texture is kept by name, so an entry stays readable after the texture is gone. The defaulted
// comparison lets a test match a whole list of binds at once.
struct SBind {
    std::string texture;
    uint32_t slot;
    uint32_t filter;
    bool clamp;
    bool operator==(const SBind&) const = default;
};

// Holds no pixels and reports a size of 1 by 1; only its name, its flags and its binds matter.
class CRecordingTexture : public common::SuicideRefCounter<ITexture> {
public:
    // The log may be null, in which case binds succeed or fail as usual but leave no record.
    CRecordingTexture(std::string name, std::vector<SBind>* log) : name(std::move(name)), m_log(log) {}
    // The assignment is also the return value, so creation succeeds with any surface and marks the
    // texture as created.
    bool CreateFromSurface(ISurface*, bool) override { return created = true; }
    void Clear() override { created = false; }
    bool IsCreated() override { return created; }
    bool HasColour() override { return true; }
    bool HasAlpha() override { return alpha; }
    int32_t GetWidth() override { return 1; }
    int32_t GetHeight() override { return 1; }
    int32_t GetWidth2() override { return 1; }
    int32_t GetHeight2() override { return 1; }
    // The entry is written before failBind is looked at, so a refused bind still shows up in the
    // log. The third argument is not recorded.
    bool SetToSlot(uint32_t slot, uint32_t filter, int32_t, bool clamp) override {
        if (m_log) m_log->push_back({name, slot, filter, clamp});
        return !failBind;
    }

    std::string name;
    // A test can change these on a live texture, and they take effect from the next call.
    bool created = false, alpha = false, failBind = false;

private:
    std::vector<SBind>* m_log;
};

// Non-instanced draws have 0 in instances, which sets them apart from an instanced draw of one.
// Line draws use kind -1 and put the number of lines in triangles.
struct SDrawCall {
    int32_t kind, lowest, range, firstIndex, triangles, instances;
    bool operator==(const SDrawCall&) const = default;
};

// Vertices are kept as raw bytes with a fixed stride of 88, whatever element codes are passed, so
// 3 vertices take 264 bytes.
class CRecordingVertexBuffer : public common::SuicideRefCounter<IVertexBuffer> {
public:
    bool Create(int32_t count, const uint32_t* kinds, int32_t kindCount, bool) override {
        // A refused or empty request returns before anything is changed, so an earlier content
        // stays as it was.
        if (refuse || count < 1) return false;
        vertexCount = count;
        // The codes are copied, so the caller's array need not outlive the call.
        elements.assign(kinds, kinds + kindCount);
        // The count is widened before the multiplication, so the byte size is not computed in 32
        // bits. The content starts as zeros until something is written through Lock.
        bytes.assign(static_cast<size_t>(count) * 88, 0);
        return created = true;
    }
    bool CreateWithData(int32_t count, const uint32_t* kinds, int32_t kindCount, const void* data) override {
        if (refuse || count < 1) return false;
        vertexCount = count;
        elements.assign(kinds, kinds + kindCount);
        const auto* p = static_cast<const uint8_t*>(data);
        // Reads count * 88 bytes from data, so the caller must supply at least that much in the
        // 88-byte layout.
        bytes.assign(p, p + static_cast<size_t>(count) * 88);
        return created = true;
    }
    // Only the flag is dropped; bytes, elements and the vertex count remain for a test to inspect.
    void Clear() override { created = false; }
    bool IsCreated() override { return created; }
    // The pointer leads straight into bytes, so writes appear there at once. It becomes stale when
    // the buffer is created again.
    void* Lock() override { return created ? bytes.data() : nullptr; }
    bool Unlock() override { return created; }
    int32_t GetVertexCount() override { return vertexCount; }
    bool Bind() override {
        // Counted before the result is decided, so failed attempts are included.
        ++binds;
        return !failBind;
    }
    bool DrawTriangles(int32_t first, int32_t n) override {
        // This draw goes into the shared call log only and adds no entry to draws.
        if (calls) calls->push_back(common::FormatString("draw triangles %d %d", first, n));
        return !failDraw;
    }
    bool DrawIndexedTriangles(int32_t kind, int32_t lowest, int32_t range, int32_t first, int32_t n) override {
        // The full arguments are kept here, while the shared log gets only the first index and the
        // triangle count.
        draws.push_back({kind, lowest, range, first, n, 0});
        if (calls) calls->push_back(common::FormatString("draw %d %d", first, n));
        return !failDraw;
    }
    bool DrawStrip() override {
        if (calls) calls->push_back("strip");
        return !failDraw;
    }
    bool DrawLines() override {
        // Two vertices make one line, so 8 vertices are recorded as 4 lines; an odd last vertex is
        // dropped by the integer division.
        draws.push_back({-1, 0, vertexCount, 0, vertexCount / 2, 0});
        if (calls) calls->push_back(common::FormatString("lines %d", vertexCount / 2));
        return !failDraw;
    }
    bool DrawIndexedInstanced(int32_t kind, int32_t lowest, int32_t range, int32_t first, int32_t n,
                              int32_t instances) override {
        // Same record as the plain indexed draw, but with the real instance count; the log text
        // gains an "x" and that count, as in "draw 0 12 x5".
        draws.push_back({kind, lowest, range, first, n, instances});
        if (calls) calls->push_back(common::FormatString("draw %d %d x%d", first, n, instances));
        return !failDraw;
    }
    // True after either way of creating, even if Create left the bytes at zero.
    bool IsFilled() override { return created; }

    // All failures are off by default. A refusal concerns creation, while the other two switches
    // concern binds and draws of a buffer that exists.
    bool created = false, refuse = false, failBind = false, failDraw = false;
    int32_t vertexCount = 0, binds = 0;
    // Shared with the engine, so draws of several buffers and state calls appear in one sequence.
    // Null for a buffer made without the engine, which then records only in its own lists.
    std::vector<std::string>* calls = nullptr;
    std::vector<uint32_t> elements;
    std::vector<uint8_t> bytes;
    std::vector<SDrawCall> draws;
};

// Indices are kept as raw bytes, 4 each when wide and 2 otherwise, so 6 narrow indices take 12
// bytes. It has no failure switch; only a count below 1 makes creation fail.
class CRecordingIndexBuffer : public common::SuicideRefCounter<IIndexBuffer> {
public:
    bool Create(int32_t count, bool index32) override {
        if (count < 1) return false;
        indexCount = count;
        wide = index32;
        bytes.assign(static_cast<size_t>(count) * (index32 ? 4 : 2), 0);
        return created = true;
    }
    bool CreateWithData(int32_t count, bool index32, const void* data) override {
        if (count < 1) return false;
        indexCount = count;
        wide = index32;
        const auto* p = static_cast<const uint8_t*>(data);
        // The width chosen by index32 also decides how much is read from data, so the flag must
        // match the type of the caller's indices.
        bytes.assign(p, p + static_cast<size_t>(count) * (index32 ? 4 : 2));
        return created = true;
    }
    void Clear() override { created = false; }
    bool IsFilled() override { return created; }
    // Null before creation and after Clear, although Clear leaves the bytes in place.
    void* Lock() override { return created ? bytes.data() : nullptr; }
    bool Unlock() override { return created; }
    bool IsCreated() override { return created; }
    int32_t GetIndexCount() override { return indexCount; }
    bool Is16Bit() override { return !wide; }
    // Counted here but not written to the engine's call log.
    bool Bind() override {
        ++binds;
        return true;
    }

    bool created = false, wide = false;
    int32_t indexCount = 0, binds = 0;
    std::vector<uint8_t> bytes;
};

// Calls outside the recorded ones give constant answers, so drawing code sees a working device
// with a 640 by 480 view.
class CRecordingEngine : public common::SuicideRefCounter<IGraphEngine> {
public:
    void Uninit() override {}
    bool Create() override { return true; }
    bool IsCreated() override { return true; }
    bool SetBackBufferSize(int32_t, int32_t) override { return true; }
    bool IsDeviceLost() override { return false; }
    bool ReleaseDeviceObjects() override { return true; }
    bool RestoreDeviceObjects() override { return true; }
    void SetViewSize(int32_t, int32_t) override {}
    int32_t GetViewWidth() override { return 640; }
    int32_t GetViewHeight() override { return 480; }
    int32_t GetBackBufferWidth() override { return 640; }
    int32_t GetBackBufferHeight() override { return 480; }
    bool AddPlugin(IGraphPlugin*) override { return true; }
    bool RemovePlugin(IGraphPlugin*) override { return true; }
    bool HasDrawablePlugin() override { return false; }
    void ReleasePluginDeviceObjects() override {}
    void ClearPlugins() override {}
    IIndexBuffer* CreateIndexBuffer() override {
        auto* b = new CRecordingIndexBuffer();
        b->AddRef();  // the engine keeps one to look at
        indexBuffers.emplace_back(b);
        return b;
    }
    // Render targets and viewports are not provided, so code under test that needs one gets null.
    IRenderTexture* CreateRenderTarget() override { return nullptr; }
    ITexture* CreateTexture() override {
        // The counter is shared with the cached textures, so numbers do not repeat between them: a
        // plain texture followed by a cached one gives "texture1" and "cached2".
        auto* t = new CRecordingTexture("texture" + std::to_string(++textureCount), &binds);
        return t;
    }
    IVertexBuffer* CreateVertexBuffer() override {
        auto* b = new CRecordingVertexBuffer();
        // Copied at creation, so changing the engine's switch later affects only buffers made
        // afterwards.
        b->refuse = refuseVertexBuffers;
        b->calls = &calls;
        // The engine's own reference, given back in the destructor; without it the pointer in
        // vertexBuffers would dangle once the drawing code lets go.
        b->AddRef();
        vertexBuffers.emplace_back(b);
        return b;
    }
    IViewport* CreateViewport() override { return nullptr; }
    // A new texture named "cached<n>" with the alpha channel of cachedAlpha; none while refused.
    ITexture* GetCachedTexture(ISurface*, bool mipmap) override {
        // Logged before the refusal, so a test can see that the texture was asked for even when
        // none is given. A refused request does not advance the counter.
        Log(common::FormatString("cachedtexture %d", mipmap ? 1 : 0));
        if (refuseCachedTextures) return nullptr;
        auto* t = new CRecordingTexture("cached" + std::to_string(++textureCount), &binds);
        // The alpha flag is fixed at this moment, so a test has to set cachedAlpha before the draw
        // that asks for the texture.
        t->alpha = cachedAlpha;
        t->created = true;
        return t;
    }
    bool Clear(uint32_t) override { return true; }
    bool ClearWithDepth(uint32_t, float) override { return true; }
    bool BuildPlugins() override { return true; }
    bool BeginScene() override { return true; }
    bool DrawPlugins() override { return true; }
    bool EndScene() override { return true; }
    bool Present() override { return true; }
    bool RenderToSurface(ISurface*) override { return false; }
    bool SupportsTargetFormat(int32_t) override { return true; }
    int32_t GetAntiAliasLevel() override { return 0; }
    bool AcceptsAntiAliasLevel(int32_t) override { return true; }
    // These four answers come from fields, so a test can play a weaker device; the support queries
    // after them are fixed to true.
    bool SupportsShaderLevel2() override { return shaderLevel2; }
    bool GetCapabilityLevel() override { return capabilityLevel; }
    bool SupportsAnisotropicFiltering() override { return anisotropic; }
    uint32_t GetMaxAnisotropy() override { return maxAnisotropy; }
    bool SupportsShadowMaps() override { return true; }
    bool SupportsSoftFogEdge() override { return true; }
    bool SupportsDepthOfField() override { return true; }
    bool SupportsAmbientOcclusion() override { return true; }
    bool SupportsInstancing() override { return true; }
    void ResetState() override {}
    // Sprite set-ups are refused and not recorded, as are those for blur, depth of field, ambient
    // occlusion and scaling.
    bool SetSpriteShader(int32_t, bool, int32_t, bool, uint32_t, uint32_t, bool, bool, bool, float, float, float, float,
                         float, float, float, bool, float, float, float, float, int32_t, int32_t) override {
        return false;
    }
    bool SetConvertedSpriteShader(bool, bool, bool, bool, bool, uint32_t) override { return false; }
    // Log returns true, so the state calls that pass on its result succeed in all cases.
    bool SetBlendMode(int32_t mode) override { return Log(common::FormatString("blend %d", mode)); }
    int32_t SetAlphaTest(uint8_t mode, uint32_t reference) override {
        Log(common::FormatString("alphatest %d %u", mode, reference));
        return 0;
    }
    bool SetDepthTest(bool on) override { return Log(common::FormatString("depthtest %d", on ? 1 : 0)); }
    bool SetDepthWrite(bool on) override { return Log(common::FormatString("depthwrite %d", on ? 1 : 0)); }
    bool SetColourWrite(bool on) override { return Log(common::FormatString("colourwrite %d", on ? 1 : 0)); }
    bool SetRasterizerState(uint32_t) override { return true; }
    // Both blocks are copied, so a set-up keeps its values even if the caller changes and reuses
    // the same block for the next draw. The draw and shader pointers must not be null; the render
    // parameter is ignored.
    bool SetModelShader(IRenderParam*, IDrawParam* draw, IShaderParam* shader) override {
        ++modelShaderCalls;
        setups.push_back({graphengine::CShaderParam(*shader, 0), CopyDrawParam(*draw)});
        // The number is the instance count, so a plain draw shows up as "setup 0".
        Log(common::FormatString("setup %d", draw->GetInstanceCount()));
        // Returned only after recording, so a failed set-up still counts and appears in the lists.
        return modelShaderResult;
    }
    bool SetBlurShader(int32_t, bool, int32_t, bool, int32_t, int32_t) override { return false; }
    bool SetDepthOfFieldShader(float, float, float, float, float, float) override { return false; }
    bool SetAmbientOcclusionShader(int32_t, int32_t, float, float, float, float, float, float, float, float, float,
                                   int32_t, int32_t) override {
        return false;
    }
    bool SetScaleShader(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool ResetShaderBuilder() override {
        // Counted only; resets do not appear in the call log.
        ++shaderResets;
        return true;
    }
    int32_t GetVideoMemorySize() override { return 0; }
    void SetMipmapDebug(bool) override {}
    bool GetMipmapDebug() override { return false; }
    void PurgeResources() override {}

    // Gives back the one reference taken for each buffer at creation. Drawing code that still
    // holds its own reference keeps the buffer, but its log pointer is then no longer usable.
    ~CRecordingEngine() override {
        for (auto* b : vertexBuffers) b->Release();
        for (auto* b : indexBuffers) b->Release();
    }

    // The values of a draw block as the engine reads them (bone lists are not copied).
    static plovengine::CDrawParam CopyDrawParam(const IDrawParam& d) {
        plovengine::CDrawParam p;
        // The matrix is read through the pointer, so the block must supply a world matrix.
        p.world = *d.GetWorldMatrix();
        p.skinned = d.IsSkinned();
        p.lit = d.IsLit();
        p.receivesShadows = d.ReceivesShadows();
        p.shadowFactor = d.GetShadowFactor();
        p.depthOnly = d.IsDepthOnly();
        p.multiply = {d.GetMultiplyR(), d.GetMultiplyG(), d.GetMultiplyB(), d.GetMultiplyA()};
        p.add = {d.GetAddR(), d.GetAddG(), d.GetAddB(), d.GetAddA()};
        p.colourFactor = d.GetColourFactor();
        p.skyDome = d.IsSkyDome();
        p.textures = {d.GetTexture0(), d.GetTexture1(), d.GetTexture2(), d.GetTexture3(),
                      d.GetTexture4(), d.GetTexture5(), d.GetTexture6()};
        p.addressModes = {d.GetAddressMode0(), d.GetAddressMode1(), d.GetAddressMode2(), d.GetAddressMode3(),
                          d.GetAddressMode4(), d.GetAddressMode5(), d.GetAddressMode6()};
        p.hasNormalMap = d.HasNormalMap();
        p.materialFactors = {d.GetMaterialFactorA(), d.GetMaterialFactorB()};
        p.environmentMapping = d.HasEnvironmentMapping();
        p.vertexFactors = {d.GetVertexFactor1(), d.GetVertexFactor2()};
        p.materialColour1 = {d.GetMaterialColour1R(), d.GetMaterialColour1G(), d.GetMaterialColour1B(),
                             d.GetMaterialColour1A()};
        p.materialColour2 = {d.GetMaterialColour2R(), d.GetMaterialColour2G(), d.GetMaterialColour2B(),
                             d.GetMaterialColour2A()};
        p.specular = d.GetSpecularValue();
        p.softFogEdge = d.HasSoftFogEdge();
        p.edge = d.IsEdge();
        p.zOffset = d.HasZOffset();
        p.grayscale = d.GetGrayscaleAmount();
        p.materialSwitch = d.GetMaterialSwitch();
        // Keeps the instance order. With a count of 0 the loop does not run and the list stays
        // empty.
        for (int32_t i = 0; i < d.GetInstanceCount(); ++i) p.instances.push_back(*d.GetInstanceMatrix(i));
        return p;
    }
    // Entry i belongs to the i-th model-shader call, so a test can pair it with the i-th "setup"
    // line in the log.
    struct SSetup {
        graphengine::CShaderParam shader;
        plovengine::CDrawParam draw;
    };
    // Returns true so that a state setter can record and report success in one statement.
    bool Log(std::string call) {
        calls.push_back(std::move(call));
        return true;
    }

    // The defaults describe a capable device on which everything works, so a test sets only what
    // it wants to be different.
    bool capabilityLevel = true, shaderLevel2 = true, anisotropic = true, modelShaderResult = true,
         refuseVertexBuffers = false;
    bool cachedAlpha = true, refuseCachedTextures = false;
    // Vertex buffers hold the address of this vector. Clearing it between draws is fine, and their
    // later draws still arrive here.
    std::vector<std::string> calls;
    std::vector<SSetup> setups;
    uint32_t maxAnisotropy = 16;
    int32_t modelShaderCalls = 0, shaderResets = 0, textureCount = 0;
    std::vector<SBind> binds;
    // Raw pointers in order of creation, each backed by one reference; removing an entry by hand
    // would leave that reference unreleased.
    std::vector<CRecordingVertexBuffer*> vertexBuffers;
    std::vector<CRecordingIndexBuffer*> indexBuffers;
};

// A draw block with settable textures and address modes (everything else from the fakes).
template <class Base>
class CTexturedDraw : public Base {
public:
    // Slot n is served from element n of the two arrays. Base must declare these getters as
    // virtual, since each one is marked override.
    ITexture* GetTexture0() const override { return textures[0]; }
    ITexture* GetTexture1() const override { return textures[1]; }
    ITexture* GetTexture2() const override { return textures[2]; }
    ITexture* GetTexture3() const override { return textures[3]; }
    ITexture* GetTexture4() const override { return textures[4]; }
    ITexture* GetTexture5() const override { return textures[5]; }
    ITexture* GetTexture6() const override { return textures[6]; }
    uint8_t GetAddressMode0() const override { return modes[0]; }
    uint8_t GetAddressMode1() const override { return modes[1]; }
    uint8_t GetAddressMode2() const override { return modes[2]; }
    uint8_t GetAddressMode3() const override { return modes[3]; }
    uint8_t GetAddressMode4() const override { return modes[4]; }
    uint8_t GetAddressMode5() const override { return modes[5]; }
    uint8_t GetAddressMode6() const override { return modes[6]; }
    // Replaces the answer of Base, so the field has to be set even when Base itself would report a
    // skinned draw.
    bool IsSkinned() const override { return skinned; }

    // Seven empty slots at first. The pointers are plain and take no reference, so the test must
    // keep the textures alive while the block is in use.
    ITexture* textures[7] = {};
    uint8_t modes[7] = {};
    bool skinned = false;
};

}  // namespace plovtest
