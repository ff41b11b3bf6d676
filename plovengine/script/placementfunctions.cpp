// An instance's placement: functions 17 and 18 (its turn, scale and look are in
// appearancefunctions.cpp).
#include <bit>

#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

// A moved model with collision meshes registers them again at the new place (in the instance).
void SetInstancePosition(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->SetPosition(Float(args, 2), Float(args, 3), Float(args, 4));
    result.InitBool(instance != nullptr);
}

// Outputs that are no float variables are a failure: nothing is written.
void GetInstancePosition(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    int32_t* x = ArgAt(args, 2).GetRefFloat();
    int32_t* y = ArgAt(args, 3).GetRefFloat();
    int32_t* z = ArgAt(args, 4).GetRefFloat();
    if (!instance || !x || !y || !z) {
        result.InitBool(false);
        return;
    }
    const math3d::S3D p = instance->GetPosition();
    *x = std::bit_cast<int32_t>(p.x), *y = std::bit_cast<int32_t>(p.y), *z = std::bit_cast<int32_t>(p.z);
    result.InitBool(true);
}

constexpr SBodyRow kRows[] = {
    {kSetInstancePosition, &SetInstancePosition},
    {kGetInstancePosition, &GetInstancePosition},
};

}  // namespace

std::span<const SBodyRow> PlacementBodies() { return kRows; }

}  // namespace plovengine::script
