/*
 * Holds the in-memory model of EX definitions and answers typed, keyed and indexed reads of it. A
 * factory maps names to definitions, a definition can own a table, an array or a tree, and a tree
 * node holds a definition as its value or further nodes. Keyed reads split a dotted key, walk to a
 * definition and give the caller's default when the path is missing or the type does not fit.
 * Names, strings and key values are stored masked and the maps are keyed by the masked form, so a
 * lookup masks its argument first. Nodes and the factory also keep derived counts and lists, which
 * each structural change has to update or invalidate.
 */
#include "exfile/exdata.h"

#include <algorithm>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"

namespace exfile {
namespace {

// Log texts are cp932 at run time; each is converted once from its UTF-8 literal.
#define EX_CP932(name, literal)                                 \
    const std::string& name() {                                 \
        static const std::string text = common::Cp932(literal); \
        return text;                                            \
    }
// Arguments must follow the order of the placeholders, here the line and then the message. The
// last two texts bring their own line end; for the others the code that logs them adds it.
EX_CP932(LineFormat, "\u3000%4d行目: %s")
EX_CP932(DuplicateKeyFormat, "テーブルのキー値が重複しています【値：%s】")
EX_CP932(DuplicateKeyVarFormat, "テーブルのキー値が重複しています【値：%s】【Emvo変数名：%s】")
EX_CP932(FloatKeyFormat, "２次元配列のkey【%s】に【float】は使えません。keyの型は【int】か【string】です")
EX_CP932(UntypedKeyFormat, "２次元配列のkey【%s】に型を割り当ててください")
EX_CP932(KeyTypeFormat, "２次元配列のkey【%s】の型【%d】は使えません。keyの型は【int】か【string】です")
EX_CP932(NodeNameMismatch, "ノード名が一致していません\n")
EX_CP932(SameNameInTreeFormat, "ツリー内に同名の定義名【%s】が存在します\n")
#undef EX_CP932

void SetOut(IString* out, const CDefineData* def, const char* defaultValue) {
    if (!out) return;
    // Numbers are not turned into text: a definition that is not a string gives the default, just
    // as a missing one does.
    if (def && def->GetType() == kTypeString)
        out->SetString(def->GetString(std::string()).c_str());
    else
        out->SetString(defaultValue);
}

// A null definition stands for a path that led nowhere and gives the same default as a value of an
// unsuitable type.
int32_t ReadIntOf(const CDefineData* def, int32_t d) { return def ? def->ReadInt(d) : d; }
float ReadFloatOf(const CDefineData* def, float d) { return def ? def->ReadFloat(d) : d; }

}  // namespace

// Keys

std::vector<std::string> SplitKeyPath(std::string_view key) {
    // Starts with one part, so the result is never empty: an empty key gives one empty part, and
    // "a." gives "a" and an empty part. The key a."b.c".d gives a, b.c and d.
    std::vector<std::string> parts(1);
    const std::size_t n = key.size();
    std::size_t i = 0;
    // A lead byte always takes its trail byte along, inside quotes too: a trail byte may be
    // 0x5C and must not act as an escape.
    auto takePair = [&](std::string& cur) {
        cur += key[i];
        // A lead byte or backslash at the very end has no partner and is copied alone. The index
        // then passes n, which the loops' "less than" tests allow for.
        if (i + 1 < n) cur += key[i + 1];
        i += 2;
    };
    while (i < n) {
        const uint8_t c = static_cast<uint8_t>(key[i]);
        if (common::IsSJISLeadByte(c)) {
            takePair(parts.back());
        } else if (c == '"') {
            ++i;
            // Dots are plain text up to the closing quote; without one, the quoted stretch runs to
            // the end of the key.
            while (i < n && key[i] != '"') {
                const uint8_t q = static_cast<uint8_t>(key[i]);
                // An escaped quote does not close the stretch, and the backslash stays in the
                // part. Outside quotes a backslash is an ordinary character.
                if (q == '\\' || common::IsSJISLeadByte(q))
                    takePair(parts.back());
                else
                    parts.back() += key[i++];
            }
            if (i < n) ++i;  // the closing quote
        } else if (c == '.') {
            parts.emplace_back();
            ++i;
        } else {
            parts.back() += key[i++];
        }
    }
    return parts;
}

// For keys that are one name and not a path: unescaped quotes are dropped and dots stay, so "a.b"
// in quotes becomes the name a.b. Escape pairs keep their backslash, as they do in the quoted
// parts of SplitKeyPath, so both give the same stored name.
std::string StripKeyQuotes(std::string_view key) {
    if (key.find('"') == std::string_view::npos) return std::string(key);
    std::string out;
    out.reserve(key.size());
    const std::size_t n = key.size();
    for (std::size_t i = 0; i < n;) {
        const uint8_t c = static_cast<uint8_t>(key[i]);
        if (c == '"') {
            ++i;
        } else if (c == '\\' || common::IsSJISLeadByte(c)) {
            out += key[i];
            if (i + 1 < n) out += key[i + 1];
            i += 2;
        } else {
            out += key[i++];
        }
    }
    return out;
}

void AppendLogAtLine(std::string& log, const std::string& message, int32_t line) {
    log += common::FormatString(LineFormat(), line, message);
    log += '\n';
}

// CDefineData

CDefineData::CDefineData(const std::string& name, int32_t line)
    : m_name(MaskString(name)), m_int(MaskInt(0)), m_float(MaskFloat(0.0f)), m_line(line) {}

CDefineData::~CDefineData() = default;  // members go tree, array, table

// MaskString is its own inverse: the call that hid the name in the constructor also restores it
// here.
std::string CDefineData::GetName() const { return MaskString(m_name); }
std::string CDefineData::GetVariableName() const { return MaskString(m_variableName); }
void CDefineData::SetVariableName(const std::string& name) { m_variableName = MaskString(name); }
void CDefineData::SetString(const std::string& value) { m_string = MaskString(value); }

int32_t CDefineData::ReadInt(int32_t defaultValue) const {
    if (m_type == kTypeInt) return GetIntValue();
    if (m_type == kTypeFloat) {
        // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The lower bound is the
        // nearest float below -2147483648, so excluding it still admits the smallest int. The test
        // is written as a negation because comparisons with NaN are false.
        const float f = GetFloatValue();
        // Out-of-range or NaN floats have no int value: the cast would be undefined.
        if (!(f > -2147483904.0f && f < 2147483648.0f)) return defaultValue;
        return static_cast<int32_t>(f);
    }
    return defaultValue;
}

float CDefineData::ReadFloat(float defaultValue) const {
    // Large ints are rounded to the nearest float: 16777217 reads as 16777216.
    if (m_type == kTypeInt) return static_cast<float>(GetIntValue());
    if (m_type == kTypeFloat) return GetFloatValue();
    return defaultValue;
}

std::string CDefineData::GetString(const std::string& defaultValue) const {
    return m_type == kTypeString ? MaskString(m_string) : defaultValue;
}

// The container is made on first demand and m_type is left alone, so a caller that wants a table
// must set the type as well.
CDefineDataTable* CDefineData::GetOrCreateTable() {
    if (!m_table) m_table = std::make_unique<CDefineDataTable>();
    return m_table.get();
}
CDefineDataArray* CDefineData::GetOrCreateArray() {
    if (!m_array) m_array = std::make_unique<CDefineDataArray>();
    return m_array.get();
}
CDefineDataTree* CDefineData::GetOrCreateTree() {
    // The tree takes over the definition's name as it is now, and has no parent, which marks it as
    // a root.
    if (!m_tree) m_tree = std::make_unique<CDefineDataTree>(GetName());
    return m_tree.get();
}

// Exchanges type and content. Name, variable name and line stay, because they belong to the place
// and not to the value.
bool CDefineData::Swap(CDefineData* other) {
    if (!other) return false;
    if (other == this) return true;
    // Saved first, since ChangeType on this side replaces the type that the other side is to
    // receive.
    const int32_t type = m_type;
    ChangeType(other->m_type);
    other->ChangeType(type);
    std::swap(m_extend, other->m_extend);
    std::swap(m_int, other->m_int);
    std::swap(m_float, other->m_float);
    std::swap(m_string, other->m_string);
    std::swap(m_table, other->m_table);
    std::swap(m_array, other->m_array);
    // The tree objects keep their own names, so a tree's name may differ from its new owner's
    // afterwards.
    std::swap(m_tree, other->m_tree);
    return true;
}

// CDefineDataArray

CDefineData* CDefineDataArray::AddElement(int32_t line) {
    // Elements are separate heap objects, so pointers handed out earlier stay valid when the
    // vector grows.
    m_elements.push_back(std::make_unique<CDefineData>(std::string(), line));
    return m_elements.back().get();
}

CDefineData* CDefineDataArray::GetElement(int32_t index) const {
    // Bad indexes give null, and the typed reads below turn that into kTypeNone, false or the
    // default.
    if (index < 0 || index >= static_cast<int32_t>(m_elements.size())) return nullptr;
    return m_elements[static_cast<std::size_t>(index)].get();
}

int32_t CDefineDataArray::GetType(int32_t index) {
    const CDefineData* e = GetElement(index);
    return e ? e->GetType() : kTypeNone;
}
bool CDefineDataArray::Exists(int32_t index) { return GetElement(index) != nullptr; }
int32_t CDefineDataArray::GetInt(int32_t index, int32_t d) { return ReadIntOf(GetElement(index), d); }
float CDefineDataArray::GetFloat(int32_t index, float d) { return ReadFloatOf(GetElement(index), d); }
void CDefineDataArray::GetString(IString* out, int32_t index, const char* d) { SetOut(out, GetElement(index), d); }

// CDefineDataTable

CDefineDataArray* CDefineDataTable::AddRow() {
    m_rows.push_back(std::make_unique<CDefineDataArray>());
    return m_rows.back().get();
}

CDefineDataArray* CDefineDataTable::GetRow(int32_t row) const {
    if (row < 0 || row >= static_cast<int32_t>(m_rows.size())) return nullptr;
    return m_rows[static_cast<std::size_t>(row)].get();
}

CDefineData* CDefineDataTable::Cell(int32_t row, int32_t column) const {
    const CDefineDataArray* r = GetRow(row);
    // A row may be shorter than the column list, so a cell can be missing even where the row and
    // the column both exist.
    return r ? r->GetElement(column) : nullptr;
}

// Indexes the rows by the first column marked as key, for FindIntKeyRow and FindStringKeyRow. A
// table without a key column succeeds with nothing to index; an unusable key type or a repeated
// key is logged and gives false.
bool CDefineDataTable::BuildKeyIndex(std::string& log) {
    int32_t keyColumn = -1;
    for (int32_t c = 0; c < m_columns.GetCount(); ++c)
        if (m_columns.GetAt(c)->key) {
            keyColumn = c;
            break;
        }
    if (keyColumn < 0) return true;
    m_intKeys.clear();
    m_stringKeys.clear();
    const int32_t type = m_columns.GetAt(keyColumn)->type;
    if (type != kTypeInt && type != kTypeString) {
        const std::string name = m_columns.GetAt(keyColumn)->GetName();
        log += type == kTypeFloat  ? common::FormatString(FloatKeyFormat(), name)
               : type == kTypeNone ? common::FormatString(UntypedKeyFormat(), name)
                                   : common::FormatString(KeyTypeFormat(), name, type);
        log += '\n';
        return false;
    }

    // Groups of rows by key text, in order of first appearance so reports are stable.
    std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        const CDefineData* cell = Cell(r, keyColumn);
        // A row too short to reach the key column gets no index entry.
        if (!cell) continue;
        std::string text;
        if (type == kTypeInt) {
            // The value is read as an int whatever the cell holds: 1.0 and 1.9 both become key 1,
            // and a string becomes 0.
            const int32_t k = cell->ReadInt(0);
            // An existing entry stays in place, so if rows 0 and 3 both have key 7, a search for 7
            // finds row 0.
            m_intKeys.emplace(MaskInt(k), r);
            text = std::to_string(k);
        } else {
            text = cell->GetString(std::string());
            m_stringKeys.emplace(MaskString(text), r);
        }
        // The current group count is the index that a new group will get; for a known key the
        // stored index is used instead.
        auto [it, fresh] = groupOf.emplace(text, groups.size());
        if (fresh) groups.emplace_back(text, std::vector<int32_t>());
        groups[it->second].second.push_back(r);
    }
    // As many groups as rows means that each row has a key of its own.
    if (groups.size() == m_rows.size()) return true;
    for (const auto& [text, rows] : groups) {
        if (rows.size() < 2) continue;
        // Each row that shares the key is reported, the first included, so that all the places to
        // look at appear in the log. Grouped rows have a key cell, so the pointer needs no test.
        for (int32_t r : rows) {
            const CDefineData* cell = Cell(r, keyColumn);
            const std::string var = cell->GetVariableName();
            const std::string message = var.empty() ? common::FormatString(DuplicateKeyFormat(), text)
                                                    : common::FormatString(DuplicateKeyVarFormat(), text, var);
            AppendLogAtLine(log, message, cell->GetLine());
        }
    }
    return false;
}

int32_t CDefineDataTable::GetType(int32_t row, int32_t column) {
    CDefineDataArray* r = GetRow(row);
    return r ? r->GetType(column) : kTypeNone;
}
bool CDefineDataTable::Exists(int32_t row, int32_t column) {
    CDefineDataArray* r = GetRow(row);
    return r ? r->Exists(column) : false;
}
int32_t CDefineDataTable::GetInt(int32_t row, int32_t column, int32_t d) { return ReadIntOf(Cell(row, column), d); }
float CDefineDataTable::GetFloat(int32_t row, int32_t column, float d) { return ReadFloatOf(Cell(row, column), d); }
void CDefineDataTable::GetString(IString* out, int32_t row, int32_t column, const char* d) {
    SetOut(out, Cell(row, column), d);
}

// Answers from the index, so a row added after BuildKeyIndex is not found until the index is built
// again. A null or unknown key gives -1.
int32_t CDefineDataTable::FindStringKeyRow(const char* key) {
    if (!key) return -1;
    auto it = m_stringKeys.find(MaskString(key));
    return it == m_stringKeys.end() ? -1 : it->second;
}
int32_t CDefineDataTable::FindIntKeyRow(int32_t key) {
    auto it = m_intKeys.find(MaskInt(key));
    return it == m_intKeys.end() ? -1 : it->second;
}
int32_t CDefineDataTable::FindColumn(const char* name) { return name ? m_columns.IndexOf(name) : -1; }

// CDefineDataTree

CDefineDataTree::CDefineDataTree(const std::string& name, CDefineDataTree* parent)
    : m_name(MaskString(name)), m_parent(parent) {}

CDefineDataTree::~CDefineDataTree() = default;

std::string CDefineDataTree::GetName() const { return MaskString(m_name); }

// The line counts only when the value is created; an existing value keeps its own.
CDefineData* CDefineDataTree::GetOrCreateValue(int32_t line) {
    if (!m_value) {
        m_value = std::make_unique<CDefineData>(GetName(), line);
        ValueChanged(false);
    }
    return m_value.get();
}

void CDefineDataTree::DropValue() {
    // Noted before the reset, because ValueChanged compares the state before with the state after.
    const bool had = m_value != nullptr;
    m_value.reset();
    ValueChanged(had);
}

// Tells the parent only when the node gained or lost its value. IndexSet adds or subtracts one, so
// reporting a mere replacement would make the parent's counts drift. A root has no parent to tell.
void CDefineDataTree::ValueChanged(bool had) {
    const bool has = m_value != nullptr;
    if (m_parent && has != had) m_parent->IndexSet(m_position, has);
}

void CDefineDataTree::IndexAppend(bool valued) {
    // The new entry sums its own flag and the entries below it that it covers.
    const auto i = static_cast<int32_t>(m_valuedSums.size()) + 1;
    // m_valuedSums is a binary indexed tree over the children's has-value flags: entry i, counted
    // from 1, covers the i & -i children ending at i. Entry 8 covers all eight, so it adds its own
    // flag to entries 7, 6 and 4, which cover child 7, children 5 to 6 and children 1 to 4.
    int32_t sum = valued ? 1 : 0;
    for (int32_t below = i - 1, stop = i - (i & -i); below > stop; below -= below & -below)
        sum += m_valuedSums[static_cast<std::size_t>(below - 1)];
    m_valuedSums.push_back(sum);
    m_valuedCount += valued ? 1 : 0;
}

// Adds the change to each entry that covers the child. With eight children, position 4 updates
// entries 5, 6 and 8. The flag must really have flipped, since the old state is not checked.
void CDefineDataTree::IndexSet(int32_t position, bool valued) {
    const int32_t delta = valued ? 1 : -1;
    const auto n = static_cast<int32_t>(m_valuedSums.size());
    for (int32_t i = position + 1; i <= n; i += i & -i) m_valuedSums[static_cast<std::size_t>(i - 1)] += delta;
    m_valuedCount += delta;
}

// Renews positions and sums in one pass, needed once an erase has shifted the children.
void CDefineDataTree::IndexRebuild() {
    const auto n = static_cast<int32_t>(m_children.size());
    m_valuedSums.assign(m_children.size(), 0);
    m_valuedCount = 0;
    for (int32_t i = 1; i <= n; ++i) {
        CDefineDataTree& child = *m_children[static_cast<std::size_t>(i - 1)];
        child.m_position = i - 1;
        const int32_t flag = child.m_value ? 1 : 0;
        m_valuedCount += flag;
        m_valuedSums[static_cast<std::size_t>(i - 1)] += flag;
        // This is the next larger entry that covers entry i. Entry i is complete by now, since
        // what flows into it comes from smaller indexes, so its sum can be passed on once.
        const int32_t up = i + (i & -i);
        if (up <= n) m_valuedSums[static_cast<std::size_t>(up - 1)] += m_valuedSums[static_cast<std::size_t>(i - 1)];
    }
}

// Finds the position of the index-th child with a value, or without one, in steps that halve
// instead of a scan over the children. An index past the count of that kind gives -1.
int32_t CDefineDataTree::IndexSelect(int32_t index, bool valued) const {
    const auto n = static_cast<int32_t>(m_valuedSums.size());
    if (index < 0 || index >= (valued ? m_valuedCount : n - m_valuedCount)) return -1;
    // Descends the sums: the largest prefix holding no more than `index` wanted children.
    int32_t position = 0;
    // Example with flags 0, 1, 0, 1, 1 and valued index 1: step 4 holds two valued children, too
    // many; step 2 holds one, so position becomes 2 and left 0; step 1 holds none, so position
    // becomes 3. The fourth child is indeed the second with a value.
    int32_t left = index;
    int32_t step = 1;
    while (step <= n / 2) step <<= 1;
    for (; step > 0; step >>= 1) {
        const int32_t next = position + step;
        // The child count need not be a power of two, so a step may overshoot the end.
        if (next > n) continue;
        const int32_t sum = m_valuedSums[static_cast<std::size_t>(next - 1)];
        // The entry at next covers exactly the step children after position, so those without a
        // value are the rest.
        const int32_t count = valued ? sum : step - sum;
        if (count <= left) {
            position = next;
            left -= count;
        }
    }
    return position;  // the next child, the (index + 1)-th wanted one
}

CDefineDataTree* CDefineDataTree::GetChild(int32_t index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

// Does not look for a child of the same name; callers that want names to be unique call FindChild
// first.
CDefineDataTree* CDefineDataTree::AddChild(const std::string& name) {
    m_children.push_back(std::make_unique<CDefineDataTree>(name, this));
    CDefineDataTree* child = m_children.back().get();
    // The position must be right before the child gains a value, since ValueChanged uses it to
    // find the entry in this node's sums.
    child->m_position = static_cast<int32_t>(m_children.size()) - 1;
    m_childIndex.emplace(child->m_name, child);
    // A new child has no value yet; GetOrCreateValue reports it later.
    IndexAppend(false);
    return child;
}

// Takes a name that is masked already, so Merge can pass a stored one without unmasking it.
CDefineDataTree* CDefineDataTree::FindMaskedChild(const std::string& maskedName) const {
    auto it = m_childIndex.find(maskedName);
    return it == m_childIndex.end() ? nullptr : it->second;
}

CDefineDataTree* CDefineDataTree::FindChild(const std::string& name) const { return FindMaskedChild(MaskString(name)); }

// Must follow each erase from m_children: the name index still points to the destroyed child, and
// later children have moved down by one.
void CDefineDataTree::Reindex() {
    m_childIndex.clear();
    for (auto& c : m_children) m_childIndex.emplace(c->m_name, c.get());
    IndexRebuild();
}

bool CDefineDataTree::RemoveChild(const std::string& name) {
    CDefineDataTree* child = FindChild(name);
    if (!child) return false;
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child) {
            m_children.erase(it);
            break;
        }
    Reindex();  // a namesake, if any, takes the name over
    return true;
}

// Compares addresses and not names, so a namesake of the child is left alone. The child is
// destroyed on success.
bool CDefineDataTree::RemoveChildNode(const CDefineDataTree* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child) {
            m_children.erase(it);
            Reindex();
            return true;
        }
    return false;
}

// The name index holds raw pointers into m_children, so both are emptied together. The node's own
// value is not touched.
void CDefineDataTree::ClearChildren() {
    m_childIndex.clear();
    m_children.clear();
    m_valuedSums.clear();
    m_valuedCount = 0;
}

// Counts the levels below this node: 0 without children, 2 for "a" when its longest branch is
// "a.b.c".
int32_t CDefineDataTree::Height() const {
    int32_t height = 0;
    for (const auto& c : m_children) height = std::max(height, c->Height() + 1);
    return height;
}

// The parts name nodes below this one, without its own name. An empty list gives the node itself.
CDefineDataTree* CDefineDataTree::FindNode(const std::vector<std::string>& parts) {
    CDefineDataTree* node = this;
    for (const std::string& part : parts) {
        node = node->FindChild(part);
        if (!node) return nullptr;
    }
    return node;
}

// Moves the other node's value and, level by level, its children into this one; the other tree
// keeps its emptied nodes. On failure, what was moved before the clash stays moved.
bool CDefineDataTree::Merge(CDefineDataTree* other, std::string& log) {
    if (!other) return false;
    // Beyond sparing work, this keeps the loop below from adding to the vector it walks.
    if (other == this) return true;
    // Both names are masked the same way, so the stored forms can be compared directly.
    if (m_name != other->m_name) {
        log += NodeNameMismatch();
        return false;
    }
    if (other->m_value) {
        const bool had = m_value != nullptr;
        m_value = std::move(other->m_value);
        ValueChanged(had);
        // The move left the other node without a value, so its parent's counts must hear of it
        // too.
        other->ValueChanged(true);
    }
    for (auto& theirs : other->m_children) {
        CDefineDataTree* mine = FindMaskedChild(theirs->m_name);
        const bool conflict = mine && (theirs->m_value || m_value);
        if (conflict) {
            log += common::FormatString(SameNameInTreeFormat(), theirs->GetName());
            return false;
        }
        // The missing child is added bare, and the recursive call then moves the value and the
        // children into it.
        if (!mine) mine = AddChild(theirs->GetName());
        if (!mine->Merge(theirs.get(), log)) return false;
    }
    return true;
}

// Exchanges value and children, while name, parent and position stay with each node. Neither node
// may lie below the other, or it would end up owning itself; MovePath refuses such a destination
// beforehand.
bool CDefineDataTree::Swap(CDefineDataTree* other) {
    if (!other) return false;
    if (other == this) return true;
    const bool had = m_value != nullptr;
    const bool otherHad = other->m_value != nullptr;
    std::swap(m_value, other->m_value);
    std::swap(m_children, other->m_children);
    std::swap(m_childIndex, other->m_childIndex);
    std::swap(m_valuedSums, other->m_valuedSums);
    std::swap(m_valuedCount, other->m_valuedCount);
    // The children came along with their old parent pointers. Their positions need no change,
    // because the vectors were swapped whole.
    for (auto& c : m_children) c->m_parent = this;
    for (auto& c : other->m_children) c->m_parent = other;
    // Each parent's counts are corrected if its node gained or lost a value in the exchange.
    ValueChanged(had);
    other->ValueChanged(otherHad);
    return true;
}

CDefineDataTree* CDefineDataTree::WalkPath(const char* key) {
    if (!key) return nullptr;
    // The key is relative to this node. An empty key splits into one empty part and so looks for a
    // child with an empty name.
    return FindNode(SplitKeyPath(key));
}

// Tells three cases apart: no node, a node without a value, and a node with one, whose type is
// returned.
int32_t CDefineDataTree::GetType(const char* key) {
    const CDefineDataTree* node = WalkPath(key);
    if (!node) return kTypeNone;
    return node->m_value ? node->m_value->GetType() : kTypeValuelessNode;
}
bool CDefineDataTree::Exists(const char* key) { return WalkPath(key) != nullptr; }

int32_t CDefineDataTree::GetInt(const char* key, int32_t d) {
    const CDefineDataTree* node = WalkPath(key);
    return ReadIntOf(node ? node->m_value.get() : nullptr, d);
}
float CDefineDataTree::GetFloat(const char* key, float d) {
    const CDefineDataTree* node = WalkPath(key);
    return ReadFloatOf(node ? node->m_value.get() : nullptr, d);
}
void CDefineDataTree::GetString(IString* out, const char* key, const char* d) {
    if (!out) return;
    const CDefineDataTree* node = WalkPath(key);
    SetOut(out, node ? node->m_value.get() : nullptr, d);
}

// Children without a value count as trees, the others as values, so both counts come from one
// stored number.
int32_t CDefineDataTree::CountTrees() { return GetChildCount() - m_valuedCount; }
int32_t CDefineDataTree::CountValues() { return m_valuedCount; }

std::vector<std::string> CDefineDataTree::ChildNames(bool withValue) const {
    std::vector<std::string> names;
    for (auto& c : m_children)
        if ((c->m_value != nullptr) == withValue) names.push_back(c->GetName());
    return names;
}

bool CDefineDataTree::GetTreeName(IString* out, int32_t index) {
    // The index counts children without a value only; IndexSelect turns it into a place among all
    // children. A null out fails in the same way as a bad index.
    const int32_t position = out ? IndexSelect(index, false) : -1;
    if (position < 0) return false;
    out->SetString(m_children[static_cast<std::size_t>(position)]->GetName().c_str());
    return true;
}
bool CDefineDataTree::GetValueName(IString* out, int32_t index) {
    const int32_t position = out ? IndexSelect(index, true) : -1;
    if (position < 0) return false;
    out->SetString(m_children[static_cast<std::size_t>(position)]->GetName().c_str());
    return true;
}

// Takes the name of a direct child and not a path: quotes are stripped and dots belong to the
// name, while GetInt and the other typed reads walk a dotted path.
IEXTreeReader* CDefineDataTree::GetTree(const char* key) { return key ? FindChild(StripKeyQuotes(key)) : nullptr; }
IEXTableReader* CDefineDataTree::GetTable(const char* key) {
    CDefineDataTree* child = key ? FindChild(StripKeyQuotes(key)) : nullptr;
    CDefineData* v = child ? child->m_value.get() : nullptr;
    return v && v->GetType() == kTypeTable ? v->GetTable() : nullptr;
}
IEXArrayReader* CDefineDataTree::GetArray(const char* key) {
    CDefineDataTree* child = key ? FindChild(StripKeyQuotes(key)) : nullptr;
    CDefineData* v = child ? child->m_value.get() : nullptr;
    return v && v->GetType() == kTypeArray ? v->GetArray() : nullptr;
}

// CDefineDataFactory

namespace {
// A plain name sets def alone. A path sets node, and def is then that node's value, which may be
// null.
struct Found {
    CDefineData* def = nullptr;
    CDefineDataTree* node = nullptr;  // set only for a path that reached a node
};
}  // namespace

void CDefineDataFactory::Clear() {
    m_definitions.clear();
    // Each change to the set of definitions moves this number, because the lists in m_order hold
    // raw pointers and must be rebuilt before their next use.
    ++m_generation;
}

void CDefineDataFactory::TakeFrom(CDefineDataFactory& other) {
    if (&other == this) return;
    m_definitions = std::move(other.m_definitions);
    // Leaves the source empty after the move and also invalidates its cached lists.
    other.Clear();
    // The definitions still point to the other factory's counter and must refer to this one's,
    // which decides when the lists here are renewed.
    for (auto& entry : m_definitions) entry.second->m_ownerGeneration = &m_generation;
    ++m_generation;
}

void CDefineDataFactory::Erase(Map::iterator it) {
    m_definitions.erase(it);
    ++m_generation;
}

// Takes the name literally, with no splitting or quote handling; RemovePath does that first.
bool CDefineDataFactory::Remove(const std::string& name) {
    auto it = m_definitions.find(MaskString(name));
    if (it == m_definitions.end()) return false;
    Erase(it);
    return true;
}

CDefineData* CDefineDataFactory::GetOrCreate(const std::string& name, int32_t line) {
    auto& slot = m_definitions[MaskString(name)];
    // A new map entry starts as null and is filled at once. An existing definition is returned
    // unchanged, and the line is ignored.
    if (!slot) {
        slot = std::make_unique<CDefineData>(name, line);
        slot->m_ownerGeneration = &m_generation;
        ++m_generation;
    }
    return slot.get();
}

// The key rules shared by every keyed read. A key that splits into one part (a quoted name
// holding a dot) is a plain name: it can only name a top-level definition.
static Found Lookup(CDefineDataFactory::Map& defs, const char* key) {
    Found f;
    if (!key) return f;
    std::vector<std::string> parts;
    if (std::strchr(key, '.')) parts = SplitKeyPath(key);
    // Covers a key without a dot, where parts is still empty, and a quoted name holding one.
    if (parts.size() < 2) {
        const std::string name = parts.empty() ? StripKeyQuotes(key) : parts[0];
        auto it = defs.find(MaskString(name));
        if (it != defs.end()) f.def = it->second.get();
        return f;
    }
    auto it = defs.find(MaskString(parts[0]));
    // A path can lead only through a definition that is a tree; otherwise nothing is found.
    if (it == defs.end() || it->second->GetType() != kTypeTree || !it->second->GetTree()) return f;
    // FindNode starts at the definition's own tree, so the first part has done its work.
    parts.erase(parts.begin());
    f.node = it->second->GetTree()->FindNode(parts);
    if (f.node) f.def = f.node->GetValue();
    return f;
}

// Uses the name exactly as given: a dot or a quote is part of it, unlike in Find.
CDefineData* CDefineDataFactory::FindName(const std::string& name) const {
    auto it = m_definitions.find(MaskString(name));
    return it == m_definitions.end() ? nullptr : it->second.get();
}

CDefineData* CDefineDataFactory::Find(const char* key) { return Lookup(m_definitions, key).def; }

// A path gives the node it reaches, with or without a value, while a plain name must belong to a
// tree definition.
CDefineDataTree* CDefineDataFactory::FindTree(const char* key) {
    const Found f = Lookup(m_definitions, key);
    if (f.node) return f.node;
    if (f.def && f.def->GetType() == kTypeTree) return f.def->GetTree();
    return nullptr;
}

bool CDefineDataFactory::Exists(const char* key) {
    const Found f = Lookup(m_definitions, key);
    // A node without a value exists too, although Find returns null for it.
    return f.def || f.node;
}

int32_t CDefineDataFactory::GetType(const char* key) {
    const Found f = Lookup(m_definitions, key);
    if (f.def) return f.def->GetType();
    return f.node ? kTypeValuelessNode : kTypeNone;
}
int32_t CDefineDataFactory::GetInt(const char* key, int32_t d) { return ReadIntOf(Find(key), d); }
float CDefineDataFactory::GetFloat(const char* key, float d) { return ReadFloatOf(Find(key), d); }
void CDefineDataFactory::GetString(IString* out, const char* key, const char* d) {
    if (!out) return;
    SetOut(out, Find(key), d);
}

// Rebuilds the two lists only when the generation has moved since the last build. Callers hold
// m_orderLock, because this const method writes to the cache.
const CDefineDataFactory::SOrder& CDefineDataFactory::Order() const {
    if (m_orderGeneration != m_generation) {
        m_order.trees.clear();
        m_order.values.clear();
        for (auto& [name, def] : m_definitions)
            (def->GetType() == kTypeTree ? m_order.trees : m_order.values).push_back(def.get());
        m_orderGeneration = m_generation;
    }
    return m_order;
}

int32_t CDefineDataFactory::CountTrees() {
    // Reading the count may rebuild the lists, so even two readers at once need the lock.
    std::lock_guard lock(m_orderLock);
    return static_cast<int32_t>(Order().trees.size());
}
int32_t CDefineDataFactory::CountValues() {
    std::lock_guard lock(m_orderLock);
    return static_cast<int32_t>(Order().values.size());
}

bool CDefineDataFactory::NameAt(IString* out, int32_t index, bool trees) const {
    if (!out || index < 0) return false;
    std::string name;
    {
        // The name is copied under the lock, which is released before SetString runs, so the
        // caller's object is not called while the lock is held.
        std::lock_guard lock(m_orderLock);
        const std::vector<const CDefineData*>& list = trees ? Order().trees : Order().values;
        if (static_cast<std::size_t>(index) >= list.size()) return false;
        name = list[static_cast<std::size_t>(index)]->GetName();
    }
    out->SetString(name.c_str());
    return true;
}
bool CDefineDataFactory::GetTreeName(IString* out, int32_t index) { return NameAt(out, index, true); }
bool CDefineDataFactory::GetValueName(IString* out, int32_t index) { return NameAt(out, index, false); }

// Accepts a full path, unlike GetTree of a node.
IEXTreeReader* CDefineDataFactory::GetTree(const char* key) { return FindTree(key); }
IEXTableReader* CDefineDataFactory::GetTable(const char* key) {
    CDefineData* d = Find(key);
    return d && d->GetType() == kTypeTable ? d->GetTable() : nullptr;
}
IEXArrayReader* CDefineDataFactory::GetArray(const char* key) {
    CDefineData* d = Find(key);
    return d && d->GetType() == kTypeArray ? d->GetArray() : nullptr;
}

// Appends to names without clearing it. A null or empty path lists the top level, where a value is
// any definition that is not a tree; below a node, a value is a child that has one. A path that
// reaches no tree gives false.
bool CDefineDataFactory::CollectNames(const char* path, bool values, std::vector<std::string>& names) {
    if (!path || !*path) {
        for (auto& [name, def] : m_definitions)
            if ((def->GetType() == kTypeTree) != values) names.push_back(def->GetName());
        return true;
    }
    CDefineDataTree* node = FindTree(path);
    if (!node) return false;
    for (auto& n : node->ChildNames(values)) names.push_back(std::move(n));
    return true;
}

}  // namespace exfile
