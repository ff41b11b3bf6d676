// A layer's shading values, view rectangle, projection, draw mode, option block, shadow count,
// display options, texture levels and occlusion values. Apart from the projection and the draw
// mode each copies one value in or out; the renderer reads them at its next frame.
#include <bit>

#include "plovengine/script/plovenginelib.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

using Settings = SSceneSettings;

// An int getter's answer for a missing layer: the dispatcher's failure value.
void InitMissing(CHLLValue& result, EFunction f) { InitFailureValue(result, f); }

// Answers 0.0 for a missing layer, which a script can't tell from a stored 0.0.
void GetLightValue7(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitFloat(scene ? scene->Settings().lightValues[7] : 0.0f);
}

// N is the slot in shadingValues, fixed at compile time by the row in kRows. Slots 0 and 1 are
// served here; SetShadingColour fills slots 2 to 5 of the same array, so a further instantiation
// must not overlap those.
template <int N>
void SetShadingValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().shadingValues[N] = Float(args, 1);
    result.InitBool(scene != nullptr);
}

// Reads the slot that SetShadingValue<N> writes; as in GetLightValue7, a missing layer reads as
// 0.0.
template <int N>
void GetShadingValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitFloat(scene ? scene->Settings().shadingValues[N] : 0.0f);
}

// The fourth value of the shading colour is always 0 after this.
void SetShadingColour(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) {
        // Bound by reference, so the four assignments below change the layer's own settings and
        // not a copy. Arguments 1 to 3 land in slots 2 to 4.
        auto& v = scene->Settings().shadingValues;
        v[2] = Float(args, 1), v[3] = Float(args, 2), v[4] = Float(args, 3), v[5] = 0.0f;
    }
    result.InitBool(scene != nullptr);
}

// Outputs that are no float variables are a failure: nothing is written.
void GetShadingColour(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // A pointer stands in for the array so that a missing scene becomes null here. The && on the
    // next line then stops before the elements are read, and the script's variables stay
    // untouched.
    const auto* v = scene ? &scene->Settings().shadingValues : nullptr;
    result.InitBool(v && WriteRefFloats(args, 1, {(*v)[2], (*v)[3], (*v)[4]}));
}

// Replaces the whole rectangle with the four integers in the order the script passes them. No
// value is checked or clamped here, so zero or negative sizes are passed on as they are.
void SetViewRect(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->ViewRect() = common::CRect(Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4));
    result.InitBool(scene != nullptr);
}

// Width and height are cut toward zero (as the argument reader converts floats).
void SetProjection(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // Arguments 1 and 2 are declared as floats in the table but read with Int, so a width of 640.9
    // is passed as 640. Near, far and field of view keep their fractions.
    if (scene) scene->Projection().Set(Int(args, 1), Int(args, 2), Float(args, 3), Float(args, 4), Float(args, 5));
    result.InitBool(scene != nullptr);
}

// A failed switch is reported by the application; the mode stays and the answer is still true.
void SetLayerDrawMode(CHLLValue& result, Args& args) {
    // Goes through the application and not through Scene() like its neighbours, handing over the
    // layer number itself. The answer is whatever SetDrawMode returns, or false when there is no
    // application.
    CApp* app = App();
    result.InitBool(app && app->SetDrawMode(Int(args, 0), Int(args, 1)));
}

// The mode is an integer with no value set aside here for failure, so a missing layer gets the one
// the dispatcher defines for this function number.
void GetLayerDrawMode(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene)
        result.InitInt(scene->GetDrawMode());
    else
        InitMissing(result, kGetLayerDrawMode);
}

// Keys 0 to 2 only (a negative key is refused as a large unsigned one).
bool IsOptionKey(int32_t key) { return static_cast<uint32_t>(key) < Settings::kOptionKeyCount; }

// False means either a missing layer or a key out of range; nothing is stored in both cases.
void SetOptionKey(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t key = Int(args, 1);
    const bool ok = scene && IsOptionKey(key);
    // Indexing creates the entry on the first write to a key. The range check before it keeps the
    // map from growing beyond the permitted keys.
    if (ok) scene->Settings().optionKeys[key] = Int(args, 2);
    result.InitBool(ok);
}

// Answers 0 in three cases a script can't tell apart: no such layer, a key out of range, and a
// valid key that was never set.
void GetOptionKey(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t key = Int(args, 1);
    int32_t value = 0;
    if (scene && IsOptionKey(key)) {
        const auto& keys = scene->Settings().optionKeys;
        // Uses find because indexing would insert an entry for a key that is merely being read.
        const auto found = keys.find(key);
        value = found == keys.end() ? 0 : found->second;
    }
    result.InitInt(value);
}

// One body for the plain int members of the settings; the member pointer is a template argument,
// so each instantiation is a separate function whose address fits a row of kRows. The value is
// stored without a range check.
template <int32_t Settings::*Member>
void SetSceneInt(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().*Member = Int(args, 1);
    result.InitBool(scene != nullptr);
}

// F must be the number of the row that uses the instantiation: it selects the failure value for a
// missing layer. A wrong F still compiles and would answer with another function's failure value.
template <int32_t Settings::*Member, EFunction F>
void GetSceneInt(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene)
        result.InitInt(scene->Settings().*Member);
    else
        InitMissing(result, F);
}

// The count lives in the nested shadow settings, out of reach of a pointer to a direct int member,
// so SetSceneInt can't serve it.
void SetShadowCount(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().shadow.count = Int(args, 1);
    result.InitBool(scene != nullptr);
}

// Pairs with SetShadowCount and needs its own body for the same reason.
void GetShadowCount(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene)
        result.InitInt(scene->Settings().shadow.count);
    else
        InitMissing(result, kGetShadowCount);
}

// N is the slot in optionValues and matches the digit in the script name. The value is stored
// unchecked, and only a missing layer gives false.
template <int N>
void SetOptionValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().optionValues[N] = Int(args, 1);
    result.InitBool(scene != nullptr);
}

// N and F have to be changed together: N picks the slot that is read, F the failure value used
// when the layer is missing.
template <int N, EFunction F>
void GetOptionValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene)
        result.InitInt(scene->Settings().optionValues[N]);
    else
        InitMissing(result, F);
}

// The cast folds both bounds into one comparison: -1 becomes 4294967295 and is refused like an
// index that is too large.
bool IsDisplayOption(int32_t index) { return static_cast<uint32_t>(index) < Settings::kDisplayOptionCount; }

void SetDisplayOption(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    // The layer is tested together with the index, so a false answer guarantees that nothing was
    // stored.
    const bool ok = scene && IsDisplayOption(index);
    if (ok) scene->Settings().displayOptions[static_cast<size_t>(index)] = Int(args, 2);
    result.InitBool(ok);
}

// Unlike GetSceneInt it answers a plain 0 for a missing layer as well as for a refused index, the
// same as for an option that holds 0.
void GetDisplayOption(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    result.InitInt(scene && IsDisplayOption(index) ? scene->Settings().displayOptions[static_cast<size_t>(index)] : 0);
}

// Only negative indexes are turned away here, before the conversion to size_t would make them
// huge. The upper end is left to Occlusion(), which receives any other index as given.
void GetOcclusionValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    result.InitFloat(scene && index >= 0 ? scene->Settings().Occlusion(static_cast<size_t>(index)) : 0.0f);
}

// An index past the values stores nothing, yet the answer says the layer is there.
void SetOcclusionValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t index = Int(args, 1);
    // The sign is tested first, as the cast would turn -1 into a huge number. The values are kept
    // as int32_t, and bit_cast stores the float's bit pattern, not its rounded number: 1.0 is
    // stored as 1065353216 (0x3F800000), whereas a numeric conversion would store 1 and lose the
    // fraction of 0.5 altogether.
    if (scene && index >= 0 && static_cast<size_t>(index) < scene->Settings().occlusionValues.size())
        scene->Settings().occlusionValues[static_cast<size_t>(index)] = std::bit_cast<int32_t>(Float(args, 2));
    result.InitBool(scene != nullptr);
}

// Pairs each function number with its body, 41 rows for numbers 176 to 216 in the order of the
// function table. Each row carries its own number, and the getters made with GetSceneInt and
// GetOptionValue repeat it as a template argument, so both places must agree when a row is copied.
// The signatures are all alike, so the compiler accepts a body paired with the wrong number.
constexpr SBodyRow kRows[] = {
    {kGetLightValue7, &GetLightValue7},
    {kSetShadingValue0, &SetShadingValue<0>},
    {kGetShadingValue0, &GetShadingValue<0>},
    {kSetShadingValue1, &SetShadingValue<1>},
    {kGetShadingValue1, &GetShadingValue<1>},
    {kSetShadingColour, &SetShadingColour},
    {kGetShadingColour, &GetShadingColour},
    {kSetViewRect, &SetViewRect},
    {kSetProjection, &SetProjection},
    {kSetLayerDrawMode, &SetLayerDrawMode},
    {kGetLayerDrawMode, &GetLayerDrawMode},
    {kSetOptionKey, &SetOptionKey},
    {kGetOptionKey, &GetOptionKey},
    {kSetShadowCount, &SetShadowCount},
    {kSetOptionValue0, &SetOptionValue<0>},
    {kSetOptionValue3, &SetOptionValue<3>},
    {kSetOptionValue4, &SetOptionValue<4>},
    {kSetOptionValue5, &SetOptionValue<5>},
    {kSetOptionValue6, &SetOptionValue<6>},
    {kSetOptionValue7, &SetOptionValue<7>},
    {kSetScriptValue, &SetSceneInt<&Settings::scriptValue>},
    {kGetShadowCount, &GetShadowCount},
    {kGetOptionValue0, &GetOptionValue<0, kGetOptionValue0>},
    {kGetOptionValue3, &GetOptionValue<3, kGetOptionValue3>},
    {kGetOptionValue4, &GetOptionValue<4, kGetOptionValue4>},
    {kGetOptionValue5, &GetOptionValue<5, kGetOptionValue5>},
    {kGetOptionValue6, &GetOptionValue<6, kGetOptionValue6>},
    {kGetOptionValue7, &GetOptionValue<7, kGetOptionValue7>},
    {kGetScriptValue, &GetSceneInt<&Settings::scriptValue, kGetScriptValue>},
    {kSetDisplayOption, &SetDisplayOption},
    {kGetDisplayOption, &GetDisplayOption},
    {kGetTextureReduction, &GetSceneInt<&Settings::textureReduction, kGetTextureReduction>},
    {kGetTextureFilter, &GetSceneInt<&Settings::textureFilter, kGetTextureFilter>},
    {kSetTextureReduction, &SetSceneInt<&Settings::textureReduction>},
    {kSetTextureFilter, &SetSceneInt<&Settings::textureFilter>},
    {kGetOptionValue1, &GetOptionValue<1, kGetOptionValue1>},
    {kSetOptionValue1, &SetOptionValue<1>},
    {kGetOptionValue2, &GetOptionValue<2, kGetOptionValue2>},
    {kSetOptionValue2, &SetOptionValue<2>},
    {kGetOcclusionValue, &GetOcclusionValue},
    {kSetOcclusionValue, &SetOcclusionValue},
};

}  // namespace

// The span refers to the static array without copying it, so it stays valid for the whole run of
// the program.
std::span<const SBodyRow> RenderSettingBodies() { return kRows; }

}  // namespace plovengine::script
