#include "partsengine/gui/partsregistry.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/layerhooks.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/gui/viewlessparts.h"
#include "partsengine/sprites/bridge/heldsurfaceservices.h"
#include "partsengine/sprites/displayinfoframe.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

namespace {

int32_t PageIndex(int32_t number) { return number / kPartsPageSize; }

constexpr size_t kKeptPages = 4;

bool IsSystemNumber(int32_t number) {
    return number >= kSystemPartsFirst && number - kSystemPartsFirst < kSystemPartsCount;
}

// Whether the whole registry may go without each free part leaving its parent's list and handing
// its children to its layer root, one list search each (quadratic over a layer of thousands of
// parts). It may when nothing outside the registry holds a free part, none has the focus and the
// lists agree with the parent numbers: then all that outlasts the clear is the layer parts' lists
// without the free parts. Both lists are ascending.
// The free parts are every registered part that is no layer part: a number is free when the
// registry resolves it to such a part.
bool IsFreePart(const CPartsRegistry& registry, int32_t number) {
    const CGUIComponent* part = registry.FindComponentPointer(number);
    return part && !part->IsLayerPart();
}

bool CanUnlinkAtOnce(const CPartsRegistry& registry, const std::vector<int32_t>& free,
                     const std::vector<int32_t>& owned) {
    for (int32_t number : free) {
        const CGUIComponent* part = registry.FindComponentPointer(number);
        if (!part || part->weak_from_this().use_count() != 1) return false;
        if (CGUIPartsView* view = part->GetPartsViewIfAny()) {
            if (view->HasFocus()) return false;
        } else if (const auto any = part->GetView(); any.IsValid() && any->HasFocus()) {
            return false;
        }
        for (int32_t child : part->GetModel().children) {
            const CGUIComponent* c = registry.FindComponentPointer(child);
            if (c && (c->IsLayerPart() || c->GetModel().parent != number)) return false;
        }
    }
    std::vector<int32_t> listed;
    for (int32_t number : owned) {
        const CGUIComponent* layerPart = registry.FindComponentPointer(number);
        if (!layerPart) return false;
        listed.clear();
        for (int32_t child : layerPart->GetModel().children) {
            const CGUIComponent* c = registry.FindComponentPointer(child);
            if (!c || c->IsLayerPart()) continue;
            if (c->GetModel().parent != number) return false;
            listed.push_back(child);
        }
        std::sort(listed.begin(), listed.end());
        if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) return false;
    }
    return true;
}

void UnlinkAtOnce(const CPartsRegistry& registry, const std::vector<int32_t>& free, const std::vector<int32_t>& owned) {
    const auto isFree = [&](int32_t n) { return IsFreePart(registry, n); };
    for (int32_t number : owned) std::erase_if(registry.FindComponentPointer(number)->GetModel().children, isFree);
    for (int32_t number : free) {
        CGUIModel& model = registry.FindComponentPointer(number)->GetModel();
        model.parent = 0;
        model.children.clear();
    }
}

}  // namespace

// ---- One page

CPartsList::CPartsList(int32_t index, CPartsRegistry* registry)
    : m_base(index * kPartsPageSize), m_slots(kPartsPageSize), m_registry(registry) {}

CPartsList::~CPartsList() {
    // The parts go one by one, each while the page still answers for the others.
    for (auto& slot : m_slots) {
        if (!slot) continue;
        const auto held = std::move(slot);
        slot.reset();
    }
}

bool CPartsList::Covers(int32_t number) const {
    return number >= m_base && int64_t{number} < int64_t{m_base} + kPartsPageSize;
}

std::shared_ptr<CGUIComponent> CPartsList::Find(int32_t number) const {
    return Covers(number) ? m_slots[static_cast<size_t>(number - m_base)] : nullptr;
}

CGUIComponent* CPartsList::FindPointer(int32_t number) const {
    return Covers(number) ? m_slots[static_cast<size_t>(number - m_base)].get() : nullptr;
}

std::shared_ptr<CGUIComponent> CPartsList::GetOrCreate(int32_t number) {
    if (!Covers(number)) return nullptr;
    std::shared_ptr<CGUIComponent>& slot = m_slots[static_cast<size_t>(number - m_base)];
    if (slot) return slot;
    // In the slot first: whoever hears of the new part may already look it up.
    const auto made = m_registry->Make(number);
    slot = made;
    m_registry->OnMade(made);
    return made;
}

bool CPartsList::Delete(int32_t number) {
    if (!Covers(number)) return false;
    const size_t i = static_cast<size_t>(number - m_base);
    if (!m_slots[i]) return false;
    auto held = m_slots[i];
    m_registry->Unregister(held);
    m_slots[i].reset();
    if (IsSystemNumber(number)) m_registry->m_systemNumbers.Free(number);
    // The part itself goes with the last reference: here, unless someone else still holds it or
    // a call scope is open (script code may be running inside it).
    ReleaseAfterCall(std::move(held));
    return true;
}

void CPartsList::ForEach(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const {
    for (const auto& slot : m_slots)
        if (slot) callback(slot);
}

// ---- The registry

CPartsRegistry::CPartsRegistry(IEventObserver* observer, SPartsServices* services)
    : m_observer(observer), m_services(services), m_systemNumbers(kSystemPartsFirst, kSystemPartsCount) {}

CPartsRegistry::~CPartsRegistry() {
    Clear();
    m_stack = nullptr;
}

CPartsList* CPartsRegistry::GetOrCreatePartsList(int32_t number) {
    if (number < 1) return nullptr;
    const int32_t index = PageIndex(number);
    if (m_cachedPage && index == m_cachedIndex) return m_cachedPage;
    auto& page = m_pages[index];
    if (!page) page = std::make_unique<CPartsList>(index, this);
    m_cachedIndex = index;
    m_cachedPage = page.get();
    return m_cachedPage;
}

CPartsList* CPartsRegistry::FindPartsList(int32_t number) const {
    if (number < 1) return nullptr;
    const int32_t index = PageIndex(number);
    if (m_cachedPage && index == m_cachedIndex) return m_cachedPage;
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? nullptr : it->second.get();
}

std::shared_ptr<CGUIComponent> CPartsRegistry::GetOrCreateComponent(int32_t number) {
    // Nothing is made while everything is being deleted.
    if (m_clearing) return FindComponent(number);
    CPartsList* page = GetOrCreatePartsList(number);
    return page ? page->GetOrCreate(number) : nullptr;
}

std::shared_ptr<CGUIComponent> CPartsRegistry::FindComponent(int32_t number) const {
    const CPartsList* page = FindPartsList(number);
    return page ? page->Find(number) : nullptr;
}

CGUIComponent* CPartsRegistry::FindComponentPointer(int32_t number) const {
    const CPartsList* page = FindPartsList(number);
    return page ? page->FindPointer(number) : nullptr;
}

bool CPartsRegistry::EnsureComponent(int32_t number) { return GetOrCreateComponent(number) != nullptr; }

bool CPartsRegistry::IsBlocked(int32_t number) const {
    const auto component = FindComponent(number);
    return component && component->IsLayerPart();
}

void CPartsRegistry::ForEachComponent(
    const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const {
    for (const auto& [index, page] : m_pages) page->ForEach(callback);
}

bool CPartsRegistry::DeleteComponent(int32_t number) {
    CPartsList* page = FindPartsList(number);
    return page && page->Delete(number);
}

void CPartsRegistry::DeleteNumbers(const std::vector<int32_t>& numbers) {
    for (int32_t number : numbers) DeleteComponent(number);
}

void CPartsRegistry::ReleaseSystemNumber(int32_t number) {
    if (IsSystemNumber(number)) m_systemNumbers.Free(number);
}

std::shared_ptr<CGUIComponent> CPartsRegistry::Make(int32_t number) {
    return std::make_shared<CGUIComponent>(number, this, m_services, nullptr);
}

void CPartsRegistry::OnMade(const std::shared_ptr<CGUIComponent>& component) {
    if (m_observer) component->AddObserver(m_observer);
    const int32_t number = component->GetPartsNumber();
    if (IsSystemNumber(number)) m_systemNumbers.Reserve(number);
    if (m_stack) m_stack->OnComponentMade(component);
}

void CPartsRegistry::Unregister(const std::shared_ptr<CGUIComponent>& component) {
    component->RemoveObserver(m_observer);
    // While it still hangs where it hung: its layer finds it to take the focus away.
    component->OnDeleted();
    component->GetRelation().Detach();
}

void CPartsRegistry::Clear() {
    m_clearing = true;
    std::vector<int32_t> free, owned;
    ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
        (c->IsLayerPart() ? owned : free).push_back(c->GetPartsNumber());
    });
    if (CanUnlinkAtOnce(*this, free, owned)) UnlinkAtOnce(*this, free, owned);
    DeleteNumbers(free);
    DeleteNumbers(owned);
    m_cachedIndex = -1;
    m_cachedPage = nullptr;
    // The emptied pages stay for the parts a load makes next (each is 10000 slots to allocate
    // and zero again); only the first few, so that a scene once spread wide gives its memory back.
    if (m_pages.size() > kKeptPages) m_pages.erase(std::next(m_pages.begin(), kKeptPages), m_pages.end());
    m_clearing = false;
}

bool CPartsRegistry::IsSelectedForSave(const CGUIComponent& component) const {
    if (component.GetSpriteType(1) == kKind3DLayer) return false;
    std::unordered_set<const CGUIComponent*> visited;
    std::shared_ptr<CGUIComponent> hold;
    for (const CGUIComponent* c = &component; c && visited.insert(c).second;) {
        if (!c->GetModel().saveWalk) return false;
        hold = c->GetParent();
        c = hold.get();
    }
    return true;
}

bool CPartsRegistry::SaveImage(fileimage::CFileImageMaker& out, bool selected) const {
    if (!m_alphaClippers.Save(out)) return false;
    // Saving changes no registration: plain pointers serve.
    std::vector<CGUIComponent*> parts;
    ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) { parts.push_back(c.get()); });
    out.WriteInt32(static_cast<int32_t>(parts.size()));
    for (CGUIComponent* part : parts) {
        const bool saved = !selected || IsSelectedForSave(*part);
        if (!saved) {
            out.WriteByte(0);
            continue;
        }
        // The saved flag and the number in one append.
        const auto number = static_cast<uint32_t>(part->GetPartsNumber());
        const uint8_t head[5] = {1, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                 static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        out.WriteBytes(head, 5);
        if (!part->SaveImage(out)) return false;
    }
    return true;
}

bool CPartsRegistry::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    const CBulkRead bulk(*this);
    Clear();
    if (!m_alphaClippers.Load(in)) return false;
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    std::vector<std::shared_ptr<CGUIComponent>> loaded;
    const CHeldSurfaceServices services;
    // Every part made asks for the view size; the window does not change during the load.
    const CDisplayInfoFrame display;
    // Read one entry at a time: a damaged count ends with the data.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t saved = 0;
        if (!in.ReadByte(saved)) return false;
        if (saved == 0) continue;
        int32_t number = 0;
        if (!in.ReadInt32(number)) return false;
        // A part is many times its record, and the first part of a page brings the page's slots.
        const bool newPage = number > 0 && !FindPartsList(number);
        if (!TakePartsImageRecords(1, kPartsImagePartWeight + (newPage ? kPartsImagePageWeight : 0))) return false;
        std::shared_ptr<CGUIComponent> component;
        {
            // The record read next makes the part's view (also when it cannot be read).
            const CViewlessNextPart viewless;
            component = GetOrCreateComponent(number);
        }
        if (!component || !component->LoadImage(dataVersion, in)) return false;
        loaded.push_back(component);
    }
    if (!NestingWithinBound(loaded)) return false;
    // Only now do all the grouped boxes exist, those numbered above their radio box too.
    for (const auto& component : loaded) component->ObserveGroupedCheckBoxes();
    return true;
}

void CPartsRegistry::RemoveRadioBox(int32_t number) {
    const auto it = m_radioBoxes.find(number);
    if (it != m_radioBoxes.end()) m_radioBoxes.erase(it);
}

void CPartsRegistry::OnCheckBoxMade() {
    if (m_bulkReads > 0) return;
    // Observing replaces no view, so the set stays as it is during the walk.
    for (auto it = m_radioBoxes.begin(); it != m_radioBoxes.end(); it = m_radioBoxes.upper_bound(*it))
        if (CGUIComponent* part = FindComponentPointer(*it)) part->ObserveGroupedCheckBoxes();
}

bool CPartsRegistry::NestingWithinBound(const std::vector<std::shared_ptr<CGUIComponent>>& parts) const {
    // Each part's depth made once from its parent's; a walk that comes back to itself counts from
    // there (the links' own check deals with the loop).
    std::unordered_map<const CGUIComponent*, int32_t> depth;
    std::vector<const CGUIComponent*> walk;
    for (const auto& part : parts) {
        walk.clear();
        int32_t above = -1;
        for (const CGUIComponent* v = part.get(); v;) {
            const auto [at, fresh] = depth.try_emplace(v, -1);
            if (!fresh) {
                above = at->second;
                break;
            }
            walk.push_back(v);
            v = v->GetModel().parent > 0 ? FindComponentPointer(v->GetModel().parent) : nullptr;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            depth[*it] = ++above;
            if (above > kMaxPartsNesting) return false;
        }
    }
    return true;
}

}  // namespace partsengine
