// The engine's device resources. Each is made empty by the engine, lives in the engine's list of
// its kind, and keeps on the CPU what it needs to rebuild itself after the device is lost. Notify:
// count 0 deletes; count 1 (only the list still holds it) makes it a purge candidate.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/device/d3d11.h"
#include "graphengine/graphengine/graphengine.h"

namespace graphengined3d11 {

class CGraphEngine;

// The engine's own 32-bit surface (mip levels, debug colours): stride (width * 4 + 15) & ~15,
// pixels from an 8-aligned base inside a buffer of stride * height + 40 bytes.
class CSurface : public common::SuicideRefCounter<ISurface> {
public:
    // The three creators differ only in the flags they hand to Make. Pixels take 4 bytes in each
    // case, so an alpha-only surface is no smaller than a full one.
    bool CreateColourAlpha(int32_t width, int32_t height) { return Make(width, height, true, true); }
    bool CreateColour(int32_t width, int32_t height) { return Make(width, height, true, false); }
    bool CreateAlpha(int32_t width, int32_t height) { return Make(width, height, false, true); }
    bool CreateLike(ISurface* other);

    // Does no bounds check, so x and y must lie inside the surface. With width 5 the stride is (20
    // + 15) & ~15 = 32, and pixel (2, 3) sits at m_base + 8 + 96 = 104 bytes.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        return m_base + static_cast<size_t>(x) * 4 + static_cast<size_t>(y) * static_cast<size_t>(m_stride);
    }
    // There is no separate alpha plane, hence the null address here and the alpha stride of 0;
    // callers must test for null before using it.
    uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetStride() override { return m_stride; }
    int32_t GetAlphaStride() override { return 0; }
    bool HasColour() override { return m_hasColour; }
    bool HasAlpha() override { return m_hasAlpha; }

private:
    bool Make(int32_t width, int32_t height, bool colour, bool alpha);

    int32_t m_width = 0, m_height = 0, m_stride = 0;
    bool m_hasColour = false, m_hasAlpha = false;
    // Owns the pixels that m_base points into. Resizing or replacing the vector leaves m_base
    // dangling, so the two must change together. The 40 spare bytes cover the alignment, which
    // moves the base by at most 7.
    std::vector<uint8_t> m_buffer;
    uint8_t* m_base = nullptr;
};

// Shared by the resource classes: the engine back pointer, cut when the engine goes first.
class CEngineChild {
public:
    // Called when the engine goes before the resource. The object itself lives on for its other
    // holders, so methods must test m_engine before using it, as those of CViewport and
    // CRenderTarget do.
    void DetachEngine() { m_engine = nullptr; }

protected:
    explicit CEngineChild(CGraphEngine* engine) : m_engine(engine) {}
    // A plain pointer that holds no reference: the engine's lifetime does not depend on its
    // resources.
    CGraphEngine* m_engine;
};

// A sampled image built from a surface. The device side is m_texture and m_view; m_source, the
// sizes and the flags live on the CPU and do not depend on the device.
class CTexture : public common::NotifyRefCounter<ITexture>, public CEngineChild {
public:
    explicit CTexture(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CTexture() override;

    bool CreateFromSurface(ISurface* surface, bool mipmap) override;
    void Clear() override;
    // Answers from the device view, not from the size or m_source, so the result is false whenever
    // no view is held, even if a size is still recorded.
    bool IsCreated() override { return m_view.IsValid(); }
    bool HasColour() override { return m_hasColour; }
    bool HasAlpha() override { return m_hasAlpha; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    // The second pair of size getters returns the same numbers as the first: no separate padded
    // size is kept.
    int32_t GetWidth2() override { return m_width; }
    int32_t GetHeight2() override { return m_height; }
    bool SetToSlot(uint32_t slot, uint32_t filterKind, int32_t unused, bool clamp) override;
    void Notify(int32_t newCount) override;

    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    int32_t GetMemoryEstimate() const { return m_memory; }
    ID3D11ShaderResourceView* GetView() const { return m_view.Get(); }

private:
    common::CInterfacePtr<ID3D11Texture2D> m_texture;
    common::CInterfacePtr<ID3D11ShaderResourceView> m_view;
    // A surface in memory rather than a device object, so losing the device does not invalidate
    // it.
    common::CInterfacePtr<ISurface> m_source;
    int32_t m_width = 0, m_height = 0;
    bool m_hasColour = false, m_hasAlpha = false, m_mipmap = false;
    int32_t m_memory = 0;
};

// Swaps one viewport into the context and later puts the earlier one back. Apply and Restore must
// be paired, and nested viewports have to be restored in reverse order, because each one remembers
// only what it found.
class CViewport : public common::NotifyRefCounter<IViewport>, public CEngineChild {
public:
    explicit CViewport(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CViewport() override;

    bool Apply() override;
    bool Restore() override;
    // Set stores whole numbers as floats and these getters cut them back to integers. That is
    // exact up to 16777216, far beyond D3D11 viewport sizes.
    int32_t GetLeft() override { return static_cast<int32_t>(m_viewport.TopLeftX); }
    int32_t GetTop() override { return static_cast<int32_t>(m_viewport.TopLeftY); }
    int32_t GetWidth() override { return static_cast<int32_t>(m_viewport.Width); }
    int32_t GetHeight() override { return static_cast<int32_t>(m_viewport.Height); }
    float GetMinDepth() override { return m_viewport.MinDepth; }
    float GetMaxDepth() override { return m_viewport.MaxDepth; }
    void Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) override;
    void Notify(int32_t newCount) override;

private:
    D3D11_VIEWPORT m_viewport;
    // The context's viewport from before Apply; meaningful only while m_applied is true.
    D3D11_VIEWPORT m_saved;
    bool m_applied = false;
};

// A texture that is filled by drawing. The sequence is Create, Begin, draw, End, and after that
// SetToSlot or CopyToSurface; with multisampling, End is the step that makes the drawing visible
// to those two.
class CRenderTarget : public common::NotifyRefCounter<IRenderTexture>, public CEngineChild {
public:
    explicit CRenderTarget(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CRenderTarget() override;

    // The contents come from drawing between Begin and End, so loading from a surface is refused
    // outright.
    bool CreateFromSurface(ISurface*, bool) override { return false; }
    void Clear() override;
    bool IsCreated() override { return m_view.IsValid(); }
    // Both answers depend only on whether the view exists; the pixel format is not consulted.
    // GetFormat tells which channels there are.
    bool HasColour() override { return IsCreated(); }
    bool HasAlpha() override { return IsCreated(); }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetWidth2() override { return m_width; }
    int32_t GetHeight2() override { return m_height; }
    bool SetToSlot(uint32_t slot, uint32_t filterKind, int32_t unused, bool clamp) override;
    bool Create(int32_t width, int32_t height, int32_t reserved1, int32_t formatKind, int32_t antiAliasLevel,
                int32_t reserved2) override;
    bool Begin() override;
    bool End() override;
    bool Unbind(uint32_t slot) override;
    bool CopyToSurface(ISurface* surface) override;
    void Notify(int32_t newCount) override;

    // A pair for device loss: the first drops the device objects but keeps the settings, the
    // second runs Create again with them. The drawn contents are not kept, so the target has to be
    // drawn again.
    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    int32_t GetMemoryEstimate() const { return m_memory; }
    bool IsActive() const { return m_active; }
    DXGI_FORMAT GetFormat() const { return m_format; }

private:
    void ReleaseObjects();

    // The single-sampled texture, which m_view reads and CopyToSurface copies. Without
    // multisampling it is also what m_targetView draws into.
    common::CInterfacePtr<ID3D11Texture2D> m_texture;
    common::CInterfacePtr<ID3D11ShaderResourceView> m_view;
    int32_t m_width = 0, m_height = 0;
    // The Create arguments as given, kept for rebuilding. The two reserved values have no
    // influence on the objects made; they are stored and passed back unchanged.
    int32_t m_reserved1 = 0, m_kind = 0, m_level = 0, m_reserved2 = 0;
    // Held only when the granted sample count is not 1; m_targetView then draws here and End
    // resolves into m_texture.
    common::CInterfacePtr<ID3D11Texture2D> m_multisampleTexture;
    common::CInterfacePtr<ID3D11RenderTargetView> m_targetView;
    common::CInterfacePtr<ID3D11Texture2D> m_depthTexture;
    common::CInterfacePtr<ID3D11DepthStencilView> m_depthView;
    bool m_multisampled = false;
    DXGI_FORMAT m_format = DXGI_FORMAT_UNKNOWN;
    bool m_active = false;
    // What was bound before Begin. Holding these references keeps the earlier views alive until
    // End has bound them again; either may be null.
    common::CInterfacePtr<ID3D11RenderTargetView> m_savedTarget;
    common::CInterfacePtr<ID3D11DepthStencilView> m_savedDepth;
    // Covers the whole target with depth 0 to 1. Begin applies it and End restores it, so callers
    // need not set a viewport of their own.
    common::CInterfacePtr<IViewport> m_viewport;
    int32_t m_memory = 0;
};

// The fixed table of vertex element kinds (0..11).
inline constexpr uint32_t kVertexElementKinds = 12;
// Bytes a kind list counts per vertex; 0 when a kind is unknown.
int32_t VertexSize(const uint32_t* kinds, int32_t count);
// The input elements of a kind list; false for an unknown kind.
bool InputElements(const uint32_t* kinds, int32_t count, std::vector<D3D11_INPUT_ELEMENT_DESC>* out);

// Vertices of one layout, given as a list of element kinds. The kinds and bytes sit in vectors
// beside the device buffer, so they do not depend on the device.
class CVertexBuffer : public common::NotifyRefCounter<IVertexBuffer>, public CEngineChild {
public:
    explicit CVertexBuffer(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CVertexBuffer() override;

    bool Create(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, bool reserved) override;
    bool CreateWithData(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, const void* data) override;
    void Clear() override;
    // Follows the device buffer, unlike CIndexBuffer, which answers from its index count.
    bool IsCreated() override { return m_buffer.IsValid(); }
    void* Lock() override;
    bool Unlock() override;
    int32_t GetVertexCount() override { return m_count; }
    bool Bind() override;
    bool DrawTriangles(int32_t startVertex, int32_t triangleCount) override;
    bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) override;
    bool DrawStrip() override;
    bool DrawLines() override;
    bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                              int32_t instanceCount) override;
    bool IsFilled() override { return m_filled; }
    void Notify(int32_t newCount) override;

    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    int32_t GetByteSize() const { return m_byteSize; }

private:
    bool MakeBuffer(const void* data);
    // The draws' shared start: false without a buffer or context; 1 when there is nothing to draw.
    int32_t DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY topology, ID3D11DeviceContext** context);

    common::CInterfacePtr<ID3D11Buffer> m_buffer;
    // The vector owns its values, so holding the kinds here does not tie the buffer to the
    // lifetime of the array passed to Create.
    std::vector<uint32_t> m_kinds;
    std::vector<uint8_t> m_data;
    int32_t m_byteSize = 0, m_count = 0;
    bool m_reserved = false, m_filled = false;
};

// Indices of 16 or 32 bits, the width being chosen at creation for the whole buffer.
class CIndexBuffer : public common::NotifyRefCounter<IIndexBuffer>, public CEngineChild {
public:
    explicit CIndexBuffer(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CIndexBuffer() override;

    bool Create(int32_t indexCount, bool index32) override;
    bool CreateWithData(int32_t indexCount, bool index32, const void* data) override;
    void Clear() override;
    bool IsFilled() override { return m_filled; }
    void* Lock() override;
    bool Unlock() override;
    // True as soon as a count is recorded; it does not tell whether m_buffer currently exists on
    // the device.
    bool IsCreated() override { return m_count > 0; }
    int32_t GetIndexCount() override { return m_count; }
    bool Is16Bit() override { return !m_index32; }
    bool Bind() override;
    void Notify(int32_t newCount) override;

    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    // Worked out from the count instead of being stored: 300 indices give 600 bytes at 16 bits and
    // 1200 at 32. An empty buffer gives 0.
    int32_t GetByteSize() const { return m_count * (m_index32 ? 4 : 2); }

private:
    bool MakeBuffer(const void* data);

    common::CInterfacePtr<ID3D11Buffer> m_buffer;
    std::vector<uint8_t> m_data;
    int32_t m_count = 0;
    bool m_index32 = false, m_filled = false;
};

// A vertex shader together with its input layout. D3D11 checks a layout against the shader's input
// signature, so the bytecode and the kinds are kept side by side and belong to each other.
class CVertexShader : public common::NotifyRefCounter<common::detail::EmptyClass>, public CEngineChild {
public:
    explicit CVertexShader(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CVertexShader() override;
    void Notify(int32_t newCount) override;

    bool Create(const void* bytecode, int32_t size, const uint32_t* kinds, int32_t kindCount);
    bool Bind();
    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    int32_t GetBytecodeSize() const { return static_cast<int32_t>(m_bytecode.size()); }

private:
    common::CInterfacePtr<ID3D11VertexShader> m_shader;
    // The compiled code stays in memory because both the shader and its layout are made from it.
    std::vector<uint8_t> m_bytecode;
    common::CInterfacePtr<ID3D11InputLayout> m_layout;
    std::vector<uint32_t> m_kinds;
};

// The pixel counterpart of CVertexShader. It reads no vertex elements, so it needs neither kinds
// nor a layout.
class CPixelShader : public common::NotifyRefCounter<common::detail::EmptyClass>, public CEngineChild {
public:
    explicit CPixelShader(CGraphEngine* engine) : CEngineChild(engine) {}
    ~CPixelShader() override;
    void Notify(int32_t newCount) override;

    bool Create(const void* bytecode, int32_t size);
    bool Bind();
    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    int32_t GetBytecodeSize() const { return static_cast<int32_t>(m_bytecode.size()); }

private:
    common::CInterfacePtr<ID3D11PixelShader> m_shader;
    std::vector<uint8_t> m_bytecode;
};

}  // namespace graphengined3d11
