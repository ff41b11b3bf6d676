// What a script may ask of an instance's model: counts, names, material numbers, summaries,
// texture memory, bounds and ground height; light copied between instance and scene; the frame
// span of a particle effect. An instance without a model answers as a missing one.
#include <iterator>

#include "plovengine/particles/particleeffect.h"
#include "plovengine/scene/debuglines.h"
#include "plovengine/scene/instanceview.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/scene/scene.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

// The holder is returned by value, and callers keep it in a local for as long as they use raw
// pointers into the model, such as those from Object. Instance missing and model missing both come
// out as an empty holder.
common::CInterfacePtr<CPolyData> Model(const Args& args) {
    CInstance* instance = Instance(args);
    return instance ? instance->GetPolyData() : common::CInterfacePtr<CPolyData>();
}

// The mesh object n of the model; null when either is missing.
const CPolyMesh* Object(const CPolyData* model, int32_t n) {
    // Valid numbers run from 0 to the mesh count - 1: with 3 meshes, 2 is found and 3 gives null.
    // The sign is tested before the cast, so a negative number is never turned into a large index.
    if (!model || n < 0 || static_cast<size_t>(n) >= model->GetMeshes().size()) return nullptr;
    return model->GetMeshes()[static_cast<size_t>(n)].get();
}

// A string output written only on success.
void ReturnString(CHLLValue& result, Args& args, size_t i, bool found, const std::string& text) {
    IString* out = ArgAt(args, i).GetRefString();
    if (found && out) out->SetString(text.c_str());
    // False means either that the thing was not found or that argument i is no string variable. An
    // item that exists with an empty name is still true, and the output is then set to the empty
    // string.
    result.InitBool(found && out);
}

// Shared frame of the plain counts. The callable runs only when there is a model, so it may take a
// reference without a test. Its result, often a size_t, is narrowed to the script's int. A script
// reads 0 both for a missing model and for a model that has none of the things counted.
template <typename F>
void IntOfModel(CHLLValue& result, Args& args, F value) {
    const auto model = Model(args);
    result.InitInt(model.Get() ? static_cast<int32_t>(value(*model.Get())) : 0);
}

// This count is the exclusive limit for the n of GetMaterialName.
void GetMaterialCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetMaterials().size(); });
}
void GetBoneCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetBones().size(); });
}
// Faces of the whole model; GetObjectPolygonCount gives those of a single mesh object.
void GetPolygonCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetFaceCount(); });
}
void GetVertexCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetVertices().size(); });
}
// Counts the entries of the model's normal keys, which is a list apart from the vertices, so the
// two counts need not agree.
void GetNormalCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetNormalKeys().size(); });
}
// This count is the exclusive limit for the object number that the GetObject functions and
// IsObjectAlpha take.
void GetObjectCount(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetMeshes().size(); });
}
void GetTextureMemorySize(CHLLValue& result, Args& args) {
    IntOfModel(result, args, [](const CPolyData& m) { return m.GetTextureMemorySize(); });
}

// Material n in ascending material number, not in file order.
void GetMaterialName(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const int32_t n = Int(args, 2);
    const CPolyMaterial* material = nullptr;
    // The index is checked before std::next, because stepping past the end of the container is
    // undefined. n is a position, not a key: with materials numbered 2, 5 and 9, n = 1 gives the
    // one numbered 5.
    if (model.Get() && n >= 0 && static_cast<size_t>(n) < model->GetMaterials().size())
        material = std::next(model->GetMaterials().begin(), n)->second.get();
    // The argument is built before ReturnString runs, whatever the found flag says, so a null
    // material has to be replaced by an empty text here.
    ReturnString(result, args, 3, material != nullptr, material ? material->GetName() : std::string());
}

void GetBoneName(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    std::string name;
    // Without a model the lookup is skipped and the name stays empty; the script's variable is
    // left as it was in either failure.
    const bool found = model.Get() && model->GetBoneName(Int(args, 2), name);
    ReturnString(result, args, 3, found, name);
}

void GetBoneParent(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    int32_t parent = -1;
    int32_t* out = ArgAt(args, 3).GetRefInt();
    // The parent goes into a local first and reaches the script's variable only when the lookup
    // succeeds. The output is tested before the lookup, so an argument that is no int variable
    // fails at once.
    const bool found = model.Get() && out && model->GetBoneParent(Int(args, 2), parent);
    if (found) *out = parent;
    result.InitBool(found);
}

void GetObjectName(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const CPolyMesh* object = Object(model.Get(), Int(args, 2));
    ReturnString(result, args, 3, object != nullptr, object ? object->name : std::string());
}

void GetObjectMaterial(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const CPolyMesh* object = Object(model.Get(), Int(args, 2));
    // The mesh's stored key is answered as it is. It is not converted to the position that
    // GetMaterialName expects, so the two numbers can't be exchanged without thought. A missing
    // object gives -1, since 0 could be a stored key.
    result.InitInt(object ? object->materialKey : -1);
}

void GetObjectSecondMaterial(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const CPolyMesh* object = Object(model.Get(), Int(args, 2));
    result.InitInt(object ? object->subMaterial : -1);
}

void GetObjectPolygonCount(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const CPolyMesh* object = Object(model.Get(), Int(args, 2));
    // A missing object counts as having no polygons: 0 here, not the -1 of the two material
    // queries.
    result.InitInt(object ? object->GetFaceCount() : 0);
}

void IsObjectAlpha(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    const CPolyMesh* object = Object(model.Get(), Int(args, 2));
    // False for an object without alpha blending and equally for one that does not exist.
    result.InitBool(object && object->alphaBlending);
}

void GetModelSummaryText(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    result.InitString(model.Get() ? model->GetDebugText() : std::string());
}

void GetMaterialSummaryText(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    result.InitString(model.Get() ? model->GetMaterialDebugText() : std::string());
}

// The particle view the renderer keeps for the instance; null without a renderer or a view.
const CParticleEffectView* ParticleView(const Args& args) {
    CScene* scene = Scene(args);
    CRenderer* renderer = scene ? scene->GetRenderer() : nullptr;
    const int32_t k = Int(args, 1);
    // The instance number doubles as the index of its view. It must be tested for a negative value
    // before the cast to size_t, which would turn -1 into a huge index.
    const CInstanceView* view = renderer && k >= 0 ? renderer->GetViews().GetView(static_cast<size_t>(k)) : nullptr;
    return view ? view->GetParticleView() : nullptr;
}

void GetInstanceBounds(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    math3d::S3D lo, hi;
    // The inner call takes an instance and so picks another overload of the same name; it is no
    // recursion. The && matters: the corners are handed to the script only after they have been
    // computed, the lower one in arguments 2 to 4 and the upper one in 5 to 7.
    result.InitBool(instance && GetInstanceBounds(*instance, lo, hi, ParticleView(args)) &&
                    WriteRefFloats(args, 2, {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}));
}

void GetModelHeight(CHLLValue& result, Args& args) {
    const auto model = Model(args);
    float height = 0;
    // The two coordinates go to the model's height map as given; the instance's position, turn and
    // scale are not applied here. Argument 4 is written only when the map has a height for that
    // place.
    result.InitBool(model.Get() && model->GetHeightMap().GetHeight(Float(args, 2), Float(args, 3), height) &&
                    WriteRefFloats(args, 4, {height}));
}

// The instance gets parameters of its own (the defaults) first when it has none.
void CopySceneLightToInstance(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    // Only the values are assigned; the instance's parameter list itself stays the same object.
    if (scene && instance) instance->EnsureLightParams().GetValues() = scene->Settings().lightParams.GetValues();
    result.InitBool(scene && instance);
}

void CopyInstanceLightToScene(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    // The opposite direction creates nothing: an instance without parameters of its own gives
    // false, and the scene's light stays as it was.
    const CLightParamList* own = instance ? instance->GetLightParams() : nullptr;
    if (scene && own) scene->Settings().lightParams.GetValues() = own->GetValues();
    result.InitBool(scene && own);
}

void GetParticleFrameRange(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const CParticleEffect* effect = instance ? instance->GetParticleEffect().get() : nullptr;
    int32_t* first = ArgAt(args, 2).GetRefInt();
    int32_t* last = ArgAt(args, 3).GetRefInt();
    // Both outputs are checked before either is written, so a failed call never leaves one of them
    // changed.
    if (!effect || !first || !last) {
        result.InitBool(false);
        return;
    }
    // Both 0 for an effect without emitters.
    const std::array<int32_t, 2> range = effect->GetActiveFrameRange();
    *first = range[0];
    *last = range[1];
    result.InitBool(true);
}

// A query that is written above but left out of this list has no body in the dispatch table, and
// its calls end as invalid.
constexpr SBodyRow kRows[] = {
    {kGetMaterialCount, GetMaterialCount},
    {kGetMaterialName, GetMaterialName},
    {kGetBoneCount, GetBoneCount},
    {kGetBoneName, GetBoneName},
    {kGetBoneParent, GetBoneParent},
    {kGetPolygonCount, GetPolygonCount},
    {kGetVertexCount, GetVertexCount},
    {kGetNormalCount, GetNormalCount},
    {kGetObjectCount, GetObjectCount},
    {kGetObjectName, GetObjectName},
    {kGetObjectMaterial, GetObjectMaterial},
    {kGetObjectSecondMaterial, GetObjectSecondMaterial},
    {kGetObjectPolygonCount, GetObjectPolygonCount},
    {kIsObjectAlpha, IsObjectAlpha},
    {kGetTextureMemorySize, GetTextureMemorySize},
    {kGetModelSummaryText, GetModelSummaryText},
    {kGetMaterialSummaryText, GetMaterialSummaryText},
    {kGetInstanceBounds, GetInstanceBounds},
    {kGetModelHeight, GetModelHeight},
    {kCopySceneLightToInstance, CopySceneLightToInstance},
    {kCopyInstanceLightToScene, CopyInstanceLightToScene},
    {kGetParticleFrameRange, GetParticleFrameRange},
};

}  // namespace

std::span<const SBodyRow> ModelQueryBodies() { return kRows; }

}  // namespace plovengine::script
