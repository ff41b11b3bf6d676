// Hand-built parts save-image records of the GUI model and the message queues, field by field at
// any data version, written from the record layout itself rather than through the classes' own
// writers. The tests compare the classes against them and cut them at field boundaries; the fuzz
// seeds use them for old versions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/guimodel.h"

namespace guirecords {

using Bytes = std::vector<uint8_t>;

// One entry per field, so that a record can be cut after any of them.
class CFieldList {
public:
    void Int(int32_t v) {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        m_fields.push_back(b);
    }
    void Float(float v) {
        int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        Int(bits);
    }
    void Byte(uint8_t v) { m_fields.push_back({v}); }
    void Bool(bool v) { Byte(v ? trueByte : 0); }
    void String(const std::string& s) {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        m_fields.push_back(b);
    }
    void Raw(Bytes b) { m_fields.push_back(std::move(b)); }
    // A field before the byte-fields version is an int32 (with `high` above its low byte).
    void Narrow(uint8_t v, int32_t version, int32_t high = 0) {
        if (version < 39) {
            Int(v | high);
        } else {
            Byte(v);
        }
    }
    // Fields written by another list, as one field.
    void Group(const CFieldList& other) { Raw(other.Join()); }

    size_t Count() const { return m_fields.size(); }
    const Bytes& Field(size_t i) const { return m_fields[i]; }
    // The first `count` fields.
    Bytes Join(size_t count = SIZE_MAX) const {
        Bytes out;
        for (size_t i = 0; i < m_fields.size() && i < count; ++i)
            out.insert(out.end(), m_fields[i].begin(), m_fields[i].end());
        return out;
    }

    // The byte written for true.
    uint8_t trueByte = 1;

private:
    std::vector<Bytes> m_fields;
};

// The model record as the reader of that version expects it. The child count and its numbers are
// one field. Narrow values stored as int32 get `high` above their low byte; true is written as
// `trueByte`.
inline CFieldList ModelFields(const partsengine::CGUIModel& m, int32_t version, int32_t high = 0,
                              uint8_t trueByte = 1) {
    CFieldList f;
    f.trueByte = trueByte;
    f.Int(m.tagA);
    if (version >= 41) f.Int(m.tagB);
    for (bool b : {m.inputEnabled, m.saveWalk, m.stateFreeze}) f.Bool(b);
    f.Float(m.x);
    f.Float(m.y);
    for (int32_t v : {m.z, m.originX, m.originY}) f.Int(v);
    f.Narrow(m.originMode, version, high);
    for (bool b : {m.flipTopBottom, m.flipLeftRight, m.show, m.shownInEditor, m.messageWindowShowLink,
                   m.messageWindowEffectLink})
        f.Bool(b);
    for (int32_t v : {m.alpha, m.addColor[0], m.addColor[1], m.addColor[2]}) f.Int(v);
    if (version >= 43) f.Bool(m.subtractMode);
    for (int32_t v : m.mulColor) f.Int(v);
    f.Narrow(m.drawFilter, version, high);
    for (float v : {m.scaleX, m.scaleY, m.rotationX, m.rotationY, m.rotationZ}) f.Float(v);
    for (int32_t v : {m.showArea.position.x, m.showArea.position.y, m.showArea.size.width, m.showArea.size.height})
        f.Int(v);
    f.Bool(m.clip);
    for (int32_t v : {m.clipRect.position.x, m.clipRect.position.y, m.clipRect.size.width, m.clipRect.size.height,
                      m.marginTop, m.marginBottom, m.marginLeft, m.marginRight})
        f.Int(v);
    for (int32_t v :
         {m.alphaClipperLink, m.onCursorShowLink, m.scrollXLink, m.scrollYLink, m.scrollAlphaLink, m.checkBoxShowLink})
        f.Int(v);
    f.Int(m.textureFiltering | high);
    f.Narrow(m.textureAddressing, version, high);
    f.Bool(m.mipmap);
    f.Int(m.parent);
    CFieldList children;
    children.Int(static_cast<int32_t>(m.children.size()));
    for (int32_t c : m.children) children.Int(c);
    f.Group(children);
    for (bool b : {m.clickAllowed, m.onCursorTransparent, m.drag}) f.Bool(b);
    f.Byte(m.swipe);
    for (bool b : {m.gazePointUpdate, m.anchorTop, m.anchorBottom, m.anchorLeft, m.anchorRight, m.pixelTest,
                   m.coordinatesAsRate})
        f.Bool(b);
    f.Narrow(m.updateLock, version, high);
    f.Bool(m.wheelEnabled);
    for (const std::string& s : m.soundNames) f.String(s);
    if (version == 34) f.Raw(Bytes(16, 0xEE));
    f.String(m.GetComment());
    f.Bool(m.textureSuspend);
    if (version >= 36) f.Bool(m.speedUpEnabled);
    return f;
}

inline void VariableFields(CFieldList& f, const partsengine::CGUIMessageVariable& v, int32_t version) {
    if (version < 39) {
        f.Int(v.type);
    } else {
        f.Byte(static_cast<uint8_t>(v.type));
    }
    switch (v.type) {
    case 1: f.Int(v.intValue); break;
    case 2: f.Float(v.floatValue); break;
    case 3: f.Bool(v.boolValue); break;
    case 4: f.String(v.stringValue); break;
    default: break;
    }
}

inline void MessageFields(CFieldList& f, const partsengine::CGUIMessage& m, int32_t version) {
    f.Int(m.partsNumber);
    f.Int(m.tagA);
    if (version >= 41) f.Int(m.tagB);
    f.Int(m.type);
    f.Int(static_cast<int32_t>(m.variables.size()));
    for (const auto& v : m.variables) VariableFields(f, v, version);
}

inline void QueueFields(CFieldList& f, const std::vector<partsengine::CGUIMessage>& queue, int32_t version) {
    f.Int(static_cast<int32_t>(queue.size()));
    for (const auto& m : queue) MessageFields(f, m, version);
}

}  // namespace guirecords
