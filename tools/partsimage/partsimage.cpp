/*
 * Serialises a scene, or a single part, into a flat byte sequence laid out for a requested
 * version. FullImage and TreeImage start from Header and hand the same buffer down through the
 * other writers, each of which only appends, so the order of calls is the layout. Nothing in the
 * output names or tags a field: the version decides which fields are present and how wide some of
 * them are, and a reader has to make the same decisions in the same order.
 */
#include "tools/partsimage/partsimage.h"

#include <cstring>

namespace partsimage {

namespace {

// From this version narrow fields (origin mode, filters, update lock, state count, deform, variable
// types) are single bytes; before it they are int32.
constexpr int32_t kByteFields = 39;
// Most of these are the first version that carries a field. kPaddedComment is matched by equality
// instead, and the two kKind values are written to or compared with kind fields, not versions.
constexpr int32_t kTagB = 41;
constexpr int32_t kSubtractMode = 43;
constexpr int32_t kSpeedUp = 36;
constexpr int32_t kPaddedComment = 34;
constexpr int32_t kInputEnabledByte = 38;
constexpr int32_t kNumbers = 40;
constexpr int32_t kKindLLParts = 16;
constexpr int32_t kKindRectangleDetection = 23;

// Copies the bytes in host order, so on a little-endian machine 1 becomes 01 00 00 00.
void Int(Bytes& out, int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}
// Keeps the bit pattern and does not convert the number: 1.0f goes out as the integer 0x3F800000.
void Float(Bytes& out, float v) {
    int32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    Int(out, bits);
}
void Byte(Bytes& out, uint8_t v) { out.push_back(v); }
void Bool(Bytes& out, bool v) { out.push_back(v ? 1 : 0); }
// No length is written, so the closing zero is the only end mark and the text must not contain a
// zero byte itself. An empty string is that one byte.
void String(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}
// The value 2 takes four bytes at version 38 and one byte at 39. The parameter type limits values
// to 0 to 255 in both forms.
void Narrow(Bytes& out, uint8_t v, int32_t version) {
    if (version < kByteFields) {
        Int(out, v);
    } else {
        Byte(out, v);
    }
}

void WriteLayer(Bytes& out, const SLayer& l) {
    Int(out, l.auxiliary);
    Int(out, l.root);
    Bool(out, l.active);
    Bool(out, l.hadPosition);
    Int(out, l.lastX);
    Int(out, l.lastY);
}

void WriteVariable(Bytes& out, const SVariable& v, int32_t version) {
    Narrow(out, static_cast<uint8_t>(v.type), version);
    // The type written above tells a reader which payload follows. A type outside 1 to 4 has no
    // payload.
    switch (v.type) {
    case 1: Int(out, v.intValue); break;
    case 2: Float(out, v.floatValue); break;
    case 3: Bool(out, v.boolValue); break;
    case 4: String(out, v.text); break;
    default: break;
    }
}

void WriteQueue(Bytes& out, const std::vector<SMessage>& queue, int32_t version) {
    Int(out, static_cast<int32_t>(queue.size()));
    for (const SMessage& m : queue) {
        Int(out, m.part);
        Int(out, m.tagA);
        if (version >= kTagB) Int(out, m.tagB);
        Int(out, m.type);
        Int(out, static_cast<int32_t>(m.variables.size()));
        for (const SVariable& v : m.variables) WriteVariable(out, v, version);
    }
}

}  // namespace

void WriteModel(Bytes& out, const SModel& m, int32_t version) {
    Int(out, m.tagA);
    if (version >= kTagB) Int(out, m.tagB);
    // Each braced list holds fields of one type in output order. Moving a bool into an int32_t
    // list would widen it from one byte to four and shift everything after it.
    for (bool b : {m.inputEnabled, m.saveWalk, m.stateFreeze}) Bool(out, b);
    Float(out, m.x);
    Float(out, m.y);
    for (int32_t v : {m.z, m.originX, m.originY}) Int(out, v);
    Narrow(out, m.originMode, version);
    for (bool b : {m.flipTopBottom, m.flipLeftRight, m.show, m.shownInEditor, m.messageWindowShowLink,
                   m.messageWindowEffectLink})
        Bool(out, b);
    Int(out, m.alpha);
    for (int32_t v : m.addColor) Int(out, v);
    // Below version 43 the mulColor values directly follow the addColor values.
    if (version >= kSubtractMode) Bool(out, m.subtractMode);
    for (int32_t v : m.mulColor) Int(out, v);
    Narrow(out, m.drawFilter, version);
    for (float v : {m.scaleX, m.scaleY, m.rotationX, m.rotationY, m.rotationZ}) Float(out, v);
    // These arrays go out without a count, so their lengths are part of the layout, unlike
    // children, which is preceded by its size.
    for (int32_t v : m.showArea) Int(out, v);
    Bool(out, m.clip);
    for (int32_t v : m.clipRect) Int(out, v);
    for (int32_t v : m.margins) Int(out, v);
    for (int32_t v : m.links) Int(out, v);
    Int(out, m.textureFiltering);
    Narrow(out, m.textureAddressing, version);
    Bool(out, m.mipmap);
    Int(out, m.parent);
    Int(out, static_cast<int32_t>(m.children.size()));
    for (int32_t c : m.children) Int(out, c);
    for (bool b : {m.clickAllowed, m.onCursorTransparent, m.drag}) Bool(out, b);
    Byte(out, m.swipe);
    for (bool b : {m.gazePointUpdate, m.anchorTop, m.anchorBottom, m.anchorLeft, m.anchorRight, m.pixelTest,
                   m.coordinatesAsRate})
        Bool(out, b);
    Narrow(out, m.updateLock, version);
    Bool(out, m.wheelEnabled);
    for (const std::string& s : m.sounds) String(out, s);
    // Version 34 kept sixteen bytes of its own before the comment.
    if (version == kPaddedComment) out.insert(out.end(), 16, 0xEE);
    String(out, m.comment);
    Bool(out, m.textureSuspend);
    if (version >= kSpeedUp) Bool(out, m.speedUpEnabled);
}

// The part's number is not written here; WriteStack puts it in front, and TreeImage output has
// none.
void WritePart(Bytes& out, const SPart& p, int32_t version) {
    WriteModel(out, p.model, version);
    Int(out, kKindLLParts);
    Bool(out, p.stateFallback);
    // The count passes through uint8_t at every version, so it matches the loop below only up to
    // 255 states.
    Narrow(out, static_cast<uint8_t>(p.states.size()), version);
    for (const SState& state : p.states) {
        Int(out, state.kind);
        // The kind just written selects the body, and both bodies are followed by the same four
        // zero integers.
        if (state.kind == kKindRectangleDetection) {
            Bool(out, state.rectangleMode);
            for (float c : state.corners) Float(out, c);
        } else {
            String(out, state.cg);
            Narrow(out, 0, version);  // deform
        }
        for (int i = 0; i < 4; ++i) Int(out, 0);  // surface area
    }
}

void WriteStack(Bytes& out, const SScene& s, int32_t version) {
    Int(out, s.inputDepth);
    if (version >= kInputEnabledByte) Bool(out, s.inputEnabled);
    String(out, s.clickSound);
    Int(out, static_cast<int32_t>(s.alphaClippers.size()));
    for (const auto& [part, uses] : s.alphaClippers) {
        Int(out, part);
        Int(out, uses);
    }
    Int(out, static_cast<int32_t>(s.parts.size()));
    for (size_t i = 0; i < s.parts.size(); ++i) {
        // The skipped list may be shorter than parts; missing entries count as not skipped. With
        // three parts and skipped = {false, true}, the middle one leaves just a zero byte and the
        // third is written in full. The count above includes skipped slots.
        const bool skipped = i < s.skipped.size() && s.skipped[i];
        Bool(out, !skipped);
        if (skipped) continue;
        Int(out, s.parts[i].number);
        WritePart(out, s.parts[i], version);
    }
    Int(out, s.currentRoot);
    // The base layer is outside the count that follows, so it is present even when layers is
    // empty.
    WriteLayer(out, s.base);
    Int(out, static_cast<int32_t>(s.layers.size()));
    for (const SLayer& l : s.layers) WriteLayer(out, l);
}

void WriteMessages(Bytes& out, const SScene& s, int32_t version) {
    WriteQueue(out, s.messages, version);
    WriteQueue(out, s.deferred, version);
}

// Optional fields here depend on each activity's own recordVersion, not on the image version, so
// one image can mix record layouts.
void WriteActivities(Bytes& out, const SScene& s) {
    Int(out, static_cast<int32_t>(s.activities.size()));
    for (const SActivity& a : s.activities) {
        String(out, a.name);
        String(out, a.source);
        Int(out, a.recordVersion);
        Int(out, static_cast<int32_t>(a.parts.size()));
        for (const auto& [name, number] : a.parts) {
            String(out, name);
            Int(out, number);
        }
        // Record versions up to 2 have only the unused block, 3 to 5 have both the detached names
        // and the block, and 6 onwards only the names.
        if (a.recordVersion > 2) {
            Int(out, static_cast<int32_t>(a.detached.size()));
            for (const std::string& name : a.detached) String(out, name);
        }
        if (a.recordVersion <= 5) Int(out, 0);  // the unused block, empty
        Int(out, static_cast<int32_t>(a.endKeys.size()));
        for (int32_t key : a.endKeys) Int(out, key);
    }
}

void WriteNumbers(Bytes& out, const SNumbers& n) {
    // Iterating over pointers avoids copying the two lists. Each gets its own count, so an empty
    // one still takes four bytes.
    for (const auto* list : {&n.used, &n.extra}) {
        Int(out, static_cast<int32_t>(list->size()));
        for (int32_t v : *list) Int(out, v);
    }
}

Bytes Header(int32_t version) {
    Bytes out;
    Int(out, version);
    return out;
}

Bytes FullImage(const SScene& scene, const SNumbers& numbers, int32_t version, bool withNumbers) {
    Bytes out = Header(version);
    WriteStack(out, scene, version);
    WriteMessages(out, scene, version);
    WriteActivities(out, scene);
    // Below version 40 the numbers are left out even when withNumbers is true.
    if (withNumbers && version >= kNumbers) WriteNumbers(out, numbers);
    return out;
}

Bytes TreeImage(const SPart& part, int32_t version) {
    Bytes out = Header(version);
    WritePart(out, part, version);
    return out;
}

}  // namespace partsimage
