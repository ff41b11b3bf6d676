// Bone files over hostile bytes, read into a chain of as many bones as the file's count asks (up
// to 64): a file that reads is written back to an image that reads to the same image, every group
// keeps its members ascending without duplicates, and sphere groups on any bone numbers resolve
// without a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plovengine/model/bonesimulation.h"

namespace {

constexpr int32_t kMaxBones = 64;

// The count field sits after "BON\0" and the version.
int32_t CountField(const uint8_t* data, size_t size) {
    if (size < 12) return 1;
    int32_t count = 0;
    std::memcpy(&count, data + 8, 4);
    return std::clamp(count, 1, kMaxBones);
}

void MakeChain(plovengine::CBoneSimulation& bones, int32_t count) {
    bones.GetBones().assign(static_cast<size_t>(count), plovengine::SBoneState());
    for (int32_t i = 0; i < count; ++i) {
        plovengine::SBoneState& b = bones.GetBones()[static_cast<size_t>(i)];
        b.index = i;
        b.parentIndex = i - 1;
        b.position = {static_cast<float>(i), 0, 0};
        b.world.SetIdentity();
        b.world.m[3][0] = static_cast<float>(i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t count = CountField(data, size);
    plovengine::CBoneSimulation bones;
    MakeChain(bones, count);
    if (!bones.ReadBoneFileImage(data, size)) return 0;
    for (const plovengine::SBoneGroup& g : bones.GetGroups())
        for (size_t m = 1; m < g.members.size(); ++m)
            if (g.members[m - 1] >= g.members[m]) std::abort();
    const std::vector<uint8_t> image = bones.MakeBoneFileImage();
    plovengine::CBoneSimulation again;
    MakeChain(again, count);
    if (!again.ReadBoneFileImage(image.data(), image.size())) std::abort();
    if (again.MakeBoneFileImage() != image) std::abort();
    bones.ResolveGroupCollisions();
    return 0;
}
