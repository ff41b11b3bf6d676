// The scene state image, carried by a 3-D layer part inside the parts save image, and the
// scene's suspend and resume. Every count of an image is checked against the bytes left before
// anything is sized, so a damaged image is refused instead of asking for gigabytes; a list that
// comes back shorter than its readers need is filled up with its defaults.
#include <bit>
#include <cmath>
#include <new>

#include "foundation/common/codepage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/scene/scene.h"

namespace plovengine {
namespace {

// LoadStateImage refuses any other number, so a change to the layout below needs a new version or
// a reader for both.
constexpr int32_t kStateVersion = 0;
// An empty instance slot is one stored byte and a pointer in memory, an option key eight bytes and
// a map node: more slots or keys than these are refused (scripts set keys 0 to 2 alone).
constexpr int32_t kMaxInstanceSlots = 1 << 20;
constexpr int32_t kMaxOptionKeys = 1024;

// Six values of four bytes, which ReadTime takes back in the same order.
void WriteTime(fileimage::CFileImageMaker& out, const SAnimationTime& t) {
    out.WriteInt32(t.mode);
    for (float v : {t.frame, t.startFrame, t.endFrame, t.loopStart, t.loopEnd}) out.WriteFloat(v);
}

// Stops at the first value that is missing and leaves t partly filled, so CInstance::Read reads
// into locals and copies them later.
bool ReadTime(fileimage::CFileImageAnalyser& in, SAnimationTime& t) {
    return in.ReadInt32(t.mode) && in.ReadFloat(t.frame) && in.ReadFloat(t.startFrame) && in.ReadFloat(t.endFrame) &&
           in.ReadFloat(t.loopStart) && in.ReadFloat(t.loopEnd);
}

// Laid out like an int list, a count and then four bytes an entry, which lets ReadFloatVector use
// ReadIntVector.
void WriteFloatVector(fileimage::CFileImageMaker& out, const std::vector<float>& values) {
    out.WriteInt32(static_cast<int32_t>(values.size()));
    for (float v : values) out.WriteFloat(v);
}

// The list takes the stored values, then the defaults past them up to the defaults' length.
template <class T>
void FillUp(std::vector<T>& values, const std::vector<T>& defaults) {
    // A stored list of {0.1} with defaults {0, 0.965, 0.975, 1} becomes {0.1, 0.965, 0.975, 1}. A
    // list longer than the defaults keeps its extra entries.
    for (size_t i = values.size(); i < defaults.size(); ++i) values.push_back(defaults[i]);
}

bool ReadFloatVector(fileimage::CFileImageAnalyser& in, std::vector<float>& out, const std::vector<float>& defaults) {
    std::vector<int32_t> bits;
    // The ints are the floats' bit patterns, turned back below without changing a bit. On failure
    // out keeps its old contents.
    if (!ReadIntVector(in, bits)) return false;
    out.clear();
    for (int32_t b : bits) out.push_back(std::bit_cast<float>(b));
    FillUp(out, defaults);
    return true;
}

// A count of records of the given size that the bytes left can hold.
bool ReadCount(fileimage::CFileImageAnalyser& in, size_t recordSize, int32_t& n) {
    // The sign is tested before the cast, which would turn -1 into an enormous count. With 100
    // bytes left and records of 12, a count of 8 passes and 9 is refused. n is overwritten even
    // when the answer is false.
    return in.ReadInt32(n) && n >= 0 && in.HasRoomFor(static_cast<uint64_t>(n), recordSize);
}

}  // namespace

float NormaliseDegrees(float degrees) {
    // fmod keeps the sign of the angle: 750 gives 30, while -30 stays -30 and becomes 330 on the
    // next line.
    float v = std::fmod(degrees, 360.0f);
    if (v < 0.0f) v += 360.0f;
    // A tiny negative angle rounds up to 360 when 360 is added.
    return v >= 360.0f ? 0.0f : v;
}

float SShadowSettings::Split(size_t i) const {
    static const SShadowSettings defaults;
    // With a list of two entries, Split(2) comes from the defaults and gives 0.975; past both
    // lists it is 0.
    if (i < splits.size()) return splits[i];
    return i < defaults.splits.size() ? defaults.splits[i] : 0.0f;
}

float SSceneSettings::Occlusion(size_t i) const {
    // The stored int is read as a bit pattern, not converted: 1065353216 gives 1.0.
    return i < occlusionValues.size() ? std::bit_cast<float>(occlusionValues[i]) : 0.0f;
}

// ---- Instance record

void CInstance::Write(fileimage::CFileImageMaker& out) const {
    // The order and width of the writes in this function are the record's format. CInstance::Read
    // takes them back one for one, so a field added or moved here has to change there as well.
    out.WriteInt32(m_kind);
    out.WriteString(m_name);
    const math3d::S3D p = GetPosition();
    for (float v : {p.x, p.y, p.z, m_rotation.angles[0], m_rotation.angles[1], m_rotation.angles[2], m_scale.x,
                    m_scale.y, m_scale.z})
        out.WriteFloat(v);
    // The count goes first because the list can have any length; Read checks it at 12 bytes a
    // corner, three floats.
    out.WriteInt32(static_cast<int32_t>(m_drawState.billboardCorners.size()));
    for (const auto& corner : m_drawState.billboardCorners)
        for (float v : corner) out.WriteFloat(v);
    out.WriteInt32(static_cast<int32_t>(m_drawState.billboardTexCoords.size()));
    for (const auto& uv : m_drawState.billboardTexCoords)
        for (float v : uv) out.WriteFloat(v);
    for (float v : m_drawState.multiplyColour) out.WriteFloat(v);
    for (float v : m_drawState.addColour) out.WriteFloat(v);
    out.WriteFloat(m_drawState.alpha);
    out.WriteFloat(m_drawState.extraValue);
    out.WriteBool(m_visible);
    out.WriteBool(m_drawState.receivesShadow);
    out.WriteBool(m_drawState.castsShadow);
    // A filler byte that Read skips; leaving it out would shift everything after it.
    out.WriteByte(0);
    WriteIntVector(out, m_drawState.displayFlags);
    out.WriteBool(m_followsSceneSpeed);
    out.WriteFloat(m_reservedValue);
    WriteTime(out, m_motionTime);
    WriteTime(out, m_nextMotionTime);
    // The names the loaded motions carry, not the requested ones: a swap exchanges the motions
    // but not the names. A motion still on its way is not in the image.
    out.WriteString(!m_motionLoading && m_motion ? m_motion->GetName() : std::string());
    out.WriteString(!m_nextMotionLoading && m_nextMotion ? m_nextMotion->GetName() : std::string());
    out.WriteBool(m_blendMotions);
    out.WriteFloat(m_blendRate);
    WriteIntVector(out, m_links);
    out.WriteFloat(m_framesPerSecond);
    out.WriteInt32(m_billboardFrameCount);
    // The flag tells Read whether a light list follows.
    out.WriteBool(m_lightParams != nullptr);
    if (m_lightParams) m_lightParams->Write(out);
    out.WriteInt32(static_cast<int32_t>(m_debugLines.size()));
    for (const SLine& line : m_debugLines) {
        for (float v : {line.start.x, line.start.y, line.start.z}) out.WriteFloat(v);
        // Written as int32_t and read back as uint32_t: the same four bytes, so the colour
        // survives whatever its top bit is.
        out.WriteInt32(static_cast<int32_t>(line.startColour));
        for (float v : {line.end.x, line.end.y, line.end.z}) out.WriteFloat(v);
        out.WriteInt32(static_cast<int32_t>(line.endColour));
    }
    out.WriteFloat(m_shadowRadius);
    // The flag is saved for later loads; Read itself loads at once and puts it back at the end.
    out.WriteBool(m_threadLoading);
    out.WriteBool(m_userFlag);
}

// Most fields go straight into the members, but those that loading the data or motions may
// overwrite wait in locals until the loads are done. A short record returns false with the
// instance partly read.
bool CInstance::Read(fileimage::CFileImageAnalyser& in, CGameTextureCache* textures, CResourceManager* resources) {
    static const SInstanceDrawState defaults;
    int32_t kind = 0;
    std::string name;
    math3d::S3D p;
    if (!in.ReadInt32(kind) || !in.ReadString(name) || !ReadVector3(in, p)) return false;
    SetKind(kind);
    {
        // The position has its own lock, held just for the assignment and not while the image is
        // being read.
        std::lock_guard lock(m_positionLock);
        m_position = p;
    }
    if (!m_rotation.Read(in) || !ReadVector3(in, m_scale)) return false;
    // The matrix is derived from the angles just read, so it would still show the old rotation
    // without this.
    m_rotation.UpdateMatrix();

    int32_t n = 0;
    // Three floats a corner. Once the count has passed, the bytes are known to be there, which is
    // why the reads in the loop are not tested.
    if (!ReadCount(in, 12, n)) return false;
    m_drawState.billboardCorners.assign(static_cast<size_t>(n), {});
    for (auto& corner : m_drawState.billboardCorners)
        for (float& v : corner) in.ReadFloat(v);
    // A shorter saved list gets the default corners for the rest.
    FillUp(m_drawState.billboardCorners, defaults.billboardCorners);
    // Two floats for each texture coordinate.
    if (!ReadCount(in, 8, n)) return false;
    m_drawState.billboardTexCoords.assign(static_cast<size_t>(n), {});
    for (auto& uv : m_drawState.billboardTexCoords)
        for (float& v : uv) in.ReadFloat(v);
    FillUp(m_drawState.billboardTexCoords, defaults.billboardTexCoords);

    for (float& v : m_drawState.multiplyColour)
        if (!in.ReadFloat(v)) return false;
    for (float& v : m_drawState.addColour)
        if (!in.ReadFloat(v)) return false;
    // The one byte skipped is the filler written after the shadow flags.
    if (!in.ReadFloat(m_drawState.alpha) || !in.ReadFloat(m_drawState.extraValue) || !in.ReadBool(m_visible) ||
        !in.ReadBool(m_drawState.receivesShadow) || !in.ReadBool(m_drawState.castsShadow) || !in.Skip(1) ||
        !ReadIntVector(in, m_drawState.displayFlags))
        return false;
    FillUp(m_drawState.displayFlags, defaults.displayFlags);

    // Held back because loading a motion sets its own frame range.
    SAnimationTime motionTime, nextMotionTime;
    std::string motion, nextMotion;
    if (!in.ReadBool(m_followsSceneSpeed) || !in.ReadFloat(m_reservedValue) || !ReadTime(in, motionTime) ||
        !ReadTime(in, nextMotionTime) || !in.ReadString(motion) || !in.ReadString(nextMotion) ||
        !in.ReadBool(m_blendMotions) || !in.ReadFloat(m_blendRate) || !ReadIntVector(in, m_links))
        return false;
    // Links missing from the image become -1, so the list has at least kLinkCount entries.
    FillUp(m_links, std::vector<int32_t>(kLinkCount, -1));
    if (!in.ReadFloat(m_framesPerSecond) || !in.ReadInt32(m_billboardFrameCount)) return false;

    bool hasLights = false;
    if (!in.ReadBool(hasLights)) return false;
    if (hasLights && !EnsureLightParams().Read(in)) return false;
    // The data load below may bring the light file's values; the saved ones win.
    std::unique_ptr<CLightParamList> savedLights;
    // EnsureLightParams has run in this case, so the pointer is not null. A copy is needed because
    // the load may change the list itself.
    if (hasLights) savedLights = std::make_unique<CLightParamList>(*m_lightParams);

    // A line takes 32 bytes: two points of 12 and two colours of 4. The count is checked against
    // that, so the loop reads without testing.
    if (!ReadCount(in, 32, n)) return false;
    m_debugLines.assign(static_cast<size_t>(n), {});
    for (SLine& line : m_debugLines) {
        ReadVector3Unchecked(in, line.start);
        in.ReadUInt32(line.startColour);
        ReadVector3Unchecked(in, line.end);
        in.ReadUInt32(line.endColour);
    }
    float shadowRadius = 0.0f;
    bool threadLoading = false;
    if (!in.ReadFloat(shadowRadius) || !in.ReadBool(threadLoading) || !in.ReadBool(m_userFlag)) return false;

    // The data and the motions load now, in this call, whatever the saved flag says.
    m_threadLoading = false;
    // Data first, since the motions are loaded only for an instance that has some. A failure skips
    // the remaining loads but does not return: the saved times, radius, lights and flag are still
    // put back, and the caller gets false at the end.
    bool loaded = AssignDataName(name, textures, resources);
    if (loaded && !m_name.empty()) {
        if (!motion.empty()) loaded = LoadMotion(motion, resources);
        if (loaded && !nextMotion.empty()) loaded = LoadNextMotion(nextMotion, resources);
    }
    // The loaded motions bring their frame ranges; the saved times win, as do the saved radius
    // and light values.
    m_motionTime = motionTime;
    m_nextMotionTime = nextMotionTime;
    m_shadowRadius = shadowRadius;
    if (savedLights) EnsureLightParams() = *savedLights;
    // Put back after the loads, which had to run with the flag off to finish inside this call.
    m_threadLoading = threadLoading;
    return loaded;
}

// ---- Instance table

void CInstanceTable::Write(fileimage::CFileImageMaker& out) const {
    // Empty slots are counted and written too, so an instance keeps its index. Slots A, empty, B
    // give a count of 3, then 1 and A, 0, then 1 and B.
    out.WriteInt32(GetCount());
    for (const auto& instance : m_instances) {
        out.WriteBool(instance != nullptr);
        if (instance) instance->Write(out);
    }
    out.WriteBool(m_threadLoading);
}

// Slots are read in order and their data is loaded on the way. The first one that fails ends the
// read, and the slots after it are not filled from the image.
bool CInstanceTable::Read(fileimage::CFileImageAnalyser& in, CGameTextureCache* textures, CResourceManager* resources) {
    int32_t n = 0;
    // Every slot takes at least its present byte.
    if (!ReadCount(in, 1, n) || n > kMaxInstanceSlots) return false;
    // Drops instances past the new count and keeps the others, which are then read over in place.
    m_instances.resize(static_cast<size_t>(n));
    for (auto& slot : m_instances) {
        bool present = false;
        if (!in.ReadBool(present)) return false;
        if (!present) {
            slot.reset();
            continue;
        }
        // The table's current thread-loading flag is just a start value here: the instance's Read
        // switches it off for its loads and then takes the saved one.
        if (!slot) slot = std::make_shared<CInstance>(this, m_threadLoading, m_loaderThread, m_collision);
        if (!slot->Read(in, textures, resources)) return false;
    }
    // Read last, after the instances. LoadStateImage then sets the table's flag itself, first to
    // off and at the end to the scene's saved value.
    return in.ReadBool(m_threadLoading);
}

// ---- Scene

void CScene::WriteMembers(fileimage::CFileImageMaker& out) const {
    const SSceneSettings& s = m_settings;
    // The instances lead the image, so ReadMembers has loaded their data before it reaches the
    // camera and the settings.
    m_instances.Write(out);
    for (float v : {m_camera.position.x, m_camera.position.y, m_camera.position.z, m_camera.yaw, m_camera.pitch})
        out.WriteFloat(v);
    out.WriteBool(s.depthOfField);
    for (float v : s.depthOfFieldValues) out.WriteFloat(v);
    const SShadowSettings& shadow = s.shadow;
    out.WriteInt32(shadow.count);
    out.WriteInt32(shadow.fitMethod);
    for (float v : {shadow.lightDirection.x, shadow.lightDirection.y, shadow.lightDirection.z, shadow.depthBias})
        out.WriteFloat(v);
    out.WriteInt32(shadow.sizeLevel);
    WriteFloatVector(out, shadow.margins);
    WriteFloatVector(out, shadow.splits);
    out.WriteFloat(shadow.strength);
    out.WriteFloat(shadow.casterSpread);
    out.WriteInt32(s.lightValue0);
    // Starts at 1 because light value 0 is the int written just before; seven floats follow.
    for (size_t i = 1; i < s.lightValues.size(); ++i) out.WriteFloat(s.lightValues[i]);
    for (float v : s.shadingValues) out.WriteFloat(v);
    // The five inputs are stored, not the matrix, which ReadMembers gets again through Set.
    out.WriteInt32(m_projection.width);
    out.WriteInt32(m_projection.height);
    for (float v : {m_projection.nearZ, m_projection.farZ, m_projection.fieldOfView}) out.WriteFloat(v);
    for (int32_t v : {m_viewRect.position.x, m_viewRect.position.y, m_viewRect.size.width, m_viewRect.size.height})
        out.WriteInt32(v);
    out.WriteInt32(m_drawMode);
    // A count, then eight bytes a key; the three default keys take 28 bytes in all. The map is
    // sorted, so equal settings give equal bytes.
    out.WriteInt32(static_cast<int32_t>(s.optionKeys.size()));
    for (const auto& [key, value] : s.optionKeys) {
        out.WriteInt32(key);
        out.WriteInt32(value);
    }
    // No count is written for these, so changing kOptionValueCount changes the image format.
    for (int32_t v : s.optionValues) out.WriteInt32(v);
    out.WriteInt32(s.scriptValue);
    out.WriteInt32(s.textureReduction);
    out.WriteInt32(s.textureFilter);
    s.lightParams.Write(out);
    WriteIntVector(out, s.occlusionValues);
}

// Reads straight into the members in the order of WriteMembers, so a false return leaves the
// earlier ones changed.
bool CScene::ReadMembers(fileimage::CFileImageAnalyser& in) {
    static const SSceneSettings defaults;
    SSceneSettings& s = m_settings;
    if (!m_instances.Read(in, m_textureCache, m_resourceManager) || !ReadVector3(in, m_camera.position) ||
        !in.ReadFloat(m_camera.yaw) || !in.ReadFloat(m_camera.pitch))
        return false;
    // The image may hold an angle of any size; both are brought into [0, 360) before use.
    m_camera.yaw = NormaliseDegrees(m_camera.yaw);
    m_camera.pitch = NormaliseDegrees(m_camera.pitch);

    // One flag byte and three floats of four make 13, so the reads below cannot run short and are
    // not tested.
    if (in.GetRemaining() < 13) return false;
    in.ReadBool(s.depthOfField);
    for (float& v : s.depthOfFieldValues) in.ReadFloat(v);
    SShadowSettings& shadow = s.shadow;
    if (!in.ReadInt32(shadow.count) || !in.ReadInt32(shadow.fitMethod) || !ReadVector3(in, shadow.lightDirection) ||
        !in.ReadFloat(shadow.depthBias) || !in.ReadInt32(shadow.sizeLevel) ||
        !ReadFloatVector(in, shadow.margins, defaults.shadow.margins) ||
        !ReadFloatVector(in, shadow.splits, defaults.shadow.splits) || !in.ReadFloat(shadow.strength) ||
        !in.ReadFloat(shadow.casterSpread) || !in.ReadInt32(s.lightValue0))
        return false;
    for (size_t i = 1; i < s.lightValues.size(); ++i)
        if (!in.ReadFloat(s.lightValues[i])) return false;
    for (float& v : s.shadingValues)
        if (!in.ReadFloat(v)) return false;

    // Read into locals first, so Set gets the five values together and not a mix of old and new
    // ones.
    int32_t width = 0, height = 0;
    float nearZ = 0, farZ = 0, fieldOfView = 0;
    if (!in.ReadInt32(width) || !in.ReadInt32(height) || !in.ReadFloat(nearZ) || !in.ReadFloat(farZ) ||
        !in.ReadFloat(fieldOfView))
        return false;
    m_projection.Set(width, height, nearZ, farZ, fieldOfView);
    int32_t rect[4];
    for (int32_t& v : rect)
        if (!in.ReadInt32(v)) return false;
    // Position first, then size, as WriteMembers stored them.
    m_viewRect = common::CRect(rect[0], rect[1], rect[2], rect[3]);
    // The renderer follows the mode when the load is done.
    if (!in.ReadInt32(m_drawMode)) return false;

    // Default keys that the image lacks must not survive: with just key 1 stored, OptionKey
    // answers 0 for keys 0 and 2.
    s.optionKeys.clear();
    int32_t n = 0;
    // One test covers both loops below, which read without checks. Three keys need 3 * 8 bytes and
    // the eight option values 32 more, 56 together.
    if (!in.ReadInt32(n) || n < 0 || n > kMaxOptionKeys ||
        in.GetRemaining() < static_cast<size_t>(n) * 8 + 4 * SSceneSettings::kOptionValueCount)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        // The key needs its own statement. In a single assignment C++ evaluates the right side
        // first, so the value would be read before the key. If a key comes twice, the later value
        // stays.
        const int32_t key = in.ReadInt32Unchecked();
        s.optionKeys[key] = in.ReadInt32Unchecked();
    }
    for (int32_t& v : s.optionValues) v = in.ReadInt32Unchecked();
    if (!in.ReadInt32(s.scriptValue) || !in.ReadInt32(s.textureReduction) || !in.ReadInt32(s.textureFilter) ||
        !s.lightParams.Read(in) || !ReadIntVector(in, s.occlusionValues))
        return false;
    // Brings a short list up to its nine default entries.
    FillUp(s.occlusionValues, defaults.occlusionValues);
    return true;
}

void CScene::SaveState(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(kStateVersion);
    WriteMembers(out);
    // The two flags follow the members because LoadStateImage applies them at set points of its
    // own.
    out.WriteBool(GetThreadLoading());
    out.WriteBool(m_suspended);
}

bool CScene::LoadState(fileimage::CFileImageAnalyser& in) {
    // Counts that fit the image can still need far more memory than it has bytes, as an instance
    // slot is a single byte there. Running out anywhere in the load ends here as a plain failure.
    try {
        return LoadStateImage(in);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Members first, then the flags, the renderer and a first view build, and the saved thread-loading
// flag last. The renderer needs the draw mode and the suspended flag, so it cannot be made
// earlier.
bool CScene::LoadStateImage(fileimage::CFileImageAnalyser& in) {
    int32_t version = -1;
    if (!in.ReadInt32(version) || version != kStateVersion) return false;
    if (!ReadMembers(in)) return false;
    bool threadLoading = false;
    if (!in.ReadBool(threadLoading)) return false;
    // Off until the end, whatever the members brought, so that the view build below does its
    // loading in this call.
    m_instances.SetTableThreadLoading(false);
    if (!in.ReadBool(m_suspended)) return false;
    // Made while thread loading is off, so it keeps it off.
    if (!m_suspended && m_drawMode >= 1 && !CreateRenderer()) return false;
    // Makes the next clock step 1, instead of counting the time since the last reading from before
    // the load.
    m_lastTime = 0;
    // Succeeds at once when the scene was saved suspended or has no renderer.
    if (!BuildView()) return false;
    if (m_renderer) m_renderer->SetRestored(true);
    m_instances.SetTableThreadLoading(threadLoading);
    return true;
}

// Nothing to do answers true before the loading test: a defensive call during a load is no failure.
bool CScene::Suspend() {
    if (m_suspended) return true;
    if (IsLoading()) return ReportError(common::Cp932("スレッドローディング中はサスペンドできません"));
    // m_drawMode stays as it is, which is how Resume knows whether to make the renderer again.
    m_renderer.reset();
    m_suspended = true;
    return true;
}

bool CScene::Resume() {
    if (!m_suspended) return true;
    if (IsLoading()) return ReportError(common::Cp932("スレッドローディング中はレジュームできません"));
    // Done while the scene still counts as suspended, so after a failure it stays so and Resume
    // can be called again. With no engine yet this succeeds, and SetGraphicsEngine makes the
    // renderer later.
    if (m_drawMode >= 1 && !CreateRenderer())
        return ReportError(common::Cp932("レジュームでのDirect3Dオブジェクト作成に失敗しました"));
    // Without this the first frame would take the time spent suspended as its step, up to the 100
    // ms limit; now it takes 1.
    m_lastTime = 0;
    m_suspended = false;
    return true;
}

}  // namespace plovengine
