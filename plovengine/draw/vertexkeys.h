// The pieces a mesh list is built from: vertex keys (one per distinct polygon corner), the map
// that numbers them by first use, the writer of the 88-byte mesh vertices and the step that
// turns a skinned corner's model bone numbers into slots of its draw group's matrix palette.
//
// Mesh vertex (88 bytes, element codes 1 to 10 of the graph engine, each right after the last):
// position (3 floats), normal (3 floats), tangent (3 floats), colour 0 (the corner's ARGB value as
// its little-endian bytes: blue, green, red, alpha), colour 1 (the extra byte in the fourth byte
// when the model has a third UV set, else four times 255), texture coordinates 0, 1 and 2 (2
// floats each), four bone-slot bytes, four bone weights (floats).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plovengine/model/polymesh.h"

namespace plovengine {

class CPolyData;

inline constexpr int32_t kMeshVertexSize = 88;
inline constexpr int32_t kMeshVertexElementCount = 10;
inline constexpr uint32_t kMeshVertexElements[kMeshVertexElementCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Room of a vertex for bone slots and weights.
inline constexpr int32_t kMaxVertexBones = 4;
// Model bone numbers a skinned mesh may use: the slot table has one entry for each.
inline constexpr int32_t kBoneSlotTableSize = 1024;

using BoneSlotTable = std::array<int32_t, kBoneSlotTableSize>;

// One distinct corner: the corner's values (kept by value, so the key never points into a model
// whose faces may be rebuilt) and its bone slots in the order of its vertex's bones.
struct SVertexKey {
    SPolyCorner corner;
    int32_t slotCount = 0;
    std::array<int32_t, kMaxVertexBones> boneSlots{};
};

// Position index, normal index, colour (unsigned), extra byte, the three UV pairs (floats, u before
// v), the number of bone slots, then the slots: a before b.
bool CompareVertexKeys(const SVertexKey& a, const SVertexKey& b);
// Equal in every one of those values (floats compared as floats: 0 equals -0, NaN equals nothing).
bool VertexKeysEqual(const SVertexKey& a, const SVertexKey& b);

// Keys numbered 0, 1, 2 ... in order of first use, looked up through a hash table.
class CVertexIndexMap {
public:
    void Reserve(size_t keys);
    // The key's number; a new key is appended and gets the next one.
    int32_t GetIndex(const SVertexKey& key);
    const std::vector<SVertexKey>& GetKeys() const { return m_keys; }
    std::vector<SVertexKey> TakeKeys();
    void Clear();

private:
    void Grow();

    std::vector<SVertexKey> m_keys;
    // Open addressing: key number + 1, 0 for an empty cell; the hashes beside them.
    std::vector<int32_t> m_cells;
    std::vector<uint32_t> m_hashes;
};

// Replaces each corner key's bone slots with the slots of its vertex's bones: table[bone], -1 for a
// bone the palette does not hold. A weight on a bone the model lacks (-1) takes unknownBone's slot.
// False (keys untouched from that corner on) when a vertex has more than four bones or a bone
// number outside the table.
bool RemapFaceBoneSlots(std::array<SVertexKey, 3>& face, const BoneSlotTable& table, const CPolyData& model,
                        int32_t unknownBone);

// One 88-byte vertex per key into output (keys.size() * 88 bytes). Indices outside the model's
// lists give zeros.
void WriteMeshVertices(const std::vector<SVertexKey>& keys, uint8_t* output, const CPolyData& model, bool useTexCoord1,
                       bool useTangent, bool useTexCoord2, bool skinned);
// The last 20 bytes of a vertex: the low bytes of the slots, then zeros up to four; the weights,
// then zeros up to four; (1, 0, 0, 0) without weights.
void WriteSkinWeights(uint8_t* output, const int32_t* slots, int32_t slotCount, const float* weights,
                      int32_t weightCount);

}  // namespace plovengine
