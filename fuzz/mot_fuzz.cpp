// Motion files over hostile bytes: a motion that loads has exactly F keys on every track, poses of
// one key per track at any time, and parent chains that end (world matrices of every track come
// back).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "plovengine/model/motiondata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    common::CInterfacePtr<plovengine::CMotionData> motion(new plovengine::CMotionData("m/fuzz", nullptr));
    if (!motion->Load(data, size, nullptr)) {
        if (motion->GetTrackCount() != 0 || motion->GetFrameCount() != 0) std::abort();
        return 0;
    }
    const auto& tracks = motion->GetTracks();
    for (const auto& track : tracks) {
        if (track.keys.size() != static_cast<size_t>(motion->GetFrameCount())) std::abort();
        if (track.parentIndex < -1 || track.parentIndex >= motion->GetTrackCount()) std::abort();
    }
    for (float t : {-1.0f, 0.0f, 0.5f, 2.5f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()})
        if (motion->GetPose(t).size() != tracks.size()) std::abort();
    std::vector<math3d::SMatrix> matrices;
    plovengine::CMotionData::ComputeBlendedMatrices(*motion.Get(), 1.5f, *motion.Get(), -2.0f, 0.25f, matrices);
    if (matrices.size() != tracks.size()) std::abort();
    return 0;
}
