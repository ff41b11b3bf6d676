// Seeds for plovscene_fuzz: scene state images of an empty scene, of one with instances of
// several kinds (a free slot, light parameters, debug lines, motion times, links) and changed
// settings, and a cut one.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "plovengine/scene/scene.h"

namespace {

std::vector<uint8_t> Save(const plovengine::CScene& scene) {
    fileimage::CFileImageMaker out;
    scene.SaveState(out);
    return out.GetData();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    plovengine::CScene scene(nullptr, {}, nullptr, nullptr, nullptr);
    seedwriter::Write(dir, "empty", Save(scene));

    for (int32_t kind : {0, 9, 4}) {
        plovengine::CInstance& instance = *scene.Instances().Get(scene.Instances().Create());
        instance.SetKind(kind);
        instance.SetPosition(1.0f, 2.0f, 3.0f);
        instance.MotionTime() = {2, 1.0f, 0.0f, 10.0f, 2.0f, 8.0f};
        instance.Links()[0] = 0;
        instance.SetUserFlag(true);
    }
    scene.Instances().Release(1);
    scene.Instances().GetRaw(0)->EnsureLightParams().GetValues()[3] = 0.5f;
    scene.Instances().GetRaw(2)->DebugLines().push_back({{1, 2, 3}, 0xFF0000FFu, {4, 5, 6}, 0xFFFFFFFFu});
    scene.Camera().yaw = 90.0f;
    scene.Settings().optionKeys[2] = 1;
    scene.Settings().shadow.count = 3;
    scene.Settings().occlusionValues[8] = 0x3F000000;
    scene.SetDrawMode(0);
    const std::vector<uint8_t> full = Save(scene);
    seedwriter::Write(dir, "instances", full);
    seedwriter::Write(dir, "cut",
                      std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(full.size() / 2)));
    return 0;
}
