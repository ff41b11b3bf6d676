// A model and its motions read in archive mode: GetPolyData of a 49,928-face model (a 158 × 158
// grid of cells, normals and UVs per corner, four objects over two textured materials, 60 bones,
// four weights a vertex) and three GetMotionData of 120-frame motions from a ZLB "3D.zpk", the
// caches cleared each round. The yardstick (when assimp is there): assimp importing the same
// triangles, one vertex per corner, from an in-memory binary PLY with aiProcess_JoinIdenticalVertices.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/zpkfile.h"
#include "bench/plovgrid.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "plovengine/resource/resourcemanager.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

#if TAMSEL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

using plovbench::kBones;
using plovbench::kCells;
using plovbench::Motion;
using plovbench::SGrid;
using plovbench::Texture;

struct SFixture {
    SGrid grid;
    std::unique_ptr<plovengine::CResourceManager> manager;
    std::vector<uint8_t> ply;

    SFixture() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_plovmodel_bench";
        std::filesystem::create_directories(dir);
        const std::vector<zpkpack::SEntry> entries = {
            {"bench\\grid\\grid.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(grid.pol))},
            {"bench\\grid\\walk.mot.zlb", plovpack::BuildZlb(Motion(0.1f))},
            {"bench\\grid\\run.mot.zlb", plovpack::BuildZlb(Motion(0.2f))},
            {"bench\\grid\\idle.mot.zlb", plovpack::BuildZlb(Motion(0.05f))},
            {"bench\\grid\\t0.png.qnt", Texture(40)},
            {"bench\\grid\\t1.png.qnt", Texture(200)},
        };
        std::string error;
        if (!zpkpack::WriteArchive((dir / "3D.zpk").string(), entries, {}, &error)) std::abort();
        mainsystem::SetGameFolder(dir.string());
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), false);
        if (!manager->Init("")) std::abort();
        MakePly();
    }

    void MakePly() {
        const size_t n = grid.corners.size();
        const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(n) +
                                   "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
                                   "property float ny\nproperty float nz\nproperty float s\nproperty float t\n"
                                   "element face " +
                                   std::to_string(n / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
        ply.assign(header.begin(), header.end());
        auto put = [&](const void* p, size_t size) {
            const auto* b = static_cast<const uint8_t*>(p);
            ply.insert(ply.end(), b, b + size);
        };
        for (const auto& c : grid.corners) {
            put(c.p, 12);
            put(c.n, 12);
            put(c.uv, 8);
        }
        for (size_t f = 0; f < n / 3; ++f) {
            ply.push_back(3);
            for (int k = 0; k < 3; ++k) {
                const auto index = static_cast<int32_t>(3 * f + static_cast<size_t>(k));
                put(&index, 4);
            }
        }
    }
};

SFixture& Data() {
    static SFixture f;
    return f;
}

void BM_PlovModelLoad(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        f.manager->ClearAll();
        plovengine::CGameTextureCache textures(*f.manager);
        auto model = f.manager->GetPolyData("bench\\grid", true, textures);
        if (model.IsNull() || model->GetFaceCount() != 2 * kCells * kCells) state.SkipWithError("model failed");
        for (const char* motion : {"walk", "run", "idle"})
            if (f.manager->GetMotionData("bench\\grid", motion).IsNull()) state.SkipWithError("motion failed");
        benchmark::DoNotOptimize(model.Get());
    }
    state.counters["faces"] = 2 * kCells * kCells;
}

#if TAMSEL_HAVE_ASSIMP
void BM_PlovModelLoad_AssimpYardstick(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene =
            importer.ReadFileFromMemory(f.ply.data(), f.ply.size(), aiProcess_JoinIdenticalVertices, "ply");
        if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumFaces != 2 * kCells * kCells)
            state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_PlovModelLoad_AssimpYardstick)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_PlovModelLoad)->Unit(benchmark::kMillisecond);

}  // namespace
