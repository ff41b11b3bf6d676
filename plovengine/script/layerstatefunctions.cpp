// A 3-D layer as a whole: its loads, suspend and resume, where its loads run, its light
// parameters, the shared resource caches, the colour histogram of its picture and the size of
// its instance table.
#include <array>

#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

void IsLayerLoading(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && scene->IsLoading());
}

void ResetLightParams(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().lightParams.SetDefault();
    result.InitBool(scene != nullptr);
}

// Indices 0 to 40; a negative one is refused as a large unsigned one.
bool IsLightParam(int32_t index) { return static_cast<uint32_t>(index) < static_cast<uint32_t>(kLightParamCount); }

void SetLightParam(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    const bool ok = scene && IsLightParam(index);
    if (ok) scene->Settings().lightParams.GetValues()[static_cast<size_t>(index)] = Float(args, 2);
    result.InitBool(ok);
}

void GetLightParam(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    result.InitFloat(
        scene && IsLightParam(index) ? scene->Settings().lightParams.GetValues()[static_cast<size_t>(index)] : 0.0f);
}

// The same value again touches no instance.
void SetLayerThreadLoading(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const bool on = Bool(args, 1);
    if (scene && scene->GetThreadLoading() != on) scene->SetThreadLoading(on);
    result.InitBool(scene != nullptr);
}

void GetLayerThreadLoading(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && scene->GetThreadLoading());
}

// Resources that instances still hold live on.
void ClearResourceCaches(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene && scene->GetResourceManager()) scene->GetResourceManager()->ClearAll();
    result.InitBool(scene != nullptr);
}

void SuspendLayer(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && scene->Suspend());
}

void IsLayerSuspended(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && scene->IsSuspended());
}

void ResumeLayer(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && scene->Resume());
}

// The counters are 256 zeros before anything is drawn; an argument without an array has none
// to fill and is a failure.
void GetColourHistogram(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    vormelvm::IVMArray* counts = ArgAt(args, 1).GetArray();
    if (!scene || !counts || !counts->Alloc(256) || !counts->GetElementPointer(0)) {
        result.InitBool(false);
        return;
    }
    CRenderer* renderer = scene->GetRenderer();
    std::array<int32_t, 256> table{};
    if (scene->GetDrawMode() < 1 || scene->IsSuspended() || !renderer || !renderer->RenderColourHistogram(table)) {
        result.InitBool(false);
        return;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        int32_t* element = counts->GetElementPointer(static_cast<int32_t>(i));
        if (element) *element += table[i];
    }
    result.InitBool(true);
}

// Free slots count.
void GetInstanceSlotCount(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitInt(scene ? scene->Instances().GetCount() : 0);
}

constexpr SBodyRow kRows[] = {
    {kIsLayerLoading, &IsLayerLoading},
    {kResetLightParams, &ResetLightParams},
    {kSetLightParam, &SetLightParam},
    {kGetLightParam, &GetLightParam},
    {kSetLayerThreadLoading, &SetLayerThreadLoading},
    {kGetLayerThreadLoading, &GetLayerThreadLoading},
    {kClearResourceCaches, &ClearResourceCaches},
    {kSuspendLayer, &SuspendLayer},
    {kIsLayerSuspended, &IsLayerSuspended},
    {kResumeLayer, &ResumeLayer},
    {kGetColourHistogram, &GetColourHistogram},
    {kGetInstanceSlotCount, &GetInstanceSlotCount},
};

}  // namespace

std::span<const SBodyRow> LayerStateBodies() { return kRows; }

}  // namespace plovengine::script
