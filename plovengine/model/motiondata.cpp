/*
 * Reads a motion file into one key track per bone and turns a time into a pose, or two motions and
 * a weight into bone matrices. Loading parses the whole image first, then resolves parent ids to
 * track indices and cuts loops, and last adds the optional colour, alpha and texture keys from the
 * EX tree. Poses and matrices are in track order, so a track's index identifies its bone
 * throughout. The reference class guards its motion pointer and name with a lock, and its readers
 * copy the pointer out before using the motion.
 */
#include "plovengine/model/motiondata.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_map>

#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

// Seven floats are read from a record and 16 bytes skipped: 7 x 4 + 16 = 44.
constexpr uint32_t kFrameRecordSize = 44;
// Name NUL, id, parent id: the least a track takes besides its frames.
constexpr uint64_t kTrackHeadSize = 9;

}  // namespace

bool CMotionFileReader::Read(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, size);
    std::string magic;
    int32_t version = 0, frames = 0, bones = 0;
    if (!reader.ReadString(magic) || magic != "MOT" || !reader.ReadInt32(version) || version != 0) return false;
    if (!reader.ReadInt32(frames) || !reader.ReadInt32(bones) || frames < 0 || bones < 0) return false;
    // Every track needs its head and F frame records: checked without forming the product before
    // the tracks are sized, so a huge count in a short file allocates nothing.
    const uint64_t perTrack = kTrackHeadSize + uint64_t{kFrameRecordSize} * static_cast<uint64_t>(frames);
    // With 2 frames a track takes at least 9 + 2 x 44 = 97 bytes, so 10 tracks need 970 bytes left
    // in the image.
    if (bones > kMaxTracks || !reader.HasRoomFor(static_cast<uint64_t>(bones), perTrack)) return false;
    m_frameCount = frames;
    m_tracks.assign(static_cast<size_t>(bones), SMotionTrack());
    for (SMotionTrack& track : m_tracks) {
        if (!reader.ReadString(track.boneName) || !reader.ReadInt32(track.boneId) || !reader.ReadInt32(track.parentId))
            return false;
        // The check above counted every name as empty, so longer names can still leave too little
        // for the frames. Passing here also means the float reads below cannot run short, which is
        // why their results are not tested.
        if (reader.GetRemaining() < uint64_t{kFrameRecordSize} * static_cast<uint64_t>(frames)) return false;
        track.keys.resize(static_cast<size_t>(frames));
        for (SMotionKey& key : track.keys) {
            float v[7];
            for (float& f : v) reader.ReadFloat(f);
            reader.Skip(16);
            // The record holds the position, then the quaternion with w first: v[3] is w and v[4]
            // to v[6] are x, y and z.
            key.position = {v[0] * kPositionScale, v[1] * kPositionScale, v[2] * kPositionScale};
            key.rotation.x = v[4];
            key.rotation.y = v[5];
            key.rotation.z = v[6];
            key.rotation.w = v[3];
        }
    }
    return true;
}

// ---- CMotionData ---------------------------------------------------------------------------

void CMotionData::ClearExtraData() {
    m_objectDiffuse.clear();
    m_objectAmbient.clear();
    m_objectAlpha.clear();
    m_meshDiffuse.clear();
    m_meshAmbient.clear();
    m_meshAlpha.clear();
    m_meshTexture.clear();
}

bool CMotionData::Load(const uint8_t* data, size_t size, IEXTreeReader* exTree) {
    m_frameCount = 0;
    m_tracks.clear();
    ClearExtraData();
    try {
        // A file that does not parse leaves the motion empty, because LoadFile takes over the
        // tracks only after the whole image has been read.
        if (!LoadFile(data, size)) return false;
    } catch (const std::bad_alloc&) {
        // Memory can run out after the tracks were taken over, while parents are being linked, so
        // the count and tracks are dropped together. The swap also gives the storage back, which
        // clear() would keep.
        m_frameCount = 0;
        std::vector<SMotionTrack>().swap(m_tracks);
        return false;
    }
    // The result is ignored on purpose of the flow: a motion without usable extra data still loads
    // with its tracks.
    ReadExtraData(exTree);
    return true;
}

bool CMotionData::LoadFile(const uint8_t* data, size_t size) {
    CMotionFileReader file;
    if (!file.Read(data, size)) return false;
    m_frameCount = file.GetFrameCount();
    m_tracks = std::move(file.GetTracks());
    const int32_t n = static_cast<int32_t>(m_tracks.size());
    // The first track of each id, found once: a search per track would be quadratic in the count.
    std::unordered_map<int32_t, int32_t> firstOfId;
    firstOfId.reserve(m_tracks.size());
    // try_emplace keeps the entry already there, so with ids 5, 7, 5 the id 5 stands for track 0.
    for (int32_t i = 0; i < n; ++i) firstOfId.try_emplace(m_tracks[static_cast<size_t>(i)].boneId, i);
    for (SMotionTrack& track : m_tracks) {
        track.parentIndex = -1;
        // An id of -1 means no parent, even if some track carries that id. A parent id that no
        // track has leaves the track a root as well.
        if (track.parentId == -1) continue;
        const auto found = firstOfId.find(track.parentId);
        if (found != firstOfId.end()) track.parentIndex = found->second;
    }
    // A bone that is its own ancestor would send the world-matrix walk round for ever: the link
    // that closes a loop is cut, making that bone a root.
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);  // 0 unseen, 1 on the current path, 2 done
    std::vector<int32_t> path;
    for (int32_t start = 0; start < n; ++start) {
        path.clear();
        int32_t i = start;
        // Climbs from start until it meets a root, a finished track or one on this same path. Each
        // track is walked once over all starts, so the cost stays linear in the count.
        while (i >= 0 && state[static_cast<size_t>(i)] == 0) {
            state[static_cast<size_t>(i)] = 1;
            path.push_back(i);
            i = m_tracks[static_cast<size_t>(i)].parentIndex;
        }
        // Only meeting the current path closes a loop; a finished track leads into a chain already
        // checked. With parents 0 to 2, 2 to 1 and 1 to 0, the path is 0, 2, 1 and the next track
        // is 0 again, so track 1 loses its parent and becomes the root of the other two. A track
        // that is its own parent is cut the same way.
        if (i >= 0 && state[static_cast<size_t>(i)] == 1) m_tracks[static_cast<size_t>(path.back())].parentIndex = -1;
        for (int32_t p : path) state[static_cast<size_t>(p)] = 2;
    }
    return true;
}

bool CMotionData::ReloadExtraData(IEXTreeReader* exTree) {
    // The old keys go even when there is no tree to read; the tracks are not touched.
    ClearExtraData();
    return ReadExtraData(exTree);
}

namespace {

// Takes the first three columns of row 0; the fourth component is fixed at 0, as alpha has keys of
// its own.
SVector4 ColourOf(IEXArrayReader* array) {
    common::CEXArrayReader a(array);
    return {a.GetFloat(0, 0), a.GetFloat(1, 0), a.GetFloat(2, 0), 0.0f};
}

template <class K>
void SortKeys(std::vector<K>& keys) {
    // The sort is stable, so keys with the same frame keep the order in which they were read.
    std::stable_sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.frame < b.frame; });
}

std::string ValueName(IEXTreeReader* tree, int32_t index) {
    common::CStringWrapper name;
    tree->GetValueName(&name, index);
    return name.Text();
}

}  // namespace

bool CMotionData::ReadExtraData(IEXTreeReader* exTree) {
    if (!exTree) return false;
    const std::string& resource = GetName();
    const size_t slash = resource.rfind('/');
    // The tree is looked up by the part after the last slash: "knight/walk" looks for "walk".
    const std::string motion = slash == std::string::npos ? resource : resource.substr(slash + 1);
    IEXTreeReader* root = exTree->GetTree((common::Cp932("モーション追加データ.") + motion).c_str());
    bool ok = true;
    // A motion with no entry in the tree simply has no extra keys; that counts as success.
    if (root) {
        static const std::string kObjectDiffuse = common::Cp932("オブジェクトディフューズ乗算カラー");
        static const std::string kObjectAmbient = common::Cp932("オブジェクトアンビエント加算カラー");
        static const std::string kObjectAlpha = common::Cp932("オブジェクトアルファ乗算カラー");
        static const std::string kMeshDiffuse = common::Cp932("メッシュディフューズ乗算カラー");
        static const std::string kMeshAmbient = common::Cp932("メッシュアンビエント加算カラー");
        static const std::string kMeshAlpha = common::Cp932("メッシュアルファ乗算カラー");
        static const std::string kMeshTexture = common::Cp932("メッシュテクスチャアニメーション");
        const int32_t count = root->CountTrees();
        for (int32_t t = 0; t < count && ok; ++t) {
            common::CStringWrapper treeName;
            root->GetTreeName(&treeName, t);
            int32_t frame = 0;
            // Each subtree is named by its frame number. Leading digits are enough ("12a" gives
            // 12), but a name that does not start with a number is reported and ends the reading.
            if (std::sscanf(treeName.Text().c_str(), "%d", &frame) != 1) {
                ok = ReportError(common::Cp932("フレーム番号の解析に失敗しました"));
                break;
            }
            IEXTreeReader* key = root->GetTree(treeName.Text().c_str());
            if (!key) continue;
            if (IEXArrayReader* a = key->GetArray(kObjectDiffuse.c_str()))
                m_objectDiffuse.push_back({frame, 1, ColourOf(a)});
            if (IEXArrayReader* a = key->GetArray(kObjectAmbient.c_str()))
                m_objectAmbient.push_back({frame, 1, ColourOf(a)});
            // Existence is asked first, because the default of 0 would otherwise turn a missing
            // alpha into a key of 0.
            if (key->Exists(kObjectAlpha.c_str()))
                m_objectAlpha.push_back({frame, 1, key->GetFloat(kObjectAlpha.c_str(), 0)});
            // Each value in the subtree is named after a mesh, and that name picks the key list;
            // the list is created at the mesh's first key.
            auto meshColours = [&](const std::string& name, MeshKeyMap<SColorKey>& map) {
                IEXTreeReader* sub = key->GetTree(name.c_str());
                if (!sub) return;
                const int32_t values = sub->CountValues();
                for (int32_t v = 0; v < values; ++v) {
                    const std::string mesh = ValueName(sub, v);
                    map[mesh].push_back({frame, 1, ColourOf(sub->GetArray(mesh.c_str()))});
                }
            };
            meshColours(kMeshDiffuse, m_meshDiffuse);
            meshColours(kMeshAmbient, m_meshAmbient);
            if (IEXTreeReader* sub = key->GetTree(kMeshAlpha.c_str())) {
                const int32_t values = sub->CountValues();
                for (int32_t v = 0; v < values; ++v) {
                    const std::string mesh = ValueName(sub, v);
                    m_meshAlpha[mesh].push_back({frame, 1, sub->GetFloat(mesh.c_str(), 0)});
                }
            }
            if (IEXTreeReader* sub = key->GetTree(kMeshTexture.c_str())) {
                const int32_t values = sub->CountValues();
                for (int32_t v = 0; v < values; ++v) {
                    const std::string mesh = ValueName(sub, v);
                    m_meshTexture[mesh].push_back({frame, 0, sub->GetInt(mesh.c_str(), 0)});
                }
            }
        }
    }
    if (!ok) return false;
    // Subtrees are visited in tree order, which need not be frame order, so the lists are sorted
    // once all keys are in.
    SortKeys(m_objectDiffuse);
    SortKeys(m_objectAmbient);
    SortKeys(m_objectAlpha);
    for (auto& [mesh, keys] : m_meshDiffuse) SortKeys(keys);
    for (auto& [mesh, keys] : m_meshAmbient) SortKeys(keys);
    for (auto& [mesh, keys] : m_meshAlpha) SortKeys(keys);
    for (auto& [mesh, keys] : m_meshTexture) SortKeys(keys);
    return true;
}

namespace {

// Frame indices and the fraction for a time; false when the motion has no frames.
bool FrameSpan(int32_t frames, float t, int32_t& i0, int32_t& i1, float& u) {
    if (frames <= 0) return false;
    // The bound stays inside the int32_t range, so the conversion below is defined even for huge
    // or infinite times.
    const float clamped = std::clamp(t, -2.0e9f, 2.0e9f);  // NaN stays NaN and truncates below
    int32_t i = clamped == clamped ? static_cast<int32_t>(clamped) : 0;
    i0 = std::clamp(i, 0, frames - 1);
    i1 = std::clamp(i0 + 1, 0, frames - 1);
    // With 10 frames, t = 3.25 gives frames 3 and 4 with u = 0.25. At t = 12 both indices are 9
    // and u is 3, which does no harm to the position since the two keys are the same.
    u = t - static_cast<float>(i0);
    return true;
}

// u = 0 gives a and u = 1 gives b. Positions are mixed linearly (2 towards 6 at 0.25 is 3),
// rotations by spherical interpolation.
SMotionKey Mix(const SMotionKey& a, const SMotionKey& b, float u) {
    SMotionKey out;
    out.position = {a.position.x + (b.position.x - a.position.x) * u, a.position.y + (b.position.y - a.position.y) * u,
                    a.position.z + (b.position.z - a.position.z) * u};
    a.rotation.Slerp(b.rotation, u, out.rotation);
    return out;
}

SMotionKey TrackPose(const SMotionTrack& track, int32_t i0, int32_t i1, float u) {
    // i1 is never below i0, so this one test covers both keys. A track too short for them gives a
    // default key.
    if (static_cast<size_t>(i1) >= track.keys.size()) return {};
    return Mix(track.keys[static_cast<size_t>(i0)], track.keys[static_cast<size_t>(i1)], u);
}

}  // namespace

std::vector<SMotionKey> CMotionData::GetPose(float frameTime) const {
    std::vector<SMotionKey> pose(m_tracks.size());
    // Times up to and including zero take the first key as it stands, so nothing is extrapolated
    // before the start.
    if (frameTime <= 0) {
        for (size_t k = 0; k < m_tracks.size(); ++k)
            if (!m_tracks[k].keys.empty()) pose[k] = m_tracks[k].keys.front();
        return pose;
    }
    int32_t i0 = 0, i1 = 0;
    float u = 0;
    if (!FrameSpan(m_frameCount, frameTime, i0, i1, u)) return pose;
    for (size_t k = 0; k < m_tracks.size(); ++k) pose[k] = TrackPose(m_tracks[k], i0, i1, u);
    return pose;
}

void CMotionData::ComputeBlendedMatrices(const CMotionData& a, float frameA, const CMotionData& b, float frameB,
                                         float blend, std::vector<math3d::SMatrix>& out) {
    // The first motion supplies the track count and the parents. Tracks are paired by index, not
    // by bone name, so both motions are expected to list their bones in the same order.
    const size_t n = a.m_tracks.size();
    out.assign(n, math3d::SMatrix());
    int32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    float ua = 0, ub = 0;
    const bool hasA = FrameSpan(a.m_frameCount, frameA, a0, a1, ua);
    const bool hasB = FrameSpan(b.m_frameCount, frameB, b0, b1, ub);
    std::vector<math3d::SMatrix> local(n);
    for (size_t k = 0; k < n; ++k) {
        const SMotionKey pa = hasA ? TrackPose(a.m_tracks[k], a0, a1, ua) : SMotionKey();
        SMotionKey pose = pa;
        if (k < b.m_tracks.size()) {
            const SMotionKey pb = hasB ? TrackPose(b.m_tracks[k], b0, b1, ub) : SMotionKey();
            // The mix is made on poses relative to the parent, before any chaining, so a child
            // follows its parent's blended matrix. Tracks the second motion lacks keep the first
            // one's pose.
            pose = Mix(pa, pb, blend);
        }
        local[k] = math3d::MakeMatrixFromQuaternionAndPosition(pose.rotation, pose.position);
    }
    // W(k) = local(k) x W(parent), each W made once, parents first: walking every chain to its root
    // would cost the chain's depth per track. Chains were cut where they looped when the motion was
    // read; a track met again on its own walk is taken as a root all the same.
    std::vector<uint8_t> state(n, 0);  // 0 not made, 1 on the current walk, 2 made
    std::vector<size_t> walk;
    const auto parentOf = [&](size_t k) { return a.m_tracks[k].parentIndex; };
    for (size_t k = 0; k < n; ++k) {
        // Collects the track and its ancestors up to the first one already made. For a chain 3, 1,
        // 0 the walk holds 3, 1, 0 and is emptied from the back, so 0 is made first, then 1, then
        // 3.
        for (int32_t i = static_cast<int32_t>(k);
             i >= 0 && static_cast<size_t>(i) < n && state[static_cast<size_t>(i)] == 0;
             i = parentOf(static_cast<size_t>(i))) {
            state[static_cast<size_t>(i)] = 1;
            walk.push_back(static_cast<size_t>(i));
        }
        while (!walk.empty()) {
            const size_t j = walk.back();
            walk.pop_back();
            const int32_t p = parentOf(j);
            // State 2 is required because a parent still on the walk has no finished matrix in out
            // yet.
            if (p >= 0 && static_cast<size_t>(p) < n && state[static_cast<size_t>(p)] == 2)
                math3d::SMatrix::Multiply(out[j], local[j], out[static_cast<size_t>(p)]);
            else
                out[j] = local[j];
            state[j] = 2;
        }
    }
}

// ---- CMotionDataRef ------------------------------------------------------------------------

bool CMotionDataRef::Load(CResourceManager& manager, const std::string& modelName, const std::string& motionName) {
    // The old motion is let go first, so a failed load leaves the reference empty rather than on
    // its previous motion.
    Clear();
    if (motionName.empty()) return true;
    // Fetched before the lock is taken, so readers are not kept waiting while the manager works.
    common::CInterfacePtr<CMotionData> motion = manager.GetMotionData(modelName, motionName);
    if (motion.IsNull()) return false;
    std::unique_lock lock(m_lock);
    m_motion = std::move(motion);
    m_name = motionName;
    return true;
}

void CMotionDataRef::Clear() {
    // Declared outside the locked block so that the old motion is released after the lock is, and
    // its cleanup never runs under it.
    common::CInterfacePtr<CMotionData> old;
    {
        std::unique_lock lock(m_lock);
        old = std::move(m_motion);
        m_motion.Reset();
        m_name.clear();
    }
}

std::vector<SMotionKey> CMotionDataRef::GetPose(float frameTime) const {
    // The lock is held only while Get copies the pointer, not while the keys are mixed.
    common::CInterfacePtr<CMotionData> motion = Get();
    return motion.IsValid() ? motion->GetPose(frameTime) : std::vector<SMotionKey>();
}

int32_t CMotionDataRef::FindBoneIndex(const std::string& name) const {
    common::CInterfacePtr<CMotionData> motion = Get();
    if (motion.IsNull()) return -1;
    const auto& tracks = motion->GetTracks();
    // The first track with the name wins; its index is also the bone's place in the result of
    // GetPose.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].boneName == name) return static_cast<int32_t>(i);
    return -1;
}

common::CInterfacePtr<CMotionData> CMotionDataRef::Get() const {
    std::shared_lock lock(m_lock);
    return m_motion;
}

std::string CMotionDataRef::GetName() const {
    std::shared_lock lock(m_lock);
    // Returned as a copy, since the member may change as soon as the lock is gone.
    return m_name;
}

// ---- Motion entries ------------------------------------------------------------------------

void AppendMotionEntry(MotionEntryList& list, const std::string& label, const std::string& motionName, float frameStart,
                       float frameEnd, float loopStart, float loopEnd) {
    // Labels are not checked for duplicates: a repeated label does not replace the earlier entry,
    // which the searches below go on finding.
    list.push_back({label, motionName, frameStart, frameEnd, loopStart, loopEnd});
}

const SPolyMotionEntry* FindMotionEntryByLabel(const MotionEntryList& list, const std::string& label) {
    for (const SPolyMotionEntry& e : list)
        if (e.label == label) return &e;
    return nullptr;
}

const SPolyMotionEntry* FindMotionEntryByMotionName(const MotionEntryList& list, const std::string& name) {
    // Several entries may play the same motion over different frame ranges; the earliest added is
    // returned.
    for (const SPolyMotionEntry& e : list)
        if (e.motionName == name) return &e;
    return nullptr;
}

}  // namespace plovengine
