// The draw side of the 3-D engine. The mesh list of the 49,928-face benchmark model (bench/plovgrid.h,
// four weights a vertex) built skinned: vertex keys, the 88-byte vertices and the indices; the
// yardstick (when meshoptimizer is there): meshopt_generateVertexRemap, meshopt_remapVertexBuffer and
// meshopt_remapIndexBuffer over the same 149,784 corners as 88-byte vertices. The bone matrices of
// a 100-bone chain beside glm composing the same chain, and a full step (pose, simulation, groups,
// matrices) with 20 enabled bones.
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
#include "plovengine/draw/constmeshlist.h"
#include "plovengine/model/bonesimulation.h"
#include "plovengine/resource/resourcemanager.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

#if TAMSEL_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif
#if TAMSEL_HAVE_GLM
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#endif

namespace {

// Times what has to be ready before a skinned model can be drawn: vertex and index bytes made from
// a model, and matrices made from a bone pose. Data builds one SFixture on first use, which packs
// made-up models into an archive, reads them back through the resource manager and expands one
// mesh list into loose corners. The mesh benchmarks work on that fixture directly, while each bone
// benchmark makes an SChain, a simulation set up on the fixture's chain model. The yardsticks take
// their input from the engine's own results, so both sides handle the same data.
constexpr int kChainBones = 100;
constexpr int kEnabledBones = 20;

// A chain of 100 bones, each 2 up from its parent, under one triangle.
plovpack::SPolFile Chain() {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"skin", 0, {}, {}}};
    plovpack::SPolObject o;
    o.name = "body";
    o.uv1.push_back({0, 0});
    // The corners (0,0,0), (1,0,0) and (2,0,0) lie on one line, so no normal could be worked out
    // from them; the face below gives its normals outright. All three hang on bone 0 with full
    // weight.
    for (int i = 0; i < 3; ++i) o.vertices.push_back({static_cast<float>(i), 0, 0, {{0, 1.0f}}});
    plovpack::SPolFace f;
    f.position = {0, 1, 2};
    f.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    o.faces.push_back(f);
    pol.objects.push_back(std::move(o));
    // Parent k - 1 is -1 for bone 0, the root, and puts each parent before its child. The last
    // four numbers are a rotation with w first, so 1, 0, 0, 0 is no turn. At rest bone k stands at
    // height 2 * (k + 1): bone 0 at 2, bone 99 at 200.
    for (int k = 0; k < kChainBones; ++k) pol.bones.push_back({"c" + std::to_string(k), k, k - 1, 0, 2, 0, 1, 0, 0, 0});
    return pol;
}

// Gives each bone one key per frame, under the same names, numbers and parents as in Chain, so the
// two must be changed together.
std::vector<uint8_t> ChainMotion() {
    plovpack::SMotFile mot;
    mot.frames = 60;
    for (int k = 0; k < kChainBones; ++k) {
        plovpack::SMotBone b{"c" + std::to_string(k), k, k - 1, {}};
        for (int f = 0; f < mot.frames; ++f) {
            // a is half the turn, since a quaternion holds the cosine and sine of the half angle:
            // at most 0.1 here, so a bone turns at most 0.2 radians about z against its parent.
            // Adding k shifts the phase from bone to bone. Using cos and sin of the same a keeps
            // the quaternion at length 1.
            const float a = std::sin(static_cast<float>(f) * 0.1f + static_cast<float>(k)) * 0.1f;
            b.keys.push_back({0, 2, 0, std::cos(a), 0, 0, std::sin(a), {}});
        }
        mot.bones.push_back(std::move(b));
    }
    return plovpack::BuildMot(mot);
}

// The last 20 bones of the chain swing; two sphere groups on the tail push each other.
std::vector<uint8_t> ChainBones() {
    plovpack::SBonFile bon;
    for (int k = 0; k < kChainBones; ++k) {
        plovpack::SBonBone b;
        // 100 - 20 = 80, so bones 80 to 99 are enabled and bones 0 to 79 are not.
        b.enabled = k >= kChainBones - kEnabledBones ? 1 : 0;
        bon.bones.push_back(b);
    }
    plovpack::SBonGroup a;
    a.radius = 1.5f;
    a.bone = kChainBones - 1;
    // The copy keeps the radius of 1.5. Bones 98 and 99 are 2 apart in the motion while the two
    // radii add up to 3.
    plovpack::SBonGroup b = a;
    b.bone = kChainBones - 2;
    bon.groups = {a, b};
    return plovpack::BuildBon(bon);
}

// Member order matters: textures is built on *manager, and as members are destroyed in reverse
// order, the models go first, then the texture caches, then the manager.
struct SFixture {
    plovbench::SGrid grid;
    std::unique_ptr<plovengine::CResourceManager> manager;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    plovengine::CSurfaceTextureCache surfaceTextures;
    common::CInterfacePtr<plovengine::CPolyData> model, chain;
    // The model's corners as 88-byte vertices, in index-buffer order.
    std::vector<uint8_t> corners;
    size_t cornerCount = 0;
    int32_t uniqueVertices = 0;

    SFixture() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_plovdraw_bench";
        std::filesystem::create_directories(dir);
        const std::vector<zpkpack::SEntry> entries = {
            {"bench\\grid\\grid.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(grid.pol))},
            {"bench\\grid\\t0.png.qnt", plovbench::Texture(40)},
            {"bench\\grid\\t1.png.qnt", plovbench::Texture(200)},
            {"bench\\chain\\chain.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(Chain()))},
            {"bench\\chain\\swing.mot.zlb", plovpack::BuildZlb(ChainMotion())},
            {"bench\\chain\\chain.bone.zlb", plovpack::BuildZlb(ChainBones())},
        };
        std::string error;
        if (!zpkpack::WriteArchive((dir / "3D.zpk").string(), entries, {}, &error)) std::abort();
        // Set before Open, which gets only the bare name of the archive just written to this
        // folder.
        mainsystem::SetGameFolder(dir.string());
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), false);
        if (!manager->Init("")) std::abort();
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        // The folder's last name is also the file's name: bench\grid holds grid.pol.zlb, and
        // bench\chain holds chain.pol.zlb and chain.bone.zlb.
        model = manager->GetPolyData("bench\\grid", true, *textures);
        chain = manager->GetPolyData("bench\\chain", true, *textures);
        if (model.IsNull() || chain.IsNull()) std::abort();
        MakeCorners();
    }

    // Undoes the sharing of vertices: each index of each triangle is replaced by a copy of the
    // vertex it points to. For 49,928 faces that makes 149,784 corners of 88 bytes, about 13 MB,
    // from which the yardstick has to find the shared vertices again.
    void MakeCorners() {
        common::CInterfacePtr<plovengine::CConstMeshList> list(new plovengine::CConstMeshList("", nullptr));
        if (!list->Build(*model.Get(), true, surfaceTextures)) std::abort();
        // These flags must stay the same as in BM_PlovDrawMeshList, or the yardstick would work on
        // other bytes than the engine makes.
        const std::vector<uint8_t> vertices = list->MakeVertexBytes(*model.Get(), false, true);
        for (const auto& group : list->GetDrawGroups())
            for (const auto& triangle : group->triangles)
                for (int32_t v : triangle) {
                    const uint8_t* p = &vertices[static_cast<size_t>(v) * plovengine::kMeshVertexSize];
                    corners.insert(corners.end(), p, p + plovengine::kMeshVertexSize);
                }
        cornerCount = corners.size() / plovengine::kMeshVertexSize;
        uniqueVertices = list->GetVertexCount();
    }
};

// Built at the first call and kept until the program ends. Each benchmark calls it before its
// timed loop, so packing and loading are not in the figures.
SFixture& Data() {
    static SFixture f;
    return f;
}

void BM_PlovDrawMeshList(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        // A new list each round, so that no round finds the vertices of the one before.
        common::CInterfacePtr<plovengine::CConstMeshList> list(new plovengine::CConstMeshList("", nullptr));
        if (!list->Build(*f.model.Get(), true, f.surfaceTextures)) state.SkipWithError("build failed");
        std::vector<uint8_t> vertices = list->MakeVertexBytes(*f.model.Get(), false, true);
        std::vector<uint8_t> indices = list->MakeIndexBytes();
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["corners"] = static_cast<double>(f.cornerCount);
    state.counters["vertices"] = f.uniqueVertices;
}
BENCHMARK(BM_PlovDrawMeshList)->Unit(benchmark::kMillisecond);

#if TAMSEL_HAVE_MESHOPTIMIZER
// The buffers are allocated inside the loop because the engine's side also makes its own each
// round.
void BM_PlovDrawMeshList_MeshoptYardstick(benchmark::State& state) {
    SFixture& f = Data();
    const size_t n = f.cornerCount;
    size_t unique = 0;
    for (auto _ : state) {
        std::vector<unsigned int> remap(n);
        // The null index buffer tells meshoptimizer that the corners are not indexed: corner i is
        // vertex i. The result is the number of distinct vertices, and remap holds the new number
        // of each corner.
        unique =
            meshopt_generateVertexRemap(remap.data(), nullptr, n, f.corners.data(), n, plovengine::kMeshVertexSize);
        std::vector<uint8_t> vertices(unique * plovengine::kMeshVertexSize);
        meshopt_remapVertexBuffer(vertices.data(), f.corners.data(), n, plovengine::kMeshVertexSize, remap.data());
        std::vector<unsigned int> indices(n);
        // With no source indices, the output for corner i is simply remap[i].
        meshopt_remapIndexBuffer(indices.data(), nullptr, n, remap.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    // Byte-equal vertices of different keys (another normal key with the same normal) are one here.
    state.counters["corners"] = static_cast<double>(n);
    // Never above the vertices counter of BM_PlovDrawMeshList, since each corner is a copy of one
    // of that list's vertices.
    state.counters["vertices"] = static_cast<double>(unique);
}
BENCHMARK(BM_PlovDrawMeshList_MeshoptYardstick)->Unit(benchmark::kMillisecond);
#endif

// The chain posed at frame 10 of its motion, bones disabled, so that only the matrices are timed.
struct SChain {
    plovengine::CBoneSimulation bones;
    plovengine::CMotionDataRef motion;

    // Only sets up the bones and loads the motion; each benchmark poses the chain itself. The
    // count is checked because the counters report kChainBones, not what was loaded.
    SChain() {
        SFixture& f = Data();
        bones.Setup(f.chain.Get(), *f.manager);
        if (bones.GetBoneCount() != kChainBones) std::abort();
        if (!motion.Load(*f.manager, "bench\\chain", "swing")) std::abort();
    }
};

void BM_PlovDrawBoneMatrices(benchmark::State& state) {
    SChain chain;
    // The pose is made once, outside the loop, so each round computes the matrices of the same
    // pose again.
    chain.bones.UpdateFromMotion(10.0f, chain.motion, 0);
    for (auto _ : state) {
        chain.bones.UpdateMatrices();
        benchmark::DoNotOptimize(chain.bones.GetBoneMatrices().Matrices().data());
    }
    state.counters["bones"] = kChainBones;
}
BENCHMARK(BM_PlovDrawBoneMatrices);

#if TAMSEL_HAVE_GLM
// The same chain with glm: each bone's rotation and position (scale one, no offset) as a matrix,
// times its parent's world matrix.
void BM_PlovDrawBoneMatrices_GlmYardstick(benchmark::State& state) {
    SChain chain;
    chain.bones.UpdateFromMotion(10.0f, chain.motion, 0);
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> positions, scales;
    std::vector<int> parents;
    for (const plovengine::SBoneState& b : chain.bones.GetBones()) {
        // glm's constructor takes w first, then x, y, z.
        rotations.emplace_back(b.rotation.w, b.rotation.x, b.rotation.y, b.rotation.z);
        positions.emplace_back(b.position.x, b.position.y, b.position.z);
        scales.emplace_back(b.scale.x, b.scale.y, b.scale.z);
        parents.push_back(b.parentIndex);
    }
    std::vector<glm::mat4> world(parents.size());
    for (auto _ : state) {
        // Relies on parents coming before their children, as Chain lays them out: world[parent]
        // must already hold this round's matrix.
        for (size_t i = 0; i < parents.size(); ++i) {
            glm::mat4 local = glm::mat4_cast(rotations[i]);
            // glm matrices are stored by column, so scaling the first three columns applies the
            // scale before the rotation; the fourth column then places the bone.
            local[0] *= scales[i].x;
            local[1] *= scales[i].y;
            local[2] *= scales[i].z;
            local[3] = glm::vec4(positions[i], 1.0f);
            world[i] = parents[i] < 0 ? local : world[static_cast<size_t>(parents[i])] * local;
        }
        benchmark::DoNotOptimize(world.data());
    }
    state.counters["bones"] = kChainBones;
}
BENCHMARK(BM_PlovDrawBoneMatrices_GlmYardstick);
#endif

// A full step at 60 frames a second: pose from the motion, the 20 enabled bones' simulation, the
// sphere groups and the matrices.
void BM_PlovDrawBoneStep(benchmark::State& state) {
    SChain chain;
    if (!chain.bones.IsEnabled()) state.SkipWithError("no enabled bone");
    float frame = 0;
    for (auto _ : state) {
        // The matrices are read right after this call, with no UpdateMatrices between, so the call
        // has to bring them up to date itself. The simulation carries its state from one round to
        // the next.
        chain.bones.UpdateFromMotion(frame, chain.motion, 16);
        // Runs through frames 0 to 58 and starts again at 0. The motion's last frame is 59, so the
        // frame after the one asked for exists in each round.
        frame = frame >= 58.0f ? 0.0f : frame + 1.0f;
        benchmark::DoNotOptimize(chain.bones.GetBoneMatrices().Matrices().data());
    }
    state.counters["bones"] = kChainBones;
    state.counters["enabled"] = kEnabledBones;
}
BENCHMARK(BM_PlovDrawBoneStep);

}  // namespace
