/*
 * Turns a model's meshes into draw groups that index one shared pool of vertices, and later turns
 * that pool into device buffers. Build comes first: it fills the materials, groups, vertex keys
 * and index count that the byte writers read. MakeBuffersOnce then creates both buffers from the
 * same model, and after that the groups can bind them and draw. Groups point into the list's own
 * buffers and materials, so they are usable only while the list lives and until its next Build.
 */
#include "plovengine/draw/constmeshlist.h"

#include <algorithm>
#include <limits>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

// ---- buffers and group draws ------------------------------------------------------------------

bool CMeshBuffers::Bind() const {
    // Both buffers are checked before either is bound, so a half-made pair leaves the device
    // bindings alone.
    IIndexBuffer* index = indexBuffer.Get();
    IVertexBuffer* vertex = vertexBuffer.Get();
    if (!index || !vertex) return false;
    return index->Bind() && vertex->Bind();
}

void CMeshBuffers::Release() {
    vertexBuffer.Reset();
    indexBuffer.Reset();
}

// Triangles hold vertex numbers of the shared buffer, not of the group, so the call passes the
// span of vertices the group touches along with its place in the index buffer. The index buffer
// must already be bound; callers do that through Bind.
bool CMeshDrawGroup::DrawTriangles(const IDrawParam& draw, bool instanced) const {
    IVertexBuffer* vertex = buffers ? buffers->vertexBuffer.Get() : nullptr;
    if (!vertex) return false;
    if (instanced)
        return vertex->DrawIndexedInstanced(0, lowestVertex, vertexRange, firstIndex, GetTriangleCount(),
                                            draw.GetInstanceCount());
    return vertex->DrawIndexedTriangles(0, lowestVertex, vertexRange, firstIndex, GetTriangleCount());
}

bool CMeshDrawGroup::Draw(const IDrawParam& draw, CRenderDevice& device, const IRenderParam& render,
                          const graphengine::SCapabilityRecord& capabilities) const {
    if (!buffers || !buffers->Bind()) return false;
    // The palette is joined to the caller's block in a local wrapper, and both the setup and the
    // draw use that wrapper. The caller's block can therefore serve the next group, which has
    // another palette.
    const CPalettedDrawParam copy(draw, &palette);
    if (!device.ApplyDrawParam(copy, render, capabilities)) return false;
    return DrawTriangles(copy, false);
}

bool CMeshDrawGroup::DrawInstanced(const IDrawParam& draw, CRenderDevice& device, const IRenderParam& render,
                                   const graphengine::SCapabilityRecord& capabilities) const {
    if (!buffers || !buffers->Bind()) return false;
    const CPalettedDrawParam copy(draw, &palette);
    if (!device.ApplyDrawParam(copy, render, capabilities)) return false;
    return DrawTriangles(copy, true);
}

bool CMeshDrawGroup::DrawShadow(const IDrawParam& draw, IShadowCaster& shadowMap) const {
    if (!buffers || !buffers->Bind()) return false;
    const CPalettedDrawParam copy(draw, &palette);
    if (!shadowMap.BeginCasterDraw(copy, false)) return false;
    // The result is held back so that EndCasterDraw runs even when the draw fails; putting drawn
    // first in the && would skip it. When BeginCasterDraw fails, there is no matching end call.
    const bool drawn = DrawTriangles(copy, false);
    return shadowMap.EndCasterDraw() && drawn;
}

bool CMeshDrawGroup::DrawShadowInstanced(const IDrawParam& draw, IShadowCaster& shadowMap) const {
    if (!buffers || !buffers->Bind()) return false;
    const CPalettedDrawParam copy(draw, &palette);
    if (!shadowMap.BeginCasterDraw(copy, true)) return false;
    const bool drawn = DrawTriangles(copy, true);
    return shadowMap.EndCasterDraw() && drawn;
}

// ---- the build -----------------------------------------------------------------------------

namespace {

bool Fail(const std::string& message) { return ReportError(message); }

// Tails of the error messages, starting with the bracket that closes the mesh name. This one says
// that a vertex has five or more bones or weights, the next that a bone number is outside 0 to
// 1023.
constexpr char kTooManyBones[] = " 】の頂点に5つ以上のボーンかウェイトがあります";
constexpr char kBoneOutOfRange[] = " 】のボーン番号が0～1023の範囲外です";

// Picks the message after RemapFaceBoneSlots has refused a face. The longer of the two lists
// counts, so a vertex with two bones and five weights is over the limit. Corners with a vertex
// number outside the model are passed over.
bool TooManyBones(const SPolyFace& face, const CPolyData& model) {
    const std::vector<SPolyVertex>& vertices = model.GetVertices();
    for (const SPolyCorner& c : face)
        if (c.vertex >= 0 && static_cast<size_t>(c.vertex) < vertices.size()) {
            const SPolyVertex& v = vertices[static_cast<size_t>(c.vertex)];
            if (std::max(v.boneIndices.size(), v.weights.size()) > static_cast<size_t>(kMaxVertexBones)) return true;
        }
    return false;
}

// Only the literals are converted to code page 932; the mesh name goes in between them as it is
// stored.
std::string MeshMessage(const std::string& mesh, const char* tail) {
    return common::Cp932("メッシュ【 ") + mesh + common::Cp932(tail);
}

}  // namespace

// Groups go before the materials they point to. Clearing m_buffersMade makes the next
// MakeBuffersOnce create buffers for the new contents.
void CConstMeshList::Empty() {
    m_buffers.Release();
    m_vertices.clear();
    m_groups.clear();
    m_materials.clear();
    m_indexCount = 0;
    m_skinned = false;
    m_buffersMade = false;
}

// The vertices, index count and skinned flag are set only once every mesh has passed. After a
// failure the groups of earlier meshes may remain, without vertices, until the next Build empties
// the list.
bool CConstMeshList::Build(const CPolyData& polyData, bool skinned, CSurfaceTextureCache& textures) {
    Empty();
    if (!BuildDrawMaterialTable(m_materials, polyData, textures)) return false;
    const auto& meshes = polyData.GetMeshes();
    m_groups.reserve(meshes.size());
    CVertexIndexMap map;
    size_t corners = 0;
    for (const auto& mesh : meshes)
        if (mesh) corners += mesh->faces.size() * 3;
    // Three corners per face is the upper bound, reached when no corner is shared. It is capped
    // because vertex numbers are int32_t.
    map.Reserve(std::min<size_t>(corners, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
    BoneSlotTable table;
    // A weight on a bone id the model lacks is no error: it moves with the root.
    const int32_t root = polyData.FindRootBone();
    int32_t firstIndex = 0;
    for (size_t m = 0; m < meshes.size(); ++m) {
        const CPolyMesh* mesh = meshes[m].get();
        if (!mesh) return false;
        // A mesh without faces gets no group, so group positions can differ from mesh positions:
        // with meshes 0, 1 and 2 and the second empty, the second group has meshIndex 2. The skip
        // also ensures that the vertex span below is taken from at least one triangle.
        if (mesh->faces.empty()) continue;
        auto group = std::make_unique<CMeshDrawGroup>();
        group->meshName = mesh->name;
        group->meshIndex = static_cast<int32_t>(m);
        group->buffers = &m_buffers;
        group->skinned = skinned;
        group->firstIndex = firstIndex;
        if (!FindDrawMaterial(m_materials, mesh->materialKey, mesh->subMaterial, mesh->hasThirdUV, group->material,
                              group->secondMaterial))
            return Fail(MeshMessage(mesh->name, " 】にマテリアルが存在しません"));
        for (int32_t listed : mesh->bones) {
            // Slots are given in order of first appearance and repeats are dropped, so boneSlots
            // and the palette stay in step. With root 0, the list 5, -1, 5, 0 gives bone 5 slot 0
            // and bone 0 slot 1, and the palette is 5, 0.
            const int32_t bone = listed < 0 ? root : listed;
            if (group->boneSlots.emplace(bone, static_cast<int32_t>(group->boneSlots.size())).second)
                group->palette.Indices().push_back(bone);
        }
        if (skinned) {
            // One table serves all meshes, so slots of the previous mesh must be wiped or its
            // bones would seem to belong to this one.
            table.fill(-1);
            for (size_t slot = 0; slot < group->palette.Indices().size(); ++slot) {
                const int32_t bone = group->palette.Indices()[slot];
                if (bone < 0 || bone >= kBoneSlotTableSize) return Fail(MeshMessage(mesh->name, kBoneOutOfRange));
                table[static_cast<size_t>(bone)] = static_cast<int32_t>(slot);
            }
        }
        group->triangles.reserve(mesh->faces.size());
        int32_t lowest = std::numeric_limits<int32_t>::max(), highest = -1;
        for (const SPolyFace& face : mesh->faces) {
            std::array<SVertexKey, 3> keys;
            for (size_t k = 0; k < 3; ++k) keys[k].corner = face[k];
            // The remap works on the keys, so it has to come before GetIndex, which numbers
            // vertices by those keys.
            if (skinned && !RemapFaceBoneSlots(keys, table, polyData, root))
                return Fail(MeshMessage(mesh->name, TooManyBones(face, polyData) ? kTooManyBones : kBoneOutOfRange));
            std::array<int32_t, 3>& triangle = group->triangles.emplace_back();
            for (size_t k = 0; k < 3; ++k) {
                triangle[k] = map.GetIndex(keys[k]);
                lowest = std::min(lowest, triangle[k]);
                highest = std::max(highest, triangle[k]);
            }
        }
        // A group using vertices 10, 11 and 14 gets lowestVertex 10 and vertexRange 5, counting
        // unused numbers in between.
        group->lowestVertex = lowest;
        group->vertexRange = highest - lowest + 1;
        // Counts indices, not triangles: after a first group of two triangles the next one starts
        // at 6. MakeIndexBytes must write the groups in this same order.
        firstIndex += 3 * group->GetTriangleCount();
        m_groups.push_back(std::move(group));
    }
    m_vertices = map.TakeKeys();
    m_indexCount = firstIndex;
    m_skinned = skinned;
    return true;
}

// ---- device buffers ----------------------------------------------------------------------

bool CConstMeshList::IsVertexBufferReady() const {
    IVertexBuffer* vertex = m_buffers.vertexBuffer.Get();
    return vertex && vertex->IsCreated() && vertex->IsFilled();
}

std::vector<uint8_t> CConstMeshList::MakeVertexBytes(const CPolyData& polyData, bool withTangents,
                                                     bool withBones) const {
    // All meshes share one vertex buffer, so a UV set that a single mesh has is switched on for
    // the whole buffer.
    bool secondUV = false, thirdUV = false;
    for (const auto& mesh : polyData.GetMeshes()) {
        if (!mesh) continue;
        secondUV = secondUV || mesh->hasSecondUV;
        thirdUV = thirdUV || mesh->hasThirdUV;
    }
    std::vector<uint8_t> bytes(m_vertices.size() * kMeshVertexSize);
    WriteMeshVertices(m_vertices, bytes.data(), polyData, secondUV, withTangents, thirdUV, withBones);
    return bytes;
}

std::vector<uint8_t> CConstMeshList::MakeIndexBytes() const {
    // With 65,535 vertices the highest index is 65,534 and two bytes are enough; one more vertex
    // switches to four.
    const bool index32 = UsesIndex32();
    std::vector<uint8_t> bytes(static_cast<size_t>(m_indexCount) * (index32 ? 4 : 2));
    uint8_t* out = bytes.data();
    for (const auto& group : m_groups)
        for (const std::array<int32_t, 3>& t : group->triangles)
            for (int32_t v : t) {
                // Low byte first: 300 becomes 2C 01 in the short form, 70,000 becomes 70 11 01 00
                // in the long one.
                const auto u = static_cast<uint32_t>(v);
                *out++ = static_cast<uint8_t>(u);
                *out++ = static_cast<uint8_t>(u >> 8);
                if (index32) {
                    *out++ = static_cast<uint8_t>(u >> 16);
                    *out++ = static_cast<uint8_t>(u >> 24);
                }
            }
    return bytes;
}

bool CConstMeshList::CreateVertexBuffer(const CPolyData& polyData, bool withTangents, bool withBones,
                                        IGraphEngine* engine) {
    if (m_vertices.empty()) return true;
    if (!engine) return false;
    const std::vector<uint8_t> bytes = MakeVertexBytes(polyData, withTangents, withBones);
    common::CInterfacePtr<IVertexBuffer> buffer;
    buffer.Attach(engine->CreateVertexBuffer());
    if (!buffer.IsValid() ||
        !buffer->CreateWithData(GetVertexCount(), kMeshVertexElements, kMeshVertexElementCount, bytes.data()))
        return false;
    // Stored only after creation with data succeeded, so a failure leaves the member as it was.
    m_buffers.vertexBuffer = buffer;
    return true;
}

// The model must be the one given to Build, since the vertex keys refer to its data. Tangents are
// written when some material has a second extra texture. The flag is set after both buffers
// succeed, so a failed call is tried again in full next time.
bool CConstMeshList::MakeBuffersOnce(const CPolyData& model, IGraphEngine* engine) {
    if (m_buffersMade) return true;
    if (!CreateVertexBuffer(model, AnyHasSecondExtraTexture(m_materials), m_skinned, engine)) return false;
    if (!CreateIndexBuffer(engine)) return false;
    m_buffersMade = true;
    return true;
}

bool CConstMeshList::CreateIndexBuffer(IGraphEngine* engine) {
    if (m_indexCount == 0) return true;
    if (!engine) return false;
    const std::vector<uint8_t> bytes = MakeIndexBytes();
    common::CInterfacePtr<IIndexBuffer> buffer;
    buffer.Attach(engine->CreateIndexBuffer());
    // The index width given here must match the one MakeIndexBytes wrote; both ask UsesIndex32,
    // and the vertices do not change in between.
    if (!buffer.IsValid() || !buffer->CreateWithData(m_indexCount, UsesIndex32(), bytes.data())) return false;
    m_buffers.indexBuffer = buffer;
    return true;
}

}  // namespace plovengine
