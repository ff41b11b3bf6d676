/*
 * Tells cheaply whether a part's draw state, or what it is composed from, has changed, so that
 * earlier results can be reused. Values are turned into 32-bit words and compared bit for bit,
 * either directly between two states or through keys that a caller keeps. CSortMemo does the same
 * for a projected sort position, trying a stamp first and the matrix second. The keys and
 * comparisons must cover every field that affects the result; the size assertions stop the build
 * when a structure changes size, as a reminder.
 */
#include "partsengine/gui/guimemo.h"

#include <bit>
#include <cstring>

namespace partsengine {

namespace {

// Bits are stricter than ==: 0.0f and -0.0f are 0x00000000 and 0x80000000 and count as different,
// which costs only a needless recompute, while a NaN matches an identical NaN.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// XOR leaves 0 only for equal values, and OR keeps any bit that was set, so the result is 0
// exactly when all four fields match: 5 ^ 5 is 0, 5 ^ 4 is 1.
uint32_t RectDiff(const common::CRect& r, const common::CRect& s) {
    return static_cast<uint32_t>(r.position.x ^ s.position.x) | static_cast<uint32_t>(r.position.y ^ s.position.y) |
           static_cast<uint32_t>(r.size.width ^ s.size.width) | static_cast<uint32_t>(r.size.height ^ s.size.height);
}

// The matrix eight bytes at a time (it has no padding), read where it lies.
bool SameMatrix(const math3d::SMatrix& a, const math3d::SMatrix& b) {
    // The loop needs a size divisible by 8; 64 bytes make eight rounds. memcpy reads the floats as
    // integers without breaking alignment or aliasing rules.
    static_assert(sizeof(math3d::SMatrix) == 64);
    const auto* m = reinterpret_cast<const unsigned char*>(&a);
    const auto* n = reinterpret_cast<const unsigned char*>(&b);
    uint64_t wide = 0;
    for (size_t i = 0; i < sizeof(math3d::SMatrix); i += 8) {
        uint64_t v = 0, w = 0;
        std::memcpy(&v, m + i, 8);
        std::memcpy(&w, n + i, 8);
        wide |= v ^ w;
    }
    return wide == 0;
}

// The same object under the same ownership (a holder made by aliasing shares the address only).
template <class T>
bool SameHolder(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    return a == b && !a.owner_before(b) && !b.owner_before(a);
}

// A weak pointer has no address to compare without locking it, so ownership alone decides; this
// also works once the object has expired, and two empty pointers match.
template <class T>
bool SameHolder(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// Stamps start at 1, which leaves 0 free to mean "no stamp" in CSortMemo::Find. The counter is a
// plain integer, so calls must not overlap between threads.
uint64_t NextDrawStateStamp() {
    static uint64_t stamp = 0;
    return ++stamp;
}

bool SameDrawState(const CDrawState& a, const CDrawState& b) {
    // A field added to the draw state must be compared here too.
    static_assert(sizeof(CDrawState) == 272);
    const CPartsTransform &t = a.transform, &u = b.transform;
    // Differences are gathered in one word without branching and tested once at the end; the
    // holders are looked at only when all plain values agree.
    uint32_t diff = (Bits(t.centreX) ^ Bits(u.centreX)) | (Bits(t.centreY) ^ Bits(u.centreY)) |
                    (Bits(t.scaleX) ^ Bits(u.scaleX)) | (Bits(t.scaleY) ^ Bits(u.scaleY));
    diff |= static_cast<uint32_t>(!SameMatrix(t.matrix, u.matrix));
    diff |= static_cast<uint32_t>((t.flipTopBottom != u.flipTopBottom) | (t.flipLeftRight != u.flipLeftRight) |
                                  (t.rotated != u.rotated));
    diff |= RectDiff(a.displayArea, b.displayArea) | RectDiff(a.clip, b.clip);
    diff |= static_cast<uint32_t>(a.clipOn != b.clipOn) | static_cast<uint32_t>(a.originMode ^ b.originMode) |
            static_cast<uint32_t>(a.alpha ^ b.alpha);
    for (int i = 0; i < 3; ++i)
        diff |= static_cast<uint32_t>(a.multiply[i] ^ b.multiply[i]) | static_cast<uint32_t>(a.add[i] ^ b.add[i]);
    diff |= static_cast<uint32_t>((a.drawFilter ^ b.drawFilter) | (a.textureFiltering ^ b.textureFiltering) |
                                  (a.textureAddressing ^ b.textureAddressing));
    diff |= static_cast<uint32_t>((a.visible != b.visible) | (a.messageWindowLink != b.messageWindowLink));
    diff |= (Bits(a.messageWindowColourFactor) ^ Bits(b.messageWindowColourFactor)) |
            (Bits(a.messageWindowAlphaFactor) ^ Bits(b.messageWindowAlphaFactor));
    // For the clip sprite and the projection the same pointer is enough here, as it draws the
    // same. AssignDrawState asks for the same owner too, because there a skipped holder stays in
    // place.
    return diff == 0 && SameHolder(a.alphaClipSource, b.alphaClipSource) && a.alphaClipSprite == b.alphaClipSprite &&
           a.projection == b.projection;
}

void AssignDrawState(CDrawState& to, const CDrawState& from) {
    // A field added to the draw state must be copied here too.
    static_assert(sizeof(CDrawState) == 272);
    // With all three holders already the same, the path below leaves them alone and copies only
    // plain values, which spares the reference counting. If one differs, the ordinary assignment
    // copies everything.
    if (!SameHolder(to.projection, from.projection) || !SameHolder(to.alphaClipSource, from.alphaClipSource) ||
        !SameHolder(to.alphaClipSprite, from.alphaClipSprite)) {
        to = from;
        return;
    }
    // Field by field, the matrix row by row: whole, the transform and the matrix are copied by
    // string instructions slow to start.
    static_assert(sizeof(CPartsTransform) == 88 && sizeof(math3d::SMatrix) == 64);
    CPartsTransform& t = to.transform;
    const CPartsTransform& f = from.transform;
    t.centreX = f.centreX;
    t.centreY = f.centreY;
    for (int r = 0; r < 4; ++r) std::memcpy(t.matrix.m[r], f.matrix.m[r], sizeof(t.matrix.m[r]));
    t.flipTopBottom = f.flipTopBottom;
    t.flipLeftRight = f.flipLeftRight;
    t.scaleX = f.scaleX;
    t.scaleY = f.scaleY;
    t.rotated = f.rotated;
    to.displayArea = from.displayArea;
    to.clipOn = from.clipOn;
    to.clip = from.clip;
    to.originMode = from.originMode;
    for (int i = 0; i < 3; ++i) {
        to.multiply[i] = from.multiply[i];
        to.add[i] = from.add[i];
    }
    to.drawFilter = from.drawFilter;
    to.textureFiltering = from.textureFiltering;
    to.textureAddressing = from.textureAddressing;
    to.alpha = from.alpha;
    to.visible = from.visible;
    to.messageWindowLink = from.messageWindowLink;
    to.messageWindowColourFactor = from.messageWindowColourFactor;
    to.messageWindowAlphaFactor = from.messageWindowAlphaFactor;
}

// Gives the words to compare with those of an earlier frame. On false the inputs are left as they
// were and must not be used; the part has to be composed.
bool GetPlainDrawInputs(const CGUIModel& m, const SPartOffsets& offsets, bool clipInheritance, SDrawInputs& inputs) {
    // Linked parts and the view's size are read each frame: such parts are always composed. Anything
    // else the compose reads besides the parent state must be among the inputs.
    if (m.coordinatesAsRate || m.alphaClipperLink > 0 || m.onCursorShowLink > 0 || m.scrollXLink > 0 ||
        m.scrollYLink > 0 || m.scrollAlphaLink > 0 || m.checkBoxShowLink > 0)
        return false;
    // Stored one by one: lists of values would be copied to the stack first.
    const auto word = [](int32_t v) { return static_cast<uint32_t>(v); };
    inputs[0] = Bits(m.x);
    inputs[1] = Bits(m.y);
    inputs[2] = Bits(offsets.layoutX);
    inputs[3] = Bits(offsets.layoutY);
    inputs[4] = Bits(offsets.scriptX);
    inputs[5] = Bits(offsets.scriptY);
    inputs[6] = Bits(m.scaleX);
    inputs[7] = Bits(m.scaleY);
    inputs[8] = Bits(m.rotationX);
    inputs[9] = Bits(m.rotationY);
    inputs[10] = Bits(m.rotationZ);
    inputs[11] = Bits(m.onCursorFade);
    inputs[12] = word(m.showArea.position.x);
    inputs[13] = word(m.showArea.position.y);
    inputs[14] = word(m.showArea.size.width);
    inputs[15] = word(m.showArea.size.height);
    inputs[16] = word(m.originX);
    inputs[17] = word(m.originY);
    inputs[18] = word(m.alpha);
    inputs[19] = word(m.addColor[0]);
    inputs[20] = word(m.addColor[1]);
    inputs[21] = word(m.addColor[2]);
    inputs[22] = word(m.mulColor[0]);
    inputs[23] = word(m.mulColor[1]);
    inputs[24] = word(m.mulColor[2]);
    // One word holds the origin mode in bits 0-7, the flags in bits 8-15, the draw filter in bits
    // 16-23 and the texture filtering from bit 24, so origin mode and draw filter must stay below
    // 256 or they spill into their neighbours. Origin mode 5, shown, with draw filter 1 and all
    // else 0 gives 5 | 0x400 | 0x10000 = 0x10405.
    inputs[25] = uint32_t{m.originMode} | uint32_t{m.flipLeftRight} << 8 | uint32_t{m.flipTopBottom} << 9 |
                 uint32_t{m.show} << 10 | uint32_t{m.shownInEditor} << 11 | uint32_t{m.messageWindowShowLink} << 12 |
                 uint32_t{m.messageWindowEffectLink} << 13 | uint32_t{m.subtractMode} << 14 |
                 uint32_t{clipInheritance} << 15 | uint32_t{m.drawFilter} << 16 | uint32_t{m.textureFiltering} << 24;
    inputs[26] = m.textureAddressing;
    // Indices 0 to 26 are written by hand above; a new input needs its own line as well as a
    // larger array.
    static_assert(std::tuple_size_v<SDrawInputs> == 27);
    return true;
}

// The position and the horizontal scale come from the arguments, not from p. The key takes 7
// floats, 13 integers, the packed flags and the texture addressing, 22 words in all.
SComposeKey MakeComposeKey(float x, float y, float scaleX, const SPartsDrawProperties& p, bool clipInheritance) {
    // A property added to the draw properties must join the key too.
    static_assert(sizeof(SPartsDrawProperties) == 128);
    SComposeKey key;
    size_t n = 0;
    for (float v : {x, y, scaleX, p.scaleY, p.angleX, p.angleY, p.angleZ}) key[n++] = Bits(v);
    for (int32_t v :
         {p.displayArea.position.x, p.displayArea.position.y, p.displayArea.size.width, p.displayArea.size.height,
          p.originX, p.originY, p.alpha, p.add[0], p.add[1], p.add[2], p.multiply[0], p.multiply[1], p.multiply[2]})
        key[n++] = static_cast<uint32_t>(v);
    // Clip inheritance sits in bit 11 here but in bit 15 of the draw inputs, so words of the two
    // kinds of key cannot be compared with each other.
    key[n++] = uint32_t{p.originMode} | uint32_t{p.flipLeftRight} << 8 | uint32_t{p.flipTopBottom} << 9 |
               uint32_t{p.visible} << 10 | uint32_t{clipInheritance} << 11 | uint32_t{p.drawFilter} << 16 |
               uint32_t{p.textureFiltering} << 24;
    key[n++] = p.textureAddressing;
    return key;
}

// Sixteen matrix words come first and the window scale follows at index 16. The projection is not
// in the key; Find compares it separately.
CSortMemo::SKey CSortMemo::MakeKey(const CDrawState& state, float windowScale) {
    SKey key;
    size_t n = 0;
    for (const auto& row : state.transform.matrix.m)
        for (float v : row) key[n++] = Bits(v);
    key[n] = Bits(windowScale);
    return key;
}

// On false x and y are untouched, and the caller has to work out the position and hand it to Keep.
bool CSortMemo::Find(const CDrawState& state, uint64_t stamp, float windowScale, int32_t& x, int32_t& y) {
    if (!m_valid) return false;
    // The window scale is the key's last word.
    const bool sameStamp = stamp != 0 && m_stamp == stamp && m_key.back() == Bits(windowScale);
    if (!sameStamp) {
        // A part that did not move keeps its place without a projection.
        const bool sameMatrix =
            state.projection && m_projection == state.projection && SameBits(m_key, MakeKey(state, windowScale));
        if (!sameMatrix) return false;
        // The matrix matched under a new stamp, so the stamp is taken over and the next lookup
        // with it succeeds without building a key.
        m_stamp = stamp;
    }
    x = m_x;
    y = m_y;
    return true;
}

void CSortMemo::Keep(const CDrawState& state, uint64_t stamp, float windowScale, int32_t x, int32_t y) {
    // A position kept without a projection is marked invalid, so Find will not return it.
    m_valid = state.projection != nullptr;
    m_key = MakeKey(state, windowScale);
    m_projection = state.projection;
    m_stamp = stamp;
    m_x = x;
    m_y = y;
}

}  // namespace partsengine
