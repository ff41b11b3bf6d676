// Writes binary .ex images from a value model built in code. The model can also describe images
// the reader must refuse (unknown type codes, forced counts, odd flags), so fixtures and fuzz
// seeds come from here rather than from stored files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exbin {

struct SNode;

// One value of any type code. Only the fields of its type are written; a code outside 1..6
// writes no value bytes at all.
struct SValue {
    int32_t type = 0;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;  // raw bytes; may hold NULs

    // Table (type 4).
    struct SColumn {
        int32_t type = 1;
        std::string name;
        int32_t hasDefault = 0;            // written as is; 1 means yes
        int32_t key = 0;                   // written as is; 1 means key
        std::vector<SValue> defaultValue;  // 0 or 1 value, written when hasDefault == 1
    };
    std::vector<SColumn> columns;
    std::vector<std::vector<SValue>> rows;
    std::optional<int32_t> columnCount;  // overrides columns.size()
    std::optional<int32_t> rowCount;     // overrides rows.size()
    std::optional<int32_t> cellsPerRow;  // overrides the first row's size (0 without rows)

    // Array (type 5).
    std::vector<SValue> elements;
    std::optional<int32_t> elementCount;

    // Tree (type 6): its root node (0 or 1).
    std::vector<SNode> root;
    std::string treeName;
};

struct SNode {
    int32_t hasValue = 0;  // written as is; 1 means the node has value[0]
    std::vector<SValue> value;
    struct SChild;
    std::vector<SChild> children;
    std::optional<int32_t> childCount;
};

struct SNode::SChild {
    std::string name;
    SNode node;
};

struct SEntry {
    std::string name;
    SValue value;
    std::optional<int32_t> size = std::nullopt;  // overrides the computed size of name and value
};

// Image-level settings; the defaults give a well-formed image.
struct SImageOptions {
    std::string headerMagic = "EXTF";
    int32_t version = 1;
    std::optional<int32_t> entryCount;      // overrides entries.size()
    std::vector<uint8_t> headerExtra;       // payload bytes after the 12 the reader uses
    std::optional<int32_t> unpackedLength;  // overrides the true body length
    std::optional<int32_t> packedLength;    // overrides the true packed length
};

// Helpers for building values.
SValue Int(int32_t v);
SValue Float(float v);
SValue String(const std::string& v);
SValue Array(std::vector<SValue> elements);
SValue Tree(SNode root);
SNode Node();
SNode Node(SValue value);

// The unpacked body: the entries one after another.
std::vector<uint8_t> BuildBody(const std::vector<SEntry>& entries);
// One value in its body form (type code and size fields of the enclosing construct excluded).
void AppendValue(std::vector<uint8_t>& out, const SValue& value);

// Stores bytes in their scrambled form, and the reverse.
void ScrambleBytes(std::vector<uint8_t>& bytes);
void UnscrambleBytes(std::vector<uint8_t>& bytes);
// Compress (zlib, best) and scramble; empty on failure.
std::vector<uint8_t> PackBody(const std::vector<uint8_t>& body);

// The whole image around an unpacked body.
std::vector<uint8_t> BuildImageFromBody(const std::vector<uint8_t>& body, int32_t entryCount,
                                        const SImageOptions& options = {});
std::vector<uint8_t> BuildImage(const std::vector<SEntry>& entries, const SImageOptions& options = {});

// ---- Values from text (the exbin command line, and any text front end)

// A whole text as an int: decimal -2147483648..2147483647, or 0x0..0xFFFFFFFF (the bit
// pattern). False with a reason for anything else (empty, trailing characters, out of range).
bool ParseInt32(std::string_view text, int32_t& out, std::string& error);
// A whole text as a finite float within the float range.
bool ParseFloat32(std::string_view text, float& out, std::string& error);
// A scalar value of type 1 (int), 2 (float) or 3 (string, taken as it is).
bool ParseScalar(int32_t type, std::string_view text, SValue& out, std::string& error);
// "int", "float", "string" → 1, 2, 3; 0 for any other word.
int32_t ScalarTypeCode(std::string_view word);
// A comma-separated list: "\," is a comma inside an item and "\\" a backslash. An empty text is
// no item.
std::vector<std::string> SplitList(std::string_view text);
// Checks what the reader would refuse before it is written: empty or repeated entry names,
// repeated column names, more than one key column, a key column that is not int or string,
// rows whose cell count differs from the columns, repeated key values. False with a reason.
bool CheckEntries(const std::vector<SEntry>& entries, std::string& error);

// BuildImage, then the bytes to a file (a native path). False with a reason in error.
bool WriteImage(const std::string& path, const std::vector<SEntry>& entries, const SImageOptions& options = {},
                std::string* error = nullptr);

}  // namespace exbin
