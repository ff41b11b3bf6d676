// The flat file reader. A file is a run of chunks (4-byte tag, int32 length, payload). Every size
// read from the file is checked against the bytes left before anything is made for it, so a
// damaged file fails without large allocations.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "cg/decodecg/decodecg.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "partsengine/flat/flatdata.h"

namespace partsengine {

namespace {

using Reader = fileimage::CFileImageAnalyser;

// Smallest stored sizes, for checking counts before anything is reserved.
constexpr int64_t kMinLayerBytes = 20;     // two empty fixed texts, type, start, length
constexpr int64_t kMinItemBytes = 16;      // empty byte name, type, length, at least 4 data bytes
constexpr int64_t kMinAtlasBytes = 8;      // image length 0, sprite count
constexpr int64_t kMinSpriteBytes = 20;    // empty byte name, x, y, width, height
constexpr int64_t kMinScriptKeyBytes = 8;  // frame, end tag
// A sound key is stored as its frame alone, so this is the exact size and not a minimum.
constexpr int64_t kSoundKeyBytes = 4;

// Rounds up to a multiple of 4: 5 gives (5 + 3) & ~3 = 8, and 8 stays 8. In 64 bits, adding 3 to a
// length near INT32_MAX cannot overflow.
int64_t PaddedLength(int64_t n) { return (n + 3) & ~int64_t{3}; }

// Tells whether `count` records could still be in the input; call it before reserving for a count
// from the file. The sign is tested first because the cast would turn -1 into 2^64 - 1.
bool Fits(const Reader& in, int64_t count, int64_t bytesEach) {
    return count >= 0 && in.HasRoomFor(static_cast<uint64_t>(count), static_cast<uint64_t>(bytesEach));
}

// What one flat may make. A layer, a sound or script key, a library item or an atlas sprite costs
// ten to twenty-five times its smallest stored size, and timeline blocks unpack up to a thousand
// times their packed size: past these the file is refused.
struct SFlatBudget {
    // Shared by layers, sound and script keys, library items, atlases and their sprites. Graphic
    // keys are not counted here; they are held to the bytes left.
    int64_t records = kFlatMaxRecords;
    int64_t unpackedBytes = kFlatMaxUnpackedTimeLineBytes;

    // Takes all of n or nothing. Comparing before subtracting keeps `left` from going below zero:
    // with 10 left, a request for 11 fails and the 10 remain.
    bool Take(int64_t& left, int64_t n) {
        if (n < 0 || n > left) return false;
        left -= n;
        return true;
    }
    bool TakeRecords(int64_t n) { return Take(records, n); }
    bool TakeUnpacked(int64_t n) { return Take(unpackedBytes, n); }
};

// An int32 length, then a field of that length rounded up to 4 bytes; the text ends at the first
// NUL of the field.
bool ReadFixedText(Reader& in, std::string& text) {
    int32_t n = 0;
    if (!in.ReadInt32(n) || n < 0) return false;
    const int64_t field = PaddedLength(n);
    // Compared in 64 bits before the narrowing below. A length of 5 needs 8 bytes here, so a field
    // whose padding is cut off is refused.
    if (field > static_cast<int64_t>(in.GetRemaining())) return false;
    return in.ReadFixedString(text, static_cast<uint32_t>(field));
}

// An int32 length, the bytes as they stand, padding to 4.
bool ReadByteName(Reader& in, std::string& name) {
    int32_t n = 0;
    if (!in.ReadInt32(n) || n < 0) return false;
    if (PaddedLength(n) > static_cast<int64_t>(in.GetRemaining())) return false;
    // Keeps all n bytes, NULs included, because a scrambled name may contain any byte value.
    name.assign(reinterpret_cast<const char*>(in.GetCursor()), static_cast<size_t>(n));
    return in.Skip(static_cast<uint32_t>(PaddedLength(n)));
}

// XOR with one constant undoes itself, so this must run exactly once on a text; a second run
// scrambles it again.
void Unscramble(std::string& text) {
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ formatconst::kFlatNameScramble);
}

// 1 / x as the file's authoring tool computes it; a zero gives an infinity of its sign, and
// nothing here depends on the platform trapping.
float Reciprocal(float x) {
    if (x == 0.0f) return std::copysign(std::numeric_limits<float>::infinity(), x);
    return 1.0f / x;
}

// Only 1 reads as true: 0, 2 and -1 all give false. A failed read leaves the output untouched.
bool ReadBoolInt(Reader& in, bool& value) {
    int32_t v = 0;
    if (!in.ReadInt32(v)) return false;
    value = v == 1;
    return true;
}

// Uses up four bytes but keeps the lowest eight bits: 0x0102 gives 2.
bool ReadLowByte(Reader& in, uint8_t& value) {
    int32_t v = 0;
    if (!in.ReadInt32(v)) return false;
    value = static_cast<uint8_t>(v & 0xFF);
    return true;
}

// Reads in argument order and stops at the first failure, so the order of the arguments is the
// file's layout. Values read before the failure stay set.
template <class... T>
bool ReadFloats(Reader& in, T&... values) {
    return (in.ReadFloat(values) && ...);
}

// The int32 counterpart of ReadFloats; swapping two arguments in a call swaps which stored value
// each one gets.
template <class... T>
bool ReadInts(Reader& in, T&... values) {
    return (in.ReadInt32(values) && ...);
}

// The base is 23 fields of 4 bytes, 92 in all; version 8 makes it 96 and version 9 makes it 100.
// Change it together with ReadGraphicKey, because ReadLayer checks its counts against this size.
int64_t GraphicKeyBytes(int32_t version) { return 92 + (version >= 8 ? 4 : 0) + (version >= 9 ? 4 : 0); }

bool ReadGraphicKey(Reader& in, int32_t version, CFlatKeyDataGraphic& key) {
    if (version < 5) {
        // Before version 5 the position is stored as two integers. They take the same 8 bytes as
        // the floats, so GraphicKeyBytes needs no case for them.
        int32_t x = 0, y = 0;
        if (!ReadInts(in, x, y)) return false;
        key.positionX = static_cast<float>(x);
        key.positionY = static_cast<float>(y);
    } else if (!ReadFloats(in, key.positionX, key.positionY)) {
        return false;
    }
    if (!ReadFloats(in, key.scaleX, key.scaleY, key.rotationX, key.rotationY, key.rotationZ)) return false;
    if (!ReadInts(in, key.addR, key.addG, key.addB, key.multiplyR, key.multiplyG, key.multiplyB, key.alpha))
        return false;
    if (!ReadInts(in, key.areaX, key.areaY, key.areaWidth, key.areaHeight)) return false;
    if (!ReadLowByte(in, key.drawFilter)) return false;
    // The field of version 9 sits before the origin and that of version 8 after it: the reads
    // follow the layout, not the version numbers. A field the version lacks keeps its initial
    // value.
    if (version >= 9 && !ReadLowByte(in, key.modeFlag)) return false;
    if (!ReadInts(in, key.originX, key.originY)) return false;
    if (version >= 8 && !ReadLowByte(in, key.originMode)) return false;
    return ReadBoolInt(in, key.flipTopBottom) && ReadBoolInt(in, key.flipLeftRight);
}

// Tagged fields up to tag 0; data that ends first is a damaged record.
bool ReadScriptKey(Reader& in, CFlatKeyDataScript& key) {
    // Tags may come in any order. The int32 run 1, 12, 2, 0 gives value 12 with the flag set. Each
    // pass uses up at least four bytes, so the loop ends with the data at the latest.
    for (;;) {
        int32_t tag = 0;
        if (!in.ReadInt32(tag)) return false;
        switch (tag) {
        case 0: return true;
        case 1:
            if (!in.ReadInt32(key.value)) return false;
            break;
        // This tag has no payload; its presence alone sets the flag.
        case 2: key.flag = true; break;
        case 3:
            if (!ReadFixedText(in, key.label)) return false;
            break;
        // An unknown tag is passed over by itself, and the int32 after it is taken as the next
        // tag.
        default: break;
        }
    }
}

// Reads the fields common to all layers, then the keys the type calls for. On false the layer may
// be half filled; ReadTimeLine then fails as well, and the block's timeline is dropped.
bool ReadLayer(Reader& in, int32_t version, CFlatLayerData& layer, SFlatBudget& budget) {
    if (!ReadFixedText(in, layer.name) || !ReadFixedText(in, layer.itemName)) return false;
    if (!ReadInts(in, layer.type, layer.startFrame, layer.length) || layer.length < 0) return false;
    // The end frame is an int32: a layer reaching past it is damaged.
    if (int64_t{layer.startFrame} + layer.length - 1 > std::numeric_limits<int32_t>::max()) return false;
    switch (layer.type) {
    case kFlatLayerGraphic: {
        const int64_t keyBytes = GraphicKeyBytes(version);
        // From version 15 each frame starts with its own key count, so 4 bytes per frame is the
        // least; before that a frame is exactly one key. Ten frames of version 8 need 10 * 96 =
        // 960 bytes. The check also bounds the reserve below.
        if (!Fits(in, layer.length, version >= 15 ? 4 : keyBytes)) return false;
        layer.graphicKeys.Reserve(static_cast<size_t>(layer.length));
        for (int32_t frame = 0; frame < layer.length; ++frame) {
            // Before version 15 no count is stored, and one key per frame is implied.
            int32_t count = 1;
            if (version >= 15) {
                if (!in.ReadInt32(count)) return false;
                // The check before the loop covered only the counts themselves, so the keys of
                // each frame need one of their own.
                if (count > 0 && !Fits(in, count, keyBytes)) return false;
            }
            // A count of 0 or below adds no key and is not an error.
            for (int32_t k = 0; k < count; ++k)
                if (!ReadGraphicKey(in, version, layer.graphicKeys.AddKey())) return false;
            // Called for a frame without keys too, so there is one EndFrame for each of the
            // layer's frames.
            layer.graphicKeys.EndFrame();
        }
        return true;
    }
    case kFlatLayerSound: {
        int32_t count = 0;
        if (!in.ReadInt32(count)) return false;
        // A count of 0 or below means a layer without keys, not a damaged one.
        if (count <= 0) return true;
        if (!Fits(in, count, kSoundKeyBytes) || !budget.TakeRecords(count)) return false;
        layer.soundKeys.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t frame = 0;
            if (!in.ReadInt32(frame)) return false;
            // Each key gets an object of its own because CFlatSoundLayerInstance tells keys apart
            // by pointer; a shared object would make neighbouring keys look held. A second key at
            // the same frame fails the read.
            if (!layer.soundKeys.emplace(frame, std::make_shared<CFlatKeyDataSound>()).second) return false;
        }
        return true;
    }
    case kFlatLayerScript: {
        int32_t count = 0;
        if (!in.ReadInt32(count)) return false;
        if (count <= 0) return true;
        // The smallest key is its frame followed at once by tag 0, so 40 bytes can hold at most 5
        // keys.
        if (!Fits(in, count, kMinScriptKeyBytes) || !budget.TakeRecords(count)) return false;
        layer.scriptKeys.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t frame = 0;
            auto key = std::make_shared<CFlatKeyDataScript>();
            if (!in.ReadInt32(frame) || !ReadScriptKey(in, *key)) return false;
            // As with sound keys, a repeated frame is refused instead of one key silently hiding
            // the other.
            if (!layer.scriptKeys.emplace(frame, std::move(key)).second) return false;
        }
        return true;
    }
    // Other types keep their name, type and frame range, and no further bytes are read for them;
    // the next layer starts right here.
    default: return true;
    }
}

bool ReadTimeLine(Reader& in, int32_t version, CFlatTimeLineData& timeline, SFlatBudget& budget) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // Fits runs first, so a count the data cannot hold takes nothing from the budget: with 100
    // bytes left, 6 layers of at least 20 bytes are refused.
    if (!Fits(in, count, kMinLayerBytes) || !budget.TakeRecords(count)) return false;
    timeline.layers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto layer = std::make_shared<CFlatLayerData>();
        if (!ReadLayer(in, version, *layer, budget)) return false;
        // Added only once it is complete, and in stored order.
        timeline.AddLayer(std::move(layer));
    }
    return true;
}

// A timeline block: from version 4 an int32 unpacked size and a zlib stream that must unpack to
// exactly that size, before it the timeline itself.
std::shared_ptr<CFlatTimeLineData> ReadTimeLineBlock(const uint8_t* data, size_t size, int32_t version,
                                                     SFlatBudget& budget) {
    auto timeline = std::make_shared<CFlatTimeLineData>();
    if (version < 4) {
        Reader in(data, size);
        return ReadTimeLine(in, version, *timeline, budget) ? timeline : nullptr;
    }
    // This reader serves only for the size field; the stream after it goes to the inflater
    // straight from `data`.
    Reader head(data, size);
    int32_t unpacked = 0;
    if (!head.ReadInt32(unpacked)) return nullptr;
    // What follows the 4-byte size field: a block of 104 bytes holds a stream of 100.
    const int64_t packed = static_cast<int64_t>(size) - 4;
    // A timeline needs at least its layer count; a size past what the stream can give, or past
    // what the flat's blocks may unpack to together, is refused before anything is inflated.
    if (unpacked < 4 || packed < 0 ||
        !wembly::InflatedSizePlausible(static_cast<uint64_t>(packed), static_cast<uint64_t>(unpacked)) ||
        !budget.TakeUnpacked(unpacked))
        return nullptr;
    // The buffer grows as the stream yields, never zero-filled to the declared size first.
    std::vector<uint8_t> bytes;
    // The budget already taken is not given back on failure, since a block that fails ends the
    // read of the whole file.
    if (!wembly::InflateGrowing(bytes, static_cast<uint64_t>(unpacked), data + 4, static_cast<size_t>(packed)))
        return nullptr;
    // From here on counts are checked against the unpacked bytes, not the packed size.
    Reader in(bytes);
    return ReadTimeLine(in, version, *timeline, budget) ? timeline : nullptr;
}

// Expects bytes that are already unscrambled. Fewer than one frame per image is refused, which
// fails the whole file.
bool ReadStopMotion(const std::string& bytes, CFlatStopMotionData& motion) {
    Reader in(bytes.data(), bytes.size());
    return ReadFixedText(in, motion.baseName) && ReadInts(in, motion.framesPerImage, motion.sequenceMode) &&
           motion.framesPerImage > 0;
}

// `v` is the flat's data version. Fields tied to a version sit in the middle of the record, so
// every test must stay in its place: one field too many or too few shifts all that follow. Fields
// a version lacks keep their initial values.
bool ReadEmitter(const std::string& bytes, int32_t v, CFlatEmitterData& e) {
    Reader in(bytes.data(), bytes.size());
    if (!ReadFixedText(in, e.particleName)) return false;
    if (v >= 1 && !ReadLowByte(in, e.originMode)) return false;
    if (!ReadInts(in, e.areaShape) || !ReadFloats(in, e.areaSizeA, e.areaSizeB)) return false;
    if (!ReadInts(in, e.particleTotal, e.lifetime)) return false;
    // Each value followed by its spread from version 1.
    const auto readValueAndSpread = [&](float& value, float& spread) {
        // Before version 1 no spread is stored; `v < 1` then counts as success and leaves the
        // spread at its initial value.
        return in.ReadFloat(value) && (v < 1 || in.ReadFloat(spread));
    };
    if (!readValueAndSpread(e.scaleStart, e.scaleStartSpread) || !readValueAndSpread(e.scaleEnd, e.scaleEndSpread) ||
        !readValueAndSpread(e.scaleXStart, e.scaleXStartSpread) ||
        !readValueAndSpread(e.scaleXEnd, e.scaleXEndSpread) ||
        !readValueAndSpread(e.scaleYStart, e.scaleYStartSpread) || !readValueAndSpread(e.scaleYEnd, e.scaleYEndSpread))
        return false;
    if (v >= 6 && !ReadBoolInt(in, e.scaleSpreadShared)) return false;
    if (!ReadInts(in, e.directionMode) || !ReadFloats(in, e.directionX, e.directionY, e.directionZ, e.spreadAngle))
        return false;
    if (!ReadInts(in, e.historyMode)) return false;
    // The next three groups do not follow version order: version 3 first, then 10, then 2. A
    // version 2 record holds only the last group, the eight inherit fields.
    if (v >= 3 && !in.ReadInt32(e.positionInherit)) return false;
    if (v >= 10 && !in.ReadInt32(e.originInherit)) return false;
    if (v >= 2 &&
        !ReadInts(in, e.alphaInherit, e.rotationInherit, e.scaleInherit, e.addColorInherit, e.multiplyColorInherit,
                  e.drawFilterInherit, e.flipLeftRightInherit, e.flipTopBottomInherit))
        return false;
    if (!ReadFloats(in, e.speed, e.acceleration, e.easedDistance, e.easingPower)) return false;
    // This spread comes after the easing fields and not right behind its value, so
    // readValueAndSpread does not fit it.
    if (v >= 2 && !in.ReadFloat(e.speedSpread)) return false;
    if (!ReadBoolInt(in, e.gravity) || !ReadFloats(in, e.mass, e.airResistance)) return false;
    if (v >= 2 && !ReadBoolInt(in, e.faceMotion)) return false;
    // Twelve floats from version 1, value and spread in turn; before that only the six values.
    if (v >= 1) {
        if (!readValueAndSpread(e.rotationXStart, e.rotationXStartSpread) ||
            !readValueAndSpread(e.rotationXEnd, e.rotationXEndSpread) ||
            !readValueAndSpread(e.rotationYStart, e.rotationYStartSpread) ||
            !readValueAndSpread(e.rotationYEnd, e.rotationYEndSpread) ||
            !readValueAndSpread(e.rotationZStart, e.rotationZStartSpread) ||
            !readValueAndSpread(e.rotationZEnd, e.rotationZEndSpread))
            return false;
    } else if (!ReadFloats(in, e.rotationXStart, e.rotationXEnd, e.rotationYStart, e.rotationYEnd, e.rotationZStart,
                           e.rotationZEnd)) {
        return false;
    }
    if (v >= 6 && !ReadBoolInt(in, e.rotationSpreadShared)) return false;
    if (!ReadInts(in, e.fadeInFrames, e.fadeOutFrames) || !ReadLowByte(in, e.drawFilter)) return false;
    if (!ReadInts(in, e.seed, e.targetMode) || !ReadFloats(in, e.targetX, e.targetY, e.targetZ)) return false;
    if (!ReadFixedText(in, e.targetImageName)) return false;
    // The reciprocals are derived, not stored. A lifetime of 50 gives 0.02; a zero gives an
    // infinity, which users of these fields have to expect.
    e.lifetimeReciprocal = Reciprocal(static_cast<float>(e.lifetime));
    e.massReciprocal = Reciprocal(e.mass);
    e.airResistanceReciprocal = Reciprocal(e.airResistance);
    e.fadeInReciprocal = Reciprocal(static_cast<float>(e.fadeInFrames));
    e.fadeOutReciprocal = Reciprocal(static_cast<float>(e.fadeOutFrames));
    return true;
}

}  // namespace

// Walks the chunks of one file and fills the given flat's members directly. The budget and the
// decoder carry over from chunk to chunk, as do the data version and the scramble flag kept in the
// flat. Chunk order therefore matters: a timeline or library is read with the version and flag
// known when its chunk comes up.
class CFlatReader {
public:
    explicit CFlatReader(CFlatData& flat) : m_flat(flat) {}

    bool Read(const uint8_t* data, int64_t length) {
        const uint8_t* p = data;
        const uint8_t* const end = data + length;
        while (p < end) {
            // Every chunk needs its 8-byte head. Reaching the end exactly is success; 1 to 7 stray
            // bytes are damage.
            if (end - p < 8) return false;
            // The fifth byte stays zero and ends the string made from the four tag bytes.
            char tagBytes[5] = {};
            std::memcpy(tagBytes, p, 4);
            const std::string tag(tagBytes);
            int32_t size = 0;
            // Copied rather than read through a cast pointer, since a chunk need not start at an
            // aligned address.
            std::memcpy(&size, p + 4, 4);
            const uint8_t* payload = p + 8;
            // Compared with the distance to the end before any pointer is formed from it, so
            // chunkEnd never lies outside the file.
            if (size < 0 || size > end - payload) return false;
            const uint8_t* chunkEnd = payload + size;
            // Header, library and atlases are read in place, bounded by the file, and the next
            // chunk starts where their last field ended (a well-formed chunk ends at its length).
            Reader in(payload, static_cast<size_t>(end - payload));
            // The size picks the layout: 32 is eight 4-byte fields, 64 is nine of them (36 bytes)
            // plus 28 skipped. A FLAT chunk of any other size falls through to the last branch and
            // is passed over.
            if (tag == "FLAT" && (size == 32 || size == 64)) {
                if (!(size == 32 ? ReadOldHeader(in) : ReadNewHeader(in))) return false;
                p = in.GetCursor();
            } else if (tag == "MTLC") {
                // The block gets exactly its own bytes, and the version the header left in the
                // flat decides whether it is unpacked, so the header has to come first.
                auto timeline = ReadTimeLineBlock(payload, static_cast<size_t>(size), m_flat.m_dataVersion, m_budget);
                if (!timeline) return false;
                // Added after the stored layers, so it is the last layer of the main timeline.
                AddRootSoundLayer(*timeline);
                m_flat.m_mainTimeLine = std::move(timeline);
                // The block was read through a reader of its own and `in` has not moved, so the
                // chunk's length gives the next position.
                p = chunkEnd;
            } else if (tag == "LIBL") {
                if (!TakeDecoder() || !ReadLibrary(in)) return false;
                p = in.GetCursor();
            } else if (tag == "TALT") {
                if (!TakeDecoder() || !ReadAtlases(in)) return false;
                p = in.GetCursor();
            } else {
                // This tag works by its presence; its payload is skipped like that of any unknown
                // chunk. It affects only library items read after it.
                if (tag == "ELNA") m_flat.m_namesScrambled = true;
                p = chunkEnd;
            }
        }
        return true;
    }

private:
    // Here the data version is the last field, while the newer layout has it first.
    bool ReadOldHeader(Reader& in) {
        CFlatData& f = m_flat;
        if (!ReadInts(in, f.m_fps, f.m_viewWidth, f.m_viewHeight) ||
            !ReadFloats(in, f.m_cameraDistance, f.m_viewWidthMetres) ||
            !ReadInts(in, f.m_partWidth, f.m_partHeight, f.m_dataVersion))
            return false;
        DeriveHeaderValues();
        return true;
    }

    bool ReadNewHeader(Reader& in) {
        CFlatData& f = m_flat;
        int32_t reserved = 0;
        if (!ReadInts(in, f.m_dataVersion, f.m_fps, f.m_viewWidth, f.m_viewHeight) ||
            !ReadFloats(in, f.m_cameraDistance, f.m_viewWidthMetres) ||
            !ReadInts(in, f.m_partWidth, f.m_partHeight, reserved) || !in.Skip(28))
            return false;
        // Above version 11 library names count as scrambled even without an ELNA chunk.
        if (f.m_dataVersion > 11) f.m_namesScrambled = true;
        DeriveHeaderValues();
        return true;
    }

    // Run after all header fields are read. A view 1024 pixels and 4 metres wide gives 256 pixels
    // per metre and 0.00390625 metres per pixel.
    void DeriveHeaderValues() {
        CFlatData& f = m_flat;
        f.m_frameTime = Reciprocal(static_cast<float>(f.m_fps));
        // With a width of 0 metres the view width is multiplied by an infinity instead: a positive
        // width gives infinity, and the reciprocal below then becomes 0.
        f.m_pixelsPerMetre = f.m_viewWidthMetres != 0.0f ? static_cast<float>(f.m_viewWidth) / f.m_viewWidthMetres
                                                         : static_cast<float>(f.m_viewWidth) * Reciprocal(0.0f);
        f.m_metresPerPixel = Reciprocal(f.m_pixelsPerMetre);
    }

    // Gives the timeline one more sound layer, a single frame long with a key at frame 0. Only the
    // main timeline gets it; library timelines keep just their stored layers.
    static void AddRootSoundLayer(CFlatTimeLineData& timeline) {
        auto root = std::make_shared<CFlatLayerData>();
        root->type = kFlatLayerSound;
        root->name = common::Cp932("ルートサウンドレイヤ");
        root->startFrame = 0;
        root->length = 1;
        root->soundKeys.emplace(0, std::make_shared<CFlatKeyDataSound>());
        timeline.AddLayer(std::move(root));
    }

    // The library and the atlases hold images: without the decoder neither chunk reads.
    bool TakeDecoder() {
        // Fetched at the first library or atlas chunk and then kept, so a flat with neither reads
        // without a decoder.
        if (m_decoder.IsNull()) m_decoder = decodecg::GetDecodeCG();
        return m_decoder.IsValid();
    }

    // Call only after TakeDecoder has succeeded. A size of 0 or less gives an empty pointer, which
    // both callers treat as a failed read.
    common::CInterfacePtr<ISurface> Decode(const uint8_t* data, int64_t size) {
        if (size <= 0 || size > std::numeric_limits<int32_t>::max()) return {};
        return common::CInterfacePtr<ISurface>(m_decoder->Decode(data, static_cast<int32_t>(size)));
    }

    // Item names are unique across all kinds, not just within one: a sound may not reuse the name
    // of an image or an atlas sprite.
    bool IsNameTaken(const std::string& name) const {
        const CFlatData& f = m_flat;
        return f.m_atlasSprites.count(name) || f.m_images.count(name) || f.m_sounds.count(name) ||
               f.m_timeLines.count(name) || f.m_stopMotions.count(name) || f.m_emitters.count(name);
    }

    bool ReadLibrary(Reader& in) {
        int32_t count = 0;
        if (!in.ReadInt32(count)) return false;
        if (count <= 0) return true;
        // Ten items need at least 160 bytes. The count is charged here once, so ReadItem takes no
        // records for the item itself.
        if (!Fits(in, count, kMinItemBytes) || !m_budget.TakeRecords(count)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!ReadItem(in)) return false;
        return true;
    }

    bool ReadItem(Reader& in) {
        CFlatData& f = m_flat;
        std::string name;
        int32_t type = 0, size = 0;
        if (!ReadByteName(in, name) || !ReadInts(in, type, size) || size <= 0) return false;
        if (PaddedLength(size) > static_cast<int64_t>(in.GetRemaining())) return false;
        const uint8_t* data = in.GetCursor();
        // Stepping past the padded data before using it leaves the cursor at the next item on
        // every later path, skipped types included.
        if (!in.Skip(static_cast<uint32_t>(PaddedLength(size)))) return false;
        // Must come before the name test and the storing, so the maps hold plain names.
        if (f.m_namesScrambled) Unscramble(name);
        const bool known = type == kFlatItemImage || type == kFlatItemSound || type == kFlatItemTimeLine ||
                           type == kFlatItemStopMotion || type == kFlatItemEmitter;
        // Unknown types leave before the name test, so they may repeat a name without failing the
        // file.
        if (!known) return true;
        // Without this test emplace would quietly keep the earlier item of the same kind and drop
        // this one.
        if (IsNameTaken(name)) return false;
        switch (type) {
        case kFlatItemImage: {
            int32_t mipmap = 0;
            // From version 1 an int32 flag stands before the picture and counts in the item's
            // size: 100 bytes leave 96 for the decoder. At version 0 the flag stays 0.
            if (f.m_dataVersion >= 1) {
                if (size < 4) return false;
                std::memcpy(&mipmap, data, 4);
                data += 4;
                size -= 4;
            }
            common::CInterfacePtr<ISurface> surface = Decode(data, size);
            if (surface.IsNull()) return false;
            // Keyed by the surface's address, so it has to be written before the pointer is moved
            // into m_images below.
            f.m_mipmapFlags[surface.Get()] = mipmap;
            f.m_images.emplace(std::move(name), std::move(surface));
            return true;
        }
        case kFlatItemSound:
            // Takes the stored size, not the padded one, because the padding is no part of the
            // sound.
            f.m_sounds.emplace(std::move(name), common::CInterfacePtr<IMemory>(new common::CIMemory(data, size)));
            return true;
        case kFlatItemTimeLine: {
            // Draws on the same budget as the main timeline, so many small blocks together are
            // limited like one large one.
            auto timeline = ReadTimeLineBlock(data, static_cast<size_t>(size), f.m_dataVersion, m_budget);
            if (!timeline) return false;
            f.m_timeLines.emplace(std::move(name), std::move(timeline));
            return true;
        }
        default: {
            // Copied because the whole record may need unscrambling and the input is const. For
            // the other kinds only the name is unscrambled, never the data.
            std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
            if (f.m_namesScrambled) Unscramble(bytes);
            // Only stop motions and emitters get this far. A type added to `known` without a case
            // of its own would be read as an emitter.
            if (type == kFlatItemStopMotion) {
                auto motion = std::make_shared<CFlatStopMotionData>();
                if (!ReadStopMotion(bytes, *motion)) return false;
                f.m_stopMotions.emplace(std::move(name), std::move(motion));
            } else {
                auto emitter = std::make_shared<CFlatEmitterData>();
                if (!ReadEmitter(bytes, f.m_dataVersion, *emitter)) return false;
                f.m_emitters.emplace(std::move(name), std::move(emitter));
            }
            return true;
        }
        }
    }

    bool ReadAtlases(Reader& in) {
        int32_t count = 0;
        if (!in.ReadInt32(count)) return false;
        if (count <= 0) return true;
        if (!Fits(in, count, kMinAtlasBytes) || !m_budget.TakeRecords(count)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!ReadAtlas(in)) return false;
        return true;
    }

    // An image length of 0 leaves the surface empty; the sprites after it are still read, to bring
    // the cursor to the next atlas, but none is stored.
    bool ReadAtlas(Reader& in) {
        CFlatData& f = m_flat;
        int32_t imageSize = 0;
        if (!in.ReadInt32(imageSize) || imageSize < 0) return false;
        common::CInterfacePtr<ISurface> surface;
        if (imageSize > 0) {
            if (PaddedLength(imageSize) > static_cast<int64_t>(in.GetRemaining())) return false;
            // Decoded before the skip, while the cursor still points at the picture. The decoder
            // gets the length without padding; the skip includes it.
            surface = Decode(in.GetCursor(), imageSize);
            if (surface.IsNull() || !in.Skip(static_cast<uint32_t>(PaddedLength(imageSize)))) return false;
            // An atlas stores no mipmap flag, so every atlas picture gets 1.
            f.m_mipmapFlags[surface.Get()] = 1;
            f.m_atlasSurfaces.push_back(surface);
        }
        int32_t sprites = 0;
        if (!in.ReadInt32(sprites)) return false;
        if (sprites <= 0) return true;
        // Sprites are charged on top of the atlas record itself: an atlas of 50 sprites takes 51
        // records in all.
        if (!Fits(in, sprites, kMinSpriteBytes) || !m_budget.TakeRecords(sprites)) return false;
        for (int32_t i = 0; i < sprites; ++i) {
            std::string name;
            common::CRect rect;
            if (!ReadByteName(in, name) ||
                !ReadInts(in, rect.position.x, rect.position.y, rect.size.width, rect.size.height))
                return false;
            if (surface.IsNull()) continue;  // an atlas without a picture shows nothing
            // Atlas names are unscrambled at every version, whatever m_namesScrambled says, unlike
            // those of library items.
            Unscramble(name);
            // A sprite name that comes up again takes over the entry, so the last one read wins; a
            // library item with a taken name fails instead.
            common::SSurfaceRect& entry = f.m_atlasSprites[name];
            entry.surface.SetInterface(surface.Get());
            entry.rect = rect;
        }
        return true;
    }

    CFlatData& m_flat;
    common::CInterfacePtr<IDecodeCG2> m_decoder;
    // One budget for the whole file, so its limits hold over all chunks together.
    SFlatBudget m_budget;
};

bool CFlatData::Read(const uint8_t* data, int64_t length) {
    // Returns before Clear, so a call without data leaves the flat as it was.
    if (!data || length <= 0) return false;
    Clear();
    try {
        CFlatReader reader(*this);
        return reader.Read(data, length);
    } catch (const std::bad_alloc&) {
        // Memory that runs out partway leaves an empty flat and an ordinary false; the caller sees
        // no exception for it.
        Clear();
        return false;
    }
}

}  // namespace partsengine
