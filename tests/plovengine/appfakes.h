// The services the 3-D application takes from its supplier, as fakes: a timer set by hand, a
// model engine that keeps its registrations, the parts engine's draw-plug-in manager recording
// its calls, and the supplier handing them out.
#pragma once

#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/componentsupplier.h"
#include "foundation/shellapi/dravinmodel.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/services.h"
#include "graphengine/graphengine/drawpluginmanager.h"
#include "tests/support/shell_fakes.h"

namespace plovtest {

// Answers the graphics engine with a reference, as the program's main system does.
class CMainSystem final : public testing_shell::FakeMainSystem {
public:
    void* QueryInterface(const common::GUID* iid) override {
        void* answer = FakeMainSystem::QueryInterface(iid);
        if (answer && common::IsSameGUID(*iid, iid::IGraphEngine)) static_cast<IGraphEngine*>(answer)->AddRef();
        return answer;
    }
};

class CFakeTimer final : public ITimer {
public:
    int32_t GetTime() override { return now; }
    int32_t now = 0;
};

class CFakeModelEngine final : public IDravinModelEngine {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Register(IDravinModel* model) override {
        models.push_back(model);
        return true;
    }
    bool Unregister(IDravinModel* model) override {
        std::erase(models, model);
        return true;
    }
    std::vector<IDravinModel*> models;
};

// Records the manager's calls as text: "+key", "-key", "~plugin".
class CFakeManager final : public common::SuicideRefCounter<IDrawD3DPluginManager> {
public:
    bool BindDrawPlugin(int32_t key, IGraphPlugin*) override {
        calls.push_back("+" + std::to_string(key));
        return true;
    }
    bool UnbindDrawPlugin(int32_t key) override {
        calls.push_back("-" + std::to_string(key));
        return true;
    }
    bool RemoveDrawPlugin(IGraphPlugin*) override {
        calls.push_back("~");
        return true;
    }
    std::vector<std::string> calls;
};

class CFakeSupplier final : public IComponentSupplier {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    IMainSystem* GetMainSystem() override { return mainSystem; }
    IInterface* GetComponent(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, iid::component::DravinModelEngine)) return &modelEngine;
        if (common::IsSameGUID(*iid, iid::component::PartsEngine) && query) return query(iid);
        if (common::IsSameGUID(*iid, iid::component::PartsEngine) && manager) {
            manager->AddRef();
            return manager;
        }
        return nullptr;
    }
    IMainSystem* mainSystem = nullptr;
    CFakeModelEngine modelEngine;
    IDrawD3DPluginManager* manager = nullptr;
    // Asked for the parts engine's manager instead, when set (the real parts engine's query).
    IInterface* (*query)(const common::GUID*) = nullptr;
};

}  // namespace plovtest
