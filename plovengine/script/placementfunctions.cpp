// An instance's placement: functions 17 and 18 so far (the rest of the family, rotation, scale
// and look, is not built yet).
#include <atomic>
#include <bit>

#include "foundation/common/trace.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

bool HasCollisionObjects(const CInstance& instance) {
    const common::CInterfacePtr<CPolyData> model = instance.GetPolyData();
    if (!model.Get()) return false;
    for (const auto& mesh : model->GetMeshes())
        if (mesh && mesh->IsCollision()) return true;
    return false;
}

// A moved model with collision objects would register them again at the new place; there is no
// collision map yet, so that step is traced.
void SetInstancePosition(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float x = Float(args, 2), y = Float(args, 3), z = Float(args, 4);
    if (instance) {
        const math3d::S3D old = instance->GetPosition();
        if (old.x != x || old.y != y || old.z != z) {
            instance->SetPosition(x, y, z);
            static std::atomic<bool> traced{false};
            if (HasCollisionObjects(*instance) && !traced.exchange(true))
                common::TraceOutputLine("PlovEngine: collision map update of SetInstancePosition (not built yet)");
        }
    }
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
