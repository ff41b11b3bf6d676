// The graphics engine as the rest of the runner sees it: IGraphEngine, its device resources
// (textures, render targets, viewports, vertex and index buffers) and the plug-ins that build and
// draw each frame. Every object here is counted and starts with a count of 1 owned by its creator.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"

// Declarations are enough here because only pointers to these types appear below; code that calls
// into a parameter block has to include the header that defines it.
class ISurface;
class IRenderParam;
class IDrawParam;
class IShaderParam;

// A picture on the device that shaders can read. The object and its contents are separate: a
// texture can exist without being created yet, which is what IsCreated tells.
class ITexture : public IInterface {
public:
    virtual bool CreateFromSurface(ISurface* surface, bool mipmap) = 0;
    virtual void Clear() = 0;
    virtual bool IsCreated() = 0;
    virtual bool HasColour() = 0;
    virtual bool HasAlpha() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth2() = 0;
    virtual int32_t GetHeight2() = 0;
    // Binds the texture to pixel slot `slot` (0..7) with the sampler of that filter kind (0 point,
    // 1 linear, 2..4 anisotropic) and address mode; the third argument is not used.
    virtual bool SetToSlot(uint32_t slot, uint32_t filterKind, int32_t unused, bool clamp) = 0;

protected:
    // Protected, so code that holds the interface pointer cannot delete the object and gives back
    // its count instead. The other interfaces here do the same.
    ~ITexture() = default;
};

// A rectangle of the target together with a depth range.
class IViewport : public IInterface {
public:
    virtual bool Apply() = 0;
    virtual bool Restore() = 0;
    virtual int32_t GetLeft() = 0;
    virtual int32_t GetTop() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetMinDepth() = 0;
    virtual float GetMaxDepth() = 0;
    // Takes a position and a size, not two corners: left 100, top 50, width 640, height 480 covers
    // x from 100 up to 740 and y from 50 up to 530. Direct3D expects depths within 0 .. 1, the
    // minimum not above the maximum.
    virtual void Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) = 0;

protected:
    ~IViewport() = default;
};

// A texture that can also be drawn into, so the result of one draw can be the input of a later
// one. Kinds 1, 3 and 4 take 4 bytes a pixel and kind 2 takes 8: without anti-aliasing, 640 x 480
// pixels need 1,228,800 or 2,457,600 bytes.
class IRenderTexture : public ITexture {
public:
    // Format kinds: 1 RGBA8, 2 RGBA16F, 3 RG16F, 4 R32F. Anti-alias level 0..4.
    virtual bool Create(int32_t width, int32_t height, int32_t reserved1, int32_t formatKind, int32_t antiAliasLevel,
                        int32_t reserved2) = 0;
    virtual bool Begin() = 0;
    virtual bool End() = 0;
    // Direct3D does not let a resource be a shader input and a render target at the same time, so
    // a slot that still holds the texture has to be emptied before the texture is drawn into
    // again.
    virtual bool Unbind(uint32_t slot) = 0;
    // Rows of width * 4 bytes as the target stores them; the surface must be the target's size.
    virtual bool CopyToSurface(ISurface* surface) = 0;

protected:
    ~IRenderTexture() = default;
};

// Vertices whose layout is given as a list of element kinds. The draw calls take no buffer
// argument, so they depend on what is bound at that moment.
class IVertexBuffer : public IInterface {
public:
    // kinds must point to kindCount entries; their order is the order of the elements within a
    // vertex. No data is passed, so the contents are written later through Lock and Unlock.
    virtual bool Create(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, bool reserved) = 0;
    // data must hold vertexCount whole vertices in the layout that kinds describes; no byte size
    // is passed that could be checked against it.
    virtual bool CreateWithData(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, const void* data) = 0;
    virtual void Clear() = 0;
    virtual bool IsCreated() = 0;
    // The pointer is untyped: the caller must write in the layout given at creation and stay
    // within GetVertexCount() vertices. Do not use it after Unlock.
    virtual void* Lock() = 0;
    virtual bool Unlock() = 0;
    virtual int32_t GetVertexCount() = 0;
    virtual bool Bind() = 0;
    // Each triangle takes three vertices of its own: startVertex 6 with triangleCount 2 reads
    // vertices 6 to 11.
    virtual bool DrawTriangles(int32_t startVertex, int32_t triangleCount) = 0;
    // Reads three indices per triangle from the index buffer, so that has to be bound as well:
    // startIndex 30 with triangleCount 10 uses indices 30 to 59.
    virtual bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) = 0;
    // Takes no range. In a strip each vertex after the second adds a triangle, so 4 vertices make
    // 2 triangles.
    virtual bool DrawStrip() = 0;
    virtual bool DrawLines() = 0;
    // Repeats the same index range instanceCount times; triangleCount is the number for one
    // instance, not the total.
    virtual bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                                      int32_t instanceCount) = 0;
    virtual bool IsFilled() = 0;

protected:
    ~IVertexBuffer() = default;
};

// Indices into a vertex buffer, all of one width.
class IIndexBuffer : public IInterface {
public:
    // A 16-bit index reaches no further than vertex 65535, so larger meshes need index32. 300
    // indices take 600 bytes in 16 bits and 1200 in 32 bits. Note that Is16Bit asks the opposite
    // question.
    virtual bool Create(int32_t indexCount, bool index32) = 0;
    virtual bool CreateWithData(int32_t indexCount, bool index32, const void* data) = 0;
    virtual void Clear() = 0;
    virtual bool IsFilled() = 0;
    virtual void* Lock() = 0;
    virtual bool Unlock() = 0;
    virtual bool IsCreated() = 0;
    virtual int32_t GetIndexCount() = 0;
    virtual bool Is16Bit() = 0;
    virtual bool Bind() = 0;

protected:
    ~IIndexBuffer() = default;
};

// A part of the runner that draws into each frame (the sprite engine, the 3-D engine).
class IGraphPlugin : public IInterface {
public:
    // The engine reaches its plug-ins in two separate rounds, BuildPlugins and DrawPlugins, so
    // whatever Draw needs from Build has to be kept in the plug-in between them.
    virtual bool Build() = 0;
    virtual bool Draw() = 0;
    // Device objects work only with the device that made them, so a plug-in must not go on using
    // any it held before this call.
    virtual void ReleaseDeviceObjects() = 0;
    virtual bool IsDrawable() = 0;

protected:
    ~IGraphPlugin() = default;
};

// Owns the device side of drawing: it makes the resources, runs the plug-ins and sets the state
// and shaders for the next draw. Drawing belongs between BeginScene and EndScene, and Present
// comes after them.
class IGraphEngine : public IInterface {
public:
    virtual void Uninit() = 0;
    virtual bool Create() = 0;
    virtual bool IsCreated() = 0;
    virtual bool SetBackBufferSize(int32_t width, int32_t height) = 0;
    virtual bool IsDeviceLost() = 0;
    virtual bool ReleaseDeviceObjects() = 0;
    virtual bool RestoreDeviceObjects() = 0;
    // Kept apart from the back buffer size, with getters of its own; code working in view units
    // must not assume that the two are equal.
    virtual void SetViewSize(int32_t width, int32_t height) = 0;
    virtual int32_t GetViewWidth() = 0;
    virtual int32_t GetViewHeight() = 0;
    virtual int32_t GetBackBufferWidth() = 0;
    virtual int32_t GetBackBufferHeight() = 0;
    virtual bool AddPlugin(IGraphPlugin* plugin) = 0;
    virtual bool RemovePlugin(IGraphPlugin* plugin) = 0;
    virtual bool HasDrawablePlugin() = 0;
    virtual void ReleasePluginDeviceObjects() = 0;
    virtual void ClearPlugins() = 0;
    // The five Create calls from here to CreateViewport return an object whose count of 1 belongs
    // to the caller, who has to release it. Buffers, targets and textures then still need their
    // own create call before they hold anything.
    virtual IIndexBuffer* CreateIndexBuffer() = 0;
    virtual IRenderTexture* CreateRenderTarget() = 0;
    virtual ITexture* CreateTexture() = 0;
    virtual IVertexBuffer* CreateVertexBuffer() = 0;
    virtual IViewport* CreateViewport() = 0;
    virtual ITexture* GetCachedTexture(ISurface* surface, bool mipmap) = 0;
    // The colour has alpha in the top byte, then red, green and blue: 0xFF000000 is opaque black
    // and 0x00000000 fully transparent.
    virtual bool Clear(uint32_t argb) = 0;
    virtual bool ClearWithDepth(uint32_t argb, float depth) = 0;
    virtual bool BuildPlugins() = 0;
    virtual bool BeginScene() = 0;
    virtual bool DrawPlugins() = 0;
    virtual bool EndScene() = 0;
    virtual bool Present() = 0;
    virtual bool RenderToSurface(ISurface* surface) = 0;
    // Render-texture format 1 to 4 can be made.
    virtual bool SupportsTargetFormat(int32_t format) = 0;
    virtual int32_t GetAntiAliasLevel() = 0;
    virtual bool AcceptsAntiAliasLevel(int32_t level) = 0;
    // Whether the device runs the level-2 3-D shaders.
    virtual bool SupportsShaderLevel2() = 0;
    // Whether the device runs the level-3 3-D shaders.
    virtual bool GetCapabilityLevel() = 0;
    virtual bool SupportsAnisotropicFiltering() = 0;
    virtual uint32_t GetMaxAnisotropy() = 0;
    // The 3-D effects the device can draw, and instanced draws.
    virtual bool SupportsShadowMaps() = 0;
    virtual bool SupportsSoftFogEdge() = 0;
    virtual bool SupportsDepthOfField() = 0;
    virtual bool SupportsAmbientOcclusion() = 0;
    virtual bool SupportsInstancing() = 0;
    virtual void ResetState() = 0;
    // Mask and clip each consist of a switch followed by four edges (left, top, right, bottom, not
    // a width and height). The long runs of floats and bools convert into one another silently, so
    // a swapped pair of arguments still compiles.
    virtual bool SetSpriteShader(int32_t unused, bool vertexVariant, int32_t blendKind, bool hasAlpha,
                                 uint32_t multiplyColour, uint32_t addColour, bool subtract, bool shaderOption,
                                 bool mask, float maskLeft, float maskTop, float maskRight, float maskBottom,
                                 float textureWidth, float textureHeight, float ratio, bool clip, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t viewWidth,
                                 int32_t viewHeight) = 0;
    virtual bool SetConvertedSpriteShader(bool a, bool b, bool c, bool d, bool useBackBufferSize, uint32_t colour) = 0;
    virtual bool SetBlendMode(int32_t mode) = 0;
    virtual int32_t SetAlphaTest(uint8_t mode, uint32_t reference) = 0;
    // Test, depth write and colour write are separate switches: a translucent draw usually keeps
    // the test on and the write off, and a depth-only draw turns colour write off.
    virtual bool SetDepthTest(bool on) = 0;
    virtual bool SetDepthWrite(bool on) = 0;
    virtual bool SetColourWrite(bool on) = 0;
    virtual bool SetRasterizerState(uint32_t index) = 0;
    // Combines the pass's block with one draw's block, so one render block can serve many draws.
    // Both blocks and what they point to must stay alive until the draw call has returned.
    virtual bool SetModelShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) = 0;
    // Handles one direction per call, so blurring both ways takes two draws, one with horizontal
    // true and one with it false.
    virtual bool SetBlurShader(int32_t, bool, int32_t count, bool horizontal, int32_t width, int32_t height) = 0;
    virtual bool SetDepthOfFieldShader(float p1, float p2, float p3, float p4, float p5, float p6) = 0;
    virtual bool SetAmbientOcclusionShader(int32_t width, int32_t height, float fieldOfView, float k1, float k2,
                                           float k3, float turns, float radiusFrom, float radiusTo, float rangeStart,
                                           float rangeEnd, int32_t W, int32_t H) = 0;
    virtual bool SetScaleShader(int32_t, int32_t, int32_t sourceWidth, int32_t sourceHeight) = 0;
    virtual bool ResetShaderBuilder() = 0;
    virtual int32_t GetVideoMemorySize() = 0;
    virtual void SetMipmapDebug(bool on) = 0;
    virtual bool GetMipmapDebug() = 0;
    virtual void PurgeResources() = 0;

protected:
    ~IGraphEngine() = default;
};
