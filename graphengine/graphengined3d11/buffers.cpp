// Vertex and index buffers, input layouts and shader objects.
#include <cstring>

#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/resources.h"

namespace graphengined3d11 {

namespace {

// A kind number is the index of its row in kKinds. VertexSize adds up counted, while the other
// three fields go into the input layout.
struct ElementKind {
    const char* semantic;
    uint32_t index;
    DXGI_FORMAT format;
    int32_t counted;
};

// Kind 11 is a 4-byte element that counts 16 bytes in the vertex size.
constexpr ElementKind kKinds[kVertexElementKinds] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 8},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 8},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32_FLOAT, 8},
    {"BLENDINDICES", 0, DXGI_FORMAT_R8G8B8A8_UINT, 4},
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"BLENDINDICES", 1, DXGI_FORMAT_R32_SINT, 16},
};

}  // namespace

// Adds the counted bytes of the listed kinds: kinds 1, 2 and 6 give 12 + 12 + 8 = 32. A null or
// empty list, or one unknown kind, gives 0, which both vertex buffer create methods reject through
// size < 1.
int32_t VertexSize(const uint32_t* kinds, int32_t count) {
    if (!kinds || count < 1) return 0;
    int32_t size = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (kinds[i] >= kVertexElementKinds) return 0;
        size += kKinds[kinds[i]].counted;
    }
    return size;
}

// Keeps the order of the list. An unknown kind returns false with the earlier entries still in
// out, so use out only on true. An empty list succeeds with no entries.
bool InputElements(const uint32_t* kinds, int32_t count, std::vector<D3D11_INPUT_ELEMENT_DESC>* out) {
    out->clear();
    for (int32_t i = 0; i < count; ++i) {
        if (kinds[i] >= kVertexElementKinds) return false;
        D3D11_INPUT_ELEMENT_DESC e;
        e.SemanticName = kKinds[kinds[i]].semantic;
        e.SemanticIndex = kKinds[kinds[i]].index;
        e.Format = kKinds[kinds[i]].format;
        e.InputSlot = 0;
        // Direct3D places each element after the one before it, so the order of kinds must match
        // the order of fields in the vertex data.
        e.AlignedByteOffset = D3D11_APPEND_ALIGNED_ELEMENT;
        e.InputSlotClass = D3D11_INPUT_PER_VERTEX_DATA;
        e.InstanceDataStepRate = 0;
        out->push_back(e);
    }
    return true;
}

// Serves vertex and index buffers alike. Whether data is given picks the usage, and buffer is
// replaced only after creation succeeds.
bool MakeGeometryBuffer(CGraphEngine* engine, int32_t bytes, uint32_t bindFlag, const void* data,
                        common::CInterfacePtr<ID3D11Buffer>& buffer) {
    ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
    if (!device || bytes < 1) return false;
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = static_cast<uint32_t>(bytes);
    bd.BindFlags = bindFlag;
    D3D11_SUBRESOURCE_DATA init;
    if (data) {
        // An immutable buffer needs its contents at creation and can't be mapped later, so Lock
        // returns null on a buffer made with data.
        bd.Usage = D3D11_USAGE_IMMUTABLE;
        init.pSysMem = data;
    } else {
        bd.Usage = D3D11_USAGE_DYNAMIC;
        bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    }
    ID3D11Buffer* b = nullptr;
    if (Failed(device->CreateBuffer(&bd, data ? &init : nullptr, &b))) return false;
    buffer.Attach(b);
    return true;
}

// WRITE_DISCARD leaves the old contents undefined, so the caller must write everything it will
// draw from, not just the changed part. UnlockBuffer has to follow before the buffer is drawn.
void* LockBuffer(CGraphEngine* engine, ID3D11Buffer* buffer) {
    ID3D11DeviceContext* c = engine ? engine->GetContext() : nullptr;
    if (!buffer || !c) return nullptr;
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (Failed(c->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return nullptr;
    return mapped.pData;
}

bool UnlockBuffer(CGraphEngine* engine, ID3D11Buffer* buffer) {
    ID3D11DeviceContext* c = engine ? engine->GetContext() : nullptr;
    if (!buffer || !c) return false;
    c->Unmap(buffer, 0);
    return true;
}

// ---- vertex buffers --------------------------------------------------------------------------

CVertexBuffer::~CVertexBuffer() {
    Clear();
    if (m_engine) m_engine->Forget(this);
}

void CVertexBuffer::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// m_filled says whether the buffer has contents: true at once with data, false for an empty
// dynamic buffer until Unlock.
bool CVertexBuffer::MakeBuffer(const void* data) {
    if (!MakeGeometryBuffer(m_engine, m_byteSize, D3D11_BIND_VERTEX_BUFFER, data, m_buffer)) return false;
    m_filled = data != nullptr;
    return true;
}

// Makes an empty buffer to be filled through Lock. The old contents go first, so a failed call
// leaves the object empty.
bool CVertexBuffer::Create(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, bool reserved) {
    Clear();
    // Multiplying in 64 bits lets the limit catch large requests before they wrap: 100,000,000
    // vertices of 32 bytes make 3,200,000,000, above 1,073,741,823.
    const int64_t size = int64_t{vertexCount} * VertexSize(kinds, kindCount);
    if (vertexCount < 1 || size < 1 || size > 0x3FFFFFFF) return false;
    m_byteSize = static_cast<int32_t>(size);
    if (!MakeBuffer(nullptr)) {
        m_byteSize = 0;
        return false;
    }
    m_kinds.assign(kinds, kinds + kindCount);
    m_count = vertexCount;
    m_reserved = reserved;
    return true;
}

bool CVertexBuffer::CreateWithData(int32_t vertexCount, const uint32_t* kinds, int32_t kindCount, const void* data) {
    Clear();
    const int64_t size = int64_t{vertexCount} * VertexSize(kinds, kindCount);
    if (!data || vertexCount < 1 || size < 1 || size > 0x3FFFFFFF) return false;
    m_byteSize = static_cast<int32_t>(size);
    if (!MakeBuffer(data)) {
        m_byteSize = 0;
        return false;
    }
    // This CPU copy lets RestoreDeviceObjects rebuild the same contents. Data written through Lock
    // is not copied here.
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_data.assign(bytes, bytes + size);
    m_kinds.assign(kinds, kinds + kindCount);
    m_count = vertexCount;
    return true;
}

void CVertexBuffer::Clear() {
    m_buffer.Reset();
    m_data.clear();
    m_kinds.clear();
    m_count = m_byteSize = 0;
    m_reserved = m_filled = false;
}

void* CVertexBuffer::Lock() { return LockBuffer(m_engine, m_buffer.Get()); }

bool CVertexBuffer::Unlock() {
    if (!UnlockBuffer(m_engine, m_buffer.Get())) return false;
    m_filled = true;
    return true;
}

bool CVertexBuffer::Bind() {
    ID3D11Buffer* b = m_buffer.Get();
    if (!b || m_count < 1 || !m_engine) return false;
    // The stride comes from the totals: 32,000 bytes over 1,000 vertices gives 32. The m_count
    // test above also prevents a division by zero.
    m_engine->BindVertexBuffer(b, static_cast<uint32_t>(m_byteSize / m_count));
    return true;
}

// Common start of the draw methods. Returns 0 on failure, 1 when there is nothing to draw, and 2
// when the context and topology are ready. Callers return go == 1 for the first two, so an empty
// draw counts as success. It does not bind the buffer, so Bind must come first.
int32_t CVertexBuffer::DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY topology, ID3D11DeviceContext** context) {
    if (!m_buffer.Get()) return 0;
    if (m_count < 1) return 1;
    *context = m_engine ? m_engine->GetContext() : nullptr;
    if (!*context) return 0;
    m_engine->GetD3DDevice().SetTopology(topology);
    return 2;
}

// A list uses three vertices per triangle: 12 triangles from vertex 6 draw vertices 6 to 41.
bool CVertexBuffer::DrawTriangles(int32_t startVertex, int32_t triangleCount) {
    ID3D11DeviceContext* c = nullptr;
    const int32_t go = DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, &c);
    if (go < 2) return go == 1;
    c->Draw(static_cast<uint32_t>(triangleCount) * 3, static_cast<uint32_t>(startVertex));
    return true;
}

// The three unnamed parameters are ignored; startIndex and triangleCount alone set the range, with
// a base vertex of 0. An index buffer must already be bound.
bool CVertexBuffer::DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) {
    ID3D11DeviceContext* c = nullptr;
    const int32_t go = DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, &c);
    if (go < 2) return go == 1;
    c->DrawIndexed(static_cast<uint32_t>(triangleCount) * 3, static_cast<uint32_t>(startIndex), 0);
    return true;
}

// Draws the whole buffer. Each vertex after the second adds a triangle, so 10 vertices give 8.
bool CVertexBuffer::DrawStrip() {
    ID3D11DeviceContext* c = nullptr;
    const int32_t go = DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, &c);
    if (go < 2) return go == 1;
    c->Draw(static_cast<uint32_t>(m_count), 0);
    return true;
}

bool CVertexBuffer::DrawLines() {
    ID3D11DeviceContext* c = nullptr;
    const int32_t go = DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY_LINELIST, &c);
    if (go < 2) return go == 1;
    c->Draw(static_cast<uint32_t>(m_count), 0);
    return true;
}

// Draws one index range instanceCount times, ignoring its first three parameters as
// DrawIndexedTriangles does.
bool CVertexBuffer::DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                                         int32_t instanceCount) {
    ID3D11DeviceContext* c = nullptr;
    const int32_t go = DrawPrologue(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, &c);
    if (go < 2) return go == 1;
    c->DrawIndexedInstanced(static_cast<uint32_t>(triangleCount) * 3, static_cast<uint32_t>(instanceCount),
                            static_cast<uint32_t>(startIndex), 0, 0);
    return true;
}

// Unlike Clear, this keeps the counts, kinds and CPU copy, because RestoreDeviceObjects works from
// them.
void CVertexBuffer::ReleaseDeviceObjects() {
    m_buffer.Reset();
    m_filled = false;
}

// An object without vertices restores successfully. Without a CPU copy the buffer comes back
// empty, and its owner must lock and write it again.
bool CVertexBuffer::RestoreDeviceObjects() {
    if (m_count < 1) return true;
    return MakeBuffer(m_data.empty() ? nullptr : m_data.data());
}

// ---- index buffers ---------------------------------------------------------------------------

CIndexBuffer::~CIndexBuffer() {
    Clear();
    if (m_engine) m_engine->Forget(this);
}

void CIndexBuffer::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

bool CIndexBuffer::MakeBuffer(const void* data) {
    if (!MakeGeometryBuffer(m_engine, GetByteSize(), D3D11_BIND_INDEX_BUFFER, data, m_buffer)) return false;
    m_filled = data != nullptr;
    return true;
}

bool CIndexBuffer::Create(int32_t indexCount, bool index32) {
    Clear();
    // The limit keeps the byte size within int32_t: 268,435,455 indices of 4 bytes make
    // 1,073,741,820.
    if (indexCount < 1 || indexCount > 0x0FFFFFFF) return false;
    // Count and width are set before MakeBuffer, which takes its size from GetByteSize() and not
    // from an argument. Clear undoes both on failure.
    m_count = indexCount;
    m_index32 = index32;
    if (MakeBuffer(nullptr)) return true;
    Clear();
    return false;
}

bool CIndexBuffer::CreateWithData(int32_t indexCount, bool index32, const void* data) {
    Clear();
    if (!data || indexCount < 1 || indexCount > 0x0FFFFFFF) return false;
    m_count = indexCount;
    m_index32 = index32;
    if (!MakeBuffer(data)) {
        Clear();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_data.assign(bytes, bytes + GetByteSize());
    return true;
}

void CIndexBuffer::Clear() {
    m_data.clear();
    m_buffer.Reset();
    m_count = 0;
    m_index32 = m_filled = false;
}

void* CIndexBuffer::Lock() { return LockBuffer(m_engine, m_buffer.Get()); }

bool CIndexBuffer::Unlock() {
    if (!UnlockBuffer(m_engine, m_buffer.Get())) return false;
    m_filled = true;
    return true;
}

bool CIndexBuffer::Bind() {
    ID3D11Buffer* b = m_buffer.Get();
    if (!b || !m_engine) return false;
    // The format must match the width the indices were stored in, or two 16-bit indices would be
    // read as one 32-bit index.
    m_engine->BindIndexBuffer(b, m_index32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT);
    return true;
}

void CIndexBuffer::ReleaseDeviceObjects() {
    m_buffer.Reset();
    m_filled = false;
}

bool CIndexBuffer::RestoreDeviceObjects() {
    if (m_count < 1) return true;
    return MakeBuffer(m_data.empty() ? nullptr : m_data.data());
}

// ---- shaders ---------------------------------------------------------------------------------

CVertexShader::~CVertexShader() {
    if (m_engine) m_engine->Forget(this);
}

void CVertexShader::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// Makes the shader first, then the input layout from the same bytecode, because Direct3D checks
// the layout against the shader's input signature. A list of kinds that doesn't fit therefore
// returns false even though the shader was made.
bool CVertexShader::Create(const void* bytecode, int32_t size, const uint32_t* kinds, int32_t kindCount) {
    // The arguments may be our own copies (a restore): take them first.
    std::vector<uint8_t> code;
    if (bytecode && size > 0)
        code.assign(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + size);
    std::vector<uint32_t> kindList;
    if (kinds && kindCount > 0) kindList.assign(kinds, kinds + kindCount);
    m_layout.Reset();
    m_shader.Reset();
    m_bytecode.clear();
    if (size < 1 || !m_engine) return false;
    ID3D11VertexShader* shader = m_engine->GetD3DDevice().CreateVertexShader(code.data(), size);
    if (!shader) return false;
    m_shader.Attach(shader);
    m_bytecode = code;
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    if (!InputElements(kindList.data(), static_cast<int32_t>(kindList.size()), &elements)) return false;
    ID3D11InputLayout* layout = nullptr;
    if (Failed(m_engine->GetDevice()->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()),
                                                        code.data(), code.size(), &layout)))
        return false;
    // Bind tests for the layout, which is attached after the shader, so a Create that stopped
    // earlier leaves Bind returning false.
    m_layout.Attach(layout);
    m_kinds = kindList;
    return true;
}

bool CVertexShader::Bind() {
    if (!m_layout.Get() || !m_engine) return false;
    m_engine->BindVertexShader(m_shader.Get());
    m_engine->BindInputLayout(m_layout.Get());
    return true;
}

void CVertexShader::ReleaseDeviceObjects() { m_shader.Reset(); }

// With no saved bytecode there is nothing to rebuild, which counts as success. Otherwise Create
// remakes the layout along with the shader.
bool CVertexShader::RestoreDeviceObjects() {
    if (m_bytecode.empty()) return true;
    const std::vector<uint8_t> code = m_bytecode;
    const std::vector<uint32_t> kinds = m_kinds;
    return Create(code.data(), static_cast<int32_t>(code.size()), kinds.data(), static_cast<int32_t>(kinds.size()));
}

CPixelShader::~CPixelShader() {
    if (m_engine) m_engine->Forget(this);
}

void CPixelShader::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// The bytecode is saved only once the device has accepted it, and RestoreDeviceObjects rebuilds
// from that saved copy.
bool CPixelShader::Create(const void* bytecode, int32_t size) {
    std::vector<uint8_t> code;
    if (bytecode && size > 0)
        code.assign(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + size);
    m_shader.Reset();
    m_bytecode.clear();
    if (size < 1 || !m_engine) return false;
    ID3D11PixelShader* shader = m_engine->GetD3DDevice().CreatePixelShader(code.data(), size);
    if (!shader) return false;
    m_shader.Attach(shader);
    m_bytecode = code;
    return true;
}

bool CPixelShader::Bind() {
    if (!m_shader.Get() || !m_engine) return false;
    m_engine->BindPixelShader(m_shader.Get());
    return true;
}

void CPixelShader::ReleaseDeviceObjects() { m_shader.Reset(); }

bool CPixelShader::RestoreDeviceObjects() {
    if (m_bytecode.empty()) return true;
    const std::vector<uint8_t> code = m_bytecode;
    return Create(code.data(), static_cast<int32_t>(code.size()));
}

}  // namespace graphengined3d11
