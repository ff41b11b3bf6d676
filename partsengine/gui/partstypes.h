// What every writer of part data shares: the parts kind numbers with their type names (one
// numbering for widget views, the low-level part and its sprites), the activity text's line
// writer and the escaping of its string values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partsengine {

// Kinds 0..15 are widgets, 16 the low-level part, 17..28 the sprite kinds of a low-level part.
enum PartsKind : int32_t {
    kKindUserComponent = 15,
    kKindLLParts = 16,
    kKindCG = 17,
    kKindLoopCG = 18,
    kKindText = 19,
    kKindHGauge = 20,
    kKindVGauge = 21,
    kKindNumeral = 22,
    kKindRectangleDetection = 23,
    kKindConstruction = 24,
    kKindCGDetection = 25,
    kKindFlat = 26,
    kKind3DLayer = 27,
    kKindMovie = 28,
    kPartsKindCount = 29,
};

// The 29 type names (cp932), index = kind.
const std::vector<std::string>& GetPartsTypeNames();
// Empty outside 0..28.
std::string GetPartsTypeName(int32_t kind);
// The kind of a type name; kPartsKindCount for a name not in the table.
int32_t FindPartsKind(const std::string& typeName);

// Appends prefix + line + CR LF to the output. A writer that opens a sub-tree hands the writer of
// its entries the prefix extended by "*\t".
class CTextLineWriter {
public:
    CTextLineWriter(const std::string& prefix, std::string& output) : m_prefix(&prefix), m_output(&output) {}
    void WriteLine(const std::string& line);

private:
    const std::string* m_prefix;
    std::string* m_output;
};

// Backslash, line feed and double quote escaped, in that order, for a quoted string value, and
// carriage returns dropped (no reader takes a line break inside a string); a two-byte character is
// never split.
std::string EscapeTextValue(const std::string& text);

}  // namespace partsengine
