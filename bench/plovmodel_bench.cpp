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
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "plovengine/resource/resourcemanager.h"
#include "tools/cgpack/cgpack.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

#if TAMSEL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

// Times reading a model and three motions from an archive with cold caches, against assimp reading
// the same triangles from memory. Data builds one SFixture on first use: SGrid makes the geometry,
// the constructor packs it with its motions and textures into a 3D.zpk and opens that through a
// resource manager, and MakePly writes the same corners as a PLY file. Each round of the engine's
// benchmark then clears the manager and loads everything again, while the yardstick parses the PLY
// bytes with a new importer.
constexpr int kCells = 158;
constexpr int kSide = kCells + 1;
constexpr int kBones = 60;
constexpr int kFrames = 120;

// Its neighbours at i - 1 and i + 1 are also asked for at the edges, so it must accept values from
// -1 to kSide.
float Height(int i, int j) {
    return 4.0f * std::sin(static_cast<float>(i) * 0.1f) * std::cos(static_cast<float>(j) * 0.07f);
}

// The grid in four bands of rows, each band its own object with its own vertices.
struct SGrid {
    // Eight floats without gaps, 32 bytes; MakePly writes them in this order.
    struct SCorner {
        float p[3], n[3], uv[2];
    };
    std::vector<SCorner> corners;  // three per face, in face order
    plovpack::SPolFile pol;

    // Fills pol and corners in the same pass, so that the engine and assimp get the same triangles
    // in the same order.
    SGrid() {
        pol.version = 5;
        pol.materials = {{"ground", 0, {{"t0.png", 1}}, {}}, {"rock", 0, {{"t1.png", 1}}, {}}};
        const int bands[5] = {0, 40, 80, 119, kCells};
        for (int b = 0; b < 4; ++b) {
            plovpack::SPolObject o;
            o.name = "band" + std::to_string(b);
            // Bands 0 and 1 use ground, bands 2 and 3 use rock.
            o.material = b / 2;
            const int rows = bands[b + 1] - bands[b];
            for (int r = 0; r <= rows; ++r)
                for (int i = 0; i < kSide; ++i) {
                    const int j = bands[b] + r;
                    plovpack::SPolVertex v;
                    v.x = static_cast<float>(i) * 10;
                    v.y = Height(i, j);
                    v.z = static_cast<float>(j) * 10;
                    // Whole-number division keeps the result between 0 and 59, as i is at most 158
                    // and 158 * 60 / 159 is 59.
                    const int bone = i * kBones / kSide;
                    v.weights = {{bone, 0.4f},
                                 {(bone + 1) % kBones, 0.3f},
                                 {(bone + 2) % kBones, 0.2f},
                                 {(bone + 3) % kBones, 0.1f}};
                    o.vertices.push_back(v);
                    // Pushed in step with the vertices, so one number serves as both position and
                    // UV index in the faces below.
                    o.uv1.push_back({static_cast<float>(i) / kCells, -static_cast<float>(j) / kCells});
                }
            auto normal = [&](int i, int j) {
                const float dx = (Height(i + 1, j) - Height(i - 1, j)) / 20,
                            dz = (Height(i, j + 1) - Height(i, j - 1)) / 20;
                // The length of (-dx, 1, -dz). The 1 keeps it from being zero, so flat ground
                // gives (0, 1, 0).
                const float l = std::sqrt(dx * dx + 1 + dz * dz);
                return std::array<float, 3>{-dx / l, 1 / l, -dz / l};
            };
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < kCells; ++i) {
                    const int a = r * kSide + i, c = a + kSide;
                    // Both triangles share the diagonal from c to a + 1, so they cover the cell
                    // without a gap or overlap.
                    for (const auto& tri : {std::array<int, 3>{a, c, a + 1}, std::array<int, 3>{a + 1, c, c + 1}}) {
                        plovpack::SPolFace f;
                        for (int k = 0; k < 3; ++k) {
                            const int vi = tri[static_cast<size_t>(k)];
                            const int gi = vi % kSide, gj = bands[b] + vi / kSide;
                            f.position[static_cast<size_t>(k)] = vi;
                            f.uv[static_cast<size_t>(k)] = vi;
                            const auto n = normal(gi, gj);
                            // The nine floats are three normals in a row: corner k starts at 3 *
                            // k, so corner 2 fills places 6 to 8.
                            for (int c3 = 0; c3 < 3; ++c3)
                                f.normals[static_cast<size_t>(3 * k + c3)] = n[static_cast<size_t>(c3)];
                            const auto& v = o.vertices[static_cast<size_t>(vi)];
                            const auto& uv = o.uv1[static_cast<size_t>(vi)];
                            corners.push_back({{v.x, v.y, v.z}, {n[0], n[1], n[2]}, {uv[0], uv[1]}});
                        }
                        o.faces.push_back(f);
                    }
                }
            pol.objects.push_back(std::move(o));
        }
        for (int k = 0; k < kBones; ++k)
            pol.bones.push_back({"bone" + std::to_string(k), k, k == 0 ? -1 : k - 1, 0, 10, 0, 1, 0, 0, 0});
    }
};

// Writes 60 bones times 120 frames, 7,200 keys. The bones must stay the same as those SGrid adds
// to pol.
std::vector<uint8_t> Motion(float speed) {
    plovpack::SMotFile mot;
    mot.frames = kFrames;
    for (int k = 0; k < kBones; ++k) {
        plovpack::SMotBone b{"bone" + std::to_string(k), k, k == 0 ? -1 : k - 1, {}};
        for (int f = 0; f < kFrames; ++f) {
            // Over the 119 steps from first to last frame, a speed of 0.05 advances the phase by
            // 5.95, a little less than a full swing, and 0.2 by 23.8, nearly four.
            const float a = std::sin(static_cast<float>(f) * speed + static_cast<float>(k)) * 0.2f;
            b.keys.push_back({0, 10, 0, std::cos(a), std::sin(a), 0, 0, {}});
        }
        mot.bones.push_back(std::move(b));
    }
    return plovpack::BuildMot(mot);
}

// Two calls with different shades give different pixels, so the two materials do not share one
// image.
std::vector<uint8_t> Texture(uint8_t shade) {
    cgpack::Image image(64, 64, true, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 4), p[2] = shade, p[3] = 255;
        }
    std::vector<uint8_t> out;
    if (!cgpack::WriteQNT(image, {}, out)) std::abort();
    return out;
}

// grid comes first because the constructor's body packs it; it is also kept afterwards for
// MakePly.
struct SFixture {
    SGrid grid;
    std::unique_ptr<plovengine::CResourceManager> manager;
    std::vector<uint8_t> ply;

    SFixture() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        // A folder of its own, so this 3D.zpk does not overwrite the one written by the drawing
        // benchmark.
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_plovmodel_bench";
        std::filesystem::create_directories(dir);
        // The model names its textures t0.png and t1.png; the archive holds them with .qnt added,
        // beside the model.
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
        // Has to come before the archive is opened by its bare name.
        mainsystem::SetGameFolder(dir.string());
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), false);
        if (!manager->Init("")) std::abort();
        MakePly();
    }

    // Writes the header, then 149,784 vertices of 32 bytes and 49,928 faces of 13 bytes. The
    // header's property list is the only description of that layout, so it must change whenever
    // the writes below do.
    void MakePly() {
        const size_t n = grid.corners.size();
        const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(n) +
                                   "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
                                   "property float ny\nproperty float nz\nproperty float s\nproperty float t\n"
                                   "element face " +
                                   std::to_string(n / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
        ply.assign(header.begin(), header.end());
        // Copies the bytes as they lie in memory, which matches the header's little-endian format
        // on a little-endian machine.
        auto put = [&](const void* p, size_t size) {
            const auto* b = static_cast<const uint8_t*>(p);
            ply.insert(ply.end(), b, b + size);
        };
        for (const auto& c : grid.corners) {
            put(c.p, 12);
            put(c.n, 12);
            put(c.uv, 8);
        }
        // A face is a count byte of 3 and three 4-byte indices. Face f uses corners 3f to 3f + 2,
        // face 1 for instance 3, 4 and 5, so no vertex is shared and joining them is left to
        // assimp.
        for (size_t f = 0; f < n / 3; ++f) {
            ply.push_back(3);
            for (int k = 0; k < 3; ++k) {
                const auto index = static_cast<int32_t>(3 * f + static_cast<size_t>(k));
                put(&index, 4);
            }
        }
    }
};

// The first caller pays for building the fixture, before its timed loop starts.
SFixture& Data() {
    static SFixture f;
    return f;
}

void BM_PlovModelLoad(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        // Without this the second round could be answered from what the manager kept of the first.
        // The archive stays open, so opening it is not timed.
        f.manager->ClearAll();
        // Made anew each round, so no texture is carried over from the last one.
        plovengine::CGameTextureCache textures(*f.manager);
        auto model = f.manager->GetPolyData("bench\\grid", true, textures);
        // 2 * 158 * 158 = 49,928, two triangles for each cell; another count means that the model
        // was not read whole.
        if (model.IsNull() || model->GetFaceCount() != 2 * kCells * kCells) state.SkipWithError("model failed");
        for (const char* motion : {"walk", "run", "idle"})
            if (f.manager->GetMotionData("bench\\grid", motion).IsNull()) state.SkipWithError("motion failed");
        benchmark::DoNotOptimize(model.Get());
    }
    state.counters["faces"] = 2 * kCells * kCells;
}

#if TAMSEL_HAVE_ASSIMP
// Covers geometry alone: the PLY has no bones, weights, textures or motions, all of which the
// engine's side does read.
void BM_PlovModelLoad_AssimpYardstick(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        // The importer owns the scene and frees it at the end of each round, so the timing
        // includes that release.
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
