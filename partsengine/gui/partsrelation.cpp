#include "partsengine/gui/partsrelation.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/gui/layerhooks.h"
#include "partsengine/gui/partsregistry.h"
#include "vm/api/errormsgbox.h"

namespace partsengine {

namespace {

// While a part relinks its listed children: its layer root and the chain above it, found once for
// them all. Attaching a child changes neither unless the child lies on that chain (a cycle,
// refused before any change) or a focus event runs meanwhile (then the walks are made again).
struct SRelinkChain {
    const CPartsRelation* relation = nullptr;
    CGUIComponent* root = nullptr;
    // The chain from the part up (its parts also in a set, asked once for each child), and
    // whether it meets a part twice.
    std::vector<const CGUIComponent*> chain;
    std::unordered_set<const CGUIComponent*> onChain;
    bool loops = false;
    // Whether a child's walk up reaches the part itself: the part has no owner and is the one
    // registered under its number.
    bool reachable = false;
    // Where each child sits in the list being rebuilt: a child listed again leaves its earlier
    // slot as a hole (0, never a part's number) instead of a search and a shift of the list; the
    // holes go before any script may see the list, and when the relink ends.
    std::vector<int32_t>* list = nullptr;
    std::unordered_map<int32_t, size_t> slots;
    size_t holes = 0;
};
thread_local SRelinkChain g_relink;

// Takes the child's earlier slot out of the list being rebuilt, as a search would.
void LeaveRelinkSlot(int32_t child) {
    const auto it = g_relink.slots.find(child);
    if (it == g_relink.slots.end()) return;
    (*g_relink.list)[it->second] = 0;
    g_relink.slots.erase(it);
    ++g_relink.holes;
}

void CloseRelinkHoles() {
    if (g_relink.holes != 0) std::erase(*g_relink.list, 0);
    g_relink.holes = 0;
    g_relink.slots.clear();
}

}  // namespace

bool ValidatePartNumber(int32_t number) {
    if (number > 0) return true;
    vormelvm::ShowScriptError(common::FormatString(common::Cp932("無効なパーツ番号【 %d 】です\n"), number));
    return false;
}

std::shared_ptr<CGUIComponent> CPartsRelation::GetParent() const {
    return m_model->parent > 0 && m_registry ? m_registry->FindComponent(m_model->parent) : nullptr;
}

void CPartsRelation::LeaveParent() {
    if (const auto parent = GetParent()) parent->GetModel().RemoveChild(m_component->GetPartsNumber());
}

bool CPartsRelation::HasCycle(CGUIComponent& child) {
    // Every attach walks up from P; the chain's text is made only for a cycle found.
    // Chains are short: searched in place, in a set only when long.
    constexpr size_t kSearchedInPlace = 16;
    // Kept for the next check on this thread: a load attaches thousands of parts, and nothing
    // in the walk checks again.
    thread_local std::vector<const CGUIComponent*> visited;
    visited.assign(1, &child);
    std::unordered_set<const CGUIComponent*> seen;
    std::shared_ptr<CGUIComponent> hold;
    bool cycle = false;
    for (CGUIComponent* v = m_component; v;) {
        const bool met = visited.size() <= kSearchedInPlace
                             ? std::find(visited.begin(), visited.end(), v) != visited.end()
                             : !seen.insert(v).second;
        if (met) {
            cycle = true;
            break;
        }
        visited.push_back(v);
        if (visited.size() == kSearchedInPlace + 1) seen.insert(visited.begin(), visited.end());
        hold = v->GetParent();
        v = hold.get();
    }
    if (!cycle) return false;
    std::string chain = common::FormatString(common::Cp932("子 %d"), child.GetPartsNumber());
    for (size_t i = 1; i < visited.size(); ++i) chain += common::FormatString(" -> %d", visited[i]->GetPartsNumber());
    chain += common::FormatString(" -> %d", hold ? hold->GetPartsNumber() : m_component->GetPartsNumber());
    chain += common::Cp932(" 親");
    usernotice::Error(common::Cp932("パーツの親子関係に循環が発生しました。\n") + chain);
    return true;
}

bool CPartsRelation::PrepareAttach(int32_t childNumber) {
    if (!ValidatePartNumber(childNumber) || !m_registry) return false;
    const auto child = m_registry->GetOrCreateComponent(childNumber);
    if (!child || child->IsLayerPart()) return false;
    const bool relinking = g_relink.relation == this;
    if (relinking) {
        // A cycle, or a chain that loops, is checked (and shown) as ever.
        const bool onChain = g_relink.onChain.count(child.get()) != 0;
        if ((g_relink.loops || onChain) && HasCycle(*child)) return false;
    } else if (HasCycle(*child)) {
        return false;
    }
    // Moving inside one layer: its controller must not keep the focus on a part that moves.
    CGUIComponent* root = relinking ? g_relink.root : m_component->GetLayerRootComponent();
    // A child already under this part finds the same root through it (no owner on either side,
    // and the chain above does not hold the child).
    const bool sameWalk = relinking && g_relink.reachable &&
                          child->GetModel().parent == m_component->GetPartsNumber() && !child->GetOwner() &&
                          !child->GetLayerController();
    if (root && root == (sameWalk ? root : child->GetLayerRootComponent()) && root->GetLayerController()) {
        if (relinking)
            if (const auto view = child->GetView(); view.IsValid() && view->HasFocus()) {
                // A focus event runs script: it sees the list as rebuilt so far, and what follows
                // goes the plain way.
                CloseRelinkHoles();
                g_relink.relation = nullptr;
            }
        root->GetLayerController()->ReleaseFocusOf(*child);
    }
    // A child still under this part leaves the list being rebuilt.
    const int32_t parent = child->GetModel().parent;
    if (g_relink.relation == this && parent > 0 && m_registry->FindComponentPointer(parent) == m_component)
        LeaveRelinkSlot(childNumber);
    else
        child->GetRelation().LeaveParent();
    child->GetModel().parent = m_component->GetPartsNumber();
    return true;
}

bool CPartsRelation::AddChild(int32_t child) {
    if (!PrepareAttach(child)) return false;
    m_model->AddChild(child);
    return true;
}

bool CPartsRelation::InsertChildAt(int32_t index, int32_t child) {
    if (!PrepareAttach(child)) return false;
    std::vector<int32_t>& children = m_model->children;
    if (index >= static_cast<int32_t>(children.size())) {
        m_model->AddChild(child);
        return true;
    }
    m_model->RemoveChild(child);
    const auto at = static_cast<std::ptrdiff_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(children.size())));
    children.insert(children.begin() + at, child);
    return true;
}

bool CPartsRelation::ClearParent() {
    if (m_component->IsLayerPart()) return false;
    const auto parent = GetParent();
    if (!parent) return false;
    CGUIComponent* root = m_component->GetLayerRootComponent();
    if (!root) return false;
    const int32_t number = m_component->GetPartsNumber();
    parent->GetModel().RemoveChild(number);
    root->GetModel().AddChild(number);
    m_model->parent = root->GetPartsNumber();
    return true;
}

void CPartsRelation::MoveChildToLayerRoot(int32_t childNumber) {
    const auto& children = m_model->children;
    if (std::find(children.begin(), children.end(), childNumber) == children.end()) return;
    if (m_component->IsLayerPart() || !m_registry) return;
    CGUIComponent* root = m_component->GetLayerRootComponent();
    if (!root) return;
    const auto child = m_registry->GetOrCreateComponent(childNumber);
    if (!child) return;
    child->GetModel().parent = root->GetPartsNumber();
    root->GetModel().AddChild(childNumber);
    m_model->RemoveChild(childNumber);
}

void CPartsRelation::MoveAllChildrenToLayerRoot() {
    if (MoveAllChildrenAtOnce()) return;
    const std::vector<int32_t> children = m_model->children;
    for (int32_t child : children) MoveChildToLayerRoot(child);
}

bool CPartsRelation::MoveAllChildrenAtOnce() {
    // One by one, each child was searched for in both lists: a part of many children took their
    // square. At once when every child exists and is listed once, so that no part is made on the
    // way and the moves are plain list changes.
    std::vector<int32_t>& children = m_model->children;
    if (children.empty() || m_component->IsLayerPart() || !m_registry) return true;
    CGUIComponent* root = m_component->GetLayerRootComponent();
    if (!root) return true;
    if (root == m_component) return false;
    std::unordered_set<int32_t> moving;
    moving.reserve(children.size());
    for (int32_t child : children)
        if (!m_registry->FindComponentPointer(child) || !moving.insert(child).second) return false;
    // The root's list loses the first listing of each moving child, then takes them all in order.
    std::vector<int32_t>& rootList = root->GetModel().children;
    std::erase_if(rootList, [&](int32_t n) { return moving.erase(n) != 0; });
    for (int32_t child : children) {
        m_registry->FindComponentPointer(child)->GetModel().parent = root->GetPartsNumber();
        rootList.push_back(child);
    }
    children.clear();
    return true;
}

void CPartsRelation::Detach() {
    MoveAllChildrenToLayerRoot();
    LeaveParent();
}

void CPartsRelation::RebuildChildLinks() {
    if (!m_registry) return;
    const std::vector<int32_t> listed = std::move(m_model->children);
    m_model->children.clear();
    if (!listed.empty()) {
        SRelinkChain outer = std::move(g_relink);
        g_relink = SRelinkChain();
        g_relink.relation = this;
        g_relink.root = m_component->GetLayerRootComponent();
        g_relink.reachable =
            !m_component->GetOwner() && m_registry->FindComponentPointer(m_component->GetPartsNumber()) == m_component;
        // The same walk as the cycle check's, which stops at a part met before.
        for (const CGUIComponent* v = m_component; v;) {
            if (!g_relink.onChain.insert(v).second) {
                g_relink.loops = true;
                break;
            }
            g_relink.chain.push_back(v);
            v = v->GetModel().parent > 0 ? m_registry->FindComponentPointer(v->GetModel().parent) : nullptr;
        }
        g_relink.list = &m_model->children;
        for (int32_t child : listed) {
            if (!m_registry->FindComponent(child) || !PrepareAttach(child)) continue;
            if (g_relink.relation != this) {
                m_model->AddChild(child);
                continue;
            }
            LeaveRelinkSlot(child);
            g_relink.slots[child] = m_model->children.size();
            m_model->children.push_back(child);
        }
        if (g_relink.relation == this) CloseRelinkHoles();
        g_relink = std::move(outer);
    }
    const std::vector<int32_t> rebuilt = m_model->children;
    for (int32_t child : rebuilt)
        if (const auto c = m_registry->FindComponent(child)) c->RebuildChildLinks();
}

// ---- Child iteration

CChildPartsIterator::CChildPartsIterator(const CPartsRegistry* registry, const std::vector<int32_t>* list,
                                         size_t length, size_t index)
    : m_registry(registry), m_list(list), m_length(length), m_index(index) {
    SeekExisting();
}

CChildPartsIterator& CChildPartsIterator::operator++() {
    if (m_index < m_length) ++m_index;
    SeekExisting();
    return *this;
}

void CChildPartsIterator::SeekExisting() {
    m_current.reset();
    for (; m_index < m_length; ++m_index) {
        // A list that shrank during the walk ends it.
        if (!m_registry || m_index >= m_list->size()) {
            m_index = m_length;
            break;
        }
        m_current = m_registry->FindComponent((*m_list)[m_index]);
        if (m_current) break;
    }
}

}  // namespace partsengine
