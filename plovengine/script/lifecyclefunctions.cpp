// Layers, data files and the life of instances: functions 0-16 and the reserved 69-71.
#include <iterator>

#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

// One pointer answers for two absences: no app, or an app that holds no resource manager. Callers
// test only this result and have both cases covered.
CResourceManager* Resources() {
    CApp* app = App();
    return app ? app->GetResourceManager() : nullptr;
}

// The count is also the exclusive limit for plugin numbers: SetSpeedFactor walks 0 to count - 1.
// Without an app it is 0, so such a loop in a script does not run.
void GetPluginCount(CHLLValue& result, Args&) {
    CApp* app = App();
    result.InitInt(app ? app->GetPluginCount() : 0);
}

void IsPluginValid(CHLLValue& result, Args& args) {
    CApp* app = App();
    result.InitBool(app && app->GetPlugin(Int(args, 0)));
}

void ExistsDataFile(CHLLValue& result, Args& args) {
    const std::string name = String(args, 0);
    const int32_t kind = Int(args, 1);
    CApp* app = App();
    // The kind is taken from the script as it stands. ExistsInstanceDataFile asks the same
    // question with the kind the instance already has.
    result.InitBool(app && app->DataFileExists(name, kind));
}

// Before the first layer opens the 3-D resources there is nothing to find.
void ExistsMotionFolder(CHLLValue& result, Args& args) {
    const std::string folder = String(args, 0);
    CResourceManager* resources = Resources();
    result.InitBool(resources && resources->HasMotion(folder));
}

void GetMotionNameList(CHLLValue& result, Args& args) {
    const std::string folder = String(args, 0);
    CApp* app = App();
    // Without an app the script still gets an array, an empty one, so it can take the length
    // without a special case.
    result.InitStringArray(app ? app->ListMotionNames(folder) : std::vector<std::string>{});
}

void LoadTextureEXData(CHLLValue& result, Args&) {
    // App, manager and installer must all be there, otherwise the call does nothing. The result is
    // void, so the script can't tell whether anything was loaded. Archive and installer come from
    // the same manager.
    if (CResourceManager* resources = Resources())
        if (CArchiveEXInstaller* installer = resources->GetEXInstaller())
            installer->LoadArchiveEXFiles(resources->GetArchive());
    result.InitVoid();
}

// Sets the speed of each scene that exists at the moment of the call. A plugin without a scene is
// passed over, and a scene made later is not reached by this call. The factor goes on unchecked,
// zero and negative numbers included.
void SetSpeedFactor(CHLLValue& result, Args& args) {
    const int32_t factor = Int(args, 0);
    if (CApp* app = App())
        for (int32_t p = 0; p < app->GetPluginCount(); ++p)
            if (CScene* scene = app->GetScene(p)) scene->SetSpeed(factor);
    result.InitVoid();
}

void CreateInstance(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // The number given here is what later calls take as argument 1. The failure answer is -1
    // because 0 could be read as an instance number; FailsWithMinusOne lists this function for the
    // same reason.
    result.InitInt(scene ? scene->Instances().Create() : -1);
}

// A number outside the table changes nothing; the answer only says the layer is there.
void ReleaseInstance(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Instances().Release(Int(args, 1));
    result.InitBool(scene != nullptr);
}

// The loads are followed with IsInstanceLoading: the answer is always false.
void LoadInstanceList(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    vormelvm::IVMArray* instances = ArgAt(args, 1).GetArray();
    vormelvm::IVMArray* names = ArgAt(args, 2).GetArray();
    if (scene) {
        std::vector<CScene::SDataName> pairs;
        // The instance array alone sets the number of pairs. With 3 instances and 2 names the
        // third pair gets an empty name; with 2 instances and 3 names the last name is ignored.
        for (int32_t i = 0; i < ArrayCount(instances); ++i)
            pairs.push_back({ArrayInt(instances, i), ArrayString(names, i)});
        // The pairs go over in one call, in array order, and what becomes of them is not reported
        // here.
        scene->SetInstanceDataBatch(pairs);
    }
    result.InitBool(false);
}

void LoadInstance(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t instance = Int(args, 1);
    const std::string name = String(args, 2);
    // The instance number is passed on without a lookup of its own, so false can mean a missing
    // layer or a load that the scene did not accept.
    result.InitBool(scene && scene->SetInstanceData(instance, name));
}

// The path is the script's own (no guard); an unwritable one answers false.
void SaveInstanceLightFile(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const std::string path = String(args, 2);
    // These tests come before EnsureLightParams, so an instance that is refused here is left
    // without added parameters.
    if (!instance || instance->GetKind() != 4 || path.empty()) {
        result.InitBool(false);
        return;
    }
    // The image is completed in memory first; the file is touched only once all its bytes are
    // known.
    fileimage::CFileImageMaker image;
    // Saving can change the instance: one without light parameters of its own gets them here,
    // keeps them afterwards, and those are what the file then holds.
    instance->EnsureLightParams().Write(image);
    result.InitBool(filesystem::WriteWholeFileSafely(path, image.GetData()));
}

void IsInstanceLoading(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // False means finished as well as missing, so a script that waits for the end of a load also
    // stops waiting when the instance is gone.
    result.InitBool(instance && instance->IsLoading());
}

void CreateInstancePolygon(CHLLValue& result, Args& args) {
    // Every array is read before the lookup; a shorter partner array reads as zeros.
    vormelvm::IVMArray* xs = ArgAt(args, 2).GetArray();
    vormelvm::IVMArray* ys = ArgAt(args, 3).GetArray();
    vormelvm::IVMArray* zs = ArgAt(args, 4).GetArray();
    vormelvm::IVMArray* rs = ArgAt(args, 5).GetArray();
    vormelvm::IVMArray* gs = ArgAt(args, 6).GetArray();
    vormelvm::IVMArray* bs = ArgAt(args, 7).GetArray();
    const bool collision = Bool(args, 8);
    std::vector<math3d::S3D> positions;
    // The x array decides how many positions there are. With 4 x values and 3 y values the fourth
    // position has y = 0.
    for (int32_t i = 0; i < ArrayCount(xs); ++i)
        positions.push_back({ArrayFloat(xs, i), ArrayFloat(ys, i), ArrayFloat(zs, i)});
    std::vector<math3d::SColorF> colours;
    // Colours are counted by the red array, apart from the positions, and the two lengths are not
    // compared here. The factor is 1/255: 255 becomes about 1.0 and 128 about 0.502. Nothing is
    // clamped, so 510 gives about 2.0. Alpha is fixed at 1.
    for (int32_t i = 0; i < ArrayCount(rs); ++i)
        colours.push_back({static_cast<float>(ArrayInt(rs, i)) * 0.003921569f,
                           static_cast<float>(ArrayInt(gs, i)) * 0.003921569f,
                           static_cast<float>(ArrayInt(bs, i)) * 0.003921569f, 1.0f});
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    // The scene is tested first because it supplies the texture cache and the resource manager for
    // the build.
    if (!scene || !instance ||
        !instance->CreateModelFromArrays(positions, colours, collision, scene->GetTextureCache(),
                                         scene->GetResourceManager())) {
        result.InitBool(false);
        return;
    }
    result.InitBool(true);
}

void ExistsInstanceDataFile(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const std::string name = String(args, 2);
    result.InitBool(instance && App()->DataFileExists(name, instance->GetKind()));
}

// An output that is no live string is a failure: nothing is written.
void GetInstanceName(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    IString* out = ArgAt(args, 2).GetRefString();
    if (!instance || !out) {
        result.InitBool(false);
        return;
    }
    out->SetString(instance->GetName().c_str());
    result.InitBool(true);
}

void SetInstanceKind(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t kind = Int(args, 2);
    // False covers both a missing instance and a kind that SetKind turns down.
    result.InitBool(instance && instance->SetKind(kind));
}

// The reserved functions read their arguments and answer their table's value.
void ReservedFunction69(CHLLValue& result, Args& args) {
    for (size_t i = 0; i < 4; ++i) Int(args, i);
    result.InitFloat(0.0f);
}

void ReservedFunction70(CHLLValue& result, Args& args) {
    for (size_t i = 0; i < 4; ++i) Int(args, i);
    Float(args, 4);
    result.InitBool(false);
}

void ReservedFunction71(CHLLValue& result, Args& args) {
    Int(args, 0), Int(args, 1);
    result.InitBool(false);
}

// The order of the rows is free, since the dispatcher stores each body under its row's number. A
// new function needs its row here, or its calls end as invalid.
constexpr SBodyRow kRows[] = {
    {kGetPluginCount, &GetPluginCount},
    {kIsPluginValid, &IsPluginValid},
    {kExistsDataFile, &ExistsDataFile},
    {kExistsMotionFolder, &ExistsMotionFolder},
    {kGetMotionNameList, &GetMotionNameList},
    {kLoadTextureEXData, &LoadTextureEXData},
    {kSetSpeedFactor, &SetSpeedFactor},
    {kCreateInstance, &CreateInstance},
    {kReleaseInstance, &ReleaseInstance},
    {kLoadInstanceList, &LoadInstanceList},
    {kLoadInstance, &LoadInstance},
    {kSaveInstanceLightFile, &SaveInstanceLightFile},
    {kIsInstanceLoading, &IsInstanceLoading},
    {kCreateInstancePolygon, &CreateInstancePolygon},
    {kExistsInstanceDataFile, &ExistsInstanceDataFile},
    {kGetInstanceName, &GetInstanceName},
    {kSetInstanceKind, &SetInstanceKind},
    {kReservedFunction69, &ReservedFunction69},
    {kReservedFunction70, &ReservedFunction70},
    {kReservedFunction71, &ReservedFunction71},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run
// and nothing is copied.
std::span<const SBodyRow> LifecycleBodies() { return kRows; }

}  // namespace plovengine::script
