// Every GUI part of a scene: a sparse table from part number to component, in pages of 10000
// numbers. Parts are made on first use, found, deleted, and saved and loaded together as one
// record of the parts save image. The registry also hands out numbers of its own for system parts
// (from 1000010000 on) and keeps the use counts of alpha-clip parts. Numbers below 1 belong to no
// page and name no part. Components keep a plain pointer to their registry: whoever holds one
// beyond a call lets it go before the registry goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/common/idmanager.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/sprites/alphaclipper.h"

namespace partsengine {

class CGUIComponent;
class CPartsRegistry;
class IEventObserver;
class IMakeGUIComponent;
struct SPartsServices;

inline constexpr int32_t kPartsPageSize = 10000;
inline constexpr int32_t kSystemPartsFirst = 1000010000;
inline constexpr int32_t kSystemPartsCount = 1000000;
// Parts of a loaded image nest at most this deep: relinking walks each part's chain to its top and
// recurses through the tree.
inline constexpr int32_t kMaxPartsNesting = 256;

// One page: the parts numbered index x 10000 .. index x 10000 + 9999.
class CPartsList {
public:
    CPartsList(int32_t index, CPartsRegistry* registry);
    virtual ~CPartsList();
    CPartsList(const CPartsList&) = delete;
    CPartsList& operator=(const CPartsList&) = delete;

    bool Covers(int32_t number) const;
    std::shared_ptr<CGUIComponent> Find(int32_t number) const;
    CGUIComponent* FindPointer(int32_t number) const;
    // The stored part, or a new one.
    std::shared_ptr<CGUIComponent> GetOrCreate(int32_t number);
    // False when the slot is empty.
    bool Delete(int32_t number);
    void ForEach(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const;

private:
    int32_t m_base;
    std::vector<std::shared_ptr<CGUIComponent>> m_slots;
    CPartsRegistry* m_registry;
};

class CPartsRegistry {
public:
    // The observer (the scene's message list) is added to every part made here; it may be null.
    CPartsRegistry(IEventObserver* observer, SPartsServices* services);
    ~CPartsRegistry();
    CPartsRegistry(const CPartsRegistry&) = delete;
    CPartsRegistry& operator=(const CPartsRegistry&) = delete;

    // Null for numbers below 1.
    CPartsList* GetOrCreatePartsList(int32_t number);
    // Makes nothing and leaves the page cache alone.
    CPartsList* FindPartsList(int32_t number) const;
    std::shared_ptr<CGUIComponent> GetOrCreateComponent(int32_t number);
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const;
    // The same without a reference of its own, for walks that delete nothing (every frame).
    CGUIComponent* FindComponentPointer(int32_t number) const;
    bool EnsureComponent(int32_t number);
    // A layer's own part, which scripts may not touch.
    bool IsBlocked(int32_t number) const;
    // Page by page in ascending order, numbers ascending within a page.
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const;
    // False for a number that names no part.
    bool DeleteComponent(int32_t number);
    void DeleteNumbers(const std::vector<int32_t>& numbers);
    // Parts no layer holds go first, then the rest; then the pages. The alpha-clip counts and the
    // number allocator stay.
    void Clear();

    // The controller stack hears of every part made while it is set (not while a stack loads).
    void SetControllerStack(IMakeGUIComponent* stack) { m_stack = stack; }
    IMakeGUIComponent* GetControllerStack() const { return m_stack; }
    IEventObserver* GetObserver() const { return m_observer; }
    SPartsServices* GetServices() const { return m_services; }

    // The lowest free system number (-1 when all are used), kept until released.
    int32_t AllocateSystemNumber() { return m_systemNumbers.Allocate(); }
    void ReleaseSystemNumber(int32_t number);
    const common::CIDManager& GetSystemNumbers() const { return m_systemNumbers; }

    void IncrementAlphaClipperUse(int32_t number) { m_alphaClippers.IncrementUse(number); }
    void DecrementAlphaClipperUse(int32_t number) { m_alphaClippers.DecrementUse(number); }
    CAlphaClipperManager& GetAlphaClippers() { return m_alphaClippers; }
    const CAlphaClipperManager& GetAlphaClippers() const { return m_alphaClippers; }

    // The registry's record: the alpha-clip table, then every part (a selected save keeps only
    // parts whose state 1 is no 3-D layer and whose save-walk flag is set on them and all their
    // ancestors).
    bool SaveImage(fileimage::CFileImageMaker& out, bool selected) const;
    // Clears first. False at the first record that fails, when the image's load budget runs out
    // (a part and a new page cost many times their stored bytes), or when a part then nests deeper
    // than kMaxPartsNesting; the parts read before stay. Every radio box read observes its listed
    // check boxes once all parts are read, whatever their numbers; the lists stay as the image has
    // them.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    // ---- Radio groups

    // A numbered part's view became a radio box, or stopped being one.
    void AddRadioBox(int32_t number) { m_radioBoxes.insert(number); }
    void RemoveRadioBox(int32_t number);
    // A numbered part got a new check box view, which no group observes yet: every radio box
    // observes its listed check boxes again. Deferred while a bulk read runs.
    void OnCheckBoxMade();
    // While one lives, new check boxes are left to the reader, which binds every group once at its
    // end: looking up the groups for each box would cost boxes times groups.
    class CBulkRead {
    public:
        explicit CBulkRead(CPartsRegistry& registry) : m_registry(registry) { ++m_registry.m_bulkReads; }
        ~CBulkRead() { --m_registry.m_bulkReads; }
        CBulkRead(const CBulkRead&) = delete;
        CBulkRead& operator=(const CBulkRead&) = delete;

    private:
        CPartsRegistry& m_registry;
    };

private:
    friend class CPartsList;
    std::shared_ptr<CGUIComponent> Make(int32_t number);
    // A new part now in its page's slot: observed by the registry's observer, its number reserved
    // when it is a system number, announced to the stack.
    void OnMade(const std::shared_ptr<CGUIComponent>& component);
    // What goes with a part leaving its slot.
    void Unregister(const std::shared_ptr<CGUIComponent>& component);
    bool IsSelectedForSave(const CGUIComponent& component) const;
    bool NestingWithinBound(const std::vector<std::shared_ptr<CGUIComponent>>& parts) const;

    IEventObserver* m_observer;
    IMakeGUIComponent* m_stack = nullptr;
    SPartsServices* m_services;
    CAlphaClipperManager m_alphaClippers;
    // Ordered by page index, so that saves and walks come out the same every time.
    std::map<int32_t, std::unique_ptr<CPartsList>> m_pages;
    int32_t m_cachedIndex = -1;
    CPartsList* m_cachedPage = nullptr;
    common::CIDManager m_systemNumbers;
    bool m_clearing = false;
    // The numbers of the parts whose view is a radio box; a number twice while a deleted part of
    // that number lives on outside the registry.
    std::multiset<int32_t> m_radioBoxes;
    int32_t m_bulkReads = 0;
};

}  // namespace partsengine
