// The component registry: every engine singleton is made at each start and restart in one fixed
// order and torn down in another. One entry per component names its place in both orders and its
// two functions. Adding an engine is adding its entry.
//
// The component supplier hands some of the engines (and fresh zlib objects) to the extension
// modules, which receive it through their export "SetComponentSupplier".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/componentsupplier.h"
#include "foundation/shellapi/mainsystem.h"

namespace mainsystem {

struct SComponentContext {
    std::uintptr_t instance = 0;
    IMainSystem* mainSystem = nullptr;
    IComponentSupplier* supplier = nullptr;
};

struct SComponent {
    const char* name;
    int32_t createStep;    // 1..29; 0: nothing is made at the start
    int32_t teardownStep;  // 1..30; 0: nothing to tear down
    // Makes the component (first releasing one left from before); false stops the start.
    // Null: nothing is made (an entry that only tears down).
    bool (*create)(const SComponentContext& context);
    // Releases it and clears its pointer; a component already gone is skipped. Null: nothing.
    void (*teardown)();
};

// The runner's components in the registry's table order.
const std::vector<SComponent>& DefaultComponents();

class CComponentManager {
public:
    // The components to run (copied); tests hand in fakes.
    explicit CComponentManager(std::vector<SComponent> components = DefaultComponents());
    // Runs the teardown once more (it finds everything released), unless this registry never
    // created anything: the components are process-wide and may be another registry's.
    virtual ~CComponentManager();
    CComponentManager(const CComponentManager&) = delete;
    CComponentManager& operator=(const CComponentManager&) = delete;

    // Tears down what is alive, sets the process-wide main system, then runs the create steps in
    // order; the first false stops it (what was made stays until the teardown).
    bool Create(std::uintptr_t instance, IMainSystem* mainSystem, IComponentSupplier* supplier);
    // The teardown steps in order, then the process-wide main system is cleared.
    void Teardown();

    // Told of every create and teardown step in the order they run, built or not (tests watch the
    // registry with it); the teardown ends with the main-system pointer.
    using Observer = std::function<void(bool create, const char* name)>;
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    // The entries in create order and in teardown order.
    std::vector<const SComponent*> CreateOrder() const;
    std::vector<const SComponent*> TeardownOrder() const;

private:
    std::vector<SComponent> m_components;
    Observer m_observer;
    bool m_created = false;
};

class CComponentSupplier final : public common::SuicideRefCounter<IComponentSupplier> {
public:
    IMainSystem* GetMainSystem() override;
    IInterface* GetComponent(const common::GUID* iid) override;
};

}  // namespace mainsystem
