// One flat animation in memory: its header values, main timeline, library (images, sounds,
// sub-timelines, stop motions, emitters) and atlas sprites. Filled once by Read, then shared
// read-only (through std::shared_ptr<const CFlatData>) by the flat engine's cache and every player.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/common/values.h"

namespace partsengine {

// Layer types of a timeline; other values carry no keys.
enum FlatLayerType : int32_t {
    kFlatLayerGraphic = 3,
    kFlatLayerSound = 4,
    kFlatLayerScript = 5,
};

// Library item types; other values are read and ignored.
enum FlatItemType : int32_t {
    kFlatItemImage = 2,
    kFlatItemSound = 4,
    kFlatItemTimeLine = 5,
    kFlatItemStopMotion = 6,
    kFlatItemEmitter = 7,
};

// A copy of the name with every "/" turned into a backslash; the byte after a cp932 lead byte
// (0x81-0x9F, 0xE0-0xEF) is never changed. Look-ups by name normalise the asked name only.
std::string NormalizeFlatName(const std::string& name);

// One graphic key: the placement and look of a layer's item in one frame.
struct CFlatKeyDataGraphic {
    std::string name;  // not stored in the file
    float positionX = 0.0f, positionY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
    int32_t originX = 0, originY = 0;
    uint8_t originMode = 1;
    bool flipTopBottom = false;
    bool flipLeftRight = false;
    int32_t multiplyR = 255, multiplyG = 255, multiplyB = 255;
    int32_t addR = 0, addG = 0, addB = 0;
    uint8_t drawFilter = 0;
    uint8_t modeFlag = 1;
    int32_t alpha = 255;
};

// A sound key stores nothing but its frame: the layer's item names the sound.
struct CFlatKeyDataSound {
    std::string name;
};

struct CFlatKeyDataScript {
    int32_t value = -1;  // not -1: jump to that frame
    bool flag = false;   // with value -1: stop
    std::string label;
};

// The key lists of a graphic layer, one per frame, all keys held in one list: a frame costs its
// end offset alone, so a long layer of empty frames stays as small as its stored counts.
// Bounds of one flat file: records made (layers, sound and script keys, library items, atlases
// and atlas sprites) and the bytes its compressed timeline blocks unpack to, all blocks together.
inline constexpr int64_t kFlatMaxRecords = 1 << 18;
inline constexpr int64_t kFlatMaxUnpackedTimeLineBytes = int64_t{64} << 20;

class CFlatGraphicFrames {
public:
    size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // The keys of a frame, in file order.
    std::span<const CFlatKeyDataGraphic> operator[](size_t frame) const {
        const size_t begin = frame == 0 ? 0 : m_ends[frame - 1];
        return {m_keys.data() + begin, m_ends[frame] - begin};
    }
    std::span<const CFlatKeyDataGraphic> at(size_t frame) const {
        if (frame >= m_ends.size()) throw std::out_of_range("CFlatGraphicFrames::at");
        return (*this)[frame];
    }

    // Filled frame by frame: the frame's keys, then its end.
    void Reserve(size_t frames) { m_ends.reserve(frames); }
    CFlatKeyDataGraphic& AddKey() { return m_keys.emplace_back(); }
    void EndFrame() { m_ends.push_back(static_cast<uint32_t>(m_keys.size())); }

private:
    std::vector<CFlatKeyDataGraphic> m_keys;
    // No file holds 2^32 keys: each is 92 stored bytes or more, and a flat's timelines unpack to
    // far less.
    std::vector<uint32_t> m_ends;
};

class CFlatLayerData {
public:
    int32_t type = 0;
    std::string name;
    std::string itemName;
    int32_t startFrame = 0;
    int32_t length = 0;
    // Graphic layers: one key list per frame of the layer (length lists), keys in file order.
    CFlatGraphicFrames graphicKeys;
    std::unordered_map<int32_t, std::shared_ptr<CFlatKeyDataSound>> soundKeys;
    std::unordered_map<int32_t, std::shared_ptr<CFlatKeyDataScript>> scriptKeys;

    // The key stored for exactly that frame; empty for other frames and other layer types.
    std::shared_ptr<CFlatKeyDataSound> GetSoundKey(int32_t frame) const;
    std::shared_ptr<CFlatKeyDataScript> GetScriptKey(int32_t frame) const;
    // The frame of a script key whose label is not empty and equals the label byte for byte; -1
    // when none, and for layers that are not script layers.
    int32_t FindScriptKeyFrame(const std::string& label) const;
};

class CFlatTimeLineData {
public:
    std::vector<std::shared_ptr<CFlatLayerData>> layers;
    // The largest start + length - 1 over the layers; -1 without layers.
    int32_t endFrame = -1;

    // Appends the layer and raises the end frame to its last frame.
    void AddLayer(std::shared_ptr<CFlatLayerData> layer);
};

struct CFlatStopMotionData {
    std::string baseName;
    int32_t framesPerImage = 1;  // above 0 once read
    int32_t sequenceMode = 0;    // 0 once and hold, 1 loop, 2 ping-pong, 3 single image
};

// An emitter record. Fields absent from older data versions keep these defaults; the reciprocals
// are float divisions made when the record is read (a zero gives an infinity).
struct CFlatEmitterData {
    std::string particleName;
    uint8_t originMode = 5;
    int32_t areaShape = 0;
    float areaSizeA = 0.0f, areaSizeB = 0.0f;
    int32_t particleTotal = 0;
    int32_t lifetime = 0;
    float lifetimeReciprocal = 0.0f;
    float scaleStart = 0.0f, scaleStartSpread = 0.0f, scaleEnd = 0.0f, scaleEndSpread = 0.0f;
    float scaleXStart = 0.0f, scaleXStartSpread = 0.0f, scaleXEnd = 0.0f, scaleXEndSpread = 0.0f;
    float scaleYStart = 0.0f, scaleYStartSpread = 0.0f, scaleYEnd = 0.0f, scaleYEndSpread = 0.0f;
    bool scaleSpreadShared = false;
    int32_t directionMode = 0;
    float directionX = 0.0f, directionY = 0.0f, directionZ = 0.0f;
    float spreadAngle = 0.0f;
    int32_t historyMode = 0;
    int32_t positionInherit = 2;
    int32_t originInherit = 2;
    int32_t alphaInherit = 0, rotationInherit = 0, scaleInherit = 0, addColorInherit = 0;
    int32_t multiplyColorInherit = 0, drawFilterInherit = 0, flipLeftRightInherit = 0, flipTopBottomInherit = 0;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float easedDistance = 0.0f;
    float easingPower = 0.0f;
    float speedSpread = 0.0f;
    bool gravity = false;
    float mass = 0.0f, massReciprocal = 0.0f;
    float airResistance = 0.0f, airResistanceReciprocal = 0.0f;
    bool faceMotion = false;
    float rotationXStart = 0.0f, rotationXStartSpread = 0.0f, rotationXEnd = 0.0f, rotationXEndSpread = 0.0f;
    float rotationYStart = 0.0f, rotationYStartSpread = 0.0f, rotationYEnd = 0.0f, rotationYEndSpread = 0.0f;
    float rotationZStart = 0.0f, rotationZStartSpread = 0.0f, rotationZEnd = 0.0f, rotationZEndSpread = 0.0f;
    bool rotationSpreadShared = false;
    int32_t fadeInFrames = 0, fadeOutFrames = 0;
    float fadeInReciprocal = 0.0f, fadeOutReciprocal = 0.0f;
    uint8_t drawFilter = 0;
    int32_t seed = 0;
    int32_t targetMode = 0;
    float targetX = 0.0f, targetY = 0.0f, targetZ = 0.0f;
    std::string targetImageName;
};

class CFlatData {
public:
    CFlatData() = default;
    CFlatData(const CFlatData&) = delete;
    CFlatData& operator=(const CFlatData&) = delete;

    // Reads a whole flat file held in memory; the model is cleared first. False for a null or
    // empty range and for any malformed file, with the model then partly filled: the caller drops
    // it. A file past kFlatMaxRecords or kFlatMaxUnpackedTimeLineBytes, or one whose reading runs
    // out of memory, is malformed as well. Images are decoded at once through the process-wide CG
    // decoder.
    bool Read(const uint8_t* data, int64_t length);
    // Every header value 0 (the scramble mark off), no timeline, every map empty.
    void Clear();
    // Stores the flat's sound effect under the empty name; false (nothing stored) for empty bytes.
    // Only before the flat is shared.
    bool AddSoundEffect(const common::CInterfacePtr<IMemory>& bytes);

    // ---- Header values
    int32_t GetFPS() const { return m_fps; }
    float GetFrameTime() const { return m_frameTime; }
    int32_t GetViewWidth() const { return m_viewWidth; }
    int32_t GetViewHeight() const { return m_viewHeight; }
    float GetCameraDistance() const { return m_cameraDistance; }
    float GetViewWidthMetres() const { return m_viewWidthMetres; }
    float GetPixelsPerMetre() const { return m_pixelsPerMetre; }
    float GetMetresPerPixel() const { return m_metresPerPixel; }
    int32_t GetPartWidth() const { return m_partWidth; }
    int32_t GetPartHeight() const { return m_partHeight; }
    int32_t GetDataVersion() const { return m_dataVersion; }
    bool AreNamesScrambled() const { return m_namesScrambled; }
    // Empty when the file has no main timeline.
    const std::shared_ptr<CFlatTimeLineData>& GetMainTimeLine() const { return m_mainTimeLine; }

    // ---- Look-ups by name (the asked name is normalised)
    bool HasImage(const std::string& name) const;
    bool HasTimeLine(const std::string& name) const;
    bool HasStopMotion(const std::string& name) const;
    bool HasEmitter(const std::string& name) const;
    // The atlas sprite's atlas surface when the name is an atlas sprite, else the image's surface.
    common::CInterfacePtr<ISurface> GetImage(const std::string& name) const;
    bool GetAtlasRect(const std::string& name, common::CRect& rect) const;
    // A stop motion's base name stands for it; then the atlas sprite's or the image's size.
    // Outputs untouched when nothing is found.
    void GetImageSize(const std::string& name, int32_t& width, int32_t& height) const;
    bool IsMipmapped(ISurface* surface) const;
    common::CInterfacePtr<IMemory> GetSound(const std::string& name) const;
    std::shared_ptr<CFlatTimeLineData> GetTimeLine(const std::string& name) const;
    std::shared_ptr<CFlatStopMotionData> GetStopMotion(const std::string& name) const;
    std::shared_ptr<CFlatEmitterData> GetEmitter(const std::string& name) const;
    // Cleared, then every atlas sprite name, then every image name (each map in its own order).
    void GetImageNames(std::vector<std::string>& names) const;
    // Cleared, then every sound name ("" for the sound effect).
    void GetSoundNames(std::vector<std::string>& names) const;
    // The frame of the first script key of the main timeline labelled so (not normalised); -1
    // for the empty label, when none has it or without a main timeline.
    int32_t FindScriptKeyFrame(const std::string& label) const;
    // The information text, built once (any thread) and then returned as it is.
    void GetDebugText(std::string& text) const;

private:
    friend class CFlatReader;

    int32_t m_fps = 0;
    float m_frameTime = 0.0f;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
    float m_cameraDistance = 0.0f;
    float m_viewWidthMetres = 0.0f;
    float m_pixelsPerMetre = 0.0f;
    float m_metresPerPixel = 0.0f;
    int32_t m_partWidth = 0;
    int32_t m_partHeight = 0;
    int32_t m_dataVersion = 0;
    bool m_namesScrambled = false;
    std::shared_ptr<CFlatTimeLineData> m_mainTimeLine;
    std::unordered_map<std::string, common::SSurfaceRect> m_atlasSprites;
    std::unordered_map<std::string, common::CInterfacePtr<ISurface>> m_images;
    std::map<ISurface*, int32_t> m_mipmapFlags;
    // Holds a reference to every surface in m_mipmapFlags, so that no key can be reused by
    // another surface while the flat lives.
    std::vector<common::CInterfacePtr<ISurface>> m_atlasSurfaces;
    std::unordered_map<std::string, common::CInterfacePtr<IMemory>> m_sounds;
    std::unordered_map<std::string, std::shared_ptr<CFlatTimeLineData>> m_timeLines;
    std::unordered_map<std::string, std::shared_ptr<CFlatStopMotionData>> m_stopMotions;
    std::unordered_map<std::string, std::shared_ptr<CFlatEmitterData>> m_emitters;

    // Remade by Clear: a once-flag cannot be reset.
    mutable std::unique_ptr<std::once_flag> m_debugTextOnce = std::make_unique<std::once_flag>();
    mutable std::string m_debugText;
};

// How a loaded flat is held: shared and read-only.
using FlatDataPtr = std::shared_ptr<const CFlatData>;

}  // namespace partsengine
