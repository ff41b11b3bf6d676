/*
 * Draws a model's meshes singly or as instanced batches. CMeshSet::Build makes one CMesh per draw
 * group, and AddToDrawList sends each one with triangles either to the list of single objects or
 * to the list that can be batched. CDrawList::SortAndBatchMeshes then reorders the latter into
 * runs of equal meshes, and DrawMeshBatch draws a run with the first mesh's values and every
 * mesh's own world matrix. A per-mesh value that affects drawing must therefore be part of the
 * sort key or be the same for all batched meshes. Colours, alpha and scroll have to be set before
 * the lists are filled and sorted, and the lists hold plain pointers into the set.
 */
#include "plovengine/scene/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "foundation/common/codepage.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/model/polydata.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

namespace {

// A missing texture becomes a null device texture, so callers can pass the result straight to a
// texture slot.
ITexture* DeviceTexture(const CSurfaceTexture* texture) { return texture ? texture->GetTexture().Get() : nullptr; }

ITexture* TextureAt(const CDrawMaterial* material, int32_t index) {
    return material ? DeviceTexture(material->GetTexture(index)) : nullptr;
}

// The material's normal map, or the first child's that has one.
ITexture* NormalMapOf(const CDrawMaterial* material) {
    if (!material) return nullptr;
    // A material that has the texture object decides the result, even if its device texture is
    // null; the children are then not searched. Only direct children are looked at.
    if (material->extraTexture2) return DeviceTexture(material->extraTexture2.get());
    for (const auto& child : material->children)
        if (child && child->extraTexture2) return DeviceTexture(child->extraTexture2.get());
    return nullptr;
}

// The passes that get the second layer, the normal maps and the multiply and add colours; the
// others receive at most the base texture.
bool IsColourPass(int32_t pass) { return pass == kPassOpaque || pass == kPassAlpha || pass == kPassAdditive; }

// The alpha test a sprite material switched on for the pass.
void EndSpriteAlphaTest(const CPolyMesh& material, int32_t pass, IGraphEngine* engine) {
    // Mirrors the SetAlphaTest call in FillDrawParam. The setting lives in the engine, so without
    // this reset it would carry over into later draws.
    if (engine && material.sprite && pass != kPassZMap) engine->SetAlphaTest(0, 0);
}

// Keeps a scroll offset small so that it loses no precision over time: 1.15 becomes 0.15, and
// -0.25 becomes 1 - 0.25 = 0.75.
float WrapScroll(float value) {
    if (value >= 1.0f) return value - std::trunc(value);
    if (value < 0.0f) return 1.0f - (std::trunc(value) - value);
    return value;
}

}  // namespace

// ---- the mesh ----------------------------------------------------------------------------------

CMesh::CMesh(const CPolyMesh& material, const CMeshDrawGroup& group, const SOwnerDrawState& owner,
             CDrawMaterial* primary, CDrawMaterial* secondary, bool skinned)
    : name(material.name),
      m_material(material),
      m_group(group),
      m_owner(owner),
      m_primary(primary),
      m_secondary(secondary),
      m_skinned(skinned) {}

// Any alpha other than exactly 1 counts, values above 1 included, and so does a blending material
// at full alpha.
bool CMesh::IsTranslucent() const { return m_material.alphaBlending || !(alpha == 1.0f); }

bool CMesh::DrawsInPass(int32_t pass) const {
    const bool opaque = IsOpaque();
    // Opaque meshes take the default branch, plus the edge pass if the owner asks for it.
    // Translucent ones go to exactly one of the alpha and additive passes, chosen by the blend
    // mode, and to the depth pre-pass if the owner wants it. At alpha 0 a translucent mesh is in
    // no pass at all.
    switch (pass) {
    case kPassEdge: return opaque && m_owner.edge;
    case kPassDepthPrePass: return !opaque && alpha > 0.0f && m_owner.depthPrePass;
    case kPassAlpha: return !opaque && alpha > 0.0f && m_material.blendMode != 1;
    case kPassAdditive: return !opaque && alpha > 0.0f && m_material.blendMode == 1;
    case kPassOverlay: return false;
    default: return opaque;
    }
}

bool CMesh::IsDrawable(int32_t pass) const {
    // Collision geometry is for the collision maps, never shown.
    return HasTriangles() && m_primary && !m_material.IsCollision() && DrawsInPass(pass);
}

ITexture* CMesh::GetBaseTexture() const { return TextureAt(m_primary, textureIndex); }

// The texture's address serves as the key, so meshes with the same texture get equal keys; no
// texture gives 0.
uintptr_t CMesh::GetSortKey(int32_t which) const {
    const ITexture* texture =
        which == 0 ? (m_primary ? DeviceTexture(m_primary->extraTexture1.get()) : nullptr) : GetBaseTexture();
    return reinterpret_cast<uintptr_t>(texture);
}

const CSphereVolume* CMesh::GetBoundingSphere() const {
    static const CSphereVolume zero;
    return &zero;
}

// Fills the draw block and also sets blend, alpha test and depth state on the engine, so it has to
// run right before the draw it belongs to. DrawMeshBatch calls it once, for the first mesh of the
// run only. With a null engine just the block is filled.
void CMesh::FillDrawParam(int32_t pass, CDrawParam& p, IGraphEngine* engine) const {
    const CPolyMesh& m = m_material;
    if (pass == kPassZMap) p.depthOnly = true;
    const bool colourPass = IsColourPass(pass);
    if (pass <= kPassAdditive) p.SetTexture(0, GetBaseTexture());
    if (colourPass) {
        p.SetTexture(1, TextureAt(m_secondary, textureIndex));
        p.SetTexture(2, NormalMapOf(m_primary));
        p.SetTexture(3, NormalMapOf(m_secondary));
        p.SetTexture(6, m_primary ? DeviceTexture(m_primary->extraTexture1.get()) : nullptr);
        p.multiply = multiplyColour;
        p.add = addColour;
    }
    p.colourFactor = 1.0f;
    p.grayscale = extraValue;
    p.skyDome = m.skyDome;

    if (engine) {
        if (pass == kPassAlpha || pass == kPassAdditive) {
            engine->SetBlendMode(m.blendMode == 1 ? 3 : 1);
        } else if (m.sprite && pass != kPassZMap) {
            engine->SetAlphaTest(1, 192);
        } else {
            engine->SetBlendMode(0);
        }
        engine->SetDepthTest(true);
        // Translucent surfaces test depth but do not write it, so they cannot hide one another
        // from later draws.
        engine->SetDepthWrite(m.zWrite && pass != kPassAlpha && pass != kPassAdditive);
    }
    // Alpha scales the colour only in the two blended passes; elsewhere the factor stays at the 1
    // set above.
    if (pass == kPassAlpha || pass == kPassAdditive) p.colourFactor = alpha;

    p.world = m_owner.world;
    // Without at least one matrix the mesh is drawn unskinned, placed by the owner's world matrix
    // alone.
    if (m_skinned && m_owner.matrices && m_owner.matrices->GetMatrixCount() >= 1) {
        p.skinned = true;
        p.boneMatrices = m_owner.matrices;
    }
    p.hasNormalMap = m_primary && m_primary->HasSecondExtraTexture();
    p.materialFactors = {m.parallaxScale, m.reliefScale};
    p.environmentMapping = m.environmentMapping;
    p.vertexFactors = {scrollU, scrollV};
    const bool layered = m_secondary != nullptr;
    // The first two values scale the first layer's texture coordinates, the last two the second
    // layer's; a missing layer uses 1, which changes nothing.
    p.materialColour1 = {m_primary ? m_primary->uScale : 1.0f, m_primary ? m_primary->vScale : 1.0f,
                         layered ? m_secondary->uScale : 1.0f, layered ? m_secondary->vScale : 1.0f};
    p.materialColour2 = m.specularColour;
    p.specular = m.specularIntensity;
    // The depth pre-pass and the Z map pass go without lighting.
    p.lit = m.lighting && pass != kPassDepthPrePass && pass != kPassZMap;
    p.receivesShadows = m_owner.receivesShadow && m.shadowDraw;
    p.shadowFactor = m.shadowValue;
    p.edge = m_owner.edge && m.zWrite;
}

bool CMesh::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    // Not belonging to the pass is a success; false is kept for a missing device or a failed draw.
    if (!IsDrawable(pass)) return true;
    CDrawParam block;
    FillDrawParam(pass, block, engine);
    if (!context.device) return false;
    if (!m_group.Draw(block, *context.device, context.render, context.capabilities)) return false;
    EndSpriteAlphaTest(m_material, pass, engine);
    return true;
}

// Blended or partly transparent meshes cast no shadow. Both the material and the owner have to
// allow it; DrawMeshBatchShadow repeats these conditions for a batch's first mesh.
bool CMesh::CastsShadowNow() const {
    return HasTriangles() && m_material.makeShadow && !m_material.alphaBlending && alpha == 1.0f && m_owner.castsShadow;
}

bool CMesh::DrawShadow(IShadowCaster& shadowMap, IGraphEngine*) {
    if (!CastsShadowNow()) return true;
    CDrawParam block;
    block.SetTexture(0, GetBaseTexture(), 0);
    block.world = m_owner.world;
    if (m_skinned && m_owner.matrices && m_owner.matrices->GetMatrixCount() >= 1) {
        block.skinned = true;
        block.boneMatrices = m_owner.matrices;
    }
    return m_group.DrawShadow(block, shadowMap);
}

// ---- order and batches -------------------------------------------------------------------------

namespace {

// The owner's flags a batch draw reads from its first mesh: they must agree within a run.
uint32_t OwnerFlags(const CMesh* m) {
    const SOwnerDrawState& o = m->GetOwner();
    return (o.receivesShadow ? 4u : 0u) | (o.castsShadow ? 2u : 0u) | (o.edge ? 1u : 0u);
}

// The references let the tuple compare the colour arrays in place without copying them, so the key
// must not outlive its mesh. SortAndBatchMeshes packs the same values in the same order; a value
// added here belongs there too.
auto OrderKey(const CMesh* m) {
    return std::make_tuple(std::cref(m->multiplyColour), std::cref(m->addColour), m->extraValue, m->textureIndex,
                           m->scrollU, m->scrollV, OwnerFlags(m));
}

}  // namespace

// Orders meshes within one group only. For two groups it is false both ways, so a mixed list has
// to be split by group before sorting with it.
bool MeshLess(const CMesh* a, const CMesh* b) { return &a->GetGroup() == &b->GetGroup() && OrderKey(a) < OrderKey(b); }

bool MeshEquals(const CMesh* a, const CMesh* b) {
    return &a->GetGroup() == &b->GetGroup() && OrderKey(a) == OrderKey(b);
}

// The first mesh stands for the whole batch: its material, colours, textures and pass test apply
// to all, and only the world matrices differ. The batch must therefore hold meshes that are equal
// in the sense of MeshEquals.
bool DrawMeshBatch(std::span<CMesh* const> batch, int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    if (batch.empty() || !batch.front()->IsDrawable(pass)) return true;
    const CMesh& first = *batch.front();
    if (!context.device) return false;
    CDrawParam block;
    first.FillDrawParam(pass, block, engine);
    // The instances carry the world matrices, so the block's own is put back to the default in
    // place of the first mesh's.
    block.world = math3d::SMatrix();
    block.instances.reserve(std::min(batch.size(), CMesh::kBatchChunk));
    // One call per chunk: a batch one mesh longer than two chunks takes three calls, the last with
    // a single instance. Clearing keeps the reserved memory for the next chunk.
    for (size_t start = 0; start < batch.size(); start += CMesh::kBatchChunk) {
        const size_t end = std::min(batch.size(), start + CMesh::kBatchChunk);
        block.instances.clear();
        for (size_t i = start; i < end; ++i) block.instances.push_back(batch[i]->GetOwner().world);
        if (!first.GetGroup().DrawInstanced(block, *context.device, context.render, context.capabilities)) return false;
    }
    EndSpriteAlphaTest(first.GetMaterial(), pass, engine);
    return true;
}

bool DrawMeshBatchShadow(std::span<CMesh* const> batch, IShadowCaster& shadowMap) {
    if (batch.empty()) return true;
    const CMesh& first = *batch.front();
    const CPolyMesh& m = first.GetMaterial();
    // The same test as CastsShadowNow, made once for the batch.
    if (!first.HasTriangles() || !m.makeShadow || m.alphaBlending || !(first.alpha == 1.0f) ||
        !first.GetOwner().castsShadow)
        return true;
    CDrawParam block;
    block.SetTexture(0, first.GetBaseTexture(), 0);
    if (first.IsSkinned() && first.GetOwner().matrices) {
        block.skinned = true;
        block.boneMatrices = first.GetOwner().matrices;
    }
    for (size_t start = 0; start < batch.size(); start += CMesh::kBatchChunk) {
        const size_t end = std::min(batch.size(), start + CMesh::kBatchChunk);
        block.instances.clear();
        for (size_t i = start; i < end; ++i) block.instances.push_back(batch[i]->GetOwner().world);
        if (!first.GetGroup().DrawShadowInstanced(block, shadowMap)) return false;
    }
    return true;
}

// The batches are ranges inside the mesh list, so they have to go together with it.
void CDrawList::Clear() {
    objects.clear();
    meshes.clear();
    batches.clear();
}

namespace {

// A float as an unsigned number of the same order (-0 then sorts just before +0).
uint64_t FloatOrder(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// Comparing the pair compares the high half first and the low half only on a tie, so one 64-bit
// comparison does the work of two.
uint64_t Pair(uint64_t high, uint64_t low) { return high << 32 | (low & 0xFFFFFFFFu); }

}  // namespace

void CDrawList::SortAndBatchMeshes() {
    batches.clear();
    const size_t n = meshes.size();
    // The order of MeshLess without a comparison sort over every mesh: the meshes are counted into
    // their groups (few, in order of first appearance), then each group's meshes are sorted by their values,
    // turned into seven ordered numbers side by side so that no comparison reaches into a mesh. Equal
    // meshes keep their draw-list order, so a run is the same from frame to frame.
    m_sortKeys.clear();
    m_sortKeys.reserve(n);
    // A power of two, so that a mask can replace the remainder, and at least twice the mesh count,
    // so that free slots remain and every probe ends. 20 meshes need 40 and get 64.
    size_t slots = 16;
    while (slots < 2 * n) slots *= 2;
    // The table is kept from frame to frame; only the slots used are emptied again at the end.
    if (m_groupSlots.size() < slots) m_groupSlots.assign(slots, {0, 0});
    // The table may be larger from an earlier frame; the mask has to fit its real size.
    slots = m_groupSlots.size();
    m_groups.clear();
    std::vector<uint32_t>& groupOf = m_groupOfMesh;
    groupOf.resize(n);
    for (size_t i = 0; i < n; ++i) {
        CMesh* mesh = meshes[i];
        const auto& m = mesh->multiplyColour;
        const auto& a = mesh->addColour;
        // The values stand in the order of OrderKey. Flipping the top bit of the texture index
        // makes signed order unsigned: -1 becomes 0x7FFFFFFF, just below 0 at 0x80000000.
        m_sortKeys.push_back(
            {{Pair(FloatOrder(m[0]), FloatOrder(m[1])), Pair(FloatOrder(m[2]), FloatOrder(m[3])),
              Pair(FloatOrder(a[0]), FloatOrder(a[1])), Pair(FloatOrder(a[2]), FloatOrder(a[3])),
              Pair(FloatOrder(mesh->extraValue), static_cast<uint32_t>(mesh->textureIndex) ^ 0x80000000u),
              Pair(FloatOrder(mesh->scrollU), FloatOrder(mesh->scrollV)), OwnerFlags(mesh)},
             mesh});
        const auto group = reinterpret_cast<uintptr_t>(&mesh->GetGroup());
        // Hashes the group's address and steps to the next slot on a collision, wrapping at the
        // end. An address of 0 marks a free slot.
        size_t slot = (group >> 4) * 0x9E3779B97F4A7C15ull >> 20 & (slots - 1);
        while (m_groupSlots[slot].first != 0 && m_groupSlots[slot].first != group) slot = (slot + 1) & (slots - 1);
        if (m_groupSlots[slot].first == 0) {
            m_groupSlots[slot] = {group, static_cast<uint32_t>(m_groups.size())};
            m_groups.push_back({group, 0, 0, slot});
        }
        groupOf[i] = m_groupSlots[slot].second;
        ++m_groups[m_groupSlots[slot].second].count;
    }
    // Group ranges in the order the groups first appear in the draw list: their addresses depend
    // on the allocator, and an order taken from them would change the picture where draws meet.
    m_groupRank.resize(m_groups.size());
    for (uint32_t g = 0; g < m_groupRank.size(); ++g) m_groupRank[g] = g;
    uint32_t offset = 0;
    // Turns the counts into start positions, then sets each count to 0 so that the next loop can
    // use it as a write position. For meshes of groups A, B, A the starts are 0 and 2.
    for (uint32_t g : m_groupRank) {
        m_groups[g].start = offset;
        offset += m_groups[g].count;
        m_groups[g].count = 0;
    }
    m_sortOrder.resize(n);
    // Places mesh indices, not meshes, into their group's range; the example A, B, A gives the
    // order 0, 2, 1.
    for (size_t i = 0; i < n; ++i) {
        SGroupRange& range = m_groups[groupOf[i]];
        m_sortOrder[range.start + range.count++] = static_cast<uint32_t>(i);
    }
    for (uint32_t g : m_groupRank) {
        const SGroupRange& range = m_groups[g];
        auto first = m_sortOrder.begin() + range.start;
        std::sort(first, first + range.count, [&](uint32_t a, uint32_t b) {
            const auto& ka = m_sortKeys[a].values;
            const auto& kb = m_sortKeys[b].values;
            for (size_t k = 0; k < ka.size(); ++k)
                if (ka[k] != kb[k]) return ka[k] < kb[k];
            // std::sort may swap equal elements, so the index settles ties.
            return a < b;
        });
    }
    // An entry left behind would lead a later frame to a group number that no longer fits.
    // Clearing by the remembered slot avoids sweeping the whole table.
    for (const SGroupRange& range : m_groups) m_groupSlots[range.slot] = {0, 0};
    // The mesh pointers were saved in the sort keys, so the list can be overwritten in place.
    for (size_t i = 0; i < n; ++i) meshes[i] = m_sortKeys[m_sortOrder[i]].mesh;
    for (uint32_t g : m_groupRank) {
        const SGroupRange& range = m_groups[g];
        size_t start = range.start;
        const size_t end = size_t{range.start} + range.count;
        // Running one step past the last mesh closes the final run. Runs are cut inside one
        // group's range, so neighbouring groups with equal values stay apart. The batches point
        // into the mesh list, which must not grow or be reordered while they are in use.
        for (size_t i = start + 1; i <= end; ++i) {
            if (i < end && m_sortKeys[m_sortOrder[i]].values == m_sortKeys[m_sortOrder[start]].values) continue;
            batches.emplace_back(meshes.data() + start, i - start);
            start = i;
        }
    }
}

// ---- the set -----------------------------------------------------------------------------------

bool CMeshSet::Build(const CPolyData& model, const SOwnerDrawState& owner, CConstMeshList& list) {
    m_meshes.clear();
    m_list = nullptr;
    const auto& records = model.GetMeshes();
    m_meshes.reserve(list.GetDrawGroups().size());
    for (const auto& group : list.GetDrawGroups()) {
        const auto index = static_cast<size_t>(group->meshIndex);
        // A group naming no existing mesh record ends the build without a message.
        if (group->meshIndex < 0 || index >= records.size() || !records[index]) return false;
        const CPolyMesh& record = *records[index];
        // The message says that the named mesh has no material.
        if (!group->material)
            return ReportError(common::Cp932("メッシュ【 ") + record.name +
                               common::Cp932(" 】にマテリアルが存在しません"));
        m_meshes.push_back(
            std::make_unique<CMesh>(record, *group, owner, group->material, group->secondMaterial, list.IsSkinned()));
    }
    m_list = &list;
    return true;
}

// Stores the middle of the box around the vertices that each mesh's faces use, in the model's own
// space: x from -1 to 3 gives 1. Corners naming a vertex outside the list are skipped.
// UpdateDepths works from these centres, so this has to run first.
void CMeshSet::ComputeCentres(const CPolyData& model) {
    const auto& vertices = model.GetVertices();
    for (auto& mesh : m_meshes) {
        constexpr float kMax = std::numeric_limits<float>::max();
        math3d::S3D lo{kMax, kMax, kMax}, hi{-kMax, -kMax, -kMax};
        for (const auto& face : mesh->GetMaterial().faces)
            for (const SPolyCorner& corner : face) {
                if (corner.vertex < 0 || static_cast<size_t>(corner.vertex) >= vertices.size()) continue;
                const math3d::S3D& p = vertices[static_cast<size_t>(corner.vertex)].position;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        // The empty box's middle is the origin.
        mesh->centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    }
}

void CMeshSet::UpdateDepths(const math3d::SMatrix& m) {
    for (auto& mesh : m_meshes) {
        const math3d::S3D& c = mesh->centre;
        // The centre is a row vector multiplied by the matrix; just the depth and w columns are
        // needed.
        const float w = c.x * m.m[0][3] + c.y * m.m[1][3] + c.z * m.m[2][3] + m.m[3][3];
        float z = c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2];
        // The perspective divide: z = 5 with w = 10 gives 0.5. It is skipped where w is 1, as it
        // would change nothing, and where w is 0, which cannot divide.
        if (w != 1.0f && w != 0.0f) z /= w;
        mesh->depth = z;
    }
}

void CMeshSet::AdvanceScroll(int32_t elapsedMs) {
    const float t = static_cast<float>(elapsedMs);
    for (auto& mesh : m_meshes) {
        const CPolyMesh& m = mesh->GetMaterial();
        // Speeds are per second and time is in milliseconds: 500 ms at 0.5 adds 0.25. A speed of 0
        // leaves the present offset as it is.
        if (m.uvScrollU != 0.0f) mesh->scrollU = WrapScroll(t * m.uvScrollU * 0.001f + mesh->scrollU);
        if (m.uvScrollV != 0.0f) mesh->scrollV = WrapScroll(t * m.uvScrollV * 0.001f + mesh->scrollV);
    }
}

void CMeshSet::SetMultiplyColour(const std::array<float, 4>& colour) {
    for (auto& mesh : m_meshes) mesh->multiplyColour = colour;
}

void CMeshSet::SetAddColour(const std::array<float, 4>& colour) {
    for (auto& mesh : m_meshes) mesh->addColour = colour;
}

// Alpha also decides between the single objects and the batched meshes, so a change after
// AddToDrawList comes too late for that choice.
void CMeshSet::SetAlpha(float alpha) {
    for (auto& mesh : m_meshes) mesh->alpha = alpha;
}

void CMeshSet::SetExtraValue(float value) {
    for (auto& mesh : m_meshes) mesh->extraValue = value;
}

// The same index picks the texture in both the first and the second material layer.
void CMeshSet::SetTextureIndex(int32_t index) {
    for (auto& mesh : m_meshes) mesh->textureIndex = index;
}

void CMeshSet::AddToDrawList(CDrawList& list) const {
    if (!m_list || !m_list->IsVertexBufferReady()) return;
    for (const auto& mesh : m_meshes) {
        if (!mesh->HasTriangles()) continue;
        // Translucent meshes stay single because alpha is not part of the batch key, and skinned
        // ones because a batch's block has room for one set of bone matrices. Both lists receive
        // borrowed pointers, which end with the set's next Build or Clear.
        if (mesh->IsTranslucent() || mesh->IsSkinned())
            list.objects.push_back(mesh.get());
        else
            list.meshes.push_back(mesh.get());
    }
}

bool CMeshSet::DrawsInPass(int32_t pass) const {
    return std::any_of(m_meshes.begin(), m_meshes.end(), [&](const auto& mesh) { return mesh->DrawsInPass(pass); });
}

// Meshes outside the pass report success, so only a real failure stops the loop and leaves the
// rest undrawn.
bool CMeshSet::DrawAll(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    for (auto& mesh : m_meshes)
        if (!mesh->Draw(pass, context, engine)) return false;
    return true;
}

bool CMeshSet::DrawShadowAll(IShadowCaster& shadowMap, IGraphEngine* engine) {
    for (auto& mesh : m_meshes)
        if (!mesh->DrawShadow(shadowMap, engine)) return false;
    return true;
}

void CMeshSet::Clear() {
    m_meshes.clear();
    m_list = nullptr;
}

// ---- shared pieces -----------------------------------------------------------------------------

CSphereVolume MergeSphereVolumes(std::span<const CSphereVolume> spheres) {
    if (spheres.empty()) return {};
    constexpr float kMax = std::numeric_limits<float>::max();
    float lo[3] = {kMax, kMax, kMax}, hi[3] = {-kMax, -kMax, -kMax};
    for (const CSphereVolume& s : spheres) {
        const float c[3] = {s.x, s.y, s.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a] - s.radius);
            hi[a] = std::max(hi[a], c[a] + s.radius);
        }
    }
    CSphereVolume merged((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 0.0f);
    for (const CSphereVolume& s : spheres) {
        const float dx = s.x - merged.x, dy = s.y - merged.y, dz = s.z - merged.z;
        merged.radius = std::max(merged.radius, std::sqrt(dx * dx + dy * dy + dz * dz) + s.radius);
    }
    return merged;
}

// Without a device this is false, which also ends a line view's Draw before its lines are drawn.
bool CRenderContext::SetupDraw(const IDrawParam& draw) {
    return device && device->ApplyDrawParam(draw, render, capabilities);
}

}  // namespace plovengine
