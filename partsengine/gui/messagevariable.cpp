/*
 * Holds one tagged value that can be turned into text or stored as a type tag followed by that
 * type's payload alone. Load must read the same order that Save writes, and it also accepts an
 * older layout with a wider tag.
 */
#include "partsengine/gui/messagevariable.h"

#include <utility>

#include "foundation/common/format.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

// Sets no type, so it depends on a new variable starting as kInt.
CGUIMessageVariable CGUIMessageVariable::Int(int32_t value) {
    CGUIMessageVariable v;
    v.intValue = value;
    return v;
}

CGUIMessageVariable CGUIMessageVariable::Float(float value) {
    CGUIMessageVariable v;
    v.type = kFloat;
    v.floatValue = value;
    return v;
}

CGUIMessageVariable CGUIMessageVariable::Bool(bool value) {
    CGUIMessageVariable v;
    v.type = kBool;
    v.boolValue = value;
    return v;
}

CGUIMessageVariable CGUIMessageVariable::String(std::string value) {
    CGUIMessageVariable v;
    v.type = kString;
    v.stringValue = std::move(value);
    return v;
}

std::string CGUIMessageVariable::ToText() const {
    switch (type) {
    case kInt: return common::FormatString("%d", intValue);
    case kFloat: return common::FormatString("%f", floatValue);
    case kBool: return boolValue ? "1" : "0";
    case kString: return stringValue;
    default: return std::string();
    }
}

void CGUIMessageVariable::Save(fileimage::CFileImageMaker& out) const {
    // The tag is always written as one byte, so the data must be loaded with a version of at least
    // kPartsDataByteFieldsVersion.
    out.WriteByte(static_cast<uint8_t>(type));
    switch (type) {
    case kInt: out.WriteInt32(intValue); break;
    case kFloat: out.WriteFloat(floatValue); break;
    case kBool: out.WriteBool(boolValue); break;
    case kString: out.WriteString(stringValue); break;
    default: break;
    }
}

bool CGUIMessageVariable::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    if (dataVersion < kPartsDataByteFieldsVersion) {
        int32_t wide = 0;
        if (!in.ReadInt32(wide)) return false;
        // Only the low byte counts: a stored 0x102 gives type 2.
        type = wide & 0xFF;
    } else {
        uint8_t narrow = 0;
        if (!in.ReadByte(narrow)) return false;
        type = narrow;
    }
    // The type is already replaced here, so a failed payload read leaves the new type beside the
    // old value.
    switch (type) {
    case kInt: return in.ReadInt32(intValue);
    case kFloat: return in.ReadFloat(floatValue);
    case kBool: return in.ReadBool(boolValue);
    case kString: return in.ReadString(stringValue);
    // An unknown type has no payload, matching Save, and loads successfully; ToText then gives an
    // empty string.
    default: return true;
    }
}

}  // namespace partsengine
