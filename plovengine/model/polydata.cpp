/*
 * Turns a polygon file image into drawable meshes with their materials, bones, normal keys,
 * tangents and height map, and answers queries about the result. Build works in a fixed order: the
 * reader's records become materials and bones, then meshes split by sub-material and bone count,
 * then the EX settings are laid over them, and back faces, the texture atlas, sorting and merging
 * depend on those settings. Face corners refer to the shared vertices and normal keys by index,
 * and meshes find their material by key and sub-material index, so those lists and the child slots
 * of materials must keep their order. ReapplyEXData repeats only the settings, the back faces and
 * the face count on a finished model.
 */
#include "plovengine/model/polydata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/math3d/vectors.h"
#include "plovengine/model/atlaspacker.h"
#include "plovengine/model/tangent.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

// ---- Normal keys --------------------------------------------------------------------------

// Nested, not in an unnamed namespace: a field of this class (whose name other files see) may not
// have a type only this file can name.
struct CPolyData::SNormalKeyIndex {
    // Normals are compared as floats: 0.0 equals -0.0 (one hash for both), a NaN matches nothing.
    struct SValue {
        // The vertex, object and group are part of the value, so equal normals at two different
        // vertices stay two keys.
        float x, y, z;
        int32_t vertex, object, group;
        bool operator==(const SValue& o) const {
            return x == o.x && y == o.y && z == o.z && vertex == o.vertex && object == o.object && group == o.group;
        }
    };

    struct SHasher {
        // Equal values must have equal hashes, and -0.0 equals 0.0 with different bits, so both
        // are hashed as 0.0.
        static uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f); }
        size_t operator()(const SValue& k) const {
            uint64_t h = Bits(k.x) * 0x9E3779B97F4A7C15ull;
            h = (h ^ (h >> 29)) + Bits(k.y) * 0xBF58476D1CE4E5B9ull;
            h = (h ^ (h >> 31)) + Bits(k.z) * 0x94D049BB133111EBull;
            h = (h ^ (h >> 29)) + static_cast<uint32_t>(k.vertex) * 0x9E3779B97F4A7C15ull;
            // Object and group share one 64-bit word, object in the upper half. The casts through
            // uint32_t keep a negative group from spreading its sign bits over the object.
            h = (h ^ (h >> 31)) +
                (static_cast<uint64_t>(static_cast<uint32_t>(k.object)) << 32 | static_cast<uint32_t>(k.group)) *
                    0xBF58476D1CE4E5B9ull;
            // Folds the upper half into the lower, so that the high bits still count where size_t
            // is narrower or only the low bits choose a bucket.
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };

    // Maps a value to its position in m_normalKeys. It only speeds up lookups and can be rebuilt
    // from that list at any time.
    std::unordered_map<SValue, int32_t, SHasher> map;
};

CPolyData::CPolyData(std::string name, CResourceCache<CPolyData>* cache)
    : CResourceCacheObject(std::move(name), cache) {}

// Defined here because destroying the normal index needs SNormalKeyIndex as a complete type, which
// it is only in this file.
CPolyData::~CPolyData() = default;

// Returns the position in m_normalKeys of an equal key, or appends a new one. The index is made on
// first use from the keys already there, so callers may drop it to free memory and still add keys
// later without duplicating old ones.
int32_t CPolyData::FindOrAddNormalKey(const math3d::S3D& normal, int32_t vertex, int32_t object, int32_t group) {
    if (!m_normalIndex) {
        m_normalIndex = std::make_unique<SNormalKeyIndex>();
        for (size_t i = 0; i < m_normalKeys.size(); ++i) {
            const SPolyNormalKey& k = m_normalKeys[i];
            m_normalIndex->map.try_emplace({k.normal.x, k.normal.y, k.normal.z, k.vertex, k.object, k.group},
                                           static_cast<int32_t>(i));
        }
    }
    // Taken before anything is added, so it is the position the new key will have if none is
    // found.
    const auto next = static_cast<int32_t>(m_normalKeys.size());
    const SNormalKeyIndex::SValue value{normal.x, normal.y, normal.z, vertex, object, group};
    // A NaN compares unequal even to itself, so a map entry for it could never be found again.
    // Such a normal gets a new key on each call and stays out of the map.
    const bool hasNaN = std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z);
    if (!hasNaN) {
        auto [it, inserted] = m_normalIndex->map.try_emplace(value, next);
        if (!inserted) return it->second;
    }
    m_normalKeys.push_back({normal, vertex, object, group});
    return next;
}

// ---- Build --------------------------------------------------------------------------------

namespace {

// Copies the node and its children recursively. An empty child stays as an empty slot, because a
// sub-material index is the child's position.
std::unique_ptr<CPolyMaterial> MakeMaterialTree(const SPolMaterialNode& node) {
    auto material = std::make_unique<CPolyMaterial>(node.name, node.flag ? 1 : 0, node.textures);
    for (const auto& child : node.children)
        material->GetChildren().push_back(child ? MakeMaterialTree(*child) : nullptr);
    return material;
}

// The path up to its last backslash; empty without one.
std::string FolderOf(const std::string& path) {
    // The name alone is as long as the path when there is no folder. Otherwise one more character,
    // the backslash, is dropped: for "a\b.pol" the sizes are 7 and 5, so one character, "a", is
    // left.
    const std::string name = common::GetFileName(path);
    if (name.size() == path.size()) return {};
    return path.substr(0, path.size() - name.size() - 1);
}

}  // namespace

// Running out of memory anywhere in the build becomes an ordinary failure. After false the model
// may be partly filled; the next call clears the lists before it reads.
bool CPolyData::Build(const uint8_t* data, size_t size, IEXTreeReader* exTree, const std::string& path,
                      CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory,
                      IGraph* graph, bool merge) {
    try {
        return BuildModel(data, size, exTree, path, textures, manager, surfaceFactory, graph, merge);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CPolyData::BuildModel(const uint8_t* data, size_t size, IEXTreeReader* exTree, const std::string& path,
                           CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory,
                           IGraph* graph, bool merge) {
    // An object can be built more than once, so what an earlier build left is dropped first. The
    // normal index must go together with the keys, or it would return positions in the old list.
    m_motionEntries.clear();
    m_materials.clear();
    m_bones.clear();
    m_meshes.clear();
    m_vertices.clear();
    m_normalKeys.clear();
    m_normalIndex.reset();
    m_tangents.clear();
    m_heightMap.Clear();
    m_faceCount = 0;
    m_boundingRadius = 0;
    m_path = path;

    CPolFileReader reader(0.0254f);
    if (!reader.Read(data, size)) return false;

    const std::string folder = FolderOf(path);
    auto& roots = reader.GetMaterialRoots();
    // The key of a material is its position among the file's roots, which is the number an
    // object's material field holds.
    for (size_t j = 0; j < roots.size(); ++j) {
        std::unique_ptr<CPolyMaterial> material = MakeMaterialTree(*roots[j]);
        if (!material->LoadTextures(folder, textures)) return false;
        m_materials[static_cast<int32_t>(j)] = std::move(material);
    }
    // The bones must be in place before BuildMeshes, which sizes its bone set by m_bones.
    for (const SPolBone& b : reader.GetBones()) m_bones.push_back({b.name, b.parentIndex, b.rotation, b.position});
    if (!BuildMeshes(reader.GetObjects())) return false;
    m_boundingRadius = reader.GetBoundingRadius();
    // Tangents come from the first UV set as the file gave it, so they are computed before the
    // atlas rewrites those coordinates, and before back faces would count a triangle twice.
    if (HasNormalTextures()) ComputeTangents();
    // The settings come before the steps that read them: doubleSided decides the back faces,
    // scrolling and environment mapping keep a mesh out of the atlas, and blending and sprite
    // flags take part in the sort.
    if (exTree) ApplyEXSettings(exTree);
    AddBackFaces();
    CountFaces();
    // The atlas gives meshes new material keys, so it has to run before the sort and the merge,
    // which both go by those keys. Meshes that had different materials can then share one page and
    // become mergeable.
    if (!BuildTextureAtlas(manager, surfaceFactory, graph)) return false;
    SortMeshes();
    if (merge) MergeMeshes();
    // No more keys are added in this build, so the lookup memory is released. FindOrAddNormalKey
    // makes the index again if ReapplyEXData needs it.
    m_normalIndex.reset();
    // The height map is built only if some mesh asks for it, and from those meshes alone;
    // otherwise it stays as cleared above.
    if (std::any_of(m_meshes.begin(), m_meshes.end(), [](const auto& m) { return m && m->IsHeightCollision(); })) {
        std::vector<ModelTriangle> triangles;
        if (!CollectTriangles(triangles, [](const CPolyMesh& m) { return m.IsHeightCollision(); })) return false;
        if (!m_heightMap.Build(triangles)) return false;
    }
    return true;
}

// Splits each object into one mesh per sub-material, and each of those again wherever its faces
// use more bones than m_boneLimit. Vertices of all objects go into one shared list. Fails on a
// corner outside that list or on more than kMaxMeshes meshes.
bool CPolyData::BuildMeshes(std::vector<std::unique_ptr<SPolObject>>& objects) {
    // Objects by material index, ascending; file order within one index.
    std::vector<size_t> order(objects.size());
    // Positions are sorted and not the objects themselves, so objectIndex below is still the place
    // in the reader's list.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return objects[a]->material < objects[b]->material; });
    size_t totalVertices = 0;
    for (const auto& o : objects) totalVertices += o->vertices.size();
    m_vertices.reserve(totalVertices);
    // Smooth models have about one normal key a vertex.
    m_normalKeys.reserve(totalVertices);
    // Created here, although FindOrAddNormalKey would do it, so that its room can be reserved
    // before the first key.
    if (!m_normalIndex) m_normalIndex = std::make_unique<SNormalKeyIndex>();
    m_normalIndex->map.reserve(totalVertices);
    // Bones in the open mesh, indexed by bone index + 1 (-1 is an unresolved bone of its own).
    std::vector<uint8_t> inSet(m_bones.size() + 1, 0);
    // The bones marked in inSet, in the order they were met. The order lets a face that does not
    // fit be cut off the end again, and the list lets the marks be cleared without walking all of
    // inSet.
    std::vector<int32_t> setMembers;

    for (size_t b : order) {
        const SPolObject& object = *objects[b];
        const auto objectIndex = static_cast<int32_t>(b);
        auto found = m_materials.find(object.material);
        const CPolyMaterial* material = found == m_materials.end() ? nullptr : found->second.get();
        const bool hasSub = material && material->HasChildren();
        // Face positions count from the object's own first vertex. If 100 vertices are already
        // stored, position 5 of this object becomes vertex 105.
        const auto base = static_cast<int32_t>(m_vertices.size());
        for (const SPolVertex& v : object.vertices) {
            SPolyVertex vertex;
            vertex.position = v.position;
            for (const SPolBoneWeight& w : v.weights) {
                vertex.boneIndices.push_back(w.boneIndex);
                vertex.weights.push_back(w.weight);
            }
            m_vertices.push_back(std::move(vertex));
        }
        // One group without sub-materials: faces go straight into it.
        std::map<int32_t, std::vector<SPolyFace>> groups;
        // Naming group 0 creates it, so an object without faces still gives one empty mesh when
        // its material has no sub-materials. With sub-materials it gives none.
        if (!hasSub) groups[0].reserve(object.faces.size());
        for (const SPolFace& f : object.faces) {
            const int32_t group = hasSub ? f.subMaterial : 0;
            SPolyFace& face = groups[group].emplace_back();
            for (int k = 0; k < 3; ++k) {
                // Takes the corners in the order 2, 1, 0, which reverses the winding of the face.
                // Every corner attribute below is read through src, so position, colour, UVs and
                // normal stay together.
                const auto src = static_cast<size_t>(2 - k);
                SPolyCorner& c = face[static_cast<size_t>(k)];
                c.vertex = base + f.position[src];
                c.colour = f.colour[src];
                c.extra = f.extra[src];
                // All three index the same list, where set 2 follows set 1 and set 3 follows set
                // 2, so no offset is added for the later sets.
                const auto& uv1 = object.uvs[static_cast<size_t>(f.uv1[src])];
                const auto& uv2 = object.uvs[static_cast<size_t>(f.uv2[src])];
                const auto& uv3 = object.uvs[static_cast<size_t>(f.uv3[src])];
                // Each v is moved up by one, so a stored -0.25 becomes 0.75. The atlas test later
                // expects coordinates between 0 and 1.
                c.u1 = uv1[0], c.v1 = uv1[1] + 1.0f;
                c.u2 = uv2[0], c.v2 = uv2[1] + 1.0f;
                c.u3 = uv3[0], c.v3 = uv3[1] + 1.0f;
                // The key holds the vertex in the shared list and the group number as the file
                // gives it, before ResolveSubMaterialIndex. Corners of one vertex share a key only
                // within one group and with equal normals.
                c.normalKey = FindOrAddNormalKey(f.normal[src], c.vertex, objectIndex, group);
            }
        }
        for (auto& group : groups) {
            const int32_t key = group.first;
            std::vector<SPolyFace>& faces = group.second;
            // A number without a child falls back to 0. With three children, groups 0 and 7 both
            // get sub-material 0 but remain separate meshes here; only MergeMeshes can join them.
            const int32_t sub = hasSub ? ResolveSubMaterialIndex(object.material, key) : key;
            const CPolyMaterial* resolved = FindMaterial(object.material, sub);
            // Meshes of faces [first, last): the bones the set gathered for them, ascending. The
            // whole group in one mesh takes the face list itself.
            size_t first = 0;
            // Makes a mesh of the faces from first up to but not including last, with the first
            // boneCount members of the set, then empties the set and starts the next mesh at last.
            // False means the mesh limit is reached.
            auto close = [&](size_t last, size_t boneCount) {
                if (m_meshes.size() >= static_cast<size_t>(kMaxMeshes)) return false;
                auto mesh = std::make_unique<CPolyMesh>(object.name, object.material, sub, object.hasSecondUV,
                                                        object.hasExtraBytes, resolved && resolved->IsSprite());
                // The list may be moved away only when no face is read afterwards. Inside the loop
                // below last is always less than faces.size(), so only the final call can take
                // this branch.
                if (first == 0 && last == faces.size())
                    mesh->faces = std::move(faces);
                else
                    mesh->faces.assign(faces.begin() + static_cast<ptrdiff_t>(first),
                                       faces.begin() + static_cast<ptrdiff_t>(last));
                mesh->bones.assign(setMembers.begin(), setMembers.begin() + static_cast<ptrdiff_t>(boneCount));
                std::sort(mesh->bones.begin(), mesh->bones.end());
                m_meshes.push_back(std::move(mesh));
                // Clears every member, also those past boneCount that came from the face which did
                // not fit.
                for (int32_t m : setMembers) inSet[static_cast<size_t>(m + 1)] = 0;
                setMembers.clear();
                first = last;
                return true;
            };
            // Adds the bones of a face to the set, each one once. False only for a corner whose
            // vertex is outside the shared list.
            auto join = [&](const SPolyFace& face) {
                for (const SPolyCorner& c : face) {
                    if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= m_vertices.size()) return false;
                    for (int32_t bone : m_vertices[static_cast<size_t>(c.vertex)].boneIndices) {
                        // The shift by one gives bone -1 slot 0, so vertices with an unresolved
                        // bone count it towards the limit like any other.
                        const auto slot = static_cast<size_t>(bone + 1);
                        if (slot >= inSet.size() || inSet[slot]) continue;
                        inSet[slot] = 1;
                        setMembers.push_back(bone);
                    }
                }
                return true;
            };
            for (size_t i = 0; i < faces.size(); ++i) {
                // Remembers the size of the set without this face, in case its bones take the set
                // over the limit.
                const size_t before = setMembers.size();
                if (!join(faces[i])) return false;
                if (static_cast<int32_t>(setMembers.size()) > m_boneLimit) {
                    // With a limit of 20, 18 bones gathered and a face that brings 3 more, the set
                    // has 21. The mesh is closed before this face with the first 18 bones.
                    if (!close(i, before)) return false;
                    // Closing emptied the set, so the face is joined again as the first of the
                    // next mesh. Its corners were checked just above, so the result needs no
                    // second test.
                    join(faces[i]);
                }
            }
            // The faces since the last split, or the whole group if there was none.
            if (!close(faces.size(), setMembers.size())) return false;
        }
    }
    return true;
}

// Gives every vertex the normalised sum of the tangents of the faces that touch it, over all
// meshes, so the tangent stays smooth across a split between meshes.
void CPolyData::ComputeTangents() {
    m_tangents.assign(m_vertices.size(), math3d::S3D());
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        for (const SPolyFace& f : mesh->faces) {
            const math3d::S3D& p0 = m_vertices[static_cast<size_t>(f[0].vertex)].position;
            const math3d::S3D& p1 = m_vertices[static_cast<size_t>(f[1].vertex)].position;
            const math3d::S3D& p2 = m_vertices[static_cast<size_t>(f[2].vertex)].position;
            const math3d::S3D t =
                ComputeTriangleTangent(p0, p1, p2, {f[0].u1, f[0].v1}, {f[1].u1, f[1].v1}, {f[2].u1, f[2].v1});
            for (const SPolyCorner& c : f)
                m_tangents[static_cast<size_t>(c.vertex)] = m_tangents[static_cast<size_t>(c.vertex)] + t;
        }
    }
    for (math3d::S3D& t : m_tangents) {
        t = t.Normalize();
        // A normalised vector has a squared length near 1. Below 0.25 the sum had no usable
        // direction, as for a vertex that no face uses, and the x axis stands in.
        if (math3d::Dot(t, t) < 0.25f) t = {1, 0, 0};
    }
}

void CPolyData::CountFaces() {
    m_faceCount = 0;
    for (const auto& mesh : m_meshes)
        if (mesh) m_faceCount += mesh->GetFaceCount();
}

// Groups meshes by material, with opaque ones before blended ones and then sprites last, while
// equal meshes keep their build order. The comparison reads every pointer, so no slot may be empty
// here; MergeMeshes, which empties slots, has to come later.
void CPolyData::SortMeshes() {
    std::stable_sort(m_meshes.begin(), m_meshes.end(),
                     [](const std::unique_ptr<CPolyMesh>& a, const std::unique_ptr<CPolyMesh>& b) {
                         if (a->materialKey != b->materialKey) return a->materialKey < b->materialKey;
                         if (a->subMaterial != b->subMaterial) return a->subMaterial < b->subMaterial;
                         if (a->alphaBlending != b->alphaBlending) return !a->alphaBlending;
                         return !a->sprite && b->sprite;
                     });
}

// ---- EX settings --------------------------------------------------------------------------

namespace {

// Gets the name of the value or of the subtree at a position; the EX tree itself is then asked by
// that name.
std::string NameAt(IEXTreeReader* tree, int32_t index, bool value) {
    common::CStringWrapper name;
    if (value)
        tree->GetValueName(&name, index);
    else
        tree->GetTreeName(&name, index);
    return name.Text();
}

}  // namespace

// Sets the values of the whole model, then those of the meshes, then the motions. The number after
// the key or index is the value used when the tree has none, so the scale falls back to 1 and not
// to 0.
void CPolyData::ApplyEXSettings(IEXTreeReader* exTree) {
    common::CEXTreeReader tree(exTree);
    common::CEXArrayReader offset(tree.GetArray(common::Cp932("オフセット位置")));
    m_offset = {offset.GetFloat(0, 0), offset.GetFloat(1, 0), offset.GetFloat(2, 0)};
    m_scale = tree.GetFloat(common::Cp932("スケール"), 1.0f);
    m_shadowBoneRadius = tree.GetFloat(common::Cp932("影ボーン半径"), 0.1f);
    ApplyMeshExtraData(exTree);
    ReadMotionEntries(exTree);
}

// Hands one entry for each child tree to AppendMotionEntry. Nothing is cleared here, so a caller
// that reads again must empty m_motionEntries first, as BuildModel and ReapplyEXData do.
void CPolyData::ReadMotionEntries(IEXTreeReader* exTree) {
    IEXTreeReader* motions = exTree ? exTree->GetTree(common::Cp932("モーション").c_str()) : nullptr;
    if (!motions) return;
    static const std::string kName = common::Cp932("モーション名");
    static const std::string kFrame = common::Cp932("フレーム");
    static const std::string kLoop = common::Cp932("ループフレーム");
    const int32_t count = motions->CountTrees();
    for (int32_t i = 0; i < count; ++i) {
        const std::string label = NameAt(motions, i, false);
        IEXTreeReader* entry = motions->GetTree(label.c_str());
        std::string motionName;
        float frame[2] = {0, 0}, loop[2] = {0, 0};
        bool loopGiven = false;
        // A child that cannot be opened has no values, but its label is still handed on, with an
        // empty motion name and zero frames.
        const int32_t values = entry ? entry->CountValues() : 0;
        for (int32_t v = 0; v < values; ++v) {
            const std::string key = NameAt(entry, v, true);
            if (key == kName) {
                motionName = common::CEXTreeReader(entry).GetString(key, "");
            } else if (key == kFrame || key == kLoop) {
                common::CEXArrayReader a(entry->GetArray(key.c_str()));
                float* out = key == kFrame ? frame : loop;
                out[0] = a.GetFloat(0, 0);
                out[1] = a.GetFloat(1, 0);
                if (key == kLoop) loopGiven = true;
            }
        }
        // Without a loop range the whole frame range loops: frames 10 to 40 alone give a loop from
        // 10 to 40. The test waits until all values are read, because the loop may stand before
        // the frames.
        if (!loopGiven) loop[0] = frame[0], loop[1] = frame[1];
        AppendMotionEntry(m_motionEntries, label, motionName, frame[0], frame[1], loop[0], loop[1]);
    }
}

// Each child tree names the meshes it applies to and holds their settings. Trees are taken in
// order, so a later one overrides an earlier one for a mesh both select, and a setting that no
// tree mentions keeps its value.
void CPolyData::ApplyMeshExtraData(IEXTreeReader* exTree) {
    IEXTreeReader* extra = exTree ? exTree->GetTree(common::Cp932("メッシュ追加データ").c_str()) : nullptr;
    if (!extra) return;
    enum EKey {
        kShadow,
        kZWrite,
        kScroll,
        kSpecColour,
        kSpecPower,
        kParallax,
        kRelief,
        kHeight,
        kBlend,
        kMerge,
        kSky,
        kAlpha,
        kLighting,
        kMakeShadow,
        kEnv,
        kBoth,
        kSprite
    };
    // The keys are converted to code page 932 once, since they are compared byte by byte with the
    // names from the tree. A new setting needs a tag above, a row here and a case in the switch
    // below.
    static const std::vector<std::pair<std::string, EKey>> kKeys = {
        {common::Cp932("シャドウ描画"), kShadow},       {common::Cp932("Ｚバッファ書き込み"), kZWrite},
        {common::Cp932("ＵＶ座標スクロール"), kScroll}, {common::Cp932("スペキュラ色"), kSpecColour},
        {common::Cp932("スペキュラ強度"), kSpecPower},  {common::Cp932("パララクススケール"), kParallax},
        {common::Cp932("レリーフスケール"), kRelief},   {common::Cp932("高さ当たり判定"), kHeight},
        {common::Cp932("ブレンドモード"), kBlend},      {common::Cp932("メッシュ統合許可"), kMerge},
        {common::Cp932("スカイドーム描画"), kSky},      {common::Cp932("アルファブレンディング"), kAlpha},
        {common::Cp932("ライティング"), kLighting},     {common::Cp932("シャドウ生成"), kMakeShadow},
        {common::Cp932("環境マッピング"), kEnv},        {common::Cp932("両面レンダリング"), kBoth},
        {common::Cp932("スプライト抜き"), kSprite},
    };
    static const std::string kPartial = common::Cp932("部分指定");
    static const std::string kAdditive = common::Cp932("加算合成");
    const int32_t count = extra->CountTrees();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = NameAt(extra, i, false);
        IEXTreeReader* entry = extra->GetTree(name.c_str());
        if (!entry) continue;
        const bool partial = entry->GetInt(kPartial.c_str(), 0) != 0;
        std::vector<CPolyMesh*> selected;
        for (const auto& mesh : m_meshes) {
            if (!mesh) continue;
            // An empty name selects all meshes. With partial set, "arm" also selects "left_arm";
            // without it only "arm". A mesh carries the name of its object, so all the pieces an
            // object was split into are selected together.
            if (name.empty() || (partial ? mesh->name.find(name) != std::string::npos : mesh->name == name))
                selected.push_back(mesh.get());
        }
        if (selected.empty()) continue;
        const int32_t values = entry->CountValues();
        for (int32_t v = 0; v < values; ++v) {
            const std::string key = NameAt(entry, v, true);
            auto known = std::find_if(kKeys.begin(), kKeys.end(), [&](const auto& k) { return k.first == key; });
            // Keys outside the table are passed over, among them the one read above as partial.
            if (known == kKeys.end()) continue;
            const char* k = key.c_str();
            // The value is read once for all selected meshes, both as a float and as an integer;
            // the case below picks the form its setting needs.
            const float f = entry->GetFloat(k, 0);
            const int32_t n = entry->GetInt(k, 0);
            common::CEXArrayReader array(known->second == kScroll || known->second == kSpecColour ? entry->GetArray(k)
                                                                                                  : nullptr);
            const std::string text =
                known->second == kBlend ? common::CEXTreeReader(entry).GetString(key, "") : std::string();
            for (CPolyMesh* mesh : selected) {
                switch (known->second) {
                // One number carries two settings: a value above 0 switches shadow drawing on, and
                // the value itself is kept as well.
                case kShadow: mesh->shadowDraw = f > 0, mesh->shadowValue = f; break;
                case kZWrite: mesh->zWrite = n != 0; break;
                case kScroll: mesh->uvScrollU = array.GetFloat(0, 0), mesh->uvScrollV = array.GetFloat(1, 0); break;
                case kSpecColour:
                    // The array gives only three components; the fourth is fixed at 1.
                    mesh->specularColour = {array.GetFloat(0, 0), array.GetFloat(1, 0), array.GetFloat(2, 0), 1.0f};
                    break;
                case kSpecPower: mesh->specularIntensity = f; break;
                case kParallax: mesh->parallaxScale = f; break;
                case kRelief: mesh->reliefScale = f; break;
                case kHeight: mesh->heightCollision = n != 0; break;
                // Any text other than the additive one sets mode 0, so an unknown mode also undoes
                // an additive mode from an earlier tree.
                case kBlend: mesh->blendMode = text == kAdditive ? 1 : 0; break;
                case kMerge: mesh->mergeAllowed = n != 0; break;
                case kSky: mesh->skyDome = n != 0; break;
                case kAlpha: mesh->alphaBlending = n != 0; break;
                case kLighting: mesh->lighting = n != 0; break;
                case kMakeShadow: mesh->makeShadow = n != 0; break;
                case kEnv: mesh->environmentMapping = n != 0; break;
                case kBoth: mesh->doubleSided = n != 0; break;
                case kSprite: mesh->sprite = n != 0; break;
                }
            }
        }
    }
}

// Appends to each double-sided mesh a reversed copy of its faces with opposite normals. It must
// run once after each change of doubleSided, and any back faces from before have to be removed
// first, or they would be copied as well.
void CPolyData::AddBackFaces() {
    for (const auto& mesh : m_meshes) {
        if (!mesh || !mesh->doubleSided) continue;
        // Fixed before the loop, since the list grows while it is walked and the copies must not
        // be copied in turn.
        const size_t front = mesh->faces.size();
        mesh->faces.reserve(front * 2);
        for (size_t i = 0; i < front; ++i) {
            SPolyFace face = mesh->faces[i];
            for (SPolyCorner& c : face) {
                if (c.normalKey < 0 || static_cast<size_t>(c.normalKey) >= m_normalKeys.size()) continue;
                // Copied and not referenced, because FindOrAddNormalKey may grow m_normalKeys and
                // move its elements.
                const SPolyNormalKey key = m_normalKeys[static_cast<size_t>(c.normalKey)];
                // The opposite normal keeps the vertex, object and group, so back faces that meet
                // at a vertex share keys just as the front faces do.
                c.normalKey = FindOrAddNormalKey(-key.normal, key.vertex, key.object, key.group);
            }
            // Swapping two corners turns the order 0, 1, 2 into 0, 2, 1 and so reverses the
            // winding.
            std::swap(face[1], face[2]);
            mesh->faces.push_back(face);
        }
        // The copies start at front and there are front of them: with 10 front faces they are
        // faces 10 to 19. RemoveBackFaces depends on this record to tell them from the front
        // faces.
        mesh->backFaces.push_back({static_cast<int32_t>(front), static_cast<int32_t>(front)});
    }
}

// Applies a changed EX tree to a finished model. Materials, atlas coordinates, tangents, mesh
// order, merges and the height map stay as they were built, so a new setting has no effect on
// those.
void CPolyData::ReapplyEXData(IEXTreeReader* exTree) {
    // Entries are read anew, not appended to the old ones: a label looked up after a reload finds
    // the new definition.
    m_motionEntries.clear();
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        // Only the back faces this model made go: a mesh merged from double-sided meshes keeps every
        // front face of each, where halving its list would keep back faces of the first.
        mesh->RemoveBackFaces();
        mesh->ResetSettings();
    }
    // Runs after the reset above, so a setting that has gone from the tree does not linger, and
    // before AddBackFaces, which reads the new doubleSided.
    ApplyEXSettings(exTree);
    AddBackFaces();
    m_normalIndex.reset();
    CountFaces();
}

// ---- Merging and the atlas ----------------------------------------------------------------

// Meshes whose settings allow a merge (everything CanMergeWith compares but the bones) share a key;
// a mesh with a NaN among them merges with nothing and gets none.
struct CPolyData::SMergeKey {
    std::array<int32_t, 4> ints{};
    std::array<float, 10> floats{};
    // Zeros of either sign compare equal here, and the hasher below treats them alike. Make keeps
    // NaN out, so every key that reaches the map equals itself.
    bool operator==(const SMergeKey& o) const { return ints == o.ints && floats == o.floats; }
    struct SHasher {
        size_t operator()(const SMergeKey& k) const {
            uint64_t h = 0x9E3779B97F4A7C15ull;
            auto mix = [&](uint32_t v) { h = (h ^ v) * 0xBF58476D1CE4E5B9ull, h ^= h >> 31; };
            for (int32_t v : k.ints) mix(static_cast<uint32_t>(v));
            for (float f : k.floats) mix(std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f));
            return static_cast<size_t>(h);
        }
    };
    // Fills the key of a mesh; false if the mesh may not merge. CanMergeWith still has the last
    // word, so a setting left out here only costs extra tries, but one added here that
    // CanMergeWith does not compare would prevent merges it allows.
    static bool Make(const CPolyMesh& m, SMergeKey& key) {
        if (!m.mergeAllowed) return false;
        // One bit for each yes-or-no setting, so that all of them compare as one integer. A mesh
        // with a second UV set and depth writing alone has bits 0 and 5, which is 33.
        const uint32_t flags =
            uint32_t{m.hasSecondUV} | uint32_t{m.hasThirdUV} << 1 | uint32_t{m.sprite} << 2 | uint32_t{m.skyDome} << 3 |
            uint32_t{m.shadowDraw} << 4 | uint32_t{m.zWrite} << 5 | uint32_t{m.heightCollision} << 6 |
            uint32_t{m.collision} << 7 | uint32_t{m.lighting} << 8 | uint32_t{m.makeShadow} << 9 |
            uint32_t{m.alphaBlending} << 10 | uint32_t{m.environmentMapping} << 11 | uint32_t{m.doubleSided} << 12;
        key.ints = {m.materialKey, m.subMaterial, m.blendMode, static_cast<int32_t>(flags)};
        key.floats = {m.shadowValue,       m.parallaxScale,     m.reliefScale,       m.uvScrollU,
                      m.uvScrollV,         m.specularColour[0], m.specularColour[1], m.specularColour[2],
                      m.specularColour[3], m.specularIntensity};
        return std::none_of(key.floats.begin(), key.floats.end(), [](float f) { return std::isnan(f); });
    }
};

// Joins meshes of the same settings to save draws while the bone limit handed to CanMergeWith
// still holds. Mesh order decides which meshes meet first, so the sort has to come before.
void CPolyData::MergeMeshes() {
    // Each slot i takes every later mesh it can, in order. The same result, mesh by mesh: a mesh goes
    // into the first earlier surviving mesh that can take it as it stands then, else it survives
    // itself. Only meshes of one key can merge, so a mesh tries the survivors of its key alone,
    // instead of every mesh trying every later one.
    std::unordered_map<SMergeKey, std::vector<size_t>, SMergeKey::SHasher> survivors;
    for (size_t j = 0; j < m_meshes.size(); ++j) {
        SMergeKey key;
        if (!m_meshes[j] || !SMergeKey::Make(*m_meshes[j], key)) continue;
        std::vector<size_t>& open = survivors[key];
        bool merged = false;
        for (size_t i : open)
            if (m_meshes[i]->CanMergeWith(*m_meshes[j], m_boneLimit)) {
                m_meshes[i]->Merge(*m_meshes[j]);
                // The slot is emptied but not erased yet, since survivors holds positions in this
                // list.
                m_meshes[j].reset();
                merged = true;
                break;
            }
        // A mesh that none of the open ones can take, for example because of the bone limit,
        // becomes one more survivor that later meshes of its key may join.
        if (!merged) open.push_back(j);
    }
    // Closes the gaps now that no position is needed any more, and keeps the order of the sort.
    m_meshes.erase(std::remove(m_meshes.begin(), m_meshes.end(), nullptr), m_meshes.end());
}

// Returns the material whose image may move into an atlas page for this mesh, or null. An atlas
// places the image in a part of a larger page by rewriting the first UV set, so whatever repeats,
// scrolls or scales the image, or needs another texture beside it, rules the mesh out.
CPolyMaterial* CPolyData::AtlasCandidateMaterial(const CPolyMesh& mesh) const {
    CPolyMaterial* r = FindMaterial(mesh.materialKey, mesh.subMaterial);
    if (!r || r->GetLightMap() || r->GetNormalTexture()) return nullptr;
    for (const SPolTextureRef& t : r->GetTextureRefs())
        if (t.uScale != 1.0f || t.vScale != 1.0f) return nullptr;
    if (mesh.hasThirdUV || mesh.uvScrollU != 0 || mesh.uvScrollV != 0 || mesh.environmentMapping) return nullptr;
    if (r->GetColourTextures().size() > 1) return nullptr;
    // Written as a negated test so that a NaN is refused too. Exactly 0 or 1 is also refused: a
    // corner must lie strictly inside the image. A mesh without faces passes.
    for (const SPolyFace& f : mesh.faces)
        for (const SPolyCorner& c : f)
            if (!(c.u1 > 0 && c.u1 < 1 && c.v1 > 0 && c.v1 < 1)) return nullptr;
    const TextureList& colours = r->GetColourTextures();
    // Together with the test for more than one above, exactly one colour texture is left, and it
    // must have its surface loaded.
    if (colours.empty() || !colours.front() || !colours.front()->GetSurface()) return nullptr;
    return r;
}

// Works in two passes: the first collects the images of all candidate meshes, and after the pages
// are composed the second moves the meshes onto them. False only if a page cannot be composed or
// its texture cannot be set.
bool CPolyData::BuildTextureAtlas(CResourceManager& manager, ISurfaceFactory* surfaceFactory, IGraph* graph) {
    CAtlasPacker packer(common::CSize(kAtlasPageSize, kAtlasPageSize));
    // The list keeps the order in which materials were met, and the set beside it keeps each of
    // them to one entry.
    std::vector<CPolyMaterial*> remembered;
    std::unordered_set<CPolyMaterial*> rememberedSet;
    auto remember = [&](CPolyMaterial* r) {
        if (rememberedSet.insert(r).second) remembered.push_back(r);
    };
    for (const auto& mesh : m_meshes) {
        CPolyMaterial* r = mesh ? AtlasCandidateMaterial(*mesh) : nullptr;
        if (!r) continue;
        ISurface* image = r->GetColourTextures().front()->GetSurface();
        const auto& pages = packer.GetPages();
        // Several materials can share one image, which is then packed once. If Add refuses an
        // image, its material is not remembered and its meshes keep it.
        if (std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p->Contains(image); }) ||
            packer.Add(image))
            remember(r);
    }
    packer.Finish();
    auto& pages = packer.GetPages();
    // Nothing was packed, which is a normal result: meshes and materials stay untouched.
    if (pages.empty()) return true;
    for (size_t n = 0; n < pages.size(); ++n) {
        common::CInterfacePtr<ISurface> surface = pages[n]->Compose(surfaceFactory, graph);
        if (surface.IsNull()) return false;
        auto texture = std::make_shared<CGameTexture>();
        const std::string name =
            common::FormatString("Combine(%d) Numof(%d)", static_cast<int>(n), pages[n]->GetImageCount());
        if (!texture->SetSurface(manager, surface.Get(), name)) return false;
        auto material = std::make_unique<CPolyMaterial>(name, 0, std::vector<SPolTextureRef>());
        material->GetColourTextures().push_back(texture);
        // Pages become materials in the same map as the file's own, numbered from m_firstAtlasKey,
        // so FindMaterial needs no special case for them.
        m_materials.try_emplace(m_firstAtlasKey + static_cast<int32_t>(n), std::move(material));
    }
    for (const auto& mesh : m_meshes) {
        // The same test as in the first pass. The UVs of a mesh change only after its own test, so
        // each mesh is judged by its original coordinates.
        CPolyMaterial* r = mesh ? AtlasCandidateMaterial(*mesh) : nullptr;
        if (!r) continue;
        ISurface* image = r->GetColourTextures().front()->GetSurface();
        for (size_t n = 0; n < pages.size(); ++n) {
            float us = 0, uo = 0, vs = 0, vo = 0;
            // The image is not on this page. If no page has it, the mesh keeps its material and
            // coordinates.
            if (!pages[n]->GetUV(image, us, uo, vs, vo)) continue;
            mesh->materialKey = m_firstAtlasKey + static_cast<int32_t>(n);
            // A page material has no children, so the old index would mean nothing; a common 0
            // lets meshes from different sub-materials sort and merge together.
            mesh->subMaterial = 0;
            for (SPolyFace& f : mesh->faces)
                for (SPolyCorner& c : f) {
                    // Scales into the part of the page that holds the image, then shifts to its
                    // place. With a scale of 0.25 and an offset of 0.5, u = 0.4 becomes 0.6.
                    c.u1 = c.u1 * us + uo;
                    c.v1 = c.v1 * vs + vo;
                }
            break;
        }
    }
    // The materials in use, gathered once; the unused remembered ones go in one walk.
    std::unordered_set<const CPolyMaterial*> used;
    for (const auto& mesh : m_meshes)
        if (mesh) used.insert(FindMaterial(mesh->materialKey, mesh->subMaterial));
    std::unordered_set<const CPolyMaterial*> unused;
    // A packed material can still be needed by another mesh that was no candidate, for example one
    // with repeating UVs, so only those that no mesh resolves to are removed.
    for (CPolyMaterial* r : remembered)
        if (!used.count(r)) unused.insert(r);
    RemoveMaterials(unused);
    return true;
}

// ---- Materials ----------------------------------------------------------------------------

CPolyMaterial* CPolyData::FindMaterial(int32_t key, int32_t subMaterial) const {
    // Looks up the root by key and then picks a child. The map owns the result, so the pointer is
    // valid only until that material is removed.
    auto it = m_materials.find(key);
    if (it == m_materials.end() || !it->second) return nullptr;
    CPolyMaterial* m = it->second.get();
    const auto& children = m->GetChildren();
    if (children.empty()) return m;
    if (subMaterial >= 0 && static_cast<size_t>(subMaterial) < children.size() &&
        children[static_cast<size_t>(subMaterial)])
        return children[static_cast<size_t>(subMaterial)].get();
    // An index outside the list or with an empty slot falls back to the first child. That slot can
    // be empty itself, so callers must expect null even for a known key.
    return children.front().get();
}

// Gives the index that matches the fallback in FindMaterial: with three children, 5 becomes 0. An
// unknown key or a material without children leaves the index as it is.
int32_t CPolyData::ResolveSubMaterialIndex(int32_t key, int32_t index) const {
    auto it = m_materials.find(key);
    if (it == m_materials.end() || !it->second) return index;
    const auto& children = it->second->GetChildren();
    if (children.empty()) return index;
    if (index < 0 || static_cast<size_t>(index) >= children.size() || !children[static_cast<size_t>(index)]) return 0;
    return index;
}

bool CPolyData::HasNormalTextures() const {
    for (const auto& [key, m] : m_materials)
        if (m && m->HasNormalTexture()) return true;
    return false;
}

namespace {

// Searches depth first and stops at the first match. The slot is emptied rather than erased, so
// the siblings after it keep their sub-material index.
bool RemoveDescendant(CPolyMaterial& parent, const CPolyMaterial* target) {
    for (auto& child : parent.GetChildren()) {
        if (!child) continue;
        if (child.get() == target) {
            child.reset();
            return true;
        }
        if (RemoveDescendant(*child, target)) return true;
    }
    return false;
}

// Does the same for many targets in one walk of the tree.
void RemoveDescendants(CPolyMaterial& parent, const std::unordered_set<const CPolyMaterial*>& targets) {
    for (auto& child : parent.GetChildren()) {
        if (!child) continue;
        if (targets.count(child.get())) {
            // Everything below goes with the child, so there is nothing left to walk into.
            child.reset();
            continue;
        }
        RemoveDescendants(*child, targets);
    }
}

}  // namespace

// Roots are erased from the map, where their key stands on its own, while nested materials only
// leave an empty slot. A root that goes takes its whole tree with it.
void CPolyData::RemoveMaterials(const std::unordered_set<const CPolyMaterial*>& materials) {
    if (materials.empty()) return;
    for (auto it = m_materials.begin(); it != m_materials.end();) {
        if (materials.count(it->second.get())) {
            it = m_materials.erase(it);
            continue;
        }
        if (it->second) RemoveDescendants(*it->second, materials);
        ++it;
    }
}

// Looks among the roots first and then inside their trees; false if the material is in neither.
// After true the pointer passed in no longer points to a material.
bool CPolyData::RemoveMaterial(const CPolyMaterial* material) {
    for (auto it = m_materials.begin(); it != m_materials.end(); ++it)
        if (it->second.get() == material) {
            m_materials.erase(it);
            return true;
        }
    for (auto& [key, m] : m_materials)
        if (m && RemoveDescendant(*m, material)) return true;
    return false;
}

std::string CPolyData::GetMaterialDebugText() const {
    std::string text;
    for (const auto& [key, m] : m_materials)
        if (m) text += m->GetDebugText(0);
    return text;
}

// An estimate in bytes: four for each pixel, and half as much again on top. A single texture of
// 256 by 256 gives 262144 * 1.5 = 393216.
int32_t CPolyData::GetTextureMemorySize() const {
    // A set, so that a texture used by several materials counts once.
    std::set<CGameTexture*> textures;
    for (const auto& [key, m] : m_materials)
        if (m) m->CollectTextures(textures);
    float total = 0;
    for (CGameTexture* t : textures) {
        ISurface* s = t->GetSurface();
        if (s) total += static_cast<float>(s->GetWidth()) * static_cast<float>(s->GetHeight()) * 4.0f;
    }
    const float size = total * 1.5f;
    // 2147483520 is the largest float below 2 to the power 31. Converting anything larger to
    // int32_t would be undefined, so from there on the result is the maximum.
    return size >= 2147483520.0f ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(size);
}

// ---- Queries ------------------------------------------------------------------------------

bool CPolyData::GetBoneName(int32_t index, std::string& out) const {
    // An index outside the list gives false and leaves out untouched.
    if (index < 0 || static_cast<size_t>(index) >= m_bones.size()) return false;
    out = m_bones[static_cast<size_t>(index)].name;
    return true;
}

bool CPolyData::GetBoneParent(int32_t index, int32_t& out) const {
    if (index < 0 || static_cast<size_t>(index) >= m_bones.size()) return false;
    out = m_bones[static_cast<size_t>(index)].parentIndex;
    return true;
}

// Tries in turn: the first bone with "(Root)" in its name, whether or not it has a parent; the
// only bone without a parent; among several of those one with "Root" in its name; and the first of
// them. With no bones it returns 0, which GetBoneName then refuses.
int32_t CPolyData::FindRootBone() const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name.find("(Root)") != std::string::npos) return static_cast<int32_t>(i);
    std::vector<int32_t> roots;
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].parentIndex == -1) roots.push_back(static_cast<int32_t>(i));
    if (roots.empty()) return 0;
    if (roots.size() == 1) return roots.front();
    for (int32_t r : roots)
        if (m_bones[static_cast<size_t>(r)].name.find("Root") != std::string::npos) return r;
    return roots.front();
}

bool CPolyData::GetBoundingBox(math3d::S3D& minimum, math3d::S3D& maximum) const {
    constexpr float kMax = 3.4028235e38f;
    // Starts inside out, so that the first vertex sets both corners. Without vertices the box
    // stays that way and the result is false.
    minimum = {kMax, kMax, kMax};
    maximum = {-kMax, -kMax, -kMax};
    for (const SPolyVertex& v : m_vertices) {
        minimum = {std::min(minimum.x, v.position.x), std::min(minimum.y, v.position.y),
                   std::min(minimum.z, v.position.z)};
        maximum = {std::max(maximum.x, v.position.x), std::max(maximum.y, v.position.y),
                   std::max(maximum.z, v.position.z)};
    }
    return !m_vertices.empty();
}

// Appends the corner positions of the faces of each selected mesh, back faces included. False on a
// vertex outside the list; triangles added before that remain in out.
bool CPolyData::CollectTriangles(std::vector<ModelTriangle>& out,
                                 const std::function<bool(const CPolyMesh&)>& select) const {
    for (const auto& mesh : m_meshes) {
        if (!mesh || !select(*mesh)) continue;
        for (const SPolyFace& f : mesh->faces) {
            ModelTriangle t;
            for (size_t k = 0; k < 3; ++k) {
                if (f[k].vertex < 0 || static_cast<size_t>(f[k].vertex) >= m_vertices.size()) return false;
                t[k] = m_vertices[static_cast<size_t>(f[k].vertex)].position;
            }
            out.push_back(t);
        }
    }
    return true;
}

std::string CPolyData::GetDebugText() const {
    std::string text = common::FormatString(common::Cp932("頂点数 = %d\n"), static_cast<int>(m_vertices.size()));
    text += common::FormatString(common::Cp932("法線数 = %d\n"), static_cast<int>(m_normalKeys.size()));
    text += common::FormatString(common::Cp932("ボーン数 = %d\n"), static_cast<int>(m_bones.size()));
    text += "\n";
    text += common::FormatString(common::Cp932("オブジェクト数 = %d\n"), static_cast<int>(m_meshes.size()));
    static const std::string kLine = common::Cp932(
        " \"%s\" 統合(%d)\n    Mat(%2d, %2d), Alpha(%d), Sprite(%d), UVWrap(%d), 使用ボーン数 = %3d, ポリゴン数 = %4d\n");
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        text += common::FormatString("[%3d]", static_cast<int>(i));
        // A slot can be empty; it gets a line with its number alone, so the numbers printed still
        // match the positions in m_meshes.
        const CPolyMesh* m = m_meshes[i].get();
        if (!m) {
            text += "\n";
            continue;
        }
        text += common::FormatString(kLine.c_str(), m->name.c_str(), m->mergeCount, m->materialKey, m->subMaterial,
                                     m->alphaBlending ? 1 : 0, m->sprite ? 1 : 0, m->HasUVWrap() ? 1 : 0,
                                     static_cast<int>(m->bones.size()), m->GetFaceCount());
    }
    return text;
}

// Three floats for each vertex in the order of m_vertices, so vertex i starts at 3 * i and the
// indices from GetPolygonVertexIndices fit.
std::vector<float> CPolyData::GetTransformedPositions(const math3d::SMatrix& matrix) const {
    std::vector<float> out;
    out.reserve(m_vertices.size() * 3);
    for (const SPolyVertex& v : m_vertices) {
        const math3d::S3D p = v.position.TransformCoord(matrix);
        out.push_back(p.x);
        out.push_back(p.y);
        // Negating z after the transform mirrors the model, which also flips the side each face
        // shows; GetPolygonVertexIndices reverses the corner order to match.
        out.push_back(-p.z);
    }
    return out;
}

std::vector<int32_t> CPolyData::GetPolygonVertexIndices() const {
    std::vector<int32_t> out;
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        for (const SPolyFace& f : mesh->faces) {
            // Corners go out as 0, 2, 1. The last one is stored as its complement to mark the end
            // of the polygon: vertex 7 becomes -8, and vertex 0 becomes -1, which a plain minus
            // sign could not mark.
            out.push_back(f[0].vertex);
            out.push_back(f[2].vertex);
            out.push_back(~f[1].vertex);
        }
    }
    return out;
}

}  // namespace plovengine
