/*
 * Turns a flat held as structs into the bytes of its file: a run of chunks, each a four-byte tag,
 * a size and a payload. WriteFlat goes through the chunks in order and carries along the version
 * of the last header and whether the library is to be scrambled, so the order of the chunks
 * changes the output. A main timeline stays a struct until then, while the item makers encode
 * their data right away for the version they are given. Names and item data are written as a
 * length, the bytes, and zeros up to a multiple of four.
 */
#include "tools/flatpack/flatpack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/wembly/zlibcodec.h"
#include "tools/common/toolfile.h"

namespace flatpack {

namespace {

// n is the length of the bytes just written, not the position in the file: after 5 bytes three
// zeros follow, after 8 none.
void Pad(fileimage::CFileImageMaker& out, size_t n) {
    while (n % 4 != 0) {
        out.WriteByte(0);
        ++n;
    }
}

void WriteBytes(fileimage::CFileImageMaker& out, const std::vector<uint8_t>& bytes) {
    out.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// XOR with one byte keeps the length and undoes itself when applied twice.
std::vector<uint8_t> Scrambled(const std::vector<uint8_t>& bytes, uint8_t mask) {
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out) b ^= mask;
    return out;
}

std::string Scrambled(const std::string& text, uint8_t mask) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ mask);
    return out;
}

// A record takes 92 bytes before version 8, 96 at version 8 and 100 from version 9. ParseTimeline
// counts with the same sizes, so a field added here must be added there too. Before version 5 the
// position loses its fraction: 3.7 becomes 3 and -3.7 becomes -3.
void WriteGraphicKey(fileimage::CFileImageMaker& out, const SGraphicKey& k, int32_t version) {
    if (version < 5) {
        out.WriteInt32(static_cast<int32_t>(k.x));
        out.WriteInt32(static_cast<int32_t>(k.y));
    } else {
        out.WriteFloat(k.x);
        out.WriteFloat(k.y);
    }
    for (float f : {k.scaleX, k.scaleY, k.rotationX, k.rotationY, k.rotationZ}) out.WriteFloat(f);
    for (int32_t v : {k.addR, k.addG, k.addB, k.multiplyR, k.multiplyG, k.multiplyB, k.alpha, k.areaX, k.areaY,
                      k.areaWidth, k.areaHeight, k.drawFilter})
        out.WriteInt32(v);
    if (version >= 9) out.WriteInt32(k.modeFlag);
    out.WriteInt32(k.originX);
    out.WriteInt32(k.originY);
    if (version >= 8) out.WriteInt32(k.originMode);
    out.WriteInt32(k.flipTopBottom ? 1 : 0);
    out.WriteInt32(k.flipLeftRight ? 1 : 0);
}

// count copies of unit, by doubling what is already copied.
void WriteRepeated(fileimage::CFileImageMaker& out, const std::vector<uint8_t>& unit, int32_t count) {
    if (unit.empty() || count <= 0) return;
    std::vector<uint8_t>& data = out.GetData();
    const size_t start = data.size();
    const size_t total = unit.size() * static_cast<size_t>(count);
    // This may move the buffer, so pointers into data are taken only afterwards.
    data.resize(start + total);
    std::memcpy(data.data() + start, unit.data(), unit.size());
    // A unit of 4 bytes and a count of 5 make 20 bytes: 4 come from unit, then 4, 8 and the last 4
    // are copied from the start of the run. n is never more than done, so source and target do not
    // overlap, as memcpy demands.
    for (size_t done = unit.size(); done < total;) {
        const size_t n = std::min(done, total - done);
        std::memcpy(data.data() + start + done, data.data() + start, n);
        done += n;
    }
}

void WriteLayer(fileimage::CFileImageMaker& out, const SLayer& layer, int32_t version) {
    WriteFixedText(out, layer.name);
    WriteFixedText(out, layer.item);
    out.WriteInt32(layer.type);
    out.WriteInt32(layer.start);
    out.WriteInt32(layer.length);
    // Types other than 3, 4 and 5 have nothing after the five fields above.
    switch (layer.type) {
    case 3: {
        // A frame without keys writes the same bytes every time: made once and copied per run of
        // such frames, so a long layer costs a few block copies, not a record of field writes per frame.
        fileimage::CFileImageMaker none;
        if (version >= 15) {
            none.WriteInt32(0);
        } else {
            WriteGraphicKey(none, SGraphicKey(), version);
        }
        int32_t f = 0;
        // With length 10 and one key on frame 2, the first turn copies a run of 2 and writes frame
        // 2; the second copies a run of 7 and leaves at the break. Frames past the end of
        // layer.frames count as empty, and that test has to come before the index.
        while (f < layer.length) {
            int32_t run = 0;
            while (f + run < layer.length &&
                   (f + run >= static_cast<int32_t>(layer.frames.size()) || layer.frames[f + run].empty()))
                ++run;
            WriteRepeated(out, none.GetData(), run);
            f += run;
            if (f >= layer.length) break;
            const std::vector<SGraphicKey>& keys = layer.frames[f++];
            if (version >= 15) {
                out.WriteInt32(static_cast<int32_t>(keys.size()));
                for (const SGraphicKey& key : keys) WriteGraphicKey(out, key, version);
            } else {
                // Before version 15 a frame is one record without a count, so of several keys only
                // the first is written. front() exists because the run stops only at a frame with
                // keys.
                WriteGraphicKey(out, keys.front(), version);
            }
        }
        break;
    }
    case 4:
        out.WriteInt32(static_cast<int32_t>(layer.soundFrames.size()));
        for (int32_t frame : layer.soundFrames) out.WriteInt32(frame);
        break;
    case 5:
        out.WriteInt32(static_cast<int32_t>(layer.scriptKeys.size()));
        // Each tag stands before its data: 1 before a value, 2 alone, 3 before a text, and the
        // zero closes the list. A key on frame 7 with only the value 5 writes 7, 1, 5, 0.
        for (const SScriptKey& key : layer.scriptKeys) {
            out.WriteInt32(key.frame);
            if (key.value) {
                out.WriteInt32(1);
                out.WriteInt32(*key.value);
            }
            if (key.flag) out.WriteInt32(2);
            if (key.label) {
                out.WriteInt32(3);
                WriteFixedText(out, *key.label);
            }
            for (int32_t tag : key.otherTags) out.WriteInt32(tag);
            if (key.terminated) out.WriteInt32(0);
        }
        break;
    default: break;
    }
}

std::vector<uint8_t> LibraryPayload(const SLibrary& library, bool marked, uint8_t mask) {
    fileimage::CFileImageMaker out;
    // countField and lengthField, when set, replace the real numbers, so a file can declare
    // something other than it holds. The bytes written and their padding still follow the real
    // size.
    out.WriteInt32(library.countField.value_or(static_cast<int32_t>(library.items.size())));
    for (const SItem& item : library.items) {
        WriteByteName(out, marked ? Scrambled(item.name, mask) : item.name);
        out.WriteInt32(item.type);
        out.WriteInt32(item.lengthField.value_or(static_cast<int32_t>(item.data.size())));
        // In a marked flat every item name is masked, but data only for types 6 and 7, those of
        // StopMotionItem and EmitterItem. The padding zeros are not masked.
        const bool scrambleData = marked && (item.type == 6 || item.type == 7);
        WriteBytes(out, scrambleData ? Scrambled(item.data, mask) : item.data);
        Pad(out, item.data.size());
    }
    return out.TakeData();
}

// Sprite names are masked whether the flat is marked or not, unlike item names. The image bytes
// are written as they are.
std::vector<uint8_t> AtlasPayload(const std::vector<SAtlas>& atlases, uint8_t mask) {
    fileimage::CFileImageMaker out;
    out.WriteInt32(static_cast<int32_t>(atlases.size()));
    for (const SAtlas& atlas : atlases) {
        out.WriteInt32(atlas.imageLengthField.value_or(static_cast<int32_t>(atlas.image.size())));
        WriteBytes(out, atlas.image);
        Pad(out, atlas.image.size());
        out.WriteInt32(static_cast<int32_t>(atlas.sprites.size()));
        for (const SAtlasSprite& sprite : atlas.sprites) {
            WriteByteName(out, Scrambled(sprite.name, mask));
            for (int32_t v : {sprite.x, sprite.y, sprite.width, sprite.height}) out.WriteInt32(v);
        }
    }
    return out.TakeData();
}

// The size counts the payload alone, not the 8 bytes of tag and size before it. A short tag is
// filled up with zeros; the payload is not padded here.
void WriteChunk(fileimage::CFileImageMaker& out, const std::string& tag, const std::vector<uint8_t>& payload) {
    char bytes[4] = {};
    std::memcpy(bytes, tag.data(), std::min<size_t>(4, tag.size()));
    out.WriteBytes(bytes, 4);
    out.WriteInt32(static_cast<int32_t>(payload.size()));
    WriteBytes(out, payload);
}

}  // namespace

void WriteFixedText(fileimage::CFileImageMaker& out, const std::string& text) {
    // The length is in bytes, not characters, and leaves out the padding.
    out.WriteInt32(static_cast<int32_t>(text.size()));
    out.WriteText(text);
    Pad(out, text.size());
}

void WriteByteName(fileimage::CFileImageMaker& out, const std::string& bytes) {
    out.WriteInt32(static_cast<int32_t>(bytes.size()));
    out.WriteText(bytes);
    Pad(out, bytes.size());
}

// The new form starts with the version and takes 64 bytes: nine fields of four and 28 zeros. The
// old form takes 32, with the version last and without the reserved field.
std::vector<uint8_t> HeaderPayload(const SHeader& h) {
    fileimage::CFileImageMaker out;
    if (h.newForm) {
        for (int32_t v : {h.version, h.fps, h.viewWidth, h.viewHeight}) out.WriteInt32(v);
        out.WriteFloat(h.cameraDistance);
        out.WriteFloat(h.viewWidthMetres);
        for (int32_t v : {h.partWidth, h.partHeight, h.reserved}) out.WriteInt32(v);
        for (int i = 0; i < 28; ++i) out.WriteByte(0);
    } else {
        for (int32_t v : {h.fps, h.viewWidth, h.viewHeight}) out.WriteInt32(v);
        out.WriteFloat(h.cameraDistance);
        out.WriteFloat(h.viewWidthMetres);
        for (int32_t v : {h.partWidth, h.partHeight, h.version}) out.WriteInt32(v);
    }
    return out.TakeData();
}

std::vector<uint8_t> TimelineBytes(const STimeline& timeline, int32_t version) {
    fileimage::CFileImageMaker out;
    out.WriteInt32(static_cast<int32_t>(timeline.layers.size()));
    for (const SLayer& layer : timeline.layers) WriteLayer(out, layer, version);
    return out.TakeData();
}

// The declared size stands uncompressed before the zlib data. It is a parameter of its own, so a
// caller can declare a size other than that of bytes.
std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& bytes, int32_t declaredSize) {
    fileimage::CFileImageMaker out;
    out.WriteInt32(declaredSize);
    common::CInterfacePtr<ICompressor> zlib = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> packed(zlib->Compress(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (packed.IsValid()) out.WriteBytes(packed->GetData(), packed->GetSize());
    return out.TakeData();
}

std::vector<uint8_t> TimelineBlock(const STimeline& timeline, int32_t version) {
    std::vector<uint8_t> bytes = TimelineBytes(timeline, version);
    // Before version 4 a timeline is stored plain, with no size in front.
    if (version < 4) return bytes;
    return CompressedBlock(bytes, static_cast<int32_t>(bytes.size()));
}

std::vector<uint8_t> StopMotionBytes(const SStopMotion& motion) {
    fileimage::CFileImageMaker out;
    WriteFixedText(out, motion.baseName);
    out.WriteInt32(motion.framesPerImage);
    out.WriteInt32(motion.sequenceMode);
    return out.TakeData();
}

// v is the version. The fields carry no tags, so their order and these version tests are the
// format, and writing for the wrong version shifts everything after the first difference. A scale
// row, for example, is two floats at version 0 and four from version 1.
std::vector<uint8_t> EmitterBytes(const SEmitter& e, int32_t v) {
    fileimage::CFileImageMaker out;
    WriteFixedText(out, e.particleName);
    if (v >= 1) out.WriteInt32(e.originMode);
    out.WriteInt32(e.areaShape);
    out.WriteFloat(e.areaA);
    out.WriteFloat(e.areaB);
    out.WriteInt32(e.particleTotal);
    out.WriteInt32(e.lifetime);
    // Overall, x, y: start (spread), end (spread); the spreads from version 1.
    for (const auto& s : e.scale) {
        out.WriteFloat(s[0]);
        if (v >= 1) out.WriteFloat(s[1]);
        out.WriteFloat(s[2]);
        if (v >= 1) out.WriteFloat(s[3]);
    }
    if (v >= 6) out.WriteInt32(e.scaleSpreadShared ? 1 : 0);
    out.WriteInt32(e.directionMode);
    for (float f : e.direction) out.WriteFloat(f);
    out.WriteFloat(e.spreadAngle);
    out.WriteInt32(e.historyMode);
    if (v >= 3) out.WriteInt32(e.positionInherit);
    if (v >= 10) out.WriteInt32(e.originInherit);
    if (v >= 2)
        for (int32_t i : e.inherit) out.WriteInt32(i);
    for (float f : {e.speed, e.acceleration, e.easedDistance, e.easingPower}) out.WriteFloat(f);
    if (v >= 2) out.WriteFloat(e.speedSpread);
    out.WriteInt32(e.gravity ? 1 : 0);
    out.WriteFloat(e.mass);
    out.WriteFloat(e.airResistance);
    if (v >= 2) out.WriteInt32(e.faceMotion ? 1 : 0);
    for (const auto& r : e.rotation) {
        out.WriteFloat(r[0]);
        if (v >= 1) out.WriteFloat(r[1]);
        out.WriteFloat(r[2]);
        if (v >= 1) out.WriteFloat(r[3]);
    }
    if (v >= 6) out.WriteInt32(e.rotationSpreadShared ? 1 : 0);
    for (int32_t i : {e.fadeInFrames, e.fadeOutFrames, e.drawFilter, e.seed, e.targetMode}) out.WriteInt32(i);
    for (float f : e.target) out.WriteFloat(f);
    WriteFixedText(out, e.targetImageName);
    return out.TakeData();
}

SItem ImageItem(const std::string& name, const std::vector<uint8_t>& file, int32_t mipmap, int32_t version) {
    SItem item{name, 2, {}, {}};
    // From version 1 the data begins with the mipmap number; at version 0 mipmap is dropped and
    // the data is the file alone.
    if (version >= 1) {
        fileimage::CFileImageMaker out;
        out.WriteInt32(mipmap);
        item.data = out.TakeData();
    }
    item.data.insert(item.data.end(), file.begin(), file.end());
    return item;
}

SItem SoundItem(const std::string& name, const std::vector<uint8_t>& file) { return SItem{name, 4, file, {}}; }

// Encoded for the version given here, and a later header does not change it. A main timeline waits
// for WriteFlat instead.
SItem TimelineItem(const std::string& name, const STimeline& timeline, int32_t version) {
    return SItem{name, 5, TimelineBlock(timeline, version), {}};
}

SItem StopMotionItem(const std::string& name, const SStopMotion& motion) {
    return SItem{name, 6, StopMotionBytes(motion), {}};
}

SItem EmitterItem(const std::string& name, const SEmitter& emitter, int32_t version) {
    return SItem{name, 7, EmitterBytes(emitter, version), {}};
}

SChunk HeaderChunk(const SHeader& header) {
    SChunk c;
    c.kind = SChunk::Kind::Header;
    c.header = header;
    return c;
}

SChunk TimelineChunk(const STimeline& timeline) {
    SChunk c;
    c.kind = SChunk::Kind::MainTimeline;
    c.timeline = timeline;
    return c;
}

// The items are taken by value and moved on, so passing a temporary makes no copy of them.
SChunk LibraryChunk(std::vector<SItem> items) {
    SChunk c;
    c.kind = SChunk::Kind::Library;
    c.library.items = std::move(items);
    return c;
}

SChunk AtlasChunk(std::vector<SAtlas> atlases) {
    SChunk c;
    c.kind = SChunk::Kind::Atlases;
    c.atlases = std::move(atlases);
    return c;
}

SChunk MarkerChunk() {
    SChunk c;
    c.kind = SChunk::Kind::Marker;
    return c;
}

SChunk RawChunk(const std::string& tag, std::vector<uint8_t> payload) {
    SChunk c;
    c.kind = SChunk::Kind::Raw;
    c.tag = tag;
    c.payload = std::move(payload);
    return c;
}

std::vector<uint8_t> WriteFlat(const SFlat& flat) {
    fileimage::CFileImageMaker out;
    // Both affect only the chunks that follow. marked does not go back to false: a library before
    // the marker stays plain, and one after it is scrambled even if another header comes between.
    int32_t version = 0;
    bool marked = false;
    for (const SChunk& c : flat.chunks) {
        switch (c.kind) {
        case SChunk::Kind::Header:
            WriteChunk(out, "FLAT", HeaderPayload(c.header));
            version = c.header.version;
            // A new header marks the flat from version 12 on. With version 11, or with the old
            // form, it takes an ELNA chunk.
            marked = marked || (c.header.newForm && c.header.version > 11);
            break;
        case SChunk::Kind::MainTimeline:
            // A ready-made block is written untouched; the timeline struct and the version do not
            // count then.
            WriteChunk(out, "MTLC", c.block ? *c.block : TimelineBlock(c.timeline, version));
            break;
        case SChunk::Kind::Library: WriteChunk(out, "LIBL", LibraryPayload(c.library, marked, flat.scramble)); break;
        case SChunk::Kind::Atlases: WriteChunk(out, "TALT", AtlasPayload(c.atlases, flat.scramble)); break;
        case SChunk::Kind::Marker:
            WriteChunk(out, "ELNA", {});
            marked = true;
            break;
        case SChunk::Kind::Raw:
            WriteChunk(out, c.tag, c.payload);
            // A raw chunk tagged ELNA has the same effect as the marker directive.
            marked = marked || c.tag == "ELNA";
            break;
        }
    }
    return out.TakeData();
}

bool WriteFlatFile(const std::string& path, const SFlat& flat, std::string* error) {
    // The whole file is built in memory before writing starts.
    return toolfile::WriteWhole(path, WriteFlat(flat), error);
}

}  // namespace flatpack
