/*
 * Turns a POL model image held in memory into material trees, mesh objects and bones, each section
 * read in file order from one forward cursor. The version is stored first because record sizes and
 * optional lists depend on it. Counts are checked against the bytes left, and material, vertex and
 * face counts also against budgets shared by the whole file, before storage is sized for them.
 * Bones come after the objects that refer to them by id, so a last pass turns ids into indices. A
 * false from one step ends the read.
 */
#include "plovengine/model/polfilereader.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "plovengine/resource/lightparam.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

namespace {

// Little-endian and sign-extended through the int16_t cast: bytes FF FF give -1, not 65535, so a
// negative count or id stays negative for the caller's checks.
bool ReadInt16(fileimage::CFileImageAnalyser& r, int32_t& out) {
    uint8_t b[2];
    if (!r.ReadBytes(b, 2)) return false;
    out = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

// n records of at least `each` bytes fit in what is left (n >= 0).
bool Fits(const fileimage::CFileImageAnalyser& r, int64_t n, uint64_t each) {
    // The sign is tested before the cast, since -1 as uint64_t would be a huge count.
    return n >= 0 && r.HasRoomFor(static_cast<uint64_t>(n), each);
}

// Version-0/1 colour component to a channel: clamped first, so a value above 1 cannot spill into
// the next channel and a negative one cannot spread over all four.
namespace polfilereader {
// The fraction is dropped, not rounded: 0.5 gives 127, and only values of 1 or more reach 255.
uint32_t Channel(float c) {
    if (!(c >= 0.0f)) return 0;  // negative or NaN
    if (c > 1.0f) c = 1.0f;
    return static_cast<uint32_t>(c * 255.0f);
}
}  // namespace polfilereader

// The sign test comes first, so the cast to size_t never sees a negative index. An empty list has
// no valid index.
bool InRange(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// Takes n (>= 0) from what a budget has left; false, leaving it as it was, when n is more.
bool Take(int64_t& budget, int64_t n) {
    // A negative n is refused too, because subtracting it would enlarge the budget.
    if (n < 0 || n > budget) return false;
    budget -= n;
    return true;
}

}  // namespace

// Textures, top-level materials and child materials all draw on this one budget, so nesting cannot
// multiply the total.
bool CPolFileReader::TakeMaterialRecords(int64_t n) { return Take(m_materialBudget, n); }

// The largest distance of a scaled vertex from the origin. The root is taken only here, so the
// vertex loop compares squares. Objects read with tracking off do not count.
float CPolFileReader::GetBoundingRadius() const { return std::sqrt(m_largestSquaredDistance); }

// Running out of memory becomes an ordinary false. Sections already parsed stay in the members
// after a failure, so the results are usable only when this returns true.
bool CPolFileReader::Read(const uint8_t* data, size_t size) {
    try {
        return ReadImage(data, size);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CPolFileReader::ReadImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser r(data, size);
    std::string magic;
    int32_t version = 0;
    if (!r.ReadString(magic) || magic != "POL" || !r.ReadInt32(version)) return false;
    // The unsigned comparison refuses negative versions as well: -1 becomes 4294967295.
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(kMaxVersion)) return false;
    m_version = version;
    return ReadMaterials(r) && ReadObjects(r) && ReadBones(r) && Finish();
}

bool CPolFileReader::ReadTextures(fileimage::CFileImageAnalyser& r, std::vector<SPolTextureRef>& out) {
    int32_t n = 0;
    if (!r.ReadInt32(n)) return false;
    // Smallest stored record: 1 byte for an empty name, 4 for the type and, from version 3, 8 for
    // the two scales. At version 3 a count of 100 therefore needs at least 1300 bytes left.
    const uint64_t smallest = 1 + 4 + (m_version >= 3 ? 8 : 0);
    // A negative texture count means none, whereas negative vertex, UV or face counts fail the
    // file.
    if (n < 0) n = 0;
    if (!Fits(r, n, smallest) || !TakeMaterialRecords(n)) return false;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        SPolTextureRef t;
        if (!r.ReadString(t.name) || !r.ReadInt32(t.type)) return false;
        if (m_version >= 3 && (!r.ReadFloat(t.uScale) || !r.ReadFloat(t.vScale))) return false;
        out.push_back(std::move(t));
    }
    return true;
}

// Reads a node, then its children depth first, as version 4 and later store them. Top-level
// materials enter at depth 1.
bool CPolFileReader::ReadMaterialTree(fileimage::CFileImageAnalyser& r, SPolMaterialNode& node, int32_t depth) {
    // Outside data must not drive the recursion without bound.
    if (depth > kMaxMaterialDepth) return false;
    int32_t flag = 0, children = 0;
    if (!r.ReadString(node.name) || !r.ReadInt32(flag) || !ReadTextures(r, node.textures) || !r.ReadInt32(children))
        return false;
    node.flag = flag != 0;
    if (children <= 0) return true;
    // 13 bytes is the smallest node: empty name 1, flag 4, texture count 4, child count 4.
    if (!Fits(r, children, 13) || !TakeMaterialRecords(children)) return false;
    node.children.reserve(static_cast<size_t>(children));
    for (int32_t i = 0; i < children; ++i) {
        node.children.push_back(std::make_unique<SPolMaterialNode>());
        if (!ReadMaterialTree(r, *node.children.back(), depth + 1)) return false;
    }
    return true;
}

bool CPolFileReader::ReadMaterials(fileimage::CFileImageAnalyser& r) {
    int32_t count = 0;
    if (!r.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // Before version 4 a material has no separate flag, so its smallest record is 9 bytes: name 1,
    // texture count 4, child count 4.
    if (!Fits(r, count, m_version >= 4 ? 13 : 9) || !TakeMaterialRecords(count)) return false;
    m_materials.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto node = std::make_unique<SPolMaterialNode>();
        if (m_version >= 4) {
            if (!ReadMaterialTree(r, *node, 1)) return false;
        } else {
            int32_t children = 0;
            if (!r.ReadString(node->name) || !ReadTextures(r, node->textures) || !r.ReadInt32(children)) return false;
            // The child count doubles as the flag here. A count of -1 sets the flag yet adds no
            // children.
            node->flag = children != 0;
            if (children > 0) {
                // These children are a single level of name and textures, at least 1 + 4 bytes
                // each, and have no children of their own.
                if (!Fits(r, children, 5) || !TakeMaterialRecords(children)) return false;
                node->children.reserve(static_cast<size_t>(children));
                for (int32_t c = 0; c < children; ++c) {
                    auto child = std::make_unique<SPolMaterialNode>();
                    if (!r.ReadString(child->name) || !ReadTextures(r, child->textures)) return false;
                    node->children.push_back(std::move(child));
                }
            }
        }
        m_materials.push_back(std::move(node));
    }
    return true;
}

// The vertex, UV, colour and byte lists come before the faces that index them, so each index can
// be checked as its face is read. With track false the vertices leave the bounding radius alone,
// but vertices and faces still use up the budgets.
bool CPolFileReader::ReadObject(fileimage::CFileImageAnalyser& r, SPolObject& o, bool track) {
    if (!r.ReadString(o.name) || !r.ReadInt32(o.material)) return false;
    // Vertices.
    int32_t vertexCount = 0;
    // The smallest vertex is a 12-byte position plus its weight count, 4 bytes up to version 1 and
    // 2 bytes after. A negative count fails in Fits.
    if (!r.ReadInt32(vertexCount) || !Fits(r, vertexCount, m_version <= 1 ? 16 : 14) ||
        !Take(m_vertexBudget, vertexCount))
        return false;
    o.vertices.resize(static_cast<size_t>(vertexCount));
    for (SPolVertex& v : o.vertices) {
        math3d::S3D p;
        if (!ReadVector3(r, p)) return false;
        v.position = {p.x * m_scale, p.y * m_scale, p.z * m_scale};
        if (track) {
            // Measured after scaling, so the radius is in the same units as the stored positions.
            const float d = v.position.x * v.position.x + v.position.y * v.position.y + v.position.z * v.position.z;
            if (d > m_largestSquaredDistance) m_largestSquaredDistance = d;
        }
        int32_t weights = 0;
        if (m_version <= 1 ? !r.ReadInt32(weights) : !ReadInt16(r, weights)) return false;
        // A weight is a bone id of 4 or 2 bytes and a 4-byte float.
        if (!Fits(r, weights, m_version <= 1 ? 8 : 6)) return false;
        v.weights.resize(static_cast<size_t>(weights));
        float sum = 0;
        for (SPolBoneWeight& w : v.weights) {
            if (m_version <= 1 ? !r.ReadInt32(w.boneId) : !ReadInt16(r, w.boneId)) return false;
            if (!r.ReadFloat(w.weight)) return false;
            sum += w.weight;
        }
        // Sums from 0.95 to 1.05 are kept as stored. Weights 0.3 and 0.2 sum to 0.5 and become 0.6
        // and 0.4. A sum of zero or less is left alone, which also avoids dividing by zero.
        if (sum > 0 && (sum < 0.95f || sum > 1.05f))
            for (SPolBoneWeight& w : v.weights) w.weight /= sum;
    }
    // UV sets, all into one list.
    auto readUVs = [&](int32_t& count) {
        // Fits has already proved 8 bytes per pair, so the two float reads below need no check.
        // The caller gets the size of this set alone, which tells it whether the set exists.
        if (!r.ReadInt32(count) || !Fits(r, count, 8)) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::array<float, 2> uv{};
            r.ReadFloat(uv[0]);
            r.ReadFloat(uv[1]);
            o.uvs.push_back(uv);
        }
        return true;
    };
    int32_t uv1 = 0, uv2 = 0, uv3 = 0;
    if (!readUVs(uv1)) return false;
    if (m_version >= 1 && !readUVs(uv2)) return false;
    if (m_version >= 3 && !readUVs(uv3)) return false;
    // An empty second set means the faces carry no indices for it, so this also decides the face
    // layout.
    o.hasSecondUV = uv2 > 0;
    // Colours, alphas, extra bytes.
    int32_t colourCount = 0;
    if (!r.ReadInt32(colourCount) || !Fits(r, colourCount, m_version <= 1 ? 12 : 4)) return false;
    std::vector<uint32_t> colours(static_cast<size_t>(colourCount));
    for (uint32_t& c : colours) {
        if (m_version <= 1) {
            float rgb[3];
            for (float& f : rgb) r.ReadFloat(f);
            // Opaque alpha on top, then red, green and blue: (1.0, 0.5, 0.0) packs to 0xFFFF7F00.
            c = 0xFF000000u | polfilereader::Channel(rgb[0]) << 16 | polfilereader::Channel(rgb[1]) << 8 |
                polfilereader::Channel(rgb[2]);
        } else {
            r.ReadUInt32(c);
        }
    }
    std::vector<uint8_t> alphas, extras;
    auto readBytes = [&](std::vector<uint8_t>& out) {
        int32_t n = 0;
        return r.ReadInt32(n) && Fits(r, n, 1) && r.ReadBytes(out, static_cast<uint32_t>(n));
    };
    if (m_version >= 2 && !readBytes(alphas)) return false;
    if (m_version >= 3 && !readBytes(extras)) return false;
    // Needs both the third UV set and the bytes, while the face layout below tests each of the two
    // separately.
    o.hasExtraBytes = uv3 > 0 && !extras.empty();
    // Faces.
    const bool hasUV3 = uv3 > 0;
    // The fixed 76 bytes are position, first UV and colour indices (12 each), three normals (36)
    // and the sub-material (4). A second UV set and alphas make it 100. The terms must match the
    // conditional reads in the loop, because those are unchecked and rely on this size.
    const uint64_t faceSize =
        76 + (o.hasSecondUV ? 12 : 0) + (hasUV3 ? 12 : 0) + (alphas.empty() ? 0 : 12) + (extras.empty() ? 0 : 12);
    int32_t faceCount = 0;
    if (!r.ReadInt32(faceCount) || !Fits(r, faceCount, faceSize) || !Take(m_faceBudget, faceCount)) return false;
    o.faces.resize(static_cast<size_t>(faceCount));
    for (SPolFace& f : o.faces) {
        auto triple = [&](std::array<int32_t, 3>& t) {
            for (int32_t& i : t) i = r.ReadInt32Unchecked();
        };
        std::array<int32_t, 3> colour{}, alpha{}, extra{};
        triple(f.position);
        triple(f.uv1);
        if (o.hasSecondUV) triple(f.uv2);
        if (hasUV3) triple(f.uv3);
        // Stored even when the object has no colours. The indices are then skipped over and the
        // corners stay white.
        triple(colour);
        if (!alphas.empty()) triple(alpha);
        if (!extras.empty()) triple(extra);
        for (math3d::S3D& n : f.normal) ReadVector3Unchecked(r, n);
        f.subMaterial = r.ReadInt32Unchecked();
        // Indices that leave their lists fail the file: nothing downstream reads outside them.
        for (int k = 0; k < 3; ++k) {
            // UV indices address the combined list directly, with no offset added per set. A face
            // in an object without any UVs fails here.
            if (!InRange(f.position[k], o.vertices.size()) || !InRange(f.uv1[k], o.uvs.size()) ||
                !InRange(f.uv2[k], o.uvs.size()) || !InRange(f.uv3[k], o.uvs.size()))
                return false;
            f.colour[k] = 0xFFFFFFFFu;
            if (!colours.empty()) {
                if (!InRange(colour[k], colours.size())) return false;
                f.colour[k] = colours[static_cast<size_t>(colour[k])];
            }
            if (!alphas.empty()) {
                if (!InRange(alpha[k], alphas.size())) return false;
                // Replaces only the top byte: 0xFFFF7F00 with alpha 0x80 becomes 0x80FF7F00.
                f.colour[k] = (f.colour[k] & 0x00FFFFFFu) | uint32_t{alphas[static_cast<size_t>(alpha[k])]} << 24;
            }
            if (!extras.empty()) {
                if (!InRange(extra[k], extras.size())) return false;
                f.extra[k] = extras[static_cast<size_t>(extra[k])];
            }
        }
        // The smallest y of the three corners, read only after the position indices have passed
        // their check.
        f.lowestHeight = std::min({o.vertices[static_cast<size_t>(f.position[0])].position.y,
                                   o.vertices[static_cast<size_t>(f.position[1])].position.y,
                                   o.vertices[static_cast<size_t>(f.position[2])].position.y});
    }
    // Faces end up ordered from lowest to highest, with file order kept among equals, so a face's
    // index is no longer its place in the file.
    std::stable_sort(o.faces.begin(), o.faces.end(),
                     [](const SPolFace& a, const SPolFace& b) { return a.lowestHeight < b.lowestHeight; });
    // More than four weights: the four largest (file order among equals), scaled to sum 1.
    for (SPolVertex& v : o.vertices) {
        // Vertices with up to four weights keep their file order. Weights 0.4, 0.3, 0.1, 0.1, 0.1
        // lose the last one, and the rest are divided by 0.9.
        if (v.weights.size() <= 4) continue;
        std::stable_sort(v.weights.begin(), v.weights.end(),
                         [](const SPolBoneWeight& a, const SPolBoneWeight& b) { return a.weight > b.weight; });
        v.weights.resize(4);
        float sum = 0;
        for (const SPolBoneWeight& w : v.weights) sum += w.weight;
        // Kept weights summing to zero are left as they are: there is nothing to scale.
        if (sum != 0)
            for (SPolBoneWeight& w : v.weights) w.weight /= sum;
    }
    return true;
}

bool CPolFileReader::ReadObjects(fileimage::CFileImageAnalyser& r) {
    int32_t count = 0;
    if (!r.ReadInt32(count)) return false;
    if (count > 0) {
        // An empty slot costs only its 4-byte tag, so that is the most a count can promise.
        if (!Fits(r, count, 4)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t tag = 0;
            if (!r.ReadInt32(tag)) return false;
            // Tag -1 is an empty slot. It is skipped without a placeholder, so later objects move
            // down in m_objects.
            if (tag == -1) continue;
            // The limit applies to objects kept, not to slots.
            if (tag != 0 || m_objects.size() >= static_cast<size_t>(kMaxObjects)) return false;
            auto object = std::make_unique<SPolObject>();
            if (!ReadObject(r, *object, true)) return false;
            m_objects.push_back(std::move(object));
        }
    }
    if (m_version >= 2) return true;
    // Versions 0 and 1 end the section with a block of objects that are read and dropped.
    int32_t marker = 0, legacy = 0;
    if (!r.ReadInt32(marker) || marker != 1 || !r.ReadInt32(legacy)) return false;
    if (legacy > 0 && !Fits(r, legacy, 4)) return false;
    for (int32_t i = 0; i < legacy; ++i) {
        int32_t tag = 0;
        if (!r.ReadInt32(tag) || tag != 0) return false;
        // The object has to be parsed in full although it is discarded: its length depends on its
        // contents, and the bones start right after this block.
        SPolObject dropped;
        if (!ReadObject(r, dropped, false)) return false;
    }
    return true;
}

bool CPolFileReader::ReadBones(fileimage::CFileImageAnalyser& r) {
    int32_t count = 0;
    if (!r.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // A bone takes at least 37 bytes: an empty name 1, id and parent id 8, position 12, rotation
    // 16.
    if (count > kMaxBones || !Fits(r, count, 37)) return false;
    m_bones.resize(static_cast<size_t>(count));
    for (SPolBone& b : m_bones) {
        // Checked again after each name, because longer names use up room the first check counted
        // on. The 36 bytes cover every unchecked read below.
        if (!r.ReadString(b.name) || r.GetRemaining() < 36) return false;
        b.id = r.ReadInt32Unchecked();
        b.parentId = r.ReadInt32Unchecked();
        math3d::S3D p;
        ReadVector3Unchecked(r, p);
        b.position = {p.x * m_scale, p.y * m_scale, p.z * m_scale};
        float q[4];
        for (float& f : q) r.ReadFloat(f);
        // The file stores w first.
        b.rotation.w = q[0];
        b.rotation.x = q[1];
        b.rotation.y = q[2];
        b.rotation.z = q[3];
    }
    // The first bone of each id, found once: a search per bone would be quadratic in the count.
    std::unordered_map<int32_t, int32_t> firstOfId;
    firstOfId.reserve(m_bones.size());
    // try_emplace keeps the first entry, so a repeated id resolves to its earliest bone.
    for (size_t i = 0; i < m_bones.size(); ++i) firstOfId.try_emplace(m_bones[i].id, static_cast<int32_t>(i));
    // A second pass, since a parent may be stored after its child. A parent id that no bone has
    // gives -1.
    for (SPolBone& b : m_bones) {
        const auto found = firstOfId.find(b.parentId);
        b.parentIndex = found == firstOfId.end() ? -1 : found->second;
    }
    return true;
}

// Runs last because it needs both objects and bones. In a model with bones every vertex must have
// a weight, and the first one without ends the read with ReportError's result. A model without
// bones skips that test.
bool CPolFileReader::Finish() {
    if (!m_bones.empty()) {
        for (const auto& o : m_objects)
            for (const SPolVertex& v : o->vertices)
                if (v.weights.empty())
                    return ReportError(common::FormatString(
                        common::Cp932(
                            "ボーンが存在するPOLデータにおいて、ボーン関連づけが存在しない頂点が含まれていました\n\n"
                            "オブジェクト名 = [%s]"),
                        o->name.c_str()));
    }
    std::unordered_map<int32_t, int32_t> firstOfId;
    for (size_t i = 0; i < m_bones.size(); ++i) firstOfId.try_emplace(m_bones[i].id, static_cast<int32_t>(i));
    for (const auto& o : m_objects)
        for (SPolVertex& v : o->vertices)
            for (SPolBoneWeight& w : v.weights) {
                auto it = firstOfId.find(w.boneId);
                // A weight naming an unknown bone is kept with index -1, so users of the weights
                // must test for it. Without bones every index is -1.
                w.boneIndex = it == firstOfId.end() ? -1 : it->second;
            }
    return true;
}

}  // namespace plovengine
