// A layer's camera, depth of field, shadow settings and light values. Setters store the value as
// given (the camera's angles are kept within a turn); the renderer reads them at its next frame.
#include <bit>

#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

void SetCameraPosition(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // Arguments 1 to 3 replace the whole position; the angles are separate fields and stay as they
    // are.
    if (scene) scene->Camera().position = {Float(args, 1), Float(args, 2), Float(args, 3)};
    result.InitBool(scene != nullptr);
}

// Serves yaw and pitch. The angle is normalised before it is stored, so GetCameraAngle may give
// back an equivalent angle instead of the number that was passed in.
template <float CCamera::*Angle>
void SetCameraAngle(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Camera().*Angle = NormaliseDegrees(Float(args, 1));
    result.InitBool(scene != nullptr);
}

void GetCameraPosition(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // The null pointer stands for a missing scene, so the single test of p below covers that case
    // before any coordinate is read.
    const math3d::S3D* p = scene ? &scene->Camera().position : nullptr;
    result.InitBool(p && WriteRefFloats(args, 1, {p->x, p->y, p->z}));
}

// Writes one float to the reference at argument 1; the angle is in degrees, as SetCameraAngle
// stored it.
template <float CCamera::*Angle>
void GetCameraAngle(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && WriteRefFloats(args, 1, {scene->Camera().*Angle}));
}

// Row of the camera's inverse rotation: the camera's axis (right 0, up 1, forward 2) in world
// space.
template <int Row>
void GetCameraAxis(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // The matrix needs a camera, so a missing scene has to leave before it is built.
    if (!scene) {
        result.InitBool(false);
        return;
    }
    // The matrix is built from the camera's values at this call, so an angle set just before is
    // already taken into account.
    const math3d::SMatrix m = GetInverseRotationMatrix(scene->Camera());
    result.InitBool(WriteRefFloats(args, 1, {m.m[Row][0], m.m[Row][1], m.m[Row][2]}));
}

// The switch is stored apart from the three values, so turning the effect off and on again keeps
// them.
void SetDepthOfField(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().depthOfField = Bool(args, 1);
    result.InitBool(scene != nullptr);
}

// N counts from 0 while the script names count from 1: value 1 is slot 0 and value 3 is slot 2.
// The getter rows use the same shift.
template <int N>
void SetDepthOfFieldValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().depthOfFieldValues[N] = Float(args, 1);
    result.InitBool(scene != nullptr);
}

void GetDepthOfField(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // A script boolean is written through an integer slot, hence the explicit 1 or 0 below.
    int32_t* out = ArgAt(args, 1).GetRefBool();
    if (scene && out) *out = scene->Settings().depthOfField ? 1 : 0;
    // The result tells whether the state could be delivered; the state itself is in the reference.
    // An effect that is off still gives true.
    result.InitBool(scene && out);
}

// The slot number is fixed in kRows, so a script has no index here that could be out of range.
template <int N>
void GetDepthOfFieldValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && WriteRefFloats(args, 1, {scene->Settings().depthOfFieldValues[N]}));
}

// Functions 152 and 160 set the same direction.
void SetShadowLightDirection(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // The vector is stored without being normalised: (0, -2, 0) reads back as (0, -2, 0).
    if (scene) scene->Settings().shadow.lightDirection = {Float(args, 1), Float(args, 2), Float(args, 3)};
    result.InitBool(scene != nullptr);
}

// Returns the direction last stored by either of the two set functions, since both write this one
// field.
void GetShadowLightDirection(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const math3d::S3D* d = scene ? &scene->Settings().shadow.lightDirection : nullptr;
    result.InitBool(d && WriteRefFloats(args, 1, {d->x, d->y, d->z}));
}

// Serves strength, depthBias and casterSpread. The result tells whether the layer was found and
// says nothing about the value.
template <float SShadowSettings::*Member>
void SetShadowFloat(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().shadow.*Member = Float(args, 1);
    result.InitBool(scene != nullptr);
}

// A missing layer reads as 0, which is also a possible stored value; the boolean of a setter tells
// the two apart.
template <float SShadowSettings::*Member>
void GetShadowFloat(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitFloat(scene ? scene->Settings().shadow.*Member : 0.0f);
}

// Serves fitMethod and sizeLevel. The integer is kept as given, with no limit applied at this
// point.
template <int32_t SShadowSettings::*Member>
void SetShadowInt(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().shadow.*Member = Int(args, 1);
    result.InitBool(scene != nullptr);
}

// Only the size level has a row for this getter; the fit method can be set but has none to read it
// back.
template <int32_t SShadowSettings::*Member>
void GetShadowInt(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitInt(scene ? scene->Settings().shadow.*Member : 0);
}

// Margins and splits keep their length: an index past them is refused.
template <std::vector<float> SShadowSettings::*List>
void SetShadowListValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t n = Int(args, 1);
    // A pointer to the list, not a copy, so the write below lands in the layer's settings; null
    // stands for a missing scene.
    std::vector<float>* list = scene ? &(scene->Settings().shadow.*List) : nullptr;
    // The sign is tested before the cast, which would turn -1 into a huge index. A list of 4
    // values takes 0 to 3 and refuses 4.
    const bool ok = list && n >= 0 && static_cast<size_t>(n) < list->size();
    if (ok) (*list)[static_cast<size_t>(n)] = Float(args, 2);
    result.InitBool(ok);
}

template <std::vector<float> SShadowSettings::*List>
void GetShadowListValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const int32_t n = Int(args, 1);
    const std::vector<float>* list = scene ? &(scene->Settings().shadow.*List) : nullptr;
    const bool ok = list && n >= 0 && static_cast<size_t>(n) < list->size();
    // The test is the same as in SetShadowListValue, so an index that can be set can be read. A
    // refused index reads as 0, not as an error.
    result.InitFloat(ok ? (*list)[static_cast<size_t>(n)] : 0.0f);
}

// Value 0 is an integer field of its own; the numbered values below live in a float array, which
// is why it cannot share their template.
void SetLightValue0(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().lightValue0 = Int(args, 1);
    result.InitBool(scene != nullptr);
}

void GetLightValue0(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitInt(scene ? scene->Settings().lightValue0 : 0);
}

// Here N is the slot itself, without the shift used for depth of field: value 7 is slot 7. Rows
// exist for 1, 2 and 7, because slots 3 to 6 belong to SetLightColour.
template <int N>
void SetLightValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) scene->Settings().lightValues[N] = Float(args, 1);
    result.InitBool(scene != nullptr);
}

// Has rows for slots 1 and 2; a missing layer reads as 0.
template <int N>
void GetLightValue(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitFloat(scene ? scene->Settings().lightValues[N] : 0.0f);
}

void SetLightColour(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    if (scene) {
        auto& v = scene->Settings().lightValues;
        // The three components go to slots 3 to 5, and slot 6 is put back to 1 on every call that
        // finds the layer. The script passes no fourth component, and GetLightColour does not
        // return one.
        v[3] = Float(args, 1), v[4] = Float(args, 2), v[5] = Float(args, 3), v[6] = 1.0f;
    }
    result.InitBool(scene != nullptr);
}

// No answer in any case; the outputs are written only for a layer that is there.
void GetLightColour(CHLLValue& result, Args& args) {
    if (CScene* scene = Scene(args)) {
        const auto& v = scene->Settings().lightValues;
        // The answer of WriteRefFloats is dropped because the function returns nothing, so a
        // script cannot learn from the result whether its variables were filled.
        WriteRefFloats(args, 1, {v[3], v[4], v[5]});
    }
    // Stands outside the branch so that the result is set for a missing layer as well.
    result.InitVoid();
}

using SS = SShadowSettings;
// Links each function identifier to its body. SetShadowLightDirection appears twice, under the
// shadow name and the light name, so a change to it affects both script functions.
constexpr SBodyRow kRows[] = {
    {kSetCameraPosition, &SetCameraPosition},
    {kSetCameraYaw, &SetCameraAngle<&CCamera::yaw>},
    {kSetCameraPitch, &SetCameraAngle<&CCamera::pitch>},
    {kGetCameraPosition, &GetCameraPosition},
    {kGetCameraYaw, &GetCameraAngle<&CCamera::yaw>},
    {kGetCameraPitch, &GetCameraAngle<&CCamera::pitch>},
    {kGetCameraRight, &GetCameraAxis<0>},
    {kGetCameraUp, &GetCameraAxis<1>},
    {kGetCameraForward, &GetCameraAxis<2>},
    {kSetDepthOfField, &SetDepthOfField},
    {kSetDepthOfFieldValue1, &SetDepthOfFieldValue<0>},
    {kSetDepthOfFieldValue2, &SetDepthOfFieldValue<1>},
    {kSetDepthOfFieldValue3, &SetDepthOfFieldValue<2>},
    {kGetDepthOfField, &GetDepthOfField},
    {kGetDepthOfFieldValue1, &GetDepthOfFieldValue<0>},
    {kGetDepthOfFieldValue2, &GetDepthOfFieldValue<1>},
    {kGetDepthOfFieldValue3, &GetDepthOfFieldValue<2>},
    {kSetShadowLightDirection, &SetShadowLightDirection},
    {kGetShadowLightDirection, &GetShadowLightDirection},
    {kSetShadowStrength, &SetShadowFloat<&SS::strength>},
    {kGetShadowStrength, &GetShadowFloat<&SS::strength>},
    {kGetShadowMargin, &GetShadowListValue<&SS::margins>},
    {kGetShadowSizeLevel, &GetShadowInt<&SS::sizeLevel>},
    {kGetShadowSplit, &GetShadowListValue<&SS::splits>},
    {kSetShadowFitMethod, &SetShadowInt<&SS::fitMethod>},
    {kSetLightDirection, &SetShadowLightDirection},
    {kSetShadowDepthBias, &SetShadowFloat<&SS::depthBias>},
    {kSetShadowMargin, &SetShadowListValue<&SS::margins>},
    {kSetShadowSizeLevel, &SetShadowInt<&SS::sizeLevel>},
    {kSetShadowSplit, &SetShadowListValue<&SS::splits>},
    {kSetShadowCasterSpread, &SetShadowFloat<&SS::casterSpread>},
    {kGetShadowCasterSpread, &GetShadowFloat<&SS::casterSpread>},
    {kSetLightValue0, &SetLightValue0},
    {kSetLightValue1, &SetLightValue<1>},
    {kSetLightValue2, &SetLightValue<2>},
    {kSetLightColour, &SetLightColour},
    {kGetLightValue0, &GetLightValue0},
    {kGetLightValue1, &GetLightValue<1>},
    {kGetLightValue2, &GetLightValue<2>},
    {kGetLightColour, &GetLightColour},
    {kSetLightValue7, &SetLightValue<7>},
};

}  // namespace

// Hands out a view of the static table; nothing is copied and nothing has to be freed.
std::span<const SBodyRow> CameraBodies() { return kRows; }

}  // namespace plovengine::script
