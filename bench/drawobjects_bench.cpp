// Sorting and batching one frame's opaque meshes: 10,000 mesh draws of 500 models (20 objects a
// model, a few colours and texture indices among them), shuffled as the views hand them over, then
// sorted by the mesh order and cut into runs of equal meshes. The goal is under 1 ms a frame; the
// yardstick in the same run is std::sort of the same 10,000 pointers by address alone.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "plovengine/draw/constmeshlist.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/scene/mesh.h"

namespace {

constexpr int kModels = 500;
constexpr int kObjectsPerModel = 20;

struct SFrame {
    plovengine::CDrawMaterial material;
    std::vector<std::unique_ptr<plovengine::CPolyMesh>> records;
    std::vector<std::unique_ptr<plovengine::CMeshDrawGroup>> groups;
    std::vector<plovengine::SOwnerDrawState> owners;
    std::vector<std::unique_ptr<plovengine::CMesh>> meshes;
    std::vector<plovengine::CMesh*> handedOver;

    SFrame() {
        owners.resize(static_cast<size_t>(kModels * kObjectsPerModel));
        std::mt19937 random(67);
        size_t owner = 0;
        for (int m = 0; m < kModels; ++m) {
            records.push_back(std::make_unique<plovengine::CPolyMesh>("mesh", 0, 0, false, false, false));
            groups.push_back(std::make_unique<plovengine::CMeshDrawGroup>());
            groups.back()->triangles.resize(1);
            for (int o = 0; o < kObjectsPerModel; ++o, ++owner) {
                owners[owner].world = math3d::MakeTranslationMatrix(float(o), float(m), 0.0f);
                auto mesh = std::make_unique<plovengine::CMesh>(*records.back(), *groups.back(), owners[owner],
                                                                &material, nullptr, false);
                const float shade = (random() % 3) * 0.25f + 0.5f;
                mesh->multiplyColour = {shade, shade, shade, 1.0f};
                mesh->textureIndex = static_cast<int32_t>(random() % 2);
                mesh->alpha = 1.0f;
                meshes.push_back(std::move(mesh));
            }
        }
        for (auto& mesh : meshes) handedOver.push_back(mesh.get());
        std::shuffle(handedOver.begin(), handedOver.end(), random);
    }
};

void BM_SortAndBatchMeshes(benchmark::State& state) {
    SFrame frame;
    plovengine::CDrawList list;
    size_t batches = 0;
    for (auto _ : state) {
        list.meshes = frame.handedOver;
        list.SortAndBatchMeshes();
        batches = list.batches.size();
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["meshes"] = static_cast<double>(frame.handedOver.size());
}
BENCHMARK(BM_SortAndBatchMeshes)->Unit(benchmark::kMicrosecond);

// Yardstick: the same pointers sorted by address, no batching.
void BM_SortPointersYardstick(benchmark::State& state) {
    SFrame frame;
    std::vector<plovengine::CMesh*> list;
    for (auto _ : state) {
        list = frame.handedOver;
        std::sort(list.begin(), list.end());
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortPointersYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace
