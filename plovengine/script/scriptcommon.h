// What the PlovEngine library's function bodies share: the body rows each family file hands the
// dispatcher, argument readers and the lookups of layer, scene and instance.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "plovengine/scene/app.h"
#include "plovengine/script/plovenginetable.h"
#include "vm/api/vmarray.h"
#include "vm/hllvalue.h"

namespace plovengine::script {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;

using FunctionBody = void (*)(CHLLValue& result, Args& args);
struct SBodyRow {
    EFunction number;
    FunctionBody body;
};

// Functions 0-16 and 69-71 (lifecyclefunctions.cpp).
std::span<const SBodyRow> LifecycleBodies();
// Functions 49-66, 74, 75 and 79 (motionfunctions.cpp).
std::span<const SBodyRow> MotionBodies();
// Functions 17 and 18: an instance's position (placementfunctions.cpp).
std::span<const SBodyRow> PlacementBodies();
// Functions 217-224 and 237: picking, ground heights, moves and routes (groundfunctions.cpp).
std::span<const SBodyRow> GroundBodies();
// Functions 19-48, 72, 73, 124, 125 and 128-131: an instance's turn, scale and look
// (appearancefunctions.cpp).
std::span<const SBodyRow> AppearanceBodies();
// Functions 135-175: camera, depth of field, shadows and light values (camerafunctions.cpp).
std::span<const SBodyRow> CameraBodies();
// Functions 176-216: shading, view, projection, draw mode, options and texture levels
// (rendersettingfunctions.cpp).
std::span<const SBodyRow> RenderSettingBodies();
// Functions 225-236: loading, suspend, thread loading, light parameters, caches, histogram and
// slot count of a layer (layerstatefunctions.cpp).
std::span<const SBodyRow> LayerStateBodies();
// Function 247: inspection and tooling of an instance (inspectfunctions.cpp).
std::span<const SBodyRow> InspectBodies();
// Functions 67, 68, 76-78, 108-121, 126, 127 and 134: model queries, light copies and the frame
// span of a particle effect (modelqueryfunctions.cpp).
std::span<const SBodyRow> ModelQueryBodies();
// Functions 80-107, 122, 123, 132 and 133: bone settings and groups, debug lines (bonefunctions.cpp).
std::span<const SBodyRow> BoneBodies();
// Functions 238-246: EX text for effects, models and motions, emitters and the easing curve
// (particletextfunctions.cpp).
std::span<const SBodyRow> ParticleTextBodies();

inline int32_t Int(const Args& args, size_t i) { return ArgAt(args, i).ToInt(); }
inline float Float(const Args& args, size_t i) { return ArgAt(args, i).ToFloat(); }
inline bool Bool(const Args& args, size_t i) { return ArgAt(args, i).ToBool(); }
inline std::string String(const Args& args, size_t i) { return ArgAt(args, i).ToString(); }

// Element i of an int or float array as the other kind wants it; 0 past the end or for a
// missing array, so that a shorter partner array reads as zeros.
int32_t ArrayInt(vormelvm::IVMArray* array, int32_t i);
float ArrayFloat(vormelvm::IVMArray* array, int32_t i);
std::string ArrayString(vormelvm::IVMArray* array, int32_t i);
inline int32_t ArrayCount(vormelvm::IVMArray* array) { return array ? array->GetCount() : 0; }

inline CApp* App() { return GetPlovEngine(); }
// The scene of the layer named by argument i; null when there is none.
inline CScene* Scene(const Args& args, size_t i = 0) {
    CApp* app = App();
    return app ? app->GetScene(Int(args, i)) : nullptr;
}
// The instance named by arguments i (layer) and i + 1 (instance); null when either is missing.
inline CInstance* Instance(const Args& args, size_t i = 0) {
    CApp* app = App();
    return app ? app->GetInstance(Int(args, i), Int(args, i + 1)) : nullptr;
}

// Writes the values into the float variables that the arguments from i on refer to; false,
// writing none, when one of them is no float variable.
bool WriteRefFloats(Args& args, size_t i, std::initializer_list<float> values);

}  // namespace plovengine::script
