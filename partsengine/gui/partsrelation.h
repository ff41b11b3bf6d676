// The parent-child tree of numbered parts. Each part names its parent by number in its model and
// keeps its children's numbers in order; the operations here keep both sides consistent, refuse
// cycles (shown to the player with the whole chain) and keep every part inside its layer. A number
// that names no part is skipped by every walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace partsengine {

class CGUIComponent;
class CGUIModel;
class CPartsRegistry;

// True for numbers above 0; otherwise "無効なパーツ番号【 n 】です" goes to the script machine's
// error box and the answer is false.
bool ValidatePartNumber(int32_t number);

// The tree operations of one part P, through its component, registry and model.
class CPartsRelation {
public:
    CPartsRelation(CGUIComponent* component, CPartsRegistry* registry, CGUIModel* model)
        : m_component(component), m_registry(registry), m_model(model) {}

    std::shared_ptr<CGUIComponent> GetParent() const;
    // Makes the child C when missing and takes it from its current parent's list, with P as its
    // parent; the caller then puts it into P's list. False for an invalid number, a layer's own
    // part or a cycle.
    bool PrepareAttach(int32_t child);
    bool AddChild(int32_t child);
    // An index at or past the end appends; below 1 inserts at the front.
    bool InsertChildAt(int32_t index, int32_t child);
    // Whether making C a child of P closes a cycle; a cycle is shown with its chain
    // ("子 7 -> 3 -> 7 親").
    bool HasCycle(CGUIComponent& child);
    // P goes under its layer root (not a layer's own part, not a part without parent).
    bool ClearParent();
    void MoveChildToLayerRoot(int32_t child);
    void MoveAllChildrenToLayerRoot();
    // When the part is deleted: its children go to the layer root, it leaves its parent.
    void Detach();
    // After loading: every listed child that exists and may be attached is attached again, in
    // order, and so on down the whole subtree; the others leave the list.
    void RebuildChildLinks();

private:
    // Takes the part out of its parent's child list (when it has a parent).
    void LeaveParent();
    // MoveAllChildrenToLayerRoot in one pass over each list; false when it must go child by child.
    bool MoveAllChildrenAtOnce();

    CGUIComponent* m_component;
    CPartsRegistry* m_registry;
    CGUIModel* m_model;
};

// Walks a child list, skipping numbers the registry does not resolve. The list's length is taken
// when the range is made: a walk must not add or remove children of the walked part.
class CChildPartsIterator {
public:
    CChildPartsIterator(const CPartsRegistry* registry, const std::vector<int32_t>* list, size_t length, size_t index);
    const std::shared_ptr<CGUIComponent>& operator*() const { return m_current; }
    CGUIComponent* operator->() const { return m_current.get(); }
    CChildPartsIterator& operator++();
    bool operator==(const CChildPartsIterator& other) const { return m_index == other.m_index; }
    bool operator!=(const CChildPartsIterator& other) const { return m_index != other.m_index; }

private:
    void SeekExisting();

    const CPartsRegistry* m_registry;
    const std::vector<int32_t>* m_list;
    size_t m_length;
    size_t m_index;
    std::shared_ptr<CGUIComponent> m_current;
};

class CChildPartsRange {
public:
    CChildPartsRange(const CPartsRegistry* registry, const std::vector<int32_t>& list)
        : m_registry(registry), m_list(&list), m_length(list.size()) {}
    CChildPartsIterator Begin() const { return CChildPartsIterator(m_registry, m_list, m_length, 0); }
    CChildPartsIterator End() const { return CChildPartsIterator(m_registry, m_list, m_length, m_length); }
    CChildPartsIterator begin() const { return Begin(); }
    CChildPartsIterator end() const { return End(); }

private:
    const CPartsRegistry* m_registry;
    const std::vector<int32_t>* m_list;
    size_t m_length;
};

}  // namespace partsengine
