// The DravinModelEngine library: a registry of 3-D model engines and the script's one call that
// lets each of them build its frame. The 3-D engine registers its model face here when it
// starts; the component supplier hands the registry out (iid::component::DravinModelEngine).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/shellapi/dravinmodel.h"
#include "libraries/dravin/dravinmodelenginetable.h"
#include "vm/hllvalue.h"

namespace dravin {

class CDravinModelEngine final : public IDravinModelEngine {
public:
    // Not counted: the component start-up owns the one instance.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    // False only for a null model.
    bool Register(IDravinModel* model) override;
    bool Unregister(IDravinModel* model) override;

    // Each registered model's update in registration order, stopping at the first false: true
    // when none failed (also when none is registered).
    bool UpdateModels();
    const std::vector<IDravinModel*>& GetModels() const { return m_models; }

private:
    std::vector<IDravinModel*> m_models;  // not owned
};

// Component start-up: drops any previous registry and makes a new, empty one; true.
bool CreateDravinModelEngine();
// Teardown (also before a restart).
void DestroyDravinModelEngine();
// The registry, null outside start-up and teardown.
CDravinModelEngine* GetDravinModelEngine();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "DravinModelEngine" into the binding's table of built-in libraries.
bool RegisterDravinModelEngineLibrary();

}  // namespace dravin
