// The 3-D engine's readers, each through the resource manager as a layer's loads call it (folder
// mode: the files lie in the row's own debug data folder) or through the call the manager makes.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <vector>

#include "archive/zpkfile.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "platform/files.h"
#include "plovengine/model/bonesimulation.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/resource/zlb.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/scene.h"
#include "tests/hostile/hostile.h"
#include "tests/plovengine/floorgrid.h"
#include "tests/support/buildpaths.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

namespace hostile {
namespace {

void PutFloat(Bytes& b, float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

// The row's debug data folder, a file written into it, and a manager opened on it.
std::filesystem::path DataFolder(const std::string& scratch) { return std::filesystem::path(scratch) / "3D"; }

void PutFile(const std::string& scratch, const std::string& rel, const Bytes& bytes) {
    const std::filesystem::path path = DataFolder(scratch) / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SManager {
    explicit SManager(const std::string& scratch)
        : manager({}, surfacefactory::GetSurfaceFactory(), graph::GetGraph(), decodecg::GetDecodeCG(), true),
          textures(manager) {
        // Reports are kept for the caller, not shown.
        plovengine::SetReportThread(std::thread::id());
        std::filesystem::create_directories(DataFolder(scratch));
        std::string folder;
        platform::files::ToEnginePath(DataFolder(scratch).string(), folder);
        manager.Init(folder);
    }
    plovengine::CResourceManager manager;
    plovengine::CGameTextureCache textures;
};

Outcome Of(bool loaded) { return loaded ? Outcome::kLoaded : Outcome::kRefused; }

// ---- Motions

// "MOT", version 0, F frames, B bones; the tracks follow.
Bytes MotionHead(uint32_t frames, uint32_t bones) {
    Bytes b;
    PutText(b, "MOT");
    Put32(b, 0);
    Put32(b, frames);
    Put32(b, bones);
    return b;
}

// B × (9 + 44F) wraps to 661,055 in 64 bits: that many bytes follow, as the product promises.
Bytes MotionWrappingCount() {
    Bytes b = MotionHead(2147435191u, 1757071723u);
    b.resize(b.size() + 661055, 0);
    return b;
}

// 600,000 tracks without frames, each the child of the one before: resolving every parent by a
// search of all tracks takes hours.
Bytes MotionManyBones() {
    constexpr uint32_t kBones = 600000;
    Bytes b = MotionHead(0, kBones);
    b.reserve(b.size() + size_t{kBones} * 9);
    for (uint32_t i = 0; i < kBones; ++i) {
        b.push_back(0);
        Put32(b, i);
        Put32(b, i - 1);
    }
    return b;
}

Outcome LoadMotion(const Bytes& file, const std::string& scratch) {
    PutFile(scratch, "m/walk.mot", file);
    SManager m(scratch);
    const bool loaded = m.manager.GetMotionData("m", "walk").IsValid();
    plovengine::TakeReportedErrors();
    return Of(loaded);
}

// The motion's extra data with 250,000 frame trees side by side, the last one keyed: the frames
// are read by position, and finding each by a walk over the ones before it takes minutes.
Bytes MotionExtraOfManyFrames() {
    constexpr int kFrames = 250000;
    std::string text = common::Cp932("モーション追加データ\n*\twalk\n");
    for (int i = 0; i < kFrames; ++i) text += "*\t*\t\"" + std::to_string(i) + "\"\n";
    text += common::Cp932("*\t*\t*\tオブジェクトアルファ乗算カラー = 0.5\n");
    return Bytes(text.begin(), text.end());
}

// Loaded only when the key of the last frame was read.
Outcome LoadMotionWithExtra(const Bytes& extra, const std::string& scratch) {
    PutFile(scratch, "m/walk.mot", MotionHead(0, 0));
    PutFile(scratch, "m/m.txtex", extra);
    SManager m(scratch);
    const auto motion = m.manager.GetMotionData("m", "walk");
    plovengine::TakeReportedErrors();
    return Of(motion.IsValid() && motion->GetObjectAlphaKeys().size() == 1);
}

HOSTILE_ROWS(Row{"motion-extra/quarter-million-frame-trees", MotionExtraOfManyFrames, LoadMotionWithExtra,
                 Row::Expect::kLoaded});

// ---- Polygon models and their bones

// A polygon file (version 5, no materials, no objects) of `bones` bones (ids 0 up) whose bone i
// has the parent id parentOf(i).
template <typename ParentOf>
Bytes PolygonBones(uint32_t bones, ParentOf parentOf) {
    Bytes b;
    PutText(b, "POL");
    Put32(b, 5);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, bones);
    b.reserve(b.size() + size_t{bones} * 37);
    for (uint32_t i = 0; i < bones; ++i) {
        b.push_back(0);
        Put32(b, i);
        Put32(b, parentOf(i));
        for (int k = 0; k < 3; ++k) PutFloat(b, 0.0f);
        PutFloat(b, 1.0f);
        for (int k = 0; k < 3; ++k) PutFloat(b, 0.0f);
    }
    return b;
}

// The same, bone i's parent being bone i - 1.
Bytes PolygonChain(uint32_t bones) {
    return PolygonBones(bones, [](uint32_t i) { return i - 1; });
}

// 600,000 bones: searching all of them for each one's parent takes hours.
Bytes PolygonManyBones() { return PolygonChain(600000); }

Outcome LoadPolygon(const Bytes& file, const std::string& scratch) {
    PutFile(scratch, "m/m.pol", file);
    SManager m(scratch);
    const bool loaded = m.manager.GetPolyData("m", true, m.textures).IsValid();
    plovengine::TakeReportedErrors();
    return Of(loaded);
}

// The model, then its skeleton, as an instance's model load makes them.
Outcome LoadModelAndBones(const Bytes& file, const std::string& scratch) {
    PutFile(scratch, "m/m.pol", file);
    SManager m(scratch);
    const auto model = m.manager.GetPolyData("m", true, m.textures);
    plovengine::CBoneSimulation bones;
    const bool loaded = model.IsValid() && bones.Setup(model.Get(), m.manager);
    plovengine::TakeReportedErrors();
    return Of(loaded);
}

// One object of 20,000 faces, every other one facing up, each spanning the model's whole extent:
// the height map lists every such face in all of its 16,384 cells.
Bytes PolygonFacesSpanningTheGrid() {
    constexpr uint32_t kFaces = 20000;
    Bytes b;
    PutText(b, "POL");
    Put32(b, 4);
    Put32(b, 0);  // materials
    Put32(b, 1);  // objects
    Put32(b, 0);
    PutText(b, "ground");
    Put32(b, 0);  // material
    Put32(b, 3);
    for (float x : {-1000.0f, 1000.0f, 0.0f}) {
        PutFloat(b, x);
        PutFloat(b, 0.0f);
        PutFloat(b, x == 0.0f ? 1000.0f : -1000.0f);
        Put16(b, 0);  // no weights
    }
    Put32(b, 1);  // one UV
    PutFloat(b, 0.5f);
    PutFloat(b, 0.5f);
    for (int i = 0; i < 5; ++i) Put32(b, 0);  // UV sets 2 and 3, colours, alphas, extra bytes
    Put32(b, kFaces);
    for (uint32_t f = 0; f < kFaces; ++f) {
        Put32(b, 0);  // alternate windings
        Put32(b, f % 2 ? 1 : 2);
        Put32(b, f % 2 ? 2 : 1);
        for (int i = 0; i < 6; ++i) Put32(b, 0);  // UV and colour indices
        for (int i = 0; i < 3; ++i) {
            PutFloat(b, 0.0f);
            PutFloat(b, 1.0f);
            PutFloat(b, 0.0f);
        }
        Put32(b, 0);
    }
    Put32(b, 0);  // bones
    return b;
}

Outcome LoadHeightModel(const Bytes& file, const std::string& scratch) {
    PutFile(scratch, "m/m.pol", file);
    const std::string ex = common::Cp932("メッシュ追加データ\n*\t\"\"\n*\t*\t高さ当たり判定 = 1\n");
    PutFile(scratch, "m/m.txt", Bytes(ex.begin(), ex.end()));
    return LoadPolygon(file, scratch);
}

// A bone file for a one-bone model whose single group lists four million members in descending
// order: inserting each into the sorted list moves all the others.
Bytes BoneFileDescendingMembers() {
    constexpr uint32_t kMembers = 4000000;
    Bytes b;
    PutText(b, "BON");
    Put32(b, 0);
    Put32(b, 1);
    Put32(b, 1);
    for (int k = 0; k < 3; ++k) PutFloat(b, -180.0f);
    for (int k = 0; k < 3; ++k) PutFloat(b, 180.0f);
    for (float f : {0.5f, 1.0f, 0.2f}) PutFloat(b, f);
    Put32(b, 1);
    Put32(b, 0);
    for (int k = 0; k < 6; ++k) PutFloat(b, 0.0f);
    PutFloat(b, 1.0f);
    Put32(b, 0);
    Put32(b, kMembers);
    b.reserve(b.size() + size_t{kMembers} * 4);
    for (uint32_t i = kMembers; i > 0; --i) Put32(b, i);
    return b;
}

// A thousand-and-one-bone chain with every bone simulated: each step would move every bone
// through all its ancestors.
Bytes BoneFileEveryBoneSimulated() {
    constexpr uint32_t kBones = 1025;
    Bytes b;
    PutText(b, "BON");
    Put32(b, 0);
    Put32(b, kBones);
    for (uint32_t i = 0; i < kBones; ++i) {
        Put32(b, 1);
        for (int k = 0; k < 3; ++k) PutFloat(b, -180.0f);
        for (int k = 0; k < 3; ++k) PutFloat(b, 180.0f);
        for (float f : {0.5f, 1.0f, 0.2f}) PutFloat(b, f);
    }
    Put32(b, 0);
    return b;
}

Outcome LoadBoneFile(const Bytes& file, uint32_t bones, const std::string& scratch) {
    PutFile(scratch, "m/m.bone", file);
    return LoadModelAndBones(PolygonChain(bones), scratch);
}

// ---- ZLB entries, light blocks, scene state images

// A ZLB entry: header, then the packed bytes (a stream that may end before the declared size).
Bytes ZlbEntry(uint32_t unpacked, const Bytes& packed) {
    Bytes b;
    PutText(b, "ZLB");
    Put32(b, 0);
    Put32(b, unpacked);
    Put32(b, static_cast<uint32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}

// 2 GiB − 1 declared over 2.2 MB of packed bytes (enough for deflate's best ratio to reach it):
// a megabyte of zeros, then filler the stream never reaches.
Bytes ZlbLargestDeclared() {
    DeflateStream z;
    z.AddRepeated(Bytes(4096, 0), 256);
    Bytes packed = z.Finish();
    packed.resize(2200000, 0xA5);
    return ZlbEntry(0x7FFFFFFFu, packed);
}

// 200 MB declared, within the bound, over a stream that yields one megabyte.
Bytes ZlbStreamEndsEarly() {
    DeflateStream z;
    z.AddRepeated(Bytes(4096, 0), 256);
    Bytes packed = z.Finish();
    packed.resize(200000, 0xA5);
    return ZlbEntry(200u << 20, packed);
}

Outcome UnpackZlbEntry(const Bytes& file, const std::string&) {
    const auto decompressor = wembly::CreateZlibDecompressor();
    common::CInterfacePtr<IMemory> out;
    return Of(plovengine::UnpackZlb(file.data(), static_cast<int32_t>(file.size()), decompressor.Get(), out));
}

Bytes LightBlockCut() {
    Bytes b;
    b.insert(b.end(), {'L', 'I', 'T', 'P'});
    Put32(b, 0);
    for (int i = 0; i < 40; ++i) PutFloat(b, 1.0f);
    return b;
}

Outcome LoadLight(const Bytes& file, const std::string& scratch) {
    PutFile(scratch, "l/l.litp", file);
    SManager m(scratch);
    return Of(m.manager.LoadLightParamList("l\\l.litp") != nullptr);
}

// A scene state image whose instance table names fifty million empty slots, one byte each.
Bytes SceneEmptySlots() {
    constexpr uint32_t kSlots = 50000000;
    Bytes b;
    Put32(b, 0);
    Put32(b, kSlots);
    b.resize(b.size() + kSlots, 0);
    return b;
}

Outcome LoadScene(const Bytes& file, const std::string&) {
    plovengine::CScene scene(nullptr, {}, nullptr, nullptr, nullptr);
    fileimage::CFileImageAnalyser in(file);
    const bool loaded = scene.LoadState(in);
    plovengine::TakeReportedErrors();
    return Of(loaded);
}

// ---- Through a layer's scene: the model loaded as an instance, its motions set and played

// A motion of `frames` frames over `bones` tracks with the same ids and parents.
template <typename ParentOf>
Bytes MotionBones(uint32_t frames, uint32_t bones, ParentOf parentOf) {
    Bytes b = MotionHead(frames, bones);
    b.reserve(b.size() + size_t{bones} * (9 + 44 * size_t{frames}));
    for (uint32_t i = 0; i < bones; ++i) {
        b.push_back(0);
        Put32(b, i);
        Put32(b, parentOf(i));
        for (uint32_t f = 0; f < frames; ++f) {
            for (int k = 0; k < 3; ++k) PutFloat(b, static_cast<float>(f));
            PutFloat(b, 1.0f);
            for (int k = 0; k < 3; ++k) PutFloat(b, 0.0f);
            for (int k = 0; k < 4; ++k) Put32(b, 0);
        }
    }
    return b;
}

uint32_t ChainParent(uint32_t i) { return i - 1; }
// Bones in pairs, each the other's parent.
uint32_t PairedParent(uint32_t i) { return i ^ 1u; }

// Model "m" with motions "walk" and "run" (run blended in when given), looped over a few frames.
Outcome PlayInScene(const std::string& scratch, const Bytes& model, const Bytes& walk, const Bytes& run) {
    PutFile(scratch, "m/m.pol", model);
    PutFile(scratch, "m/walk.mot", walk);
    if (!run.empty()) PutFile(scratch, "m/run.mot", run);
    SManager m(scratch);
    plovengine::CScene scene(nullptr, {}, &m.textures, &m.manager, nullptr);
    scene.SetThreadLoading(false);
    const int32_t k = scene.Instances().Create();
    plovengine::CInstance* instance = scene.Instances().GetRaw(k);
    bool played =
        instance && instance->SetKind(2) && scene.SetInstanceData(k, "m") && instance->LoadMotion("walk", &m.manager);
    if (played && !run.empty()) {
        played = instance->LoadNextMotion("run", &m.manager);
        instance->SetBlendMotions(true);
        instance->SetBlendRate(0.5f);
        instance->NextMotionTime() = {2, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    }
    if (played) {
        instance->MotionTime() = {2, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
        for (int i = 0; i < 3; ++i) played = scene.BuildModels() && played;
    }
    plovengine::TakeReportedErrors();
    return Of(played);
}

// The most bones a polygon file holds, and a motion of as many tracks: each bone a state of its
// simulation and matrices, each track its keys, all made and posed on every frame, took some
// seven hundred bytes a bone. Such a model is not played.
constexpr uint32_t kMostBones = 1u << 20;

Outcome PlayMostBones(const Bytes& model, const std::string& scratch) {
    return PlayInScene(scratch, model, MotionBones(1, kMostBones, ChainParent), {});
}

// Pairs of bones each the other's parent: the skeleton cannot be made, and nothing plays.
Outcome PlayPairedModel(const Bytes& model, const std::string& scratch) {
    return PlayInScene(scratch, model, MotionBones(2, 64, PairedParent), {});
}

// A chain of bones played by two motions whose tracks loop in pairs, blended.
Outcome PlayPairedMotions(const Bytes& model, const std::string& scratch) {
    return PlayInScene(scratch, model, MotionBones(2, 65536, PairedParent), MotionBones(2, 65536, PairedParent));
}

// A 3-D EX text of the data folder: a model's settings, then 300 MB of zeros that take no disk.
Outcome ReadLongEXText(const Bytes& text, const std::string& scratch) {
    PutFile(scratch, "m/m.txtex", text);
    std::filesystem::resize_file(DataFolder(scratch) / "m" / "m.txtex", uint64_t{300} << 20);
    SManager m(scratch);
    const bool read = m.manager.GetEXTree("m") != nullptr;
    plovengine::TakeReportedErrors();
    return Of(read);
}

HOSTILE_ROWS(Row{"scene-play/most-bones-a-file-holds-with-their-motion",
                 [] { return PolygonBones(kMostBones, ChainParent); }, PlayMostBones, Row::Expect::kRefused},
             Row{"scene-play/bone-parents-in-pairs", [] { return PolygonBones(64, PairedParent); }, PlayPairedModel,
                 Row::Expect::kRefused},
             Row{"scene-play/blended-motions-whose-tracks-loop-in-pairs",
                 [] { return PolygonBones(65536, ChainParent); }, PlayPairedMotions, Row::Expect::kLoaded},
             Row{"threed-ex/three-hundred-megabytes-of-text",
                 [] {
                     const std::string text = common::Cp932("メッシュ追加データ\n*\t\"\"\n");
                     return Bytes(text.begin(), text.end());
                 },
                 ReadLongEXText, Row::Expect::kRefused});

// ---- A scene drawn frame after frame: a floor of 125,000 triangles

// A room as a 3-D archive: a floor of 250 x 250 cells of two triangles over 63,001 shared corners
// ("floor\floor.pol.zlb"; the archive is 1.0 MB) and ten boxes of furniture, each a model of its own.
constexpr int kFloorCells = 250;
constexpr int kBoxes = 10;

Bytes RoomArchive() {
    std::vector<zpkpack::SEntry> entries = {
        {"floor\\floor.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(plovtest::FloorGrid(kFloorCells)))}};
    const std::vector<uint8_t> box = plovpack::BuildZlb(plovpack::BuildPol(plovtest::Box()));
    for (int k = 0; k < kBoxes; ++k)
        entries.push_back({"box" + std::to_string(k) + "\\box" + std::to_string(k) + ".pol.zlb", box});
    Bytes archive;
    if (!zpkpack::BuildArchive(entries, {}, archive)) return {};
    return archive;
}

class CNoOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return true; }
    bool Get(int32_t, int32_t* value) override {
        if (!value) return false;
        *value = 0;
        return true;
    }
};

// The room in front of the camera of a 640 x 360 scene on the software device, drawn 60 frames on
// four draw threads (the runner's default on a machine of four processors or more; the tests' own
// default is one); loaded when the last frame shows the room. Each frame keeps the boxes' draws
// and the floor's together.
Outcome DrawRoomFrames(const Bytes& archive, const std::string& scratch) {
    constexpr int32_t kWidth = 640, kHeight = 360;
    const std::filesystem::path game(scratch);
    std::filesystem::create_directories(game / "Data");
    std::filesystem::copy_file(testsupport::BuildPath("TAMSEL_SHADER_SLK"), game / "Data" / "Shader.slk");
    std::ofstream(game / "3D.zpk", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    plovengine::SetReportThread(std::thread::id());
    surfacefactory::CreateSurfaceFactory();
    graph::CreateGraphImplement();
    decodecg::CreateDecodeCG();
    mainsystem::SetGameFolder(game.string());
    graphdevice::CMemoryPresentTarget window;
    CNoOption option;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    engine.Attach(new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &window, 0, &option, false));
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    if (!engine->Create() || !zpk->Open("3D.zpk")) return Outcome::kRefused;
    plovengine::CResourceManager manager(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                         surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                         decodecg::GetDecodeCG(), false);
    if (!manager.Init("")) return Outcome::kRefused;
    plovengine::CGameTextureCache textures(manager);
    thread::CJobThread loader;
    if (!loader.Start()) return Outcome::kRefused;
    bool drawn = false;
    {
        plovengine::CScene scene(nullptr, common::CInterfacePtr<IGraphEngine>(engine.Get(), true), &textures, &manager,
                                 &loader);
        scene.SetThreadLoading(false);
        scene.ViewRect() = common::CRect(0, 0, kWidth, kHeight);
        scene.Projection().Set(kWidth, kHeight, 10.0f, 1000.0f, 60.0f);
        drawn = scene.SetDrawMode(3);
        for (int k = -1; drawn && k < kBoxes; ++k) {
            plovengine::CInstance* model = scene.Instances().GetRaw(scene.Instances().Create());
            drawn = model && model->SetKind(1) &&
                    model->SetDataName(k < 0 ? "floor" : "box" + std::to_string(k), &textures, &manager);
            if (!drawn) break;
            if (k < 0)
                model->SetPosition(0.0f, 0.0f, 40.0f);
            else
                model->SetPosition(-18.0f + 4.0f * static_cast<float>(k), static_cast<float>(k % 3) * 6.0f - 6.0f,
                                   30.0f);
        }
        graphdevice::SetDrawThreads(4);
        for (int frame = 0; drawn && frame < 60; ++frame)
            drawn = engine->BeginScene() && engine->ClearWithDepth(0xFF000000u, 1.0f) && scene.BuildView() &&
                    scene.Draw() && engine->EndScene() && engine->Present();
        // The middle of the frame shows the room, not the clear colour.
        const std::vector<uint8_t>& pixels = window.GetPixels();
        const size_t middle = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
        drawn = drawn && pixels.size() > middle + 3 && (pixels[middle] | pixels[middle + 1] | pixels[middle + 2]) != 0;
    }
    loader.Stop();
    plovengine::TakeReportedErrors();
    return Of(drawn);
}

// Held to 300 MB: kept draws once held each draw's set-up whole, some 6 KB a triangle.
HOSTILE_ROWS(Row{"threed-draw/a-floor-of-125000-triangles-sixty-frames", RoomArchive, DrawRoomFrames,
                 Row::Expect::kLoaded, 300});

HOSTILE_ROWS(Row{"motion/bone-count-wraps-the-record-size", MotionWrappingCount, LoadMotion, Row::Expect::kRefused},
             Row{"motion/six-hundred-thousand-bones-parent-search", MotionManyBones, LoadMotion, Row::Expect::kLoaded},
             Row{"polygon/six-hundred-thousand-bones-parent-search", PolygonManyBones, LoadPolygon,
                 Row::Expect::kLoaded},
             Row{"polygon/height-map-of-faces-spanning-every-cell", PolygonFacesSpanningTheGrid, LoadHeightModel,
                 Row::Expect::kRefused},
             Row{"bones/six-hundred-thousand-deep-parent-chain", PolygonManyBones, LoadModelAndBones,
                 Row::Expect::kLoaded},
             Row{"bones/four-million-members-descending", BoneFileDescendingMembers,
                 [](const Bytes& file, const std::string& scratch) { return LoadBoneFile(file, 1, scratch); },
                 Row::Expect::kLoaded},
             Row{"bones/every-bone-of-a-long-chain-simulated", BoneFileEveryBoneSimulated,
                 [](const Bytes& file, const std::string& scratch) { return LoadBoneFile(file, 1025, scratch); },
                 Row::Expect::kRefused},
             Row{"zlb/largest-unpacked-size-declared", ZlbLargestDeclared, UnpackZlbEntry, Row::Expect::kRefused},
             Row{"zlb/stream-ends-before-the-unpacked-size", ZlbStreamEndsEarly, UnpackZlbEntry, Row::Expect::kRefused},
             Row{"light/block-cut-short", LightBlockCut, LoadLight, Row::Expect::kRefused},
             Row{"scene-state/fifty-million-empty-instance-slots", SceneEmptySlots, LoadScene, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
