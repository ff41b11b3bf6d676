// One value of an event as a script reads it: an int, a float, a bool or a cp932 string, with its
// record in the parts save image and its text in the message log.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class CGUIMessageVariable {
public:
    enum Type : int32_t { kInt = 1, kFloat = 2, kBool = 3, kString = 4 };

    CGUIMessageVariable() = default;
    static CGUIMessageVariable Int(int32_t value);
    static CGUIMessageVariable Float(float value);
    static CGUIMessageVariable Bool(bool value);
    static CGUIMessageVariable String(std::string value);

    // "%d", "%f", 1 or 0, the string itself; empty for a type outside 1..4.
    std::string ToText() const;
    // Type (one byte), then the value of that type: int32, float, one byte 0 or 1, NUL-ended
    // string; nothing for another type.
    void Save(fileimage::CFileImageMaker& out) const;
    // The type is an int32 before data version 39 (its low byte kept, as the byte written from 39
    // on would hold it). False when the data ends early.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    bool operator==(const CGUIMessageVariable& other) const = default;

    // Only the slot of the type means anything.
    int32_t type = kInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string stringValue;
};

}  // namespace partsengine
