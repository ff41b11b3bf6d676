// The in-memory model of one loaded EX source: named definitions holding ints, floats, strings,
// tables, arrays and trees. Filled by the binary reader, the text parser and the EXWriter
// library; read through the interfaces of exreader.h. Names and values are held masked
// (exmask.h); everything handed out is unmasked. A set must not be read while it is loaded or
// changed; once made, it may be read from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exfile/exformat.h"
#include "exfile/exmask.h"
#include "exfile/exreader.h"

namespace exfile {

class CDefineDataTable;
class CDefineDataArray;
class CDefineDataTree;

// Key helpers. A path splits on dots outside double quotes; Shift-JIS pairs never split; inside
// quotes a backslash keeps the byte after it (and itself). Empty parts stay.
std::vector<std::string> SplitKeyPath(std::string_view key);
// Drops double quotes; a backslash is copied with the byte after it. Unchanged without quotes.
std::string StripKeyQuotes(std::string_view key);
// Appends "　%4d行目: %s\n" (cp932) with the line and the message to the log.
void AppendLogAtLine(std::string& log, const std::string& message, int32_t line);

class CDefineData;
// Makes the definition an int of that value; false for null.
bool SetDefineInt(CDefineData* definition, int32_t value);

// One named definition (unnamed for array elements and table cells).
class CDefineData {
public:
    CDefineData(const std::string& name, int32_t line);
    virtual ~CDefineData();
    CDefineData(const CDefineData&) = delete;
    CDefineData& operator=(const CDefineData&) = delete;

    std::string GetName() const;
    const std::string& GetMaskedName() const { return m_name; }
    std::string GetVariableName() const;
    void SetVariableName(const std::string& name);
    int32_t GetLine() const { return m_line; }

    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { ChangeType(type); }
    bool IsExtend() const { return m_extend; }
    void SetExtend(bool extend) { m_extend = extend; }

    // Raw values: the setters store a value without changing the type.
    int32_t GetIntValue() const { return MaskInt(m_int); }
    void SetInt(int32_t value) { m_int = MaskInt(value); }
    float GetFloatValue() const { return MaskFloat(m_float); }
    void SetFloat(float value) { m_float = MaskFloat(value); }
    void SetString(const std::string& value);
    // Typed store: sets the value and its type together.
    void SetIntValue(int32_t value) {
        SetInt(value);
        ChangeType(kTypeInt);
    }
    void SetFloatValueTyped(float value) {
        SetFloat(value);
        ChangeType(kTypeFloat);
    }
    void SetStringValue(const std::string& value) {
        SetString(value);
        ChangeType(kTypeString);
    }

    // The reads by the conversions: int from int or float (toward zero), float from int or
    // float, string from string only; any other type gives the default.
    int32_t ReadInt(int32_t defaultValue) const;
    float ReadFloat(float defaultValue) const;
    std::string GetString(const std::string& defaultValue) const;
    bool HasString() const { return m_type == kTypeString; }

    CDefineDataTable* GetTable() const { return m_table.get(); }
    CDefineDataArray* GetArray() const { return m_array.get(); }
    CDefineDataTree* GetTree() const { return m_tree.get(); }
    // Create the owned object when missing (the type is left to the caller).
    CDefineDataTable* GetOrCreateTable();
    CDefineDataArray* GetOrCreateArray();
    CDefineDataTree* GetOrCreateTree();  // named like the definition

    // Exchanges type, extend flag, values and owned objects; names and lines stay.
    bool Swap(CDefineData* other);

private:
    friend class CDefineDataFactory;
    // A top-level definition tells its set when it becomes or stops being a tree: the set's
    // positional answers count trees and the rest apart.
    void ChangeType(int32_t type) {
        if (m_ownerGeneration && (type == kTypeTree) != (m_type == kTypeTree)) ++*m_ownerGeneration;
        m_type = type;
    }

    uint64_t* m_ownerGeneration = nullptr;  // the set's change count; null below the top level
    std::string m_name;                     // masked
    std::string m_variableName;             // masked
    int32_t m_type = kTypeNone;
    bool m_extend = false;
    int32_t m_int;         // masked
    float m_float;         // masked
    std::string m_string;  // masked
    std::unique_ptr<CDefineDataTable> m_table;
    std::unique_ptr<CDefineDataArray> m_array;
    std::unique_ptr<CDefineDataTree> m_tree;
    int32_t m_line;
};

// An ordered list of unnamed elements; also the row of a table (one element per column).
class CDefineDataArray : public IEXArrayReader {
public:
    CDefineDataArray() = default;
    ~CDefineDataArray() override = default;

    CDefineData* AddElement(int32_t line);
    void Clear() { m_elements.clear(); }
    CDefineData* GetElement(int32_t index) const;  // null out of range

    int32_t GetType(int32_t index) override;
    bool Exists(int32_t index) override;
    int32_t GetCount() override { return static_cast<int32_t>(m_elements.size()); }
    int32_t GetInt(int32_t index, int32_t defaultValue) override;
    float GetFloat(int32_t index, float defaultValue) override;
    void GetString(IString* out, int32_t index, const char* defaultValue) override;

private:
    std::vector<std::unique_ptr<CDefineData>> m_elements;
};

class CDefineDataTable : public IEXTableReader {
public:
    CDefineDataTable() = default;
    ~CDefineDataTable() override = default;

    CFormatDataList& GetFormats() { return m_columns; }
    const CFormatDataList& GetFormats() const { return m_columns; }
    CDefineDataArray* AddRow();
    CDefineDataArray* GetRow(int32_t row) const;  // null out of range
    // Rebuilds both key indexes from the key column. False with lines in the log for
    // duplicate keys (the first row keeps the key); false without lines when a row lacks a key
    // cell or the key column is neither int nor string. True without a key column.
    bool BuildKeyIndex(std::string& log);

    int32_t GetType(int32_t row, int32_t column) override;
    bool Exists(int32_t row, int32_t column) override;
    int32_t GetRowCount() override { return static_cast<int32_t>(m_rows.size()); }
    int32_t GetColumnCount() override { return m_columns.GetCount(); }
    int32_t GetInt(int32_t row, int32_t column, int32_t defaultValue) override;
    float GetFloat(int32_t row, int32_t column, float defaultValue) override;
    void GetString(IString* out, int32_t row, int32_t column, const char* defaultValue) override;
    int32_t FindStringKeyRow(const char* key) override;
    int32_t FindIntKeyRow(int32_t key) override;
    int32_t FindColumn(const char* name) override;

private:
    CDefineData* Cell(int32_t row, int32_t column) const;

    CFormatDataList m_columns;
    std::vector<std::unique_ptr<CDefineDataArray>> m_rows;
    std::unordered_map<int32_t, int32_t> m_intKeys;         // masked key -> row
    std::unordered_map<std::string, int32_t> m_stringKeys;  // masked key -> row
};

// One node of a tree. Keys of GetType/Exists/the value reads are paths relative to this node;
// GetTree/GetTable/GetArray take one child name and never split it.
class CDefineDataTree : public IEXTreeReader {
public:
    explicit CDefineDataTree(const std::string& name, CDefineDataTree* parent = nullptr);
    virtual ~CDefineDataTree();
    CDefineDataTree(const CDefineDataTree&) = delete;
    CDefineDataTree& operator=(const CDefineDataTree&) = delete;

    std::string GetName() const;
    const std::string& GetMaskedName() const { return m_name; }
    CDefineDataTree* GetParent() const { return m_parent; }
    CDefineData* GetValue() const { return m_value.get(); }
    CDefineData* GetOrCreateValue(int32_t line);  // named like the node
    void DropValue();
    int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
    CDefineDataTree* GetChild(int32_t index) const;  // insertion order; null out of range

    // Appends a new child (no look-up for an existing one of that name) and indexes it. The
    // first child of a name keeps the name; a later namesake is reachable by index only.
    CDefineDataTree* AddChild(const std::string& name);
    CDefineDataTree* FindChild(const std::string& name) const;
    bool RemoveChild(const std::string& name);
    // Removes this very child (a namesake may come first in the index); false when not a child.
    bool RemoveChildNode(const CDefineDataTree* child);
    void ClearChildren();
    // Levels of nodes below this one: 0 without children.
    int32_t Height() const;
    // Walks child names one level per part; null on a miss.
    CDefineDataTree* FindNode(const std::vector<std::string>& parts);
    // Adds the other tree into this one (the other loses its value); false with a log line on a
    // name mismatch or a same-name conflict.
    bool Merge(CDefineDataTree* other, std::string& log);
    bool Swap(CDefineDataTree* other);

    int32_t GetType(const char* key) override;
    bool Exists(const char* key) override;
    int32_t GetInt(const char* key, int32_t defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    void GetString(IString* out, const char* key, const char* defaultValue) override;
    int32_t CountTrees() override;
    int32_t CountValues() override;
    bool GetTreeName(IString* out, int32_t index) override;
    bool GetValueName(IString* out, int32_t index) override;
    IEXTreeReader* GetTree(const char* key) override;
    IEXTableReader* GetTable(const char* key) override;
    IEXArrayReader* GetArray(const char* key) override;

    // Names of the children without (false) or with (true) a value, in order.
    std::vector<std::string> ChildNames(bool withValue) const;

private:
    CDefineDataTree* FindMaskedChild(const std::string& maskedName) const;
    CDefineDataTree* WalkPath(const char* key);
    void Reindex();
    // The positional index: which children hold a value, counted so that the index-th child with
    // (or without) one is found without a walk. Kept up to date by every change, so that readers
    // on several threads only ever read it.
    void IndexAppend(bool valued);
    void IndexSet(int32_t position, bool valued);
    void IndexRebuild();
    int32_t IndexSelect(int32_t index, bool valued) const;  // child position; -1 past the end
    void ValueChanged(bool had);                            // tells the parent

    std::string m_name;  // masked
    std::unique_ptr<CDefineData> m_value;
    std::vector<std::unique_ptr<CDefineDataTree>> m_children;
    std::unordered_map<std::string, CDefineDataTree*> m_childIndex;  // masked name -> child
    // Fenwick sums over the children in order: entry i (from 1) counts the valued children of
    // the i & -i positions ending at i.
    std::vector<int32_t> m_valuedSums;
    int32_t m_valuedCount = 0;
    int32_t m_position = 0;  // among the parent's children
    CDefineDataTree* m_parent;
};

// The top-level definitions of one source, with the key rules of a definition set. Iteration
// order is the hash map's; "the index-th definition" always means the index-th in that order.
// Implements the root tree face that a loaded reader shows.
class CDefineDataFactory : public IEXTreeReader {
public:
    using Map = std::unordered_map<std::string, std::unique_ptr<CDefineData>>;  // masked name

    CDefineDataFactory() = default;
    virtual ~CDefineDataFactory() = default;
    CDefineDataFactory(const CDefineDataFactory&) = delete;
    CDefineDataFactory& operator=(const CDefineDataFactory&) = delete;

    void Clear();
    // Takes over the other set's definitions (this set's are dropped); the other is left empty.
    void TakeFrom(CDefineDataFactory& other);
    bool Remove(const std::string& name);
    // The definition of that name, created with that line when absent.
    CDefineData* GetOrCreate(const std::string& name, int32_t line);
    // Key rules: a plain name is a top-level definition; a dotted path walks a type-6 tree and
    // gives the value of the node reached (null when it has none).
    CDefineData* Find(const char* key);
    // The top-level definition of exactly that name (no quote stripping, no path); null when absent.
    CDefineData* FindName(const std::string& name) const;
    CDefineDataTree* FindTree(const char* key);  // plain name: the tree of a type-6 definition
    bool Exists(const char* key) override;
    const Map& Definitions() const { return m_definitions; }
    int32_t GetCount() const { return static_cast<int32_t>(m_definitions.size()); }

    // Names for IEXReader::GetTreeNames / GetValueNames: an empty path lists top-level
    // definitions of type 6 (or all others); a path lists the children of the node it reaches
    // without (with) a value. False when a path reaches no node.
    bool CollectNames(const char* path, bool values, std::vector<std::string>& names);

    // ---- Builder operations (the EXWriter library). A path is a name or a dotted tree path
    // ("A.b.c": the tree definition A, its child b, b's child c); failures only answer false or
    // null and leave what was made before them.
    // The definition of a plain name (created with line -1), or the value of the node a dotted
    // path makes, after deleting that node's children; null for an empty path.
    CDefineData* GetOrCreatePath(const std::string& path);
    // The node of a dotted path, made on the way: the first part's definition becomes a tree, a
    // node that gets a child loses its value. An empty part removes the nodes reached so far and
    // gives null; a path deeper than the readers' nesting cap gives null and makes nothing.
    CDefineDataTree* CreateTreePath(const std::string& path);
    bool RemovePath(const std::string& path);
    // Removes the node and every branch left empty by it, up to the whole tree definition.
    bool RemoveTreeNode(CDefineDataTree* node);
    // Moves a definition or node to a path that does not exist yet. Refused (false, nothing
    // changed) when the destination lies inside the source or the move would nest deeper than
    // the readers' cap.
    bool MovePath(const std::string& from, const std::string& to);
    bool AppendArrayInt(const std::string& path, int32_t value);
    bool AppendArrayFloat(const std::string& path, float value);
    bool AppendArrayString(const std::string& path, const std::string& value);
    bool AddIntColumn(const std::string& path, const std::string& column, bool key);
    bool AddFloatColumn(const std::string& path, const std::string& column);
    bool AddStringColumn(const std::string& path, const std::string& column, bool key);
    // Cells fill the last row in column order, then start a new row. True only when the cell's
    // type is its column's (a mismatched cell stays).
    bool AppendTableInt(const std::string& path, int32_t value);
    bool AppendTableFloat(const std::string& path, float value);
    bool AppendTableString(const std::string& path, const std::string& value);

    int32_t GetType(const char* key) override;
    int32_t GetInt(const char* key, int32_t defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    void GetString(IString* out, const char* key, const char* defaultValue) override;
    int32_t CountTrees() override;
    int32_t CountValues() override;
    bool GetTreeName(IString* out, int32_t index) override;
    bool GetValueName(IString* out, int32_t index) override;
    IEXTreeReader* GetTree(const char* key) override;
    IEXTableReader* GetTable(const char* key) override;
    IEXArrayReader* GetArray(const char* key) override;

private:
    bool NameAt(IString* out, int32_t index, bool trees) const;
    // The definitions of type 6 and the others, each in the map's order: rebuilt on the first
    // positional read after a change (an insert may reorder the whole map), under a lock as
    // loader threads may ask at once.
    struct SOrder {
        std::vector<const CDefineData*> trees, values;
    };
    const SOrder& Order() const;  // with m_orderLock held
    void Erase(Map::iterator it);
    CDefineData* AppendArrayElement(const std::string& path);
    bool AddColumn(const std::string& path, const std::string& column, int32_t type, bool key);
    CDefineData* AppendTableCell(const std::string& path, CDefineDataTable*& table);
    bool AppendTableValue(const std::string& path, const std::function<void(CDefineData*)>& set);

    Map m_definitions;
    uint64_t m_generation = 0;  // counts changes to the map and to which definitions are trees
    mutable std::mutex m_orderLock;
    mutable SOrder m_order;
    mutable uint64_t m_orderGeneration = ~uint64_t{0};
};

}  // namespace exfile
