// An instance's turn, scale and look: rotation, scale, billboard corners, colours, alpha, the
// extra draw value, shadow and display flags, links, the shadow radius, the speed-factor flag and
// the user flag. Setters store the value as given; the draw objects read it at the next view build.
#include <bit>

#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

// Rotation angle axis of the instance: 0 about Y, 1 about X, 2 about Z.
template <int Axis>
void SetRotation(CHLLValue& result, Args& args) {
    // The angle is written straight into the rotation, so UpdateMatrix has to follow or the matrix
    // would keep the old turn. An unchanged angle skips that work and still answers true.
    CInstance* instance = Instance(args);
    const float degrees = Float(args, 2);
    if (instance && instance->Rotation().angles[Axis] != degrees) {
        instance->Rotation().angles[Axis] = degrees;
        instance->Rotation().UpdateMatrix();
    }
    result.InitBool(instance != nullptr);
}

template <int Axis>
void GetRotation(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // The answer is false both without an instance and when argument 2 is no float reference.
    result.InitBool(instance && WriteRefFloats(args, 2, {instance->Rotation().angles[Axis]}));
}

template <float math3d::S3D::*Member>
void GetScale(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // The scale itself is the answer, so a missing instance looks the same as a scale of 1.
    result.InitFloat(instance ? instance->GetScale().*Member : 1.0f);
}

template <float math3d::S3D::*Member>
void SetScale(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) {
        // SetScale takes all three factors, so the current ones are read first and only one is
        // replaced: setting y to 5 on (1, 2, 3) gives (1, 5, 3).
        math3d::S3D scale = instance->GetScale();
        scale.*Member = Float(args, 2);
        instance->SetScale(scale);
    }
    result.InitBool(instance != nullptr);
}

void SetBillboardVertex(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    auto* corners = instance ? &instance->DrawState().billboardCorners : nullptr;
    // The corner number comes from the script and is checked against the array's size. Out of
    // range it answers false and stores nothing, unlike SetLink.
    const bool ok = corners && n >= 0 && static_cast<size_t>(n) < corners->size();
    if (ok) (*corners)[static_cast<size_t>(n)] = {Float(args, 3), Float(args, 4), Float(args, 5)};
    result.InitBool(ok);
}

void SetBillboardTexCoord(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    auto* uvs = instance ? &instance->DrawState().billboardTexCoords : nullptr;
    // The same check as for the corners, against the size of the texture coordinate array; each
    // entry takes two values, from arguments 3 and 4.
    const bool ok = uvs && n >= 0 && static_cast<size_t>(n) < uvs->size();
    if (ok) (*uvs)[static_cast<size_t>(n)] = {Float(args, 3), Float(args, 4)};
    result.InitBool(ok);
}

// The fourth value of the colour is set too: 1 for the multiply colour, 0 for the add colour.
template <std::array<float, 4> SInstanceDrawState::*Colour, int Fourth>
void SetColour(CHLLValue& result, Args& args) {
    // The script passes only three values; whatever the fourth held before is overwritten by the
    // number from the table row.
    CInstance* instance = Instance(args);
    if (instance)
        instance->DrawState().*Colour = {Float(args, 2), Float(args, 3), Float(args, 4), static_cast<float>(Fourth)};
    result.InitBool(instance != nullptr);
}

template <std::array<float, 4> SInstanceDrawState::*Colour>
void GetColour(CHLLValue& result, Args& args) {
    // The pointer stays null without an instance, which stops the call before anything is read.
    // Only three values go back to the script; the fourth is left out.
    CInstance* instance = Instance(args);
    const std::array<float, 4>* c = instance ? &(instance->DrawState().*Colour) : nullptr;
    result.InitBool(c && WriteRefFloats(args, 2, {(*c)[0], (*c)[1], (*c)[2]}));
}

template <float SInstanceDrawState::*Member>
void SetDrawFloat(CHLLValue& result, Args& args) {
    // The table row picks the member, so one body serves both alpha and the extra draw value. No
    // range is enforced here.
    CInstance* instance = Instance(args);
    if (instance) instance->DrawState().*Member = Float(args, 2);
    result.InitBool(instance != nullptr);
}

template <float SInstanceDrawState::*Member>
void GetDrawFloat(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // As with the angles, the value goes out through a reference argument and the answer only
    // tells whether that worked.
    result.InitBool(instance && WriteRefFloats(args, 2, {instance->DrawState().*Member}));
}

template <bool SInstanceDrawState::*Member>
void SetDrawFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->DrawState().*Member = Bool(args, 2);
    result.InitBool(instance != nullptr);
}

template <bool SInstanceDrawState::*Member>
void GetDrawFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // The flag itself is the answer, so false means either that it is off or that there is no
    // instance.
    result.InitBool(instance && instance->DrawState().*Member);
}

void SetVisible(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // Visibility goes through the instance's own methods and not through a member of the draw
    // state, so SetDrawFlag cannot serve for it.
    if (instance) instance->SetVisible(Bool(args, 2));
    result.InitBool(instance != nullptr);
}

void IsVisible(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    result.InitBool(instance && instance->IsVisible());
}

void SetDisplayFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    auto* flags = instance ? &instance->DrawState().displayFlags : nullptr;
    const bool ok = flags && n >= 0 && static_cast<size_t>(n) < flags->size();
    // The value is kept as a whole number and not reduced to true or false, so GetDisplayFlag
    // hands back exactly what was stored.
    if (ok) (*flags)[static_cast<size_t>(n)] = Int(args, 3);
    result.InitBool(ok);
}

void GetDisplayFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    int32_t* out = ArgAt(args, 3).GetRefInt();
    auto* flags = instance ? &instance->DrawState().displayFlags : nullptr;
    // A missing instance, an argument 3 that is no integer reference and a number out of range all
    // answer false and leave the script's variable untouched.
    const bool ok = flags && out && n >= 0 && static_cast<size_t>(n) < flags->size();
    if (ok) *out = (*flags)[static_cast<size_t>(n)];
    result.InitBool(ok);
}

// A slot number out of range changes nothing, yet the answer says the instance is there.
void SetLink(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    if (instance && n >= 0 && static_cast<size_t>(n) < instance->Links().size())
        instance->Links()[static_cast<size_t>(n)] = Int(args, 3);
    result.InitBool(instance != nullptr);
}

void GetLink(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, 2);
    const bool ok = instance && n >= 0 && static_cast<size_t>(n) < instance->Links().size();
    // -1 stands for no instance or no such slot. SetLink stores any number, so a link set to -1
    // reads the same.
    result.InitInt(ok ? instance->Links()[static_cast<size_t>(n)] : -1);
}

void GetShadowRadius(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // A missing instance answers 0, which a stored radius of 0 also gives.
    result.InitFloat(instance ? instance->GetShadowRadius() : 0.0f);
}

void SetShadowRadius(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->SetShadowRadius(Float(args, 2));
    result.InitBool(instance != nullptr);
}

void SetFollowSpeedFactor(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->SetFollowsSceneSpeed(Bool(args, 2));
    result.InitBool(instance != nullptr);
}

void GetFollowSpeedFactor(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // False covers a missing instance as well as a flag that is off.
    result.InitBool(instance && instance->FollowsSceneSpeed());
}

void GetUserFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // Answers like GetFollowSpeedFactor: the flag's value, or false without an instance.
    result.InitBool(instance && instance->GetUserFlag());
}

void SetUserFlag(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->SetUserFlag(Bool(args, 2));
    result.InitBool(instance != nullptr);
}

using S = SInstanceDrawState;
// Ties each function to its body. The template arguments carry the meaning: 0, 1 and 2 must match
// the Y, X and Z order of the angles, and the setter and getter of a pair must name the same
// member. The compiler would accept a wrong axis or a swapped float member without a word, so
// check both rows of a pair when changing one.
constexpr SBodyRow kRows[] = {
    {kSetInstanceRotationY, &SetRotation<0>},
    {kSetInstanceRotationX, &SetRotation<1>},
    {kSetInstanceRotationZ, &SetRotation<2>},
    {kGetInstanceRotationY, &GetRotation<0>},
    {kGetInstanceRotationX, &GetRotation<1>},
    {kGetInstanceRotationZ, &GetRotation<2>},
    {kGetInstanceScaleX, &GetScale<&math3d::S3D::x>},
    {kGetInstanceScaleY, &GetScale<&math3d::S3D::y>},
    {kGetInstanceScaleZ, &GetScale<&math3d::S3D::z>},
    {kSetInstanceScaleX, &SetScale<&math3d::S3D::x>},
    {kSetInstanceScaleY, &SetScale<&math3d::S3D::y>},
    {kSetInstanceScaleZ, &SetScale<&math3d::S3D::z>},
    {kSetBillboardVertex, &SetBillboardVertex},
    {kSetBillboardTexCoord, &SetBillboardTexCoord},
    {kSetInstanceMultiplyColor, &SetColour<&S::multiplyColour, 1>},
    {kGetInstanceMultiplyColor, &GetColour<&S::multiplyColour>},
    {kSetInstanceAddColor, &SetColour<&S::addColour, 0>},
    {kGetInstanceAddColor, &GetColour<&S::addColour>},
    {kSetInstanceAlpha, &SetDrawFloat<&S::alpha>},
    {kGetInstanceAlpha, &GetDrawFloat<&S::alpha>},
    {kSetInstanceExtraDrawValue, &SetDrawFloat<&S::extraValue>},
    {kGetInstanceExtraDrawValue, &GetDrawFloat<&S::extraValue>},
    {kSetInstanceVisible, &SetVisible},
    {kSetInstanceReceiveShadow, &SetDrawFlag<&S::receivesShadow>},
    {kSetInstanceCastShadow, &SetDrawFlag<&S::castsShadow>},
    {kIsInstanceVisible, &IsVisible},
    {kGetInstanceReceiveShadow, &GetDrawFlag<&S::receivesShadow>},
    {kGetInstanceCastShadow, &GetDrawFlag<&S::castsShadow>},
    {kSetInstanceDisplayFlag, &SetDisplayFlag},
    {kGetInstanceDisplayFlag, &GetDisplayFlag},
    {kSetInstanceLink, &SetLink},
    {kGetInstanceLink, &GetLink},
    {kGetInstanceShadowRadius, &GetShadowRadius},
    {kSetInstanceShadowRadius, &SetShadowRadius},
    {kSetInstanceFollowSpeedFactor, &SetFollowSpeedFactor},
    {kGetInstanceFollowSpeedFactor, &GetFollowSpeedFactor},
    {kGetInstanceUserFlag, &GetUserFlag},
    {kSetInstanceUserFlag, &SetUserFlag},
};

}  // namespace

// The span points into the constant table, not at a copy, and stays valid for the whole run.
std::span<const SBodyRow> AppearanceBodies() { return kRows; }

// Writes all the values or none. The first loop collects the target of each argument from i on,
// and nothing is stored until all are found: with three values at i = 2, a bad argument 4 leaves 2
// and 3 as they were. An empty list answers true.
bool WriteRefFloats(Args& args, size_t i, std::initializer_list<float> values) {
    std::vector<int32_t*> slots;
    for (size_t k = 0; k < values.size(); ++k) {
        int32_t* slot = ArgAt(args, i + k).GetRefFloat();
        if (!slot) return false;
        slots.push_back(slot);
    }
    size_t k = 0;
    // The script's float variables are reached through integer pointers, so the bits are copied,
    // not the number converted: 1.0 is stored as 0x3F800000, where a plain assignment would store
    // 1.
    for (float v : values) *slots[k++] = std::bit_cast<int32_t>(v);
    return true;
}

}  // namespace plovengine::script
