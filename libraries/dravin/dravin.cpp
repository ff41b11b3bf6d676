#include "libraries/dravin/dravin.h"

#include <algorithm>
#include <memory>

#include "libraries/binding/binding.h"

namespace dravin {
namespace {

std::unique_ptr<CDravinModelEngine> g_engine;

}  // namespace

bool CDravinModelEngine::Register(IDravinModel* model) {
    if (!model) return false;  // nothing to call each frame
    Unregister(model);
    m_models.push_back(model);
    return true;
}

bool CDravinModelEngine::Unregister(IDravinModel* model) {
    const auto it = std::find(m_models.begin(), m_models.end(), model);
    if (it == m_models.end()) return false;
    m_models.erase(it);
    return true;
}

bool CDravinModelEngine::UpdateModels() {
    // A copy: a model may register or unregister itself (or another) while it updates.
    const std::vector<IDravinModel*> models = m_models;
    for (IDravinModel* model : models)
        if (model && !model->UpdateModels()) return false;
    return true;
}

bool CreateDravinModelEngine() {
    g_engine = std::make_unique<CDravinModelEngine>();
    return true;
}

void DestroyDravinModelEngine() { g_engine.reset(); }

CDravinModelEngine* GetDravinModelEngine() { return g_engine.get(); }

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>&) {
    switch (function) {
    // Without the registry there is no model to fail.
    case kUpdateModels: result->InitBool(!g_engine || g_engine->UpdateModels()); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterDravinModelEngineLibrary() {
    return hllbinder::RegisterBuiltinLibrary<kDravinModelEngineLibrary, &Dispatch>();
}

}  // namespace dravin
