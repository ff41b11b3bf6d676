// Motions: key-framed bone tracks read from ".mot" files, the per-frame colour, alpha and texture
// keys of the motion extra data from the model's EX tree, pose queries, the motion slot of an
// instance and a model's named motion entries.
//
// MOT file, little-endian: "MOT" and a NUL, int32 version 0, int32 frame count F, int32 bone count
// B, then B tracks: NUL-ended name, int32 id, int32 parent id, F frame records of 44 bytes
// (position x, y, z; rotation w, x, y, z; 16 bytes not read). Positions are scaled by 0.0254.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "plovengine/resource/lightparam.h"
#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CResourceManager;

// Frame-keyed values of the extra data (also the particles'): kinds 1 and 2 interpolate linearly
// toward the next key, every other kind holds its value.
struct SColorKey {
    int32_t frame = 0;
    int32_t kind = 0;
    SVector4 value;
};
struct SScalarKey {
    int32_t frame = 0;
    int32_t kind = 0;
    float value = 0;
};
struct STextureKey {
    int32_t frame = 0;
    int32_t kind = 0;
    int32_t value = 0;
};

struct SMotionKey {
    math3d::SQuaternion rotation;  // identity by default
    math3d::S3D position;
};

struct SMotionTrack {
    std::string boneName;
    int32_t boneId = -1;
    int32_t parentId = -1;
    int32_t parentIndex = -1;
    std::vector<SMotionKey> keys;
};

// The temporary parse result of one file image.
class CMotionFileReader {
public:
    static constexpr float kPositionScale = 0.0254f;
    // A track costs about eight times its smallest stored size (name, id and parent id) once
    // read: bone counts above this are refused before anything is sized.
    static constexpr int32_t kMaxTracks = 1 << 20;
    // False for another magic, a version other than 0, a negative frame or bone count, more than
    // kMaxTracks bones, or data too short for what the counts promise (checked before anything is
    // sized).
    bool Read(const uint8_t* data, size_t size);

    int32_t GetFrameCount() const { return m_frameCount; }
    std::vector<SMotionTrack>& GetTracks() { return m_tracks; }

private:
    int32_t m_frameCount = 0;
    std::vector<SMotionTrack> m_tracks;
};

class CMotionData : public CResourceCacheObject<CMotionData> {
public:
    template <class K>
    using MeshKeyMap = std::unordered_map<std::string, std::vector<K>>;

    CMotionData(std::string name, CResourceCache<CMotionData>* cache) : CResourceCacheObject(std::move(name), cache) {}

    // The file, then the extra data of the model's tree (may be null). The result is the file's:
    // extra data that does not read leaves the motion loaded. Memory that cannot be had fails the
    // load like a damaged file.
    bool Load(const uint8_t* data, size_t size, IEXTreeReader* exTree);
    // Empties the seven extra-data lists and reads them again.
    bool ReloadExtraData(IEXTreeReader* exTree);

    // One key per track. At or below 0 the first keys; above the last frame the last keys. A motion
    // without frames gives default keys at any time.
    std::vector<SMotionKey> GetPose(float frameTime) const;
    // World bone matrices of a blend of A at frameA and B at frameB (B addressed by A's track
    // indices; tracks B lacks take A's pose alone), one per track of A.
    static void ComputeBlendedMatrices(const CMotionData& a, float frameA, const CMotionData& b, float frameB,
                                       float blend, std::vector<math3d::SMatrix>& out);

    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetTrackCount() const { return static_cast<int32_t>(m_tracks.size()); }
    const std::vector<SMotionTrack>& GetTracks() const { return m_tracks; }
    const std::vector<SColorKey>& GetObjectDiffuseKeys() const { return m_objectDiffuse; }
    const std::vector<SColorKey>& GetObjectAmbientKeys() const { return m_objectAmbient; }
    const std::vector<SScalarKey>& GetObjectAlphaKeys() const { return m_objectAlpha; }
    const MeshKeyMap<SColorKey>& GetMeshDiffuseKeys() const { return m_meshDiffuse; }
    const MeshKeyMap<SColorKey>& GetMeshAmbientKeys() const { return m_meshAmbient; }
    const MeshKeyMap<SScalarKey>& GetMeshAlphaKeys() const { return m_meshAlpha; }
    const MeshKeyMap<STextureKey>& GetMeshTextureKeys() const { return m_meshTexture; }

protected:
    ~CMotionData() override = default;

private:
    // The file's tracks with their parents resolved and loops cut.
    bool LoadFile(const uint8_t* data, size_t size);
    bool ReadExtraData(IEXTreeReader* exTree);
    void ClearExtraData();

    int32_t m_frameCount = 0;
    std::vector<SMotionTrack> m_tracks;
    std::vector<SColorKey> m_objectDiffuse;
    std::vector<SColorKey> m_objectAmbient;
    std::vector<SScalarKey> m_objectAlpha;
    MeshKeyMap<SColorKey> m_meshDiffuse;
    MeshKeyMap<SColorKey> m_meshAmbient;
    MeshKeyMap<SScalarKey> m_meshAlpha;
    MeshKeyMap<STextureKey> m_meshTexture;
};

// The motion slot of an instance: empty, or one motion and its name. The pointer is read under a
// shared lock and replaced under an exclusive one.
class CMotionDataRef {
public:
    // Clears the slot; an empty name succeeds with the slot empty; false when the manager has no
    // such motion.
    bool Load(CResourceManager& manager, const std::string& modelName, const std::string& motionName);
    void Clear();
    // Empty without a motion.
    std::vector<SMotionKey> GetPose(float frameTime) const;
    // The first track of that bone name; -1 without a motion or a match.
    int32_t FindBoneIndex(const std::string& name) const;
    common::CInterfacePtr<CMotionData> Get() const;
    std::string GetName() const;

private:
    mutable std::shared_mutex m_lock;
    common::CInterfacePtr<CMotionData> m_motion;
    std::string m_name;
};

// A model's named motion: label and motion name from its EX entry, frame and loop ranges.
struct SPolyMotionEntry {
    std::string label;
    std::string motionName;
    float frameStart = 0, frameEnd = 0, loopStart = 0, loopEnd = 0;
};
using MotionEntryList = std::vector<SPolyMotionEntry>;

void AppendMotionEntry(MotionEntryList& list, const std::string& label, const std::string& motionName, float frameStart,
                       float frameEnd, float loopStart, float loopEnd);
// The first entry whose label (motion name) equals the text exactly; null when none.
const SPolyMotionEntry* FindMotionEntryByLabel(const MotionEntryList& list, const std::string& label);
const SPolyMotionEntry* FindMotionEntryByMotionName(const MotionEntryList& list, const std::string& name);

}  // namespace plovengine
