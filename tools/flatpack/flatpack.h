// Writes flat animation files for games, test fixtures, fuzz seeds and benchmarks, from a table of
// its own (not the runner's reader) so that the reader's version gates are checked against it.
// A flat is a list of chunks in the order given: headers (old or new form), the main timeline,
// the library, atlases, the scramble marker and raw chunks. Names and stop-motion and emitter data
// are scrambled exactly where the reader expects them: after a marker or a new-form header of
// version 12 or more, in file order (atlas sprite names always).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"

namespace flatpack {

struct SHeader {
    bool newForm = true;
    int32_t version = 15;
    int32_t fps = 30;
    int32_t viewWidth = 1280, viewHeight = 720;
    float cameraDistance = 2.0f;
    float viewWidthMetres = 2.0f;
    int32_t partWidth = 1280, partHeight = 720;
    int32_t reserved = 0;  // new form only
};

struct SGraphicKey {
    float x = 0.0f, y = 0.0f;  // written as int32 below version 5
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
    int32_t addR = 0, addG = 0, addB = 0;
    int32_t multiplyR = 255, multiplyG = 255, multiplyB = 255;
    int32_t alpha = 255;
    int32_t areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    int32_t drawFilter = 0;
    int32_t modeFlag = 1;  // from version 9
    int32_t originX = 0, originY = 0;
    int32_t originMode = 1;  // from version 8
    bool flipTopBottom = false, flipLeftRight = false;
};

struct SScriptKey {
    int32_t frame = 0;
    std::optional<int32_t> value;      // tag 1
    bool flag = false;                 // tag 2
    std::optional<std::string> label;  // tag 3
    std::vector<int32_t> otherTags;    // written before the end tag, each without payload
    bool terminated = true;            // false: no end tag (a damaged record)
};

struct SLayer {
    std::string name;
    std::string item;
    int32_t type = 3;
    int32_t start = 0;
    int32_t length = 0;
    // Graphic layers: key lists by frame of the layer (missing lists are empty). Below version 15
    // each frame stores exactly one key: the list's first, or a default key.
    std::vector<std::vector<SGraphicKey>> frames;
    std::vector<int32_t> soundFrames;
    std::vector<SScriptKey> scriptKeys;
};

struct STimeline {
    std::vector<SLayer> layers;
};

struct SStopMotion {
    std::string baseName;
    int32_t framesPerImage = 1;
    int32_t sequenceMode = 0;
};

// Every field of an emitter record in file order; the writer leaves out what the version lacks.
struct SEmitter {
    std::string particleName;
    int32_t originMode = 5;
    int32_t areaShape = 0;
    float areaA = 0.0f, areaB = 0.0f;
    int32_t particleTotal = 0;
    int32_t lifetime = 0;
    // Scale: overall, x, y; each start, start spread, end, end spread.
    float scale[3][4] = {};
    bool scaleSpreadShared = false;
    int32_t directionMode = 0;
    float direction[3] = {};
    float spreadAngle = 0.0f;
    int32_t historyMode = 0;
    int32_t positionInherit = 2;
    int32_t originInherit = 2;
    // Alpha, rotation, scale, add colour, multiply colour, draw filter, flip left-right, flip
    // top-bottom.
    int32_t inherit[8] = {};
    float speed = 0.0f, acceleration = 0.0f, easedDistance = 0.0f, easingPower = 0.0f;
    float speedSpread = 0.0f;
    bool gravity = false;
    float mass = 0.0f, airResistance = 0.0f;
    bool faceMotion = false;
    // Rotation x, y, z; each start, start spread, end, end spread.
    float rotation[3][4] = {};
    bool rotationSpreadShared = false;
    int32_t fadeInFrames = 0, fadeOutFrames = 0;
    int32_t drawFilter = 0;
    int32_t seed = 0;
    int32_t targetMode = 0;
    float target[3] = {};
    std::string targetImageName;
};

// One library item: its type and its data as the reader sees it after unscrambling.
struct SItem {
    std::string name;
    int32_t type = 0;
    std::vector<uint8_t> data;
    std::optional<int32_t> lengthField;  // written instead of data's size (damaged items)
};

struct SLibrary {
    std::vector<SItem> items;
    std::optional<int32_t> countField;  // written instead of the item count
};

struct SAtlasSprite {
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct SAtlas {
    std::vector<uint8_t> image;  // empty: an atlas without a picture
    std::vector<SAtlasSprite> sprites;
    std::optional<int32_t> imageLengthField;
};

struct SChunk {
    enum class Kind { Header, MainTimeline, Library, Atlases, Marker, Raw };
    Kind kind = Kind::Raw;
    SHeader header;
    STimeline timeline;
    SLibrary library;
    std::vector<SAtlas> atlases;
    std::string tag;  // Raw
    std::vector<uint8_t> payload;
    // Raw, and the timeline: bytes written instead of the block (damaged blocks).
    std::optional<std::vector<uint8_t>> block;
};

struct SFlat {
    std::vector<SChunk> chunks;
    uint8_t scramble = formatconst::kFlatNameScramble;
};

// ---- Pieces

// Fixed text: int32 length, the text, NULs up to a multiple of 4 (the length counts the text).
void WriteFixedText(fileimage::CFileImageMaker& out, const std::string& text);
// Byte name: int32 length, the bytes, zeros up to a multiple of 4.
void WriteByteName(fileimage::CFileImageMaker& out, const std::string& bytes);
std::vector<uint8_t> HeaderPayload(const SHeader& header);
// The timeline as stored before version 4.
std::vector<uint8_t> TimelineBytes(const STimeline& timeline, int32_t version);
// The timeline block of that version: below 4 the timeline, else int32 size + zlib stream.
std::vector<uint8_t> TimelineBlock(const STimeline& timeline, int32_t version);
// int32 declared size + the zlib stream of the bytes (any declared size, for damaged blocks).
std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& bytes, int32_t declaredSize);
std::vector<uint8_t> StopMotionBytes(const SStopMotion& motion);
std::vector<uint8_t> EmitterBytes(const SEmitter& emitter, int32_t version);

SItem ImageItem(const std::string& name, const std::vector<uint8_t>& file, int32_t mipmap, int32_t version);
SItem SoundItem(const std::string& name, const std::vector<uint8_t>& file);
SItem TimelineItem(const std::string& name, const STimeline& timeline, int32_t version);
SItem StopMotionItem(const std::string& name, const SStopMotion& motion);
SItem EmitterItem(const std::string& name, const SEmitter& emitter, int32_t version);

SChunk HeaderChunk(const SHeader& header);
SChunk TimelineChunk(const STimeline& timeline);
SChunk LibraryChunk(std::vector<SItem> items);
SChunk AtlasChunk(std::vector<SAtlas> atlases);
SChunk MarkerChunk();
SChunk RawChunk(const std::string& tag, std::vector<uint8_t> payload);

// ---- Whole files

// The file's bytes. The main timeline's block takes the data version of the last header before
// it (0 without one); items carry the data their maker wrote for a version.
std::vector<uint8_t> WriteFlat(const SFlat& flat);
bool WriteFlatFile(const std::string& path, const SFlat& flat, std::string* error = nullptr);

// The graphic layers of one description are at most this many frames long together, and their
// frames write at most this many bytes (a key count each from version 15, else a whole key
// record): every frame is written, and kept while the keys are gathered, keyed or not.
inline constexpr int64_t kMaxGraphicFrames = 1 << 20;
inline constexpr int64_t kMaxGraphicFrameBytes = 16 << 20;

// A flat from its text description (UTF-8; see tools/flatpack/README.md). Files named in it are
// read relative to baseFolder. False with a reason naming the line.
bool ParseDescription(const std::string& text, const std::string& baseFolder, SFlat& flat,
                      std::string* error = nullptr);

}  // namespace flatpack
