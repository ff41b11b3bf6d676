/*
 * Builds, poses and draws an animated model as one draw object whose meshes share one owner state
 * and one set of skinning matrices. Build gathers the CPU side and Upload the device side; until
 * Upload succeeds, UpdateFrame does nothing and the object stays out of the draw list. Each frame
 * SetFrameState must run before UpdateFrame, since it writes the cast-shadow flag that decides
 * whether bounds are fitted. The meshes hold references to m_owner, so flags and world matrix
 * written there reach them without a copy. The key evaluators at the top are pure functions of a
 * key list and a frame.
 */
#include "plovengine/scene/motionobject.h"

#include <algorithm>
#include <cmath>

#include "plovengine/model/motiondata.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

// The piecewise scan: the last key at or before the frame, mixed toward the next one when its
// kind runs linearly; before every key the first.
template <class K, class V, class Value, class Mix>
V ScanMotionKeys(const std::vector<K>& keys, float t, Value value, Mix mix) {
    // Callers must rule out an empty list first, because the fallback at the end reads the front
    // key. With linear keys at frames 0 and 10 holding 1 and 3, t = 2.5 gives a mix factor of 0.25
    // and the value 1.5.
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        const K& ki = keys[i];
        if (static_cast<float>(ki.frame) > t) continue;
        if (i + 1 == n) return value(ki);
        const K& kj = keys[i + 1];
        // Once this test fails, the next key lies strictly after t and this one at or before it,
        // so the divisor below is above zero. Of two keys on the same frame the later one wins for
        // the same reason.
        if (t >= static_cast<float>(kj.frame)) continue;
        // The earlier key's kind governs the whole stretch up to the next key; the next key's own
        // kind plays no part here.
        if (ki.kind != 1 && ki.kind != 2) return value(ki);
        const double d = static_cast<double>(kj.frame) - static_cast<double>(ki.frame);
        return mix(value(ki), value(kj), static_cast<float>((t - static_cast<float>(ki.frame)) / d));
    }
    return value(keys.front());
}

// A mesh with no entry and a mesh with an empty list both give null, so a non-null result has at
// least one key. The pointer leads into the motion's own map and must not outlive it.
template <class K>
const std::vector<K>* FindMeshKeys(const CMotionData::MeshKeyMap<K>& map, const std::string& mesh) {
    const auto found = map.find(mesh);
    return found == map.end() || found->second.empty() ? nullptr : &found->second;
}

math3d::SColorF Lerp(const math3d::SColorF& a, const math3d::SColorF& b, float u) {
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

}  // namespace

math3d::SColorF EvaluateMotionColourKeys(const std::vector<SColorKey>& keys, float frame) {
    if (keys.empty()) return {};
    return ScanMotionKeys<SColorKey, math3d::SColorF>(
        keys, frame,
        [](const SColorKey& k) {
            return math3d::SColorF{k.value.x, k.value.y, k.value.z, k.value.w};
        },
        Lerp);
}

float EvaluateMotionScalarKeys(const std::vector<SScalarKey>& keys, float frame) {
    if (keys.empty()) return 0.0f;
    return ScanMotionKeys<SScalarKey, float>(
        keys, frame, [](const SScalarKey& k) { return k.value; },
        [](float a, float b, float u) { return a + (b - a) * u; });
}

// Indices switch and are never mixed. The loop stops at the first key past the frame, so the keys
// must be in ascending order: with 2 at frame 0 and 5 at frame 30, frame 29.9 gives 2 and frame 30
// gives 5.
int32_t EvaluateMotionTextureKeys(const std::vector<STextureKey>& keys, float frame) {
    if (keys.empty()) return 0;
    int32_t index = keys.front().value;
    for (const STextureKey& key : keys) {
        if (static_cast<float>(key.frame) > frame) break;
        index = key.value;
    }
    return index;
}

// The owner state points at this object's own matrix list, and the meshes later refer to that
// owner state. A copied or moved object would leave those links on the old one, which is why the
// class forbids copying.
CMotionObject::CMotionObject() {
    m_owner.depthPrePass = true;
    m_owner.matrices = &m_matrices;
}

CMotionObject::~CMotionObject() { Reset(); }

void CMotionObject::Reset() {
    m_normalLines.Release();
    m_boneMarkers.Clear();
    m_boneMarkers.ClearMatrices();
    m_matrices.Resize(0);
    m_offsetMatrices.clear();
    // The meshes refer to draw groups and materials of the mesh list and to records of the model,
    // so they go before both are released.
    m_meshSet.Clear();
    m_meshList.Reset();
    m_bounds = CSphereVolume();
    m_boneMarkerOption = m_vertexNormalOption = false;
    m_model.Reset();
    m_uploaded = false;
}

// Everything starts from Reset, and a failure returns before m_model is set. Upload refuses an
// object without a model, so one that failed halfway can't reach the draw list.
bool CMotionObject::Build(const common::CInterfacePtr<CPolyData>& model, bool boneMarkers, bool vertexNormals,
                          CResourceManager& manager, CSurfaceTextureCache& surfaceTextures) {
    Reset();
    if (model.IsNull()) return false;
    // Motion objects of one model share its skinned list; its buffers are made once.
    m_meshList = manager.GetConstMeshList(*model.Get(), true, surfaceTextures);
    if (m_meshList.IsNull()) return false;
    if (!m_meshSet.Build(*model.Get(), m_owner, *m_meshList.Get())) return false;
    const std::vector<SPolyBone>& bones = model->GetBones();
    m_matrices.Resize(static_cast<int32_t>(bones.size()));
    m_offsetMatrices.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        math3d::SMatrix r;
        bones[i].rotation.ToMatrix(r);
        // T(p) × R: the translation row becomes p × R plus R's own.
        const math3d::S3D& p = bones[i].position;
        math3d::SMatrix offset = r;
        // Vectors are rows here, so p is multiplied by the rows of R. For p = (0, 2, 0) and a
        // second row of (-1, 0, 0), the translation becomes (-2, 0, 0) plus R's own.
        for (int c = 0; c < 3; ++c) offset.m[3][c] = p.x * r.m[0][c] + p.y * r.m[1][c] + p.z * r.m[2][c] + r.m[3][c];
        m_offsetMatrices[i] = offset;
    }
    m_model = model;
    m_boneMarkerOption = boneMarkers;
    m_vertexNormalOption = vertexNormals;
    return true;
}

// The uploaded flag is set only after both the shared buffers and the markers succeed; a failed
// call leaves it as it was and can be repeated.
bool CMotionObject::Upload(IGraphEngine* engine) {
    CConstMeshList* list = m_meshList.Get();
    if (!list || m_model.IsNull()) return false;
    if (!list->MakeBuffersOnce(*m_model.Get(), engine)) return false;
    if (!m_boneMarkers.Create(static_cast<int32_t>(m_model->GetBones().size()), engine)) return false;
    m_uploaded = true;
    return true;
}

// Factors stack from instance to object keys to mesh keys: multiply colour and alpha by
// multiplication, add colour by addition. An instance alpha of 0.8, an object key of 0.5 and a
// mesh key of 0.5 give 0.4 for the object and 0.2 for that mesh.
void CMotionObject::SetFrameState(const SMotionFrameState& state) {
    std::array<float, 4> multiplyKey{1.0f, 1.0f, 1.0f, 1.0f}, addKey{0.0f, 0.0f, 0.0f, 0.0f};
    float alphaKey = 1.0f;
    // Null when colour keys are off, which switches off all the colour and alpha lookups below at
    // once. Texture keys are then read through state.motion instead.
    const CMotionData* motion = state.colourKeys ? state.motion : nullptr;
    const float frame = state.frame;
    // The keys hold red, green and blue: the fourth component keeps its base value.
    if (motion && !motion->GetObjectDiffuseKeys().empty()) {
        const math3d::SColorF c = EvaluateMotionColourKeys(motion->GetObjectDiffuseKeys(), frame);
        multiplyKey = {c.r, c.g, c.b, 1.0f};
    }
    if (motion && !motion->GetObjectAmbientKeys().empty()) {
        const math3d::SColorF c = EvaluateMotionColourKeys(motion->GetObjectAmbientKeys(), frame);
        addKey = {c.r, c.g, c.b, 0.0f};
    }
    if (motion && !motion->GetObjectAlphaKeys().empty())
        alphaKey = EvaluateMotionScalarKeys(motion->GetObjectAlphaKeys(), frame);
    m_owner.receivesShadow = state.receivesShadow;
    m_owner.castsShadow = state.castsShadow;
    m_owner.edge = state.edge;

    std::array<float, 4> multiply, add;
    for (size_t i = 0; i < 4; ++i) {
        multiply[i] = state.multiplyColour[i] * multiplyKey[i];
        add[i] = state.addColour[i] + addKey[i];
    }
    const float alpha = state.alpha * alphaKey;
    // Every mesh gets all its values written anew each frame, so a key that applied under an
    // earlier motion leaves nothing behind.
    for (const auto& mesh : m_meshSet.GetMeshes()) {
        mesh->multiplyColour = multiply;
        mesh->addColour = add;
        mesh->alpha = alpha;
        mesh->extraValue = state.extraValue;
        mesh->textureIndex = 0;
        if (!state.colourKeys && state.motion)
            if (const auto* keys = FindMeshKeys(state.motion->GetMeshTextureKeys(), mesh->name))
                mesh->textureIndex = EvaluateMotionTextureKeys(*keys, frame);
        if (!motion) continue;
        if (const auto* keys = FindMeshKeys(motion->GetMeshDiffuseKeys(), mesh->name)) {
            const math3d::SColorF c = EvaluateMotionColourKeys(*keys, frame);
            mesh->multiplyColour = {multiply[0] * c.r, multiply[1] * c.g, multiply[2] * c.b, multiply[3]};
        }
        if (const auto* keys = FindMeshKeys(motion->GetMeshAmbientKeys(), mesh->name)) {
            const math3d::SColorF c = EvaluateMotionColourKeys(*keys, frame);
            mesh->addColour = {add[0] + c.r, add[1] + c.g, add[2] + c.b, add[3]};
        }
        if (const auto* keys = FindMeshKeys(motion->GetMeshAlphaKeys(), mesh->name))
            mesh->alpha = EvaluateMotionScalarKeys(*keys, frame) * alpha;
        if (const auto* keys = FindMeshKeys(motion->GetMeshTextureKeys(), mesh->name))
            mesh->textureIndex = EvaluateMotionTextureKeys(*keys, frame);
    }
}

void CMotionObject::ComputeBounds(float margin, const std::vector<math3d::SMatrix>& pose) {
    const math3d::SMatrix& w = m_owner.world;
    float s = 0.0f;
    // The longest of the three world rows is the largest axis scale; using it keeps the radius
    // large enough under uneven scaling.
    for (int row = 0; row < 3; ++row)
        s = std::max(s, std::sqrt(w.m[row][0] * w.m[row][0] + w.m[row][1] * w.m[row][1] + w.m[row][2] * w.m[row][2]));
    const float scale = m_model->GetScale();
    // Without bones the sphere sits at the world position and takes the model's own radius.
    if (pose.empty()) {
        m_bounds = CSphereVolume(w.m[3][0], w.m[3][1], w.m[3][2], (m_model->GetBoundingRadius() + margin) * scale * s);
        return;
    }
    math3d::S3D lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (const math3d::SMatrix& m : pose) {
        lo = {std::min(lo.x, m.m[3][0] - margin), std::min(lo.y, m.m[3][1] - margin),
              std::min(lo.z, m.m[3][2] - margin)};
        hi = {std::max(hi.x, m.m[3][0] + margin), std::max(hi.y, m.m[3][1] + margin),
              std::max(hi.z, m.m[3][2] + margin)};
    }
    // The margin widens the box equally on both sides, so it doesn't shift the centre; the radius
    // adds it separately. Bones at x = 0 and 10 with margin 2 give centre 5 and radius 7, or 14
    // when the world matrix doubles sizes and the model scale is 1.
    const math3d::S3D c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    float r = 0.0f;
    for (const math3d::SMatrix& m : pose) {
        const float dx = m.m[3][0] - c.x, dy = m.m[3][1] - c.y, dz = m.m[3][2] - c.z;
        r = std::max(r, std::sqrt(dx * dx + dy * dy + dz * dz) + margin);
    }
    const math3d::S3D centre = c.TransformCoord(w);
    m_bounds = CSphereVolume(centre.x, centre.y, centre.z, scale * r * s);
}

bool CMotionObject::UpdateFrame(const std::vector<math3d::SMatrix>& pose, const math3d::SMatrix& world,
                                const math3d::SMatrix& view, int32_t elapsedMs, float margin, IGraphEngine* engine) {
    // Not being uploaded yet counts as success, because the caller reports false as an error.
    if (!m_uploaded) return true;
    m_meshSet.AdvanceScroll(elapsedMs);
    const size_t bones = m_matrices.Matrices().size();
    const bool poseFits = pose.size() == bones;
    if (poseFits) {
        if (m_offsetMatrices.size() == bones) {
            for (size_t i = 0; i < bones; ++i) math3d::SMatrix::Multiply(m_matrices[i], m_offsetMatrices[i], pose[i]);
        } else {
            m_matrices.SetAllIdentity();
        }
    }
    m_owner.world = world;
    math3d::SMatrix worldView;
    math3d::SMatrix::Multiply(worldView, world, view);
    // The view-space z of the object's origin; the whole object is sorted by this one value.
    m_depth = worldView.m[3][2];
    // Fitted only for shadow casters. The pose is used here even when its size doesn't match the
    // bones.
    if (m_owner.castsShadow && m_model.IsValid())
        ComputeBounds(margin, pose);
    else
        m_bounds = CSphereVolume();

    if (m_boneMarkerOption && poseFits) {
        // Each skinning matrix is offset × pose, so putting the inverse offset in front leaves the
        // pose matrix, which is where the bone itself stands.
        std::vector<math3d::SMatrix> placed = m_matrices.Matrices();
        for (size_t i = 0; i < placed.size() && i < m_offsetMatrices.size(); ++i) {
            math3d::SMatrix inverse;
            m_offsetMatrices[i].Inverse(inverse);
            math3d::SMatrix::Multiply(placed[i], inverse, m_matrices[i]);
        }
        m_boneMarkers.Place(placed, m_model.Get(), world);
    } else {
        m_boneMarkers.Place({}, m_model.Get(), world);
    }
    // Must follow the skinning update above, since the lines are built from the matrices of this
    // frame.
    if (m_vertexNormalOption && poseFits && m_model.IsValid())
        return m_normalLines.SetPointLines(world, m_matrices, *m_model.Get(), engine);
    return true;
}

void CMotionObject::AddToDrawList(CDrawList& list) {
    const CConstMeshList* meshList = m_meshList.Get();
    if (!m_uploaded || !meshList || !meshList->IsVertexBufferReady()) return;
    // One material that isn't ready holds back the whole object; null entries are passed over.
    for (const auto& [key, material] : meshList->GetDrawMaterials())
        if (material && !material->IsReady()) return;
    // The list takes a plain pointer, so this object must stay alive until the list has been
    // drawn.
    list.objects.push_back(this);
}

bool CMotionObject::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    // True means nothing failed, so a pass without work also returns true.
    if (pass < kPassOpaque || pass > kPassOverlay) return true;
    if (pass == kPassOverlay) {
        if (engine) engine->SetBlendMode(0);
        return m_boneMarkers.Draw(context, engine);
    }
    if (!m_meshSet.DrawsInPass(pass)) return true;
    if (engine) engine->SetBlendMode(0);
    CConstMeshList* list = m_meshList.Get();
    // All meshes draw from the one shared list, so its buffers are bound once before them.
    if (!list || !list->GetBuffers().Bind()) return false;
    if (!m_meshSet.DrawAll(pass, context, engine)) return false;
    if (pass == kPassOpaque && m_vertexNormalOption && m_normalLines.GetLineCount() > 0)
        return m_normalLines.Draw(kPassOpaque, context, engine);
    return true;
}

bool CMotionObject::DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) {
    return m_meshSet.DrawShadowAll(shadowMap, engine);
}

// A single translucent mesh makes the whole object translucent, because it is listed as one entry.
// An instance alpha of 0.5 is enough.
bool CMotionObject::IsTranslucent() const {
    const auto& meshes = m_meshSet.GetMeshes();
    return std::any_of(meshes.begin(), meshes.end(), [](const auto& mesh) { return mesh->IsTranslucent(); });
}

// The first non-zero key among the meshes stands for the object; zero means that none has one.
uintptr_t CMotionObject::GetSortKey(int32_t which) const {
    for (const auto& mesh : m_meshSet.GetMeshes())
        if (const uintptr_t key = mesh->GetSortKey(which)) return key;
    return 0;
}

const CSphereVolume* CMotionObjectShadowSphere::GetBoundingSphere() const {
    // Static, so the returned pointer stays valid after the call.
    static const CSphereVolume zero;
    return &zero;
}

}  // namespace plovengine
