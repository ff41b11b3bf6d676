// The sub-parts of a composite widget: full GUI components without a number of their own (number
// 1, owned by the widget's component), made, owned and listened to here. The set turns the hover
// events of the single sub-parts into one hover sequence for the whole widget, and forwards the
// view's per-frame, focus, hit-test, input-target, sprite and texture operations to every
// sub-part in the order they were made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "partsengine/gui/events.h"

namespace partsengine {

class CDrawState;
class CGUIComponent;
class CLLParts;
class CPartsController;
class CPartsRegistry;
struct SPartsServices;

class CComponentSet : public IEventObserver, public IEventSender {
public:
    CComponentSet(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* owner);
    virtual ~CComponentSet();
    CComponentSet(const CComponentSet&) = delete;
    CComponentSet& operator=(const CComponentSet&) = delete;

    // A new sub-part (a parts view until the widget makes it something else), observed by the set.
    CGUIComponent* CreateComponent();
    // Nothing for a component that is not one of the set's.
    void RemoveComponent(CGUIComponent* component);
    void ForEachComponent(const std::function<void(CGUIComponent*)>& function);
    size_t GetComponentCount() const { return m_components.size(); }
    CGUIComponent* GetComponent(size_t index) const;

    // Every sub-part with the elapsed time as both its normal and speed-up time.
    void Update(int32_t elapsed, const CDrawState* state, int32_t widthChange, int32_t heightChange);
    // Once per frame: MouseEnter, MouseOnCursor and MouseLeave of the widget as a whole.
    void UpdateHover();

    bool HasFocus();
    void ClearFocus();
    // The given sub-part gets the focus, every other loses it.
    void SetFocus(CGUIComponent* component);
    void CollectInputTargets(std::vector<std::shared_ptr<CPartsController>>& front,
                             std::vector<std::shared_ptr<CPartsController>>& back, bool toBack);
    // Only sub-parts that are shown, shown in the editor and not fully transparent.
    void UpdateSprites(std::vector<common::CInterfacePtr<CLLParts>>& parts, bool defer);
    // The first sub-part hit, in creation order; later ones are not asked.
    bool HitTest(int32_t x, int32_t y, int32_t state);
    void SuspendTexture();
    void ResumeTexture();
    // The mouse is over the widget while any sub-part reports it over itself.
    bool IsHovered() const;
    int32_t GetAccumulatedHoverTime() const { return m_accumulated; }

    // Drops the sub-parts' MouseEnter, Focus, LostFocus and Created; keeps their MouseOnCursor and
    // MouseLeave for the hover state; sends everything else on with the same sender.
    void Notify(IEventSender* sender, const IEventArgs* args) override;

    CEventSubject& GetSubject() { return m_subject; }

private:
    // -1 when the sender is none of the sub-parts.
    int32_t IndexOf(const IEventSender* sender) const;
    void OnComponentMouseLeave(int32_t index);
    void OnComponentMouseOnCursor(int32_t index, int32_t time);
    // A snapshot, so a sub-part removed by its own call does not vanish during it.
    std::vector<std::shared_ptr<CGUIComponent>> Snapshot() const { return m_components; }

    CEventSubject m_subject;
    std::vector<std::shared_ptr<CGUIComponent>> m_components;
    // -1 while the widget as a whole is not under the mouse.
    int32_t m_accumulated = -1;
    // Per sub-part: -1 while it is not under the mouse, else the time its last MouseOnCursor carried.
    std::vector<int32_t> m_hover;
    SPartsServices* m_context;
    CPartsRegistry* m_registry;
    CGUIComponent* m_owner;
};

}  // namespace partsengine
