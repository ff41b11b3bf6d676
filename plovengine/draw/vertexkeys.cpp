/*
 * Turns polygon corners into the numbered, distinct vertices of a mesh. For a skinned mesh
 * RemapFaceBoneSlots first fills in a face's palette slots, because the slots are part of a key's
 * identity; CVertexIndexMap then gives each key its number, and WriteMeshVertices writes the keys
 * out in that same order, so a key's number is also its vertex's position in the buffer. Hashing
 * and equality have to agree on which values count.
 */
#include "plovengine/draw/vertexkeys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

#include "plovengine/model/polydata.h"

namespace plovengine {

namespace {

// 0 and -0 hash alike, as they compare equal.
uint32_t FloatBits(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }

namespace vertexkeys {
uint32_t Mix(uint32_t h, uint32_t v) {
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

// Reads the same values as VertexKeysEqual, since keys that compare equal must hash alike; a field
// added to one belongs in the other. Slots from slotCount on are left out because they may hold
// leftovers.
uint32_t HashKey(const SVertexKey& k) {
    const SPolyCorner& c = k.corner;
    uint32_t h = static_cast<uint32_t>(c.vertex) * 0x85EBCA6Bu;
    h = Mix(h, static_cast<uint32_t>(c.normalKey));
    h = Mix(h, c.colour);
    h = Mix(h, static_cast<uint32_t>(c.extra));
    h = Mix(h, FloatBits(c.u1));
    h = Mix(h, FloatBits(c.v1));
    h = Mix(h, FloatBits(c.u2));
    h = Mix(h, FloatBits(c.v2));
    h = Mix(h, FloatBits(c.u3));
    h = Mix(h, FloatBits(c.v3));
    h = Mix(h, static_cast<uint32_t>(k.slotCount));
    for (int32_t i = 0; i < k.slotCount; ++i) h = Mix(h, static_cast<uint32_t>(k.boneSlots[static_cast<size_t>(i)]));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}
}  // namespace vertexkeys

// Copied bytewise, so the output needs no float alignment; the cursor moves on for the next value.
void PutFloat(uint8_t*& out, float v) {
    std::memcpy(out, &v, 4);
    out += 4;
}

void PutVector(uint8_t*& out, const math3d::S3D& v) {
    PutFloat(out, v.x);
    PutFloat(out, v.y);
    PutFloat(out, v.z);
}

// Lowest byte first on any platform: 0x11223344 is written as 44, 33, 22, 11.
void PutU32(uint8_t*& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The slot count is compared before the slots, so a key with the single slot {7} comes before one
// with {0, 1} when all else is equal. The slot comparison is thus reached only with equal counts.
bool CompareVertexKeys(const SVertexKey& a, const SVertexKey& b) {
    const SPolyCorner& x = a.corner;
    const SPolyCorner& y = b.corner;
    auto head = [](const SPolyCorner& c, const SVertexKey& k) {
        return std::make_tuple(c.vertex, c.normalKey, c.colour, static_cast<uint32_t>(c.extra), c.u1, c.v1, c.u2, c.v2,
                               c.u3, c.v3, static_cast<uint32_t>(k.slotCount));
    };
    const auto ha = head(x, a), hb = head(y, b);
    if (ha < hb) return true;
    if (hb < ha) return false;
    return std::lexicographical_compare(a.boneSlots.begin(), a.boneSlots.begin() + a.slotCount, b.boneSlots.begin(),
                                        b.boneSlots.begin() + b.slotCount);
}

bool VertexKeysEqual(const SVertexKey& a, const SVertexKey& b) {
    const SPolyCorner& x = a.corner;
    const SPolyCorner& y = b.corner;
    if (x.vertex != y.vertex || x.normalKey != y.normalKey || x.colour != y.colour || x.extra != y.extra ||
        x.u1 != y.u1 || x.v1 != y.v1 || x.u2 != y.u2 || x.v2 != y.v2 || x.u3 != y.u3 || x.v3 != y.v3 ||
        a.slotCount != b.slotCount)
        return false;
    for (int32_t i = 0; i < a.slotCount; ++i)
        if (a.boneSlots[static_cast<size_t>(i)] != b.boneSlots[static_cast<size_t>(i)]) return false;
    return true;
}

// The cell count is a power of two and at least twice the keys: for 100 keys it doubles from 16 to
// 256, as 128 is below 200. A table that is already large enough is kept, so this never shrinks
// it.
void CVertexIndexMap::Reserve(size_t keys) {
    m_keys.reserve(keys);
    size_t cells = 16;
    while (cells < keys * 2) cells *= 2;
    if (cells <= m_cells.size()) return;
    std::vector<SVertexKey> kept;
    kept.swap(m_keys);
    m_keys.reserve(keys);
    m_cells.assign(cells, 0);
    m_hashes.assign(cells, 0);
    // Adding the kept keys again in their old order gives each the number it had before.
    for (const SVertexKey& k : kept) GetIndex(k);
}

// Only the cells move; m_keys is untouched, so numbers already handed out stay valid. Doubling
// from 16 keeps the size a power of two, which the mask relies on, and the stored hashes spare
// hashing the keys again.
void CVertexIndexMap::Grow() {
    const size_t cells = m_cells.empty() ? 16 : m_cells.size() * 2;
    std::vector<int32_t> oldCells;
    std::vector<uint32_t> oldHashes;
    oldCells.swap(m_cells);
    oldHashes.swap(m_hashes);
    m_cells.assign(cells, 0);
    m_hashes.assign(cells, 0);
    const size_t mask = cells - 1;
    for (size_t i = 0; i < oldCells.size(); ++i) {
        if (oldCells[i] == 0) continue;
        size_t at = oldHashes[i] & mask;
        while (m_cells[at] != 0) at = (at + 1) & mask;
        m_cells[at] = oldCells[i];
        m_hashes[at] = oldHashes[i];
    }
}

// Room is made before the lookup, so the probe always meets an empty cell and ends: with 16 cells
// and 8 keys, 9 * 2 exceeds 16 and the table doubles to 32. A key with a NaN coordinate never
// matches, so each call with it appends a new one.
int32_t CVertexIndexMap::GetIndex(const SVertexKey& key) {
    // At most half full.
    if ((m_keys.size() + 1) * 2 > m_cells.size()) Grow();
    const uint32_t hash = vertexkeys::HashKey(key);
    const size_t mask = m_cells.size() - 1;
    size_t at = hash & mask;
    while (m_cells[at] != 0) {
        // The stored hash is checked first, so the full comparison runs only for likely matches.
        if (m_hashes[at] == hash && VertexKeysEqual(m_keys[static_cast<size_t>(m_cells[at] - 1)], key))
            return m_cells[at] - 1;
        at = (at + 1) & mask;
    }
    const auto index = static_cast<int32_t>(m_keys.size());
    m_keys.push_back(key);
    m_cells[at] = index + 1;
    m_hashes[at] = hash;
    return index;
}

// The keys leave without being copied. The cells must go too, as they refer to positions in the
// list just given away; numbering then starts again at 0.
std::vector<SVertexKey> CVertexIndexMap::TakeKeys() {
    std::vector<SVertexKey> keys;
    keys.swap(m_keys);
    Clear();
    return keys;
}

// Swapping with empty vectors gives the memory back, where clear() would keep the capacity.
void CVertexIndexMap::Clear() {
    std::vector<SVertexKey>().swap(m_keys);
    std::vector<int32_t>().swap(m_cells);
    std::vector<uint32_t>().swap(m_hashes);
}

// For bones {12, -1} with unknownBone 3, table[12] = 0 and table[3] = 5, the slots become {0, 5}.
// A vertex index outside the model gives a key without slots and does not fail the face. On false,
// corners already passed keep their new slots, so the face's keys are not fit for use.
bool RemapFaceBoneSlots(std::array<SVertexKey, 3>& face, const BoneSlotTable& table, const CPolyData& model,
                        int32_t unknownBone) {
    const std::vector<SPolyVertex>& vertices = model.GetVertices();
    for (SVertexKey& key : face) {
        const int32_t v = key.corner.vertex;
        if (v < 0 || static_cast<size_t>(v) >= vertices.size()) {
            key.slotCount = 0;
            continue;
        }
        const std::vector<int32_t>& bones = vertices[static_cast<size_t>(v)].boneIndices;
        if (bones.size() > static_cast<size_t>(kMaxVertexBones) ||
            vertices[static_cast<size_t>(v)].weights.size() > static_cast<size_t>(kMaxVertexBones))
            return false;
        key.slotCount = static_cast<int32_t>(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            const int32_t bone = bones[i] < 0 ? unknownBone : bones[i];
            // Also catches a negative unknownBone, but only when a vertex really needs it.
            if (bone < 0 || bone >= kBoneSlotTableSize) return false;
            key.boneSlots[i] = table[static_cast<size_t>(bone)];
        }
    }
    return true;
}

// Slots {0, 5} with weights {0.75, 0.25} give the bytes 0, 5, 0, 0 and the floats 0.75, 0.25, 0,
// 0. The clamps keep the writes within the 20 bytes whatever counts are passed.
void WriteSkinWeights(uint8_t* output, const int32_t* slots, int32_t slotCount, const float* weights,
                      int32_t weightCount) {
    slotCount = std::clamp(slotCount, 0, kMaxVertexBones);
    weightCount = std::clamp(weightCount, 0, kMaxVertexBones);
    for (int32_t i = 0; i < kMaxVertexBones; ++i) output[i] = i < slotCount ? static_cast<uint8_t>(slots[i]) : 0;
    uint8_t* out = output + 4;
    if (weightCount == 0) {
        PutFloat(out, 1.0f);
        for (int i = 0; i < 3; ++i) PutFloat(out, 0.0f);
        return;
    }
    for (int32_t i = 0; i < kMaxVertexBones; ++i) PutFloat(out, i < weightCount ? weights[i] : 0.0f);
}

// Values that are switched off are still written, as fixed fillers, so the stride stays the same:
// 36 bytes of vectors, 8 of colours, 24 of texture coordinates and 20 of skinning make 88.
void WriteMeshVertices(const std::vector<SVertexKey>& keys, uint8_t* output, const CPolyData& model, bool useTexCoord1,
                       bool useTangent, bool useTexCoord2, bool skinned) {
    const std::vector<SPolyVertex>& vertices = model.GetVertices();
    const std::vector<SPolyNormalKey>& normals = model.GetNormalKeys();
    const std::vector<math3d::S3D>& tangents = model.GetTangents();
    static const SPolyVertex kNoVertex;
    uint8_t* out = output;
    for (const SVertexKey& key : keys) {
        const SPolyCorner& c = key.corner;
        const bool hasVertex = c.vertex >= 0 && static_cast<size_t>(c.vertex) < vertices.size();
        const SPolyVertex& p = hasVertex ? vertices[static_cast<size_t>(c.vertex)] : kNoVertex;
        PutVector(out, p.position);
        const bool hasNormal = c.normalKey >= 0 && static_cast<size_t>(c.normalKey) < normals.size();
        PutVector(out, hasNormal ? normals[static_cast<size_t>(c.normalKey)].normal : math3d::S3D());
        // Tangents are looked up by vertex, not by corner, so corners sharing a vertex share its
        // tangent.
        const bool hasTangent = useTangent && hasVertex && static_cast<size_t>(c.vertex) < tangents.size();
        PutVector(out, hasTangent ? tangents[static_cast<size_t>(c.vertex)] : math3d::S3D());
        PutU32(out, c.colour);
        // An extra value of 0x12 becomes 0x12000000, which PutU32 writes as 0, 0, 0, 0x12.
        PutU32(out, useTexCoord2 ? (static_cast<uint32_t>(c.extra) & 0xFFu) << 24 : 0xFFFFFFFFu);
        PutFloat(out, c.u1);
        PutFloat(out, c.v1);
        PutFloat(out, useTexCoord1 ? c.u2 : 0.0f);
        PutFloat(out, useTexCoord1 ? c.v2 : 0.0f);
        PutFloat(out, useTexCoord2 ? c.u3 : 0.0f);
        PutFloat(out, useTexCoord2 ? c.v3 : 0.0f);
        if (skinned) {
            WriteSkinWeights(out, key.boneSlots.data(), key.slotCount, p.weights.data(),
                             static_cast<int32_t>(p.weights.size()));
        } else {
            static const float kOne = 1.0f;
            WriteSkinWeights(out, nullptr, 0, &kOne, 1);
        }
        // WriteSkinWeights takes the pointer by value and does not move it, so its 20 bytes are
        // stepped over here.
        out += 20;
    }
}

}  // namespace plovengine
