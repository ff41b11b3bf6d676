// The software device, its immediate context, swap chains and resources.
#include "graphengine/device/softdevice.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/common/trace.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softimpl.h"
#include "graphengine/device/tiles.h"

namespace graphdevice {
namespace soft {

// Texture pitches, clear patterns and the running offsets of input layouts are computed from this
// size. Formats outside the list give 0, so a format added to IsTextureFormat or IsVertexFormat
// needs its size here first; otherwise its rows would have a pitch of 0 and appended vertex
// elements would overlap.
uint32_t FormatBytes(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT: return 12;
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return 8;
    case DXGI_FORMAT_R32G32_FLOAT: return 8;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UINT:
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_R32_SINT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return 4;
    case DXGI_FORMAT_R16_UINT: return 2;
    default: return 0;
    }
}

namespace {

// The gate for CreateTexture2D and CheckMultisampleQualityLevels. It is narrower than FormatBytes:
// the three-float and index formats have a size but can't be textures.
bool IsTextureFormat(DXGI_FORMAT f) {
    return f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_R16G16B16A16_FLOAT || f == DXGI_FORMAT_R16G16_FLOAT ||
           f == DXGI_FORMAT_R32_FLOAT || f == DXGI_FORMAT_D24_UNORM_S8_UINT;
}

// Larger textures are refused as a device would; it also keeps every size product inside int32.
constexpr uint32_t kMaxTextureSize = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;

// A clear of at least this many bytes fills its rows in bands on the tile threads: a shadow map's
// or a depth buffer's clear is megabytes, which one thread writes while the others wait.
constexpr size_t kThreadedClearBytes = 256 * 1024;
// The target size of one band. A clear that just reaches the threshold splits into about four
// bands.
constexpr size_t kClearBandBytes = 64 * 1024;

// fill(y0, y1) over rows [0, rows) of rowBytes each, in bands once they are many.
template <class Fill>
void FillRows(int32_t rows, size_t rowBytes, Fill fill) {
    // An empty range must leave here, since the band count below would still come out as 1 and
    // call fill with no rows to write.
    if (rows < 1) return;
    // Small clears run on the calling thread as a single range, so fill has to cope with both one
    // call for everything and several calls at once on separate row ranges.
    if (rowBytes * static_cast<size_t>(rows) < kThreadedClearBytes) {
        fill(0, rows);
        return;
    }
    // Whole rows per band, at least one. A depth buffer 1024 wide has rows of 4096 bytes, so a
    // band is 16 rows; rows wider than 64 KB get a band each. The inner max keeps the division
    // valid for rows of no bytes.
    const auto band = static_cast<int32_t>(std::max<size_t>(1, kClearBandBytes / std::max<size_t>(1, rowBytes)));
    // The band count is rounded up: 1024 rows in bands of 16 give 64 tiles, 1025 rows give 65, and
    // the min cuts the last one to its single row. Bands don't overlap, so the threads need no
    // locking among themselves.
    ForEachTile((rows - 1) / band + 1, DrawThreadCount(),
                [&](int32_t b, int32_t) { fill(b * band, std::min(rows, (b + 1) * band)); });
}

// Clears state that would hold objects; counts calls.
class CContext final : public common::SuicideRefCounter<ID3D11DeviceContext> {
public:
    explicit CContext(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    // Run only queues draws, so those still waiting are carried out before the context goes.
    ~CContext() override { Flush(); }

    // Slots from 4 up are ignored rather than refused. A null array unbinds the whole range, as a
    // null entry does for its own slot. The static_cast relies on the buffer having been created
    // by this device.
    void VSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) override {
        Count(ContextCall::VSSetConstantBuffers);
        for (uint32_t i = 0; i < count && start + i < 4; ++i)
            m_state.vsConstants[start + i].SetInterface(static_cast<CBuffer*>(buffers ? buffers[i] : nullptr));
    }
    // Views and samplers share the same slot limit, so a pixel program finds the sampler for a
    // texture under the same index.
    void PSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views) override {
        Count(ContextCall::PSSetShaderResources);
        for (uint32_t i = 0; i < count && start + i < kSlots; ++i)
            m_state.views[start + i].SetInterface(static_cast<CShaderResourceView*>(views ? views[i] : nullptr));
    }
    void PSSetShader(ID3D11PixelShader* shader, void* const*, uint32_t) override {
        Count(ContextCall::PSSetShader);
        m_state.ps.SetInterface(static_cast<CPixelShader*>(shader));
    }
    void PSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers) override {
        Count(ContextCall::PSSetSamplers);
        for (uint32_t i = 0; i < count && start + i < kSlots; ++i)
            m_state.samplers[start + i].SetInterface(static_cast<CSamplerState*>(samplers ? samplers[i] : nullptr));
    }
    void VSSetShader(ID3D11VertexShader* shader, void* const*, uint32_t) override {
        Count(ContextCall::VSSetShader);
        m_state.vs.SetInterface(static_cast<CVertexShader*>(shader));
    }
    // The call record holds count, first element, whether it is indexed, base vertex and
    // instances. A plain draw is one instance, so all four draw methods go through the same queue.
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
        Count(ContextCall::DrawIndexed);
        Run({indexCount, startIndex, true, baseVertex, 1});
    }
    void Draw(uint32_t vertexCount, uint32_t startVertex) override {
        Count(ContextCall::Draw);
        Run({vertexCount, startVertex, false, 0, 1});
    }
    // Hands out a pointer straight into the resource's own bytes, with no staging copy in between.
    // That is why pending work touching the resource must finish before the pointer is returned,
    // and why Unmap has nothing to write back.
    HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t,
                D3D11_MAPPED_SUBRESOURCE* mapped) override {
        Count(ContextCall::Map);
        if (!resource || !mapped) return E_INVALIDARG;
        *mapped = {};
        // The switch set by SetFailMaps. It comes after the argument check and after the output is
        // zeroed, so a caller sees a null pData along with the error.
        if (m_shared->failMaps.load()) return E_FAIL;
        if (resource->GetDimension() == D3D11_RESOURCE_DIMENSION_BUFFER) {
            auto* b = static_cast<CBuffer*>(resource);
            // Every map type but READ counts as a write and needs the CPU write flag; READ needs
            // the CPU read flag.
            const bool write = type != D3D11_MAP_READ;
            if (subresource != 0 || (write && !(b->m_desc.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) ||
                (!write && !(b->m_desc.CPUAccessFlags & D3D11_CPU_ACCESS_READ)))
                return E_INVALIDARG;
            // A discarding map gets the same memory, not a fresh block, so draws still queued with
            // this buffer must run before the caller overwrites what they read. Draws that don't
            // read it may stay queued.
            FlushDrawsReading(*m_shared->draws, b);
            mapped->pData = b->m_data.data();
            mapped->RowPitch = b->m_desc.ByteWidth;
            mapped->DepthPitch = b->m_desc.ByteWidth;
            return S_OK;
        }
        auto* t = static_cast<CTexture2D*>(resource);
        // Textures can be mapped only with staging usage; the other usages are filled through
        // UpdateSubresource, copies, clears or their initial data.
        if (subresource >= t->m_levels.size() || t->m_desc.Usage != D3D11_USAGE_STAGING) return E_INVALIDARG;
        Flush();
        // A colour clear may have left rows only marked. They are written out now, since the
        // caller reads the bytes directly.
        t->FillPending();
        Level& l = t->m_levels[subresource];
        // The caller may change single texels through the pointer, after which the one-value
        // shortcut of ClearDepthStencilView would skip a clear that is needed. The flag is dropped
        // for read maps as well, which costs at most one full clear.
        t->m_uniform = false;
        if (type != D3D11_MAP_READ) t->Written();
        mapped->pData = l.bytes.data();
        mapped->RowPitch = l.pitch;
        mapped->DepthPitch = l.pitch * static_cast<uint32_t>(l.height);
        return S_OK;
    }
    void Unmap(ID3D11Resource*, uint32_t) override { Count(ContextCall::Unmap); }
    void PSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) override {
        Count(ContextCall::PSSetConstantBuffers);
        for (uint32_t i = 0; i < count && start + i < 4; ++i)
            m_state.psConstants[start + i].SetInterface(static_cast<CBuffer*>(buffers ? buffers[i] : nullptr));
    }
    void IASetInputLayout(ID3D11InputLayout* layout) override {
        Count(ContextCall::IASetInputLayout);
        m_state.layout.SetInterface(static_cast<CInputLayout*>(layout));
    }
    // Stride and offset are kept beside the buffer rather than in the layout, so one input layout
    // can serve buffers of different strides. Null arrays give 0.
    void IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override {
        Count(ContextCall::IASetVertexBuffers);
        if (start != 0 || count < 1) return;  // one stream is all the programs read
        m_state.vertexBuffer.SetInterface(static_cast<CBuffer*>(buffers ? buffers[0] : nullptr));
        m_state.stride = strides ? strides[0] : 0;
        m_state.offset = offsets ? offsets[0] : 0;
    }
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) override {
        Count(ContextCall::IASetIndexBuffer);
        m_state.indexBuffer.SetInterface(static_cast<CBuffer*>(buffer));
        m_state.indexFormat = format;
        m_state.indexOffset = offset;
    }
    // The start instance is not passed on; the call record carries only the number of instances.
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instances, uint32_t startIndex, int32_t baseVertex,
                              uint32_t) override {
        Count(ContextCall::DrawIndexedInstanced);
        Run({indexCount, startIndex, true, baseVertex, instances});
    }
    void DrawInstanced(uint32_t vertexCount, uint32_t instances, uint32_t startVertex, uint32_t) override {
        Count(ContextCall::DrawInstanced);
        Run({vertexCount, startVertex, false, 0, instances});
    }
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override {
        Count(ContextCall::IASetPrimitiveTopology);
        m_state.topology = topology;
    }
    // Only the first target is kept. A count of 0 or a null array unbinds it, which leaves a
    // depth-only pipeline when a depth view is given.
    void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* targets,
                            ID3D11DepthStencilView* depth) override {
        Count(ContextCall::OMSetRenderTargets);
        m_state.target.SetInterface(count > 0 && targets ? static_cast<CRenderTargetView*>(targets[0]) : nullptr);
        m_state.depth.SetInterface(static_cast<CDepthStencilView*>(depth));
    }
    void OMSetBlendState(ID3D11BlendState* state, const float*, uint32_t) override {
        Count(ContextCall::OMSetBlendState);
        m_state.blend.SetInterface(static_cast<CBlendState*>(state));
    }
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t) override {
        Count(ContextCall::OMSetDepthStencilState);
        m_state.depthState.SetInterface(static_cast<CDepthStencilState*>(state));
    }
    // One viewport is kept. With none given, the stored one is reset too, so RSGetViewports can't
    // return a stale rectangle.
    void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) override {
        Count(ContextCall::RSSetViewports);
        m_state.viewportCount = count > 0 && viewports ? 1 : 0;
        m_state.viewport = m_state.viewportCount ? viewports[0] : D3D11_VIEWPORT{};
    }
    void RSSetState(ID3D11RasterizerState* state) override {
        Count(ContextCall::RSSetState);
        m_state.raster.SetInterface(static_cast<CRasterizerState*>(state));
    }
    void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override {
        Count(ContextCall::CopyResource);
        if (!dst || !src || dst == src || dst->GetDimension() != src->GetDimension()) return;
        if (dst->GetDimension() == D3D11_RESOURCE_DIMENSION_BUFFER) {
            auto* d = static_cast<CBuffer*>(dst);
            auto* s = static_cast<CBuffer*>(src);
            // Only draws reading the destination matter here: the source is merely read, so draws
            // using it can stay queued.
            FlushDrawsReading(*m_shared->draws, d);
            // Buffers of different sizes are left alone, so the assignment can't change the size
            // that ByteWidth promises.
            if (d->m_data.size() == s->m_data.size()) d->m_data = s->m_data;
            return;
        }
        auto* d = static_cast<CTexture2D*>(dst);
        auto* s = static_cast<CTexture2D*>(src);
        if (d->m_desc.Width != s->m_desc.Width || d->m_desc.Height != s->m_desc.Height ||
            d->m_desc.Format != s->m_desc.Format || d->m_levels.size() != s->m_levels.size())
            return;
        // Queued draws may still render into the source or sample the destination's old picture,
        // so all of them run before any bytes move.
        Flush();
        // The source's marked rows must become real bytes first, or the copy would carry over what
        // was there before the clear.
        s->FillPending();
        // A mark left on the destination would later be carried out and put the old clear byte
        // over the copied rows.
        d->m_pendingRows.clear();  // every byte is replaced
        for (size_t i = 0; i < d->m_levels.size(); ++i) d->m_levels[i].bytes = s->m_levels[i].bytes;
        // Both textures now hold the same bytes, so a source known to hold a single depth value
        // passes that knowledge on, and the next equal depth clear of the copy can be skipped.
        d->m_uniform = s->m_uniform;
        d->m_uniformValue = s->m_uniformValue;
        d->Written();
    }
    void UpdateSubresource(ID3D11Resource* dst, uint32_t subresource, const void* box, const void* data,
                           uint32_t rowPitch, uint32_t) override {
        Count(ContextCall::UpdateSubresource);
        // Partial updates are not carried out: a call with a box does nothing.
        if (!dst || !data || box) return;
        if (dst->GetDimension() == D3D11_RESOURCE_DIMENSION_BUFFER) {
            auto* b = static_cast<CBuffer*>(dst);
            FlushDrawsReading(*m_shared->draws, b);
            // The whole buffer is replaced, so data must supply at least ByteWidth bytes. Dynamic,
            // staging and immutable buffers are left untouched.
            if (subresource == 0 && b->m_desc.Usage == D3D11_USAGE_DEFAULT)
                std::memcpy(b->m_data.data(), data, b->m_data.size());
            return;
        }
        auto* t = static_cast<CTexture2D*>(dst);
        if (subresource >= t->m_levels.size() || t->m_desc.Usage != D3D11_USAGE_DEFAULT) return;
        Flush();
        // Marks refer to rows of level 0. Carrying them out first keeps them from covering the new
        // picture later, and keeps the clear intact when a smaller level is the one updated.
        t->FillPending();
        Level& l = t->m_levels[subresource];
        t->m_uniform = false;
        t->Written();
        const auto* in = static_cast<const uint8_t*>(data);
        const uint32_t row = l.pitch;
        // The source advances by rowPitch while only the level's own row length is copied. For a
        // level 100 wide with 4-byte texels and a rowPitch of 512, each row copies 400 bytes and
        // skips 112.
        for (int32_t y = 0; y < l.height; ++y) std::memcpy(l.Row(y), in + static_cast<size_t>(rowPitch) * y, row);
    }
    // The subresource indices and the format argument are ignored. Comparing formats and byte
    // sizes of level 0 is enough for the assignment to leave the destination's layout as it was;
    // textures may differ in their number of levels.
    void ResolveSubresource(ID3D11Resource* dst, uint32_t, ID3D11Resource* src, uint32_t, DXGI_FORMAT) override {
        Count(ContextCall::ResolveSubresource);
        // Single-sampled only: a resolve is a copy of the first level.
        if (!dst || !src || dst == src || dst->GetDimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D ||
            src->GetDimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
            return;
        auto* d = static_cast<CTexture2D*>(dst);
        auto* s = static_cast<CTexture2D*>(src);
        if (d->m_levels.empty() || s->m_levels.empty() || d->m_desc.Format != s->m_desc.Format ||
            d->m_levels[0].bytes.size() != s->m_levels[0].bytes.size())
            return;
        Flush();
        s->FillPending();
        d->m_pendingRows.clear();  // level 0 is replaced
        d->m_levels[0].bytes = s->m_levels[0].bytes;
        // Only level 0 was replaced, so the flag is cleared rather than taken from the source as
        // CopyResource does.
        d->m_uniform = false;
        d->Written();
    }
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t) override;
    // The returned pointers carry a reference for the caller to release. Only slot 0 can be bound,
    // so the rest of the array is filled with null.
    void OMGetRenderTargets(uint32_t count, ID3D11RenderTargetView** targets, ID3D11DepthStencilView** depth) override {
        Count(ContextCall::OMGetRenderTargets);
        if (targets && count > 0) {
            targets[0] = m_state.target.Get();
            if (targets[0]) targets[0]->AddRef();
            for (uint32_t i = 1; i < count; ++i) targets[i] = nullptr;
        }
        if (depth) {
            *depth = m_state.depth.Get();
            if (*depth) (*depth)->AddRef();
        }
    }
    void RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) override {
        Count(ContextCall::RSGetViewports);
        if (!count) return;
        // Asking without an array only reports the number bound. With an array, count comes in as
        // its capacity and goes out as the number bound, and entries past the first are zeroed.
        if (!viewports) {
            *count = m_state.viewportCount;
            return;
        }
        if (*count > 0) viewports[0] = m_state.viewportCount ? m_state.viewport : D3D11_VIEWPORT{};
        for (uint32_t i = 1; i < *count; ++i) viewports[i] = {};
        *count = m_state.viewportCount;
    }
    void ClearState() override {
        Count(ContextCall::ClearState);
        // Assigning a fresh Pipeline drops the bindings in one go. Draws already queued are not
        // flushed by this.
        m_state = Pipeline{};
    }

private:
    // Relaxed order is enough: the counters are only tallies, and no other data is published
    // through them.
    void Count(ContextCall c) { m_shared->calls[static_cast<size_t>(c)].fetch_add(1, std::memory_order_relaxed); }
    // The SIMD level is read for each draw, so SetSimdLevel takes effect from the next draw on and
    // leaves the level passed with earlier ones alone.
    void Run(const DrawCall& call) {
        QueueDraw(*m_shared->draws, m_state, call,
                  static_cast<SimdLevel>(m_shared->simdLevel.load(std::memory_order_relaxed)));
    }
    void Flush() { FlushDraws(*m_shared->draws); }

    // Shared with the device and its swap chains, so the draw queue and counters stay alive for as
    // long as one of them does, in whatever order they are released.
    std::shared_ptr<Shared> m_shared;
    Pipeline m_state;
};

// Builds the texel pattern once in px, then picks the cheapest way to spread it: mark the rows and
// write nothing, set one repeated byte, or copy a finished first row. Only level 0 is cleared.
void CContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) {
    Count(ContextCall::ClearRenderTargetView);
    if (!view || !colour) return;
    CTexture2D* t = static_cast<CRenderTargetView*>(view)->m_texture.Get();
    if (!t || t->m_levels.empty()) return;
    // Draws queued before the clear must land before it; run later, they would show on top of the
    // cleared picture.
    Flush();
    t->Written();
    Level& l = t->m_levels[0];
    uint8_t px[16] = {};
    const uint32_t bytes = FormatBytes(t->m_desc.Format);
    switch (t->m_desc.Format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        for (int c = 0; c < 4; ++c) {
            // Clamped to 0 to 1, with NaN becoming 0 because the first comparison fails. Rounding
            // is to nearest: 0.5 gives 127.5 + 0.5 = 128.
            const float v = colour[c] > 0.0f ? (colour[c] < 1.0f ? colour[c] : 1.0f) : 0.0f;
            px[c] = static_cast<uint8_t>(v * 255.0f + 0.5f);
        }
        break;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT:
        // The number of halves follows from the texel size: 8 bytes take all four channels, 4
        // bytes take red and green. Floating-point targets keep values outside 0 to 1.
        for (uint32_t c = 0; c < bytes / 2; ++c) {
            const uint16_t h = FloatToHalf(colour[c]);
            std::memcpy(px + 2 * c, &h, 2);
        }
        break;
    case DXGI_FORMAT_R32_FLOAT: std::memcpy(px, colour, 4); break;
    default: return;
    }
    if (l.height < 1) return;
    const size_t rowBytes = static_cast<size_t>(l.width) * bytes;
    // Tests whether the texel is one byte repeated. In 8-bit colour, opaque white and all zeros
    // pass, while opaque black (0, 0, 0, 255) does not. In half floats zero passes, but 1.0 is
    // 0x3C00 and fails.
    const bool oneByte = std::all_of(px + 1, px + bytes, [&](uint8_t b) { return b == px[0]; });
    if (oneByte && l.pitch == rowBytes && t->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM) {
        // Left pending: a frame's first draw usually copies an opaque picture over all of it.
        t->m_pendingRows.assign(static_cast<size_t>(l.height), 1);
        // One byte is enough to remember the colour, because only patterns of a single repeated
        // byte get here. Whoever reads the rows afterwards has to call FillPending first, as Map,
        // CopyResource and Present do.
        t->m_pendingByte = px[0];
        return;
    }
    t->m_pendingRows.clear();  // every row is written below
    // One byte throughout (black, white, clear) over rows without padding: one fill of the rows.
    if (oneByte && l.pitch == rowBytes) {
        FillRows(l.height, rowBytes, [&](int32_t y0, int32_t y1) {
            std::memset(l.Row(y0), px[0], rowBytes * static_cast<size_t>(y1 - y0));
        });
        return;
    }
    // Row 0 becomes the pattern for the others and must be complete before FillRows starts, since
    // bands on other threads copy from it.
    uint8_t* first = l.Row(0);
    for (int32_t x = 0; x < l.width; ++x) std::memcpy(first + static_cast<size_t>(x) * bytes, px, bytes);
    FillRows(l.height, rowBytes, [&](int32_t y0, int32_t y1) {
        // The first band starts at row 1: row 0 is already filled, and copying it onto itself
        // would give memcpy overlapping ranges.
        for (int32_t y = std::max(y0, 1); y < y1; ++y) std::memcpy(l.Row(y), first, rowBytes);
    });
}

// Depth is kept as a 24-bit integer in a 32-bit word, and the clear writes whole words, leaving
// the top 8 bits zero. A call asking only for stencil does nothing.
void CContext::ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t) {
    Count(ContextCall::ClearDepthStencilView);
    if (!view || !(flags & D3D11_CLEAR_DEPTH)) return;
    CTexture2D* t = static_cast<CDepthStencilView*>(view)->m_texture.Get();
    if (!t || t->m_levels.empty()) return;
    Flush();
    const double d = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
    // Done in double because a float can't hold 16777215.5: it would round to 16777216, one more
    // than 24 bits can store. Here depth 1 gives 16777215 and 0.5 gives 8388608.
    const auto value = static_cast<uint32_t>(d * 16777215.0 + 0.5);
    // Clearing to the value the whole buffer already holds changes nothing (the sprite frame
    // clears depth every frame without ever writing it).
    if (t->m_uniform && t->m_uniformValue == value) return;
    // Recorded before the rows are written, which is fine because FillRows finishes the buffer
    // before this method returns. Code that writes single depths afterwards has to clear the flag,
    // or the test above would skip a needed clear.
    t->m_uniform = true;
    t->m_uniformValue = value;
    t->Written();
    Level& l = t->m_levels[0];
    FillRows(l.height, static_cast<size_t>(l.width) * 4, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(l.Row(y));
            std::fill(row, row + l.width, value);
        }
    });
}

// Holds a single back buffer. Presenting hands its bytes to the window and swaps nothing, so the
// picture stays in the buffer for the next frame, and buffer 0 is the same texture throughout.
class CSwapChain final : public common::SuicideRefCounter<IDXGISwapChain> {
public:
    HRESULT Present(uint32_t, uint32_t) override {
        if (m_shared->removed.load()) return DXGI_ERROR_DEVICE_REMOVED;
        IPresentTarget* window = m_desc.OutputWindow;
        CTexture2D* back = m_back.Get();
        // With no window, or a minimised one, the frame is not shown and the call still succeeds.
        // Queued draws are then left for a later flush.
        if (window && back && !window->IsMinimised()) {
            FlushDraws(*m_shared->draws);
            // A frame that was only cleared may have no real bytes yet; the marked rows are
            // written before the window reads them.
            back->FillPending();
            const Level& l = back->m_levels[0];
            window->PresentFrame(l.bytes.data(), l.width, l.height, static_cast<int32_t>(l.pitch));
        }
        return S_OK;
    }
    HRESULT GetBuffer(uint32_t index, ID3D11Texture2D** buffer) override {
        if (!buffer || index != 0) return E_INVALIDARG;
        *buffer = m_back.Get();
        if (*buffer) (*buffer)->AddRef();
        return *buffer ? S_OK : E_FAIL;
    }
    void GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
        if (desc) *desc = m_desc;
    }

    std::shared_ptr<Shared> m_shared;
    DXGI_SWAP_CHAIN_DESC m_desc;
    common::CInterfacePtr<CTexture2D> m_back;
};

class CDevice;

// Carries no state of its own: CreateSwapChain gets what it needs from the device passed in, which
// is why GetFactory can simply make a new one for each call.
class CFactory final : public common::SuicideRefCounter<IDXGIFactory> {
public:
    HRESULT CreateSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                            IDXGISwapChain** swapChain) override;
    HRESULT MakeWindowAssociation(DXGIWindow, uint32_t) override { return S_OK; }
};

// Creates the resources, views, shaders and states, checking descriptions up front so that the
// drawing code meets only combinations it handles. The context refers to the shared block and not
// to the device, so the two form no reference cycle, and a context can outlive its device. The
// control interface works on the same shared block.
class CDevice final : public common::SuicideRefCounter<ID3D11Device>, public ISoftDeviceControl {
public:
    CDevice() : m_shared(std::make_shared<Shared>()) {
        m_shared->simdLevel = static_cast<int32_t>(DetectSimdLevel());
        // The queue must exist before the context is made, since every draw and even the context's
        // destructor goes through it.
        m_shared->draws = MakeDrawQueue();
        m_context.Attach(new CContext(m_shared));
    }

    // Returns a new object holding one reference, which belongs to the caller. Bytes start at zero
    // when no initial data is given.
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                         ID3D11Buffer** buffer) override {
        if (!desc || !buffer) return E_INVALIDARG;
        *buffer = nullptr;
        // Sizes from 1 byte to 1 GiB are accepted.
        if (desc->ByteWidth == 0 || desc->ByteWidth > (1u << 30)) return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_IMMUTABLE && (!initial || !initial->pSysMem)) return E_INVALIDARG;
        // A dynamic buffer is filled through Map, which demands the CPU write flag, so one without
        // it could not be updated that way.
        if (desc->Usage == D3D11_USAGE_DYNAMIC && !(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) return E_INVALIDARG;
        auto* b = new CBuffer();
        b->m_desc = *desc;
        b->m_data.assign(desc->ByteWidth, 0);
        if (initial && initial->pSysMem) std::memcpy(b->m_data.data(), initial->pSysMem, desc->ByteWidth);
        *buffer = b;
        return S_OK;
    }

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture2D** texture) override {
        if (!desc || !texture) return E_INVALIDARG;
        *texture = nullptr;
        if (desc->Width < 1 || desc->Height < 1 || desc->Width > kMaxTextureSize || desc->Height > kMaxTextureSize ||
            desc->ArraySize != 1 || !IsTextureFormat(desc->Format) || desc->SampleDesc.Count != 1 ||
            desc->SampleDesc.Quality != 0)
            return E_INVALIDARG;
        // Counts the levels down to 1 by 1, halving both sides and holding the shorter one at 1. A
        // 256 by 64 texture takes 8 halvings, so full is 9.
        uint32_t full = 1;
        for (uint32_t w = desc->Width, h = desc->Height; w > 1 || h > 1;
             w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            ++full;
        const uint32_t levels = desc->MipLevels == 0 ? full : desc->MipLevels;
        if (levels > full) return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_IMMUTABLE && !initial) return E_INVALIDARG;
        // MipLevels of 0 was already turned into the full chain, so a depth texture asking for
        // that is refused as well unless it is 1 by 1.
        if (desc->Format == DXGI_FORMAT_D24_UNORM_S8_UINT && levels != 1) return E_INVALIDARG;
        auto* t = new CTexture2D();
        t->m_desc = *desc;
        // The resolved number replaces a requested 0, because the view checks compare mip ranges
        // with this field.
        t->m_desc.MipLevels = levels;
        const uint32_t bytes = FormatBytes(desc->Format);
        t->m_levels.resize(levels);
        for (uint32_t i = 0; i < levels; ++i) {
            Level& l = t->m_levels[i];
            l.width = static_cast<int32_t>(std::max(1u, desc->Width >> i));
            l.height = static_cast<int32_t>(std::max(1u, desc->Height >> i));
            l.pitch = static_cast<uint32_t>(l.width) * bytes;
            l.bytes.assign(static_cast<size_t>(l.pitch) * l.height, 0);
            // The initial data is an array with one entry for each level, so a request for the
            // full chain must come with as many entries as the chain has.
            if (initial) {
                const auto* src = static_cast<const uint8_t*>(initial[i].pSysMem);
                if (!src) {
                    // The texture was not handed out yet, so dropping its only reference frees it
                    // with the levels built so far.
                    t->Release();
                    return E_INVALIDARG;
                }
                for (int32_t y = 0; y < l.height; ++y)
                    std::memcpy(l.Row(y), src + static_cast<size_t>(initial[i].SysMemPitch) * y, l.pitch);
            }
        }
        *texture = t;
        return S_OK;
    }

    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override {
        // TextureWithBind also nulls the caller's view pointer, so the error returns below leave
        // it null.
        CTexture2D* t = TextureWithBind(resource, D3D11_BIND_SHADER_RESOURCE, view);
        if (!t) return E_INVALIDARG;
        uint32_t first = 0, count = t->m_desc.MipLevels;
        if (desc) {
            if (desc->Format != t->m_desc.Format || desc->ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D)
                return E_INVALIDARG;
            first = desc->Texture2D.MostDetailedMip;
            // 0xffffffff means all levels from the first one on: with 9 levels and a first of 3,
            // count is 6. A first beyond the chain would wrap the subtraction, but the next check
            // refuses it by first itself.
            count = desc->Texture2D.MipLevels == 0xffffffffu ? t->m_desc.MipLevels - first : desc->Texture2D.MipLevels;
            if (first >= t->m_desc.MipLevels || count < 1 || first + count > t->m_desc.MipLevels) return E_INVALIDARG;
        }
        auto* v = new CShaderResourceView();
        v->m_texture.SetInterface(t);
        v->m_firstMip = first;
        v->m_mipCount = count;
        *view = v;
        return S_OK;
    }

    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc, ID3D11RenderTargetView** view) override {
        CTexture2D* t = TextureWithBind(resource, D3D11_BIND_RENDER_TARGET, view);
        // Only the default view is offered, and depth textures are turned away because the colour
        // clear and blending work on colour formats.
        if (!t || desc || t->m_desc.Format == DXGI_FORMAT_D24_UNORM_S8_UINT) return E_INVALIDARG;
        auto* v = new CRenderTargetView();
        v->m_texture.SetInterface(t);
        *view = v;
        return S_OK;
    }

    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override {
        CTexture2D* t = TextureWithBind(resource, D3D11_BIND_DEPTH_STENCIL, view);
        if (!t || t->m_desc.Format != DXGI_FORMAT_D24_UNORM_S8_UINT) return E_INVALIDARG;
        if (desc && (desc->Format != DXGI_FORMAT_D24_UNORM_S8_UINT ||
                     desc->ViewDimension != D3D11_DSV_DIMENSION_TEXTURE2D || desc->Texture2D.MipSlice != 0))
            return E_INVALIDARG;
        auto* v = new CDepthStencilView();
        v->m_texture.SetInterface(t);
        *view = v;
        return S_OK;
    }

    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* bytecode,
                              size_t size, ID3D11InputLayout** layout) override;

    HRESULT CreateVertexShader(const void* bytecode, size_t size, void*, ID3D11VertexShader** shader) override {
        uint32_t variant = 0;
        // The lookup runs while the arguments are evaluated, so variant is set by the time
        // MakeShader returns. An unknown bytecode gives a null program, which MakeShader turns
        // into E_INVALIDARG.
        const HRESULT hr = MakeShader<CVertexShader>(FindVertexProgram(bytecode, size, &variant), shader);
        if (Succeeded(hr)) static_cast<CVertexShader*>(*shader)->m_variant = variant;
        return hr;
    }
    HRESULT CreatePixelShader(const void* bytecode, size_t size, void*, ID3D11PixelShader** shader) override {
        uint32_t variant = 0;
        const HRESULT hr = MakeShader<CPixelShader>(FindPixelProgram(bytecode, size, &variant), shader);
        if (Succeeded(hr)) static_cast<CPixelShader*>(*shader)->m_variant = variant;
        return hr;
    }

    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override {
        if (!desc || !state) return E_INVALIDARG;
        *state = nullptr;
        const D3D11_RENDER_TARGET_BLEND_DESC& rt = desc->RenderTarget[0];
        // Only the first target's description is looked at, so settings that would need the others
        // are refused here.
        if (desc->AlphaToCoverageEnable || desc->IndependentBlendEnable) return E_INVALIDARG;
        // The operations matter only with blending on; a disabled description may hold anything in
        // them. E_NOTIMPL tells a valid but unsupported request from a malformed one.
        if (rt.BlendEnable && (rt.BlendOp != D3D11_BLEND_OP_ADD || rt.BlendOpAlpha != D3D11_BLEND_OP_ADD)) {
            common::TraceOutputLine("graphdevice: blend operations other than ADD are not drawn");
            return E_NOTIMPL;
        }
        return Make<CBlendState>(*desc, state);
    }
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override {
        if (!desc || !state) return E_INVALIDARG;
        *state = nullptr;
        if (desc->StencilEnable) {
            common::TraceOutputLine("graphdevice: stencil tests are not drawn");
            return E_NOTIMPL;
        }
        return Make<CDepthStencilState>(*desc, state);
    }
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override {
        if (!desc || !state) return E_INVALIDARG;
        *state = nullptr;
        if (desc->FillMode != D3D11_FILL_SOLID || desc->ScissorEnable) {
            common::TraceOutputLine("graphdevice: wireframe and scissor rasterizer states are not drawn");
            return E_NOTIMPL;
        }
        return Make<CRasterizerState>(*desc, state);
    }
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override {
        if (!desc || !state) return E_INVALIDARG;
        *state = nullptr;
        return Make<CSamplerState>(*desc, state);
    }

    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t count, uint32_t* levels) override {
        // One quality level for single sampling in a texture format, 0 for everything else, which
        // matches the sample counts CreateTexture2D accepts.
        if (!levels) return E_INVALIDARG;
        *levels = count == 1 && IsTextureFormat(format) ? 1 : 0;
        return S_OK;
    }
    void GetImmediateContext(ID3D11DeviceContext** context) override {
        if (!context) return;
        *context = m_context.Get();
        if (*context) (*context)->AddRef();
    }
    HRESULT GetFactory(IDXGIFactory** factory) override {
        if (!factory) return E_INVALIDARG;
        *factory = new CFactory();
        return S_OK;
    }

    // ISoftDeviceControl
    void SimulateDeviceRemoved() override { m_shared->removed = true; }
    // While set, each Map with valid arguments fails before it flushes or touches the resource, so
    // callers' error paths can be exercised.
    void SetFailMaps(bool fail) override { m_shared->failMaps = fail; }
    uint64_t GetCallCount(ContextCall call) override {
        const auto i = static_cast<size_t>(call);
        return i < m_shared->calls.size() ? m_shared->calls[i].load() : 0;
    }
    // Each counter is read atomically but the sum is no snapshot: calls made on another thread
    // meanwhile may or may not be included.
    uint64_t GetTotalCallCount() override {
        uint64_t n = 0;
        for (auto& c : m_shared->calls) n += c.load();
        return n;
    }
    void ResetCallCounts() override {
        for (auto& c : m_shared->calls) c = 0;
    }
    // Lowered to what the processor supports before it is stored, so Run can pass the value on
    // without checking. GetSimdLevel returns the lowered level, which may differ from the one
    // asked for.
    void SetSimdLevel(SimdLevel level) override { m_shared->simdLevel = static_cast<int32_t>(ClampSimdLevel(level)); }
    SimdLevel GetSimdLevel() override { return static_cast<SimdLevel>(m_shared->simdLevel.load()); }

    const std::shared_ptr<Shared>& GetShared() const { return m_shared; }

private:
    // Shared by both shader kinds. The caller's pointer is nulled before the program is checked,
    // so a failed creation leaves no stale shader behind.
    template <class T, class Program, class I>
    static HRESULT MakeShader(const Program* program, I** shader) {
        if (!shader) return E_INVALIDARG;
        *shader = nullptr;
        if (!program) return E_INVALIDARG;
        auto* s = new T();
        s->m_program = program;
        *shader = s;
        return S_OK;
    }
    template <class T, class Desc, class I>
    static HRESULT Make(const Desc& desc, I** out) {
        auto* s = new T();
        s->m_desc = desc;
        *out = s;
        return S_OK;
    }
    // The common checks for the three view kinds: a texture, created with the bind flag the view
    // needs. The result is borrowed, with no reference added; the view takes its own through
    // SetInterface.
    template <class V>
    static CTexture2D* TextureWithBind(ID3D11Resource* resource, uint32_t bind, V** view) {
        if (!view) return nullptr;
        *view = nullptr;
        if (!resource || resource->GetDimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D) return nullptr;
        auto* t = static_cast<CTexture2D*>(resource);
        return (t->m_desc.BindFlags & bind) ? t : nullptr;
    }

    std::shared_ptr<Shared> m_shared;
    common::CInterfacePtr<CContext> m_context;
};

// Semantic names compare without regard to ASCII case, so "Position" matches "POSITION". A null
// name matches nothing, not even another null.
bool SameSemantic(const char* a, const char* b) {
    if (!a || !b) return false;
    const std::string_view x(a), y(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(x[i]) != up(y[i])) return false;
    }
    return true;
}

// All of these are multiples of 4 bytes long, which lets CreateInputLayout place appended elements
// end to end without padding.
bool IsVertexFormat(DXGI_FORMAT f) {
    return f == DXGI_FORMAT_R32G32B32A32_FLOAT || f == DXGI_FORMAT_R32G32B32_FLOAT || f == DXGI_FORMAT_R32G32_FLOAT ||
           f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_R8G8B8A8_UINT || f == DXGI_FORMAT_R32_SINT ||
           f == DXGI_FORMAT_R32_FLOAT || f == DXGI_FORMAT_R32_UINT;
}

// Matches the elements with the program's inputs one to one: an unknown, repeated or absent input
// refuses the layout. The result is stored in the order of the program's inputs, not of the
// elements, so vertex fetching needs no name lookup.
HRESULT CDevice::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* bytecode,
                                   size_t size, ID3D11InputLayout** layout) {
    if (!layout) return E_INVALIDARG;
    *layout = nullptr;
    const VertexProgram* p = FindVertexProgram(bytecode, size);
    if (!p || (count > 0 && !elements)) return E_INVALIDARG;
    auto* l = new CInputLayout();
    l->m_program = p;
    bool found[kMaxInputs] = {};
    uint32_t offset = 0;
    for (uint32_t e = 0; e < count; ++e) {
        const D3D11_INPUT_ELEMENT_DESC& el = elements[e];
        if (el.InputSlot != 0 || el.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA || !IsVertexFormat(el.Format)) {
            l->Release();
            return E_INVALIDARG;
        }
        // Appended elements follow the previous one. Three floats at 0 move the offset to 12, and
        // two appended floats then sit at 12 and move it to 20. An explicit offset restarts the
        // count from there.
        const uint32_t at = el.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? offset : el.AlignedByteOffset;
        offset = at + FormatBytes(el.Format);
        // Every element must be an input the program reads: a layout naming anything else does not
        // belong to this program.
        int32_t input = -1;
        for (int32_t i = 0; i < p->inputCount; ++i)
            if (SameSemantic(p->inputs[i].name, el.SemanticName) && p->inputs[i].index == el.SemanticIndex) input = i;
        // Refusing an input already found keeps a second element from replacing the first one's
        // offset.
        if (input < 0 || found[input]) {
            l->Release();
            return E_INVALIDARG;
        }
        found[input] = true;
        l->m_inputs[input] = {at, el.Format};
    }
    // An input without an element would leave the program reading an entry that was not filled in,
    // so a gap is caught here and not at draw time.
    for (int32_t i = 0; i < p->inputCount; ++i)
        if (!found[i]) {
            l->Release();
            return E_INVALIDARG;
        }
    *layout = l;
    return S_OK;
}

HRESULT CFactory::CreateSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) {
    if (!device || !desc || !swapChain) return E_INVALIDARG;
    *swapChain = nullptr;
    // The shared block is needed from the concrete class, so a device of another implementation is
    // refused here instead of being miscast.
    auto* dev = dynamic_cast<CDevice*>(device);
    if (!dev || desc->BufferDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM || desc->SampleDesc.Count != 1 ||
        desc->BufferCount < 1)
        return E_INVALIDARG;
    // The size goes to CreateTexture2D as it is: a width or height of 0 is refused there, not
    // taken from the window. BufferCount may be larger than 1, yet one texture is made.
    D3D11_TEXTURE2D_DESC td;
    td.Width = desc->BufferDesc.Width;
    td.Height = desc->BufferDesc.Height;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    td.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* back = nullptr;
    HRESULT hr = dev->CreateTexture2D(&td, nullptr, &back);
    if (Failed(hr)) return hr;
    auto* sc = new CSwapChain();
    sc->m_shared = dev->GetShared();
    sc->m_desc = *desc;
    // Attach takes over the reference CreateTexture2D returned; adding another would keep the back
    // buffer from being freed.
    sc->m_back.Attach(static_cast<CTexture2D*>(back));
    *swapChain = sc;
    return S_OK;
}

// One bit for each driver type, by its number: a mask of 4 refuses type 2. It is atomic because it
// is global to the process and may be set while another thread creates a device.
std::atomic<uint32_t> g_refusedDrivers{0};

}  // namespace
}  // namespace soft

// Every accepted driver type gets the same software device. Both outputs are nulled first, so a
// failure leaves no stale pointers.
HRESULT CreateDevice(D3D_DRIVER_TYPE driverType, const D3D_FEATURE_LEVEL* levels, uint32_t levelCount,
                     ID3D11Device** device, D3D_FEATURE_LEVEL* obtained, ID3D11DeviceContext** context) {
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    // The range check comes before the shift, which is defined only for 0 to 31.
    if (driverType < 0 || driverType > 31 || (soft::g_refusedDrivers.load() & (1u << driverType))) return E_FAIL;
    if (driverType == D3D_DRIVER_TYPE_UNKNOWN || driverType == D3D_DRIVER_TYPE_NULL) return E_INVALIDARG;
    auto* d = new soft::CDevice();
    // Reports the first level the caller listed, without testing it, or 11.0 when there is no
    // list.
    if (obtained) *obtained = levels && levelCount > 0 ? levels[0] : D3D_FEATURE_LEVEL_11_0;
    // The context gets its own reference, so it remains usable even when the caller asked for no
    // device and the device is released below.
    if (context) d->GetImmediateContext(context);
    if (device)
        *device = d;
    else
        d->Release();
    return S_OK;
}

// A program's bytecode is 8 bytes: the tag TSPG, then the id with its lowest byte first. Id 0x0102
// is stored as 02 01 00 00, whatever the byte order of the machine.
std::vector<uint8_t> ShaderBytecode(ShaderProgram program) {
    const auto id = static_cast<uint32_t>(program);
    std::vector<uint8_t> b = {'T', 'S', 'P', 'G', 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(id >> (8 * i));
    return b;
}

// The variant is added to the family's id, so variant 0 is the family itself, and ids of different
// families must lie further apart than their largest variant.
std::vector<uint8_t> ShaderBytecode(ShaderProgram family, uint32_t variant) {
    return ShaderBytecode(static_cast<ShaderProgram>(static_cast<uint32_t>(family) + variant));
}

// Tests the tag and the exact length only. The id may still name no program, which shows when a
// shader or layout is created from it.
bool IsNativeBytecode(const void* bytecode, size_t size) {
    return bytecode && size == 8 && std::memcmp(bytecode, "TSPG", 4) == 0;
}

// Gives null for a device of another implementation. No reference is added, so the pointer is
// valid only while the caller holds the device.
ISoftDeviceControl* GetSoftDeviceControl(ID3D11Device* device) { return dynamic_cast<soft::CDevice*>(device); }

namespace testhooks {
// Replaces the whole mask, so passing 0 lifts the refusals. Devices that already exist are
// unaffected.
void SetRefusedDriverTypes(uint32_t mask) { soft::g_refusedDrivers = mask; }
}  // namespace testhooks

}  // namespace graphdevice
