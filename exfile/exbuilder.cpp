// Builder operations of the definition factory: what the EXWriter library does to a document.
#include <algorithm>
#include <functional>

#include "exfile/exdata.h"
#include "foundation/common/formatconstants.h"

namespace exfile {

namespace {

// The deepest node a builder path may reach: its value and that value's elements or cells must
// still fit the nesting both readers accept.
constexpr int32_t kMaxPathDepth = formatconst::kEXMaxNesting - 4;

namespace exbuilder {

// Counts a dot inside quotes as well, so a true answer only means that the path is worth
// splitting.
bool HasDot(const std::string& path) { return path.find('.') != std::string::npos; }

}  // namespace exbuilder

}  // namespace

// Accepts null, so the result of GetOrCreatePath can be passed in directly and a failed path shows
// up as false.
bool SetDefineInt(CDefineData* definition, int32_t value) {
    if (!definition) return false;
    definition->SetIntValue(value);
    return true;
}

// Makes the path ready to hold a value. A plain name becomes a top-level definition; for "a.b.c"
// the definition "a" becomes a tree, "b" a node in it and "c" the node whose value is returned.
// Definitions made here get line -1 rather than a source line. Null means that the path was empty
// or that CreateTreePath refused it.
CDefineData* CDefineDataFactory::GetOrCreatePath(const std::string& path) {
    if (path.empty()) return nullptr;
    if (!exbuilder::HasDot(path)) return GetOrCreate(path, -1);
    const std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.size() < 2) return GetOrCreate(parts[0], -1);  // a quoted name holding a dot
    CDefineDataTree* node = CreateTreePath(path);
    if (!node) return nullptr;
    // A node holds either children or a value, so the children go before the value is made. A
    // value already there is returned as it is.
    node->ClearChildren();
    return node->GetOrCreateValue(-1);
}

// Walks the path from its top-level definition and adds the nodes that are absent. An existing
// last node comes back with its value and children untouched, so callers that need it bare must
// see to that themselves.
CDefineDataTree* CDefineDataFactory::CreateTreePath(const std::string& path) {
    const std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.empty() || parts[0].empty()) return nullptr;
    // Depth counts the levels below the definition: "a.b.c" has depth 2.
    if (static_cast<int32_t>(parts.size()) - 1 > kMaxPathDepth) return nullptr;
    CDefineData* def = GetOrCreate(parts[0], -1);
    def->SetType(kTypeTree);
    CDefineDataTree* node = def->GetOrCreateTree();
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            // An empty part, as in "a..b", fails the call; the node reached so far is removed with
            // all it holds, and so are ancestors left childless.
            RemoveTreeNode(node);
            return nullptr;
        }
        CDefineDataTree* child = node->FindChild(parts[i]);
        if (!child) {
            // The node is about to gain a child, so it must give up its value.
            node->DropValue();
            child = node->AddChild(parts[i]);
        }
        node = child;
    }
    return node;
}

// A single name is erased from the map, a longer path goes through RemoveTreeNode and may take
// emptied ancestors along. An absent path changes nothing.
bool CDefineDataFactory::RemovePath(const std::string& path) {
    if (!Exists(path.c_str())) return false;
    const std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.size() < 2) return Remove(parts.empty() ? path : parts[0]);
    return RemoveTreeNode(FindTree(path.c_str()));
}

// Removes the node, then climbs while the parent has no children left. If "a" holds nothing but
// "b.c", removing "a.b.c" removes "c", "b" and finally the definition "a"; with "a.b.d" present it
// stops after "c".
bool CDefineDataFactory::RemoveTreeNode(CDefineDataTree* node) {
    while (node) {
        // Must be read before RemoveChildNode, which destroys the node.
        CDefineDataTree* parent = node->GetParent();
        if (!parent) {
            // A root: remove the definition that owns it. That is mostly the definition of its
            // own name; a moved tree may carry another definition's name, and is then found by
            // the tree itself.
            auto own = m_definitions.find(node->GetMaskedName());
            // The name alone does not prove ownership: CDefineData::Swap exchanges the tree
            // objects while both definitions keep their names.
            if (own != m_definitions.end() && own->second->GetTree() == node) {
                Erase(own);
                return true;
            }
            for (auto it = m_definitions.begin(); it != m_definitions.end(); ++it)
                if (it->second->GetTree() == node) {
                    Erase(it);
                    return true;
                }
            return false;
        }
        if (!parent->RemoveChildNode(node)) return false;
        if (parent->GetChildCount() > 0) return true;
        node = parent;
    }
    // Reached for a null argument alone, since the loop goes on only with a parent that exists.
    return false;
}

// Builds an empty destination, swaps the source's content into it and then removes the source. The
// destination must not exist yet, so nothing is overwritten.
bool CDefineDataFactory::MovePath(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || Exists(to.c_str())) return false;
    const std::vector<std::string> source = SplitKeyPath(from);
    const std::vector<std::string> target = SplitKeyPath(to);
    // A destination inside the source would leave the source owning itself.
    if (target.size() >= source.size() && std::equal(source.begin(), source.end(), target.begin())) return false;
    const int32_t targetDepth = static_cast<int32_t>(target.size()) - 1;

    // Finds a top-level definition or the value of a node; a node without a value gives null here
    // and is looked up by FindTree below. Were the prefix test above missing, creating "a.b" would
    // turn the very definition "a" that is being moved into a tree.
    CDefineData* def = Find(from.c_str());
    CDefineDataTree* sourceNode = nullptr;
    if (def && def->GetType() != kTypeTree) {
        if (targetDepth > kMaxPathDepth) return false;
        CDefineData* destination = GetOrCreatePath(to);
        if (!destination) return false;
        if (!destination->Swap(def)) {
            RemovePath(to);
            return false;
        }
        // After the swap the source holds the destination's blank content. Removing it also prunes
        // ancestors that are left without children.
        RemovePath(from);
        return true;
    }
    sourceNode = def ? def->GetTree() : FindTree(from.c_str());
    if (!sourceNode) return false;
    // The whole subtree must fit under its new place: a tree of height 3 moved to "x.y.z", depth
    // 2, needs 5 levels.
    if (targetDepth + sourceNode->Height() > kMaxPathDepth) return false;
    CDefineDataTree* destination = CreateTreePath(to);
    if (!destination) return false;
    if (!destination->Swap(sourceNode)) {
        RemoveTreeNode(destination);
        return false;
    }
    RemovePath(from);
    return true;
}

// Unlike AppendTableCell, this creates a missing path. The new element has no name and goes to the
// end of the array.
CDefineData* CDefineDataFactory::AppendArrayElement(const std::string& path) {
    CDefineData* def = GetOrCreatePath(path);
    if (!def) return nullptr;
    def->SetType(kTypeArray);
    return def->GetOrCreateArray()->AddElement(-1);
}

bool CDefineDataFactory::AppendArrayInt(const std::string& path, int32_t value) {
    CDefineData* e = AppendArrayElement(path);
    if (e) e->SetIntValue(value);
    return e != nullptr;
}

bool CDefineDataFactory::AppendArrayFloat(const std::string& path, float value) {
    CDefineData* e = AppendArrayElement(path);
    if (e) e->SetFloatValueTyped(value);
    return e != nullptr;
}

bool CDefineDataFactory::AppendArrayString(const std::string& path, const std::string& value) {
    CDefineData* e = AppendArrayElement(path);
    if (e) e->SetStringValue(value);
    return e != nullptr;
}

bool CDefineDataFactory::AddColumn(const std::string& path, const std::string& column, int32_t type, bool key) {
    CDefineData* def = GetOrCreatePath(path);
    if (!def) return false;
    def->SetType(kTypeTable);
    CFormatDataList& columns = def->GetOrCreateTable()->GetFormats();
    // BuildKeyIndex indexes a single key column, so a second one is refused. By then the path has
    // already been made a table.
    if (key && columns.HasKey()) return false;
    CFormatData* format = columns.Add(column);
    format->type = type;
    format->key = key;
    format->hasDefault = false;
    return true;
}

bool CDefineDataFactory::AddIntColumn(const std::string& path, const std::string& column, bool key) {
    return AddColumn(path, column, kTypeInt, key);
}
// Offers no key flag because BuildKeyIndex rejects float keys.
bool CDefineDataFactory::AddFloatColumn(const std::string& path, const std::string& column) {
    return AddColumn(path, column, kTypeFloat, false);
}
bool CDefineDataFactory::AddStringColumn(const std::string& path, const std::string& column, bool key) {
    return AddColumn(path, column, kTypeString, key);
}

CDefineData* CDefineDataFactory::AppendTableCell(const std::string& path, CDefineDataTable*& table) {
    // Only an existing table takes cells: a missing path is not created on the way.
    CDefineData* def = Find(path.c_str());
    if (!def || def->GetType() != kTypeTable) return nullptr;
    table = def->GetOrCreateTable();
    // With no rows yet the index is -1, for which GetRow returns null, and the next line starts
    // the first row.
    CDefineDataArray* row = table->GetRow(table->GetRowCount() - 1);
    // Rows fill from left to right. With two columns, the values 1, 2, 3 give the rows (1, 2) and
    // (3).
    if (!row || row->GetCount() >= table->GetColumnCount()) row = table->AddRow();
    return row->AddElement(-1);
}

// Lets the setter fill the new cell and then checks its type against the column. False therefore
// has two meanings: no table was found, or a cell was added whose type does not match.
bool CDefineDataFactory::AppendTableValue(const std::string& path, const std::function<void(CDefineData*)>& set) {
    CDefineDataTable* table = nullptr;
    CDefineData* cell = AppendTableCell(path, table);
    if (!cell) return false;
    set(cell);
    // The cell stays even when its type is not its column's.
    CDefineDataArray* row = table->GetRow(table->GetRowCount() - 1);
    // The cell was appended last, so the row's count less one is its column: after the second
    // value the count is 2 and the column is 1.
    const CFormatData* column = table->GetFormats().GetAt(row->GetCount() - 1);
    return column && column->type == cell->GetType();
}

bool CDefineDataFactory::AppendTableInt(const std::string& path, int32_t value) {
    return AppendTableValue(path, [&](CDefineData* cell) { cell->SetIntValue(value); });
}

bool CDefineDataFactory::AppendTableFloat(const std::string& path, float value) {
    return AppendTableValue(path, [&](CDefineData* cell) { cell->SetFloatValueTyped(value); });
}

bool CDefineDataFactory::AppendTableString(const std::string& path, const std::string& value) {
    return AppendTableValue(path, [&](CDefineData* cell) { cell->SetStringValue(value); });
}

}  // namespace exfile
