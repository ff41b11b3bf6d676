/*
 * Turns a function number and its arguments into a call of the matching script body. The bodies
 * come from groups of rows, which are gathered once, on first use, into a table indexed by number
 * and only read afterwards. DispatchPlovEngine calls through that table, while InitFailureValue
 * builds a fallback result from the declared result type without calling anything. The array
 * readers at the end serve the bodies and turn null arrays, bad indices and the other number type
 * into plain values.
 */
#include "plovengine/script/plovenginelib.h"

#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "plovengine/script/scriptcommon.h"

namespace plovengine {
namespace {

using script::SBodyRow;
using vormelvm::CHLLValue;

constexpr uint32_t kCount = kFunctionCount;

struct SJumpTable {
    // Starts out empty, so a number without a row stays testable as missing.
    std::array<script::FunctionBody, kCount> bodies{};
    // Each row number is used as an index without a check and must be below kCount. If two rows
    // shared a number, the later group would win.
    SJumpTable() {
        for (std::span<const SBodyRow> group :
             {script::LifecycleBodies(), script::PlacementBodies(), script::MotionBodies(), script::GroundBodies(),
              script::AppearanceBodies(), script::CameraBodies(), script::RenderSettingBodies(),
              script::LayerStateBodies(), script::InspectBodies(), script::ModelQueryBodies(), script::BoneBodies(),
              script::ParticleTextBodies()})
            for (const SBodyRow& row : group) bodies[row.number] = row.body;
    }
};

const SJumpTable& Table() {
    // Built during the first call; the language guarantees that this happens once, even with
    // several threads.
    static const SJumpTable table;
    return table;
}

// Counts and indices that can be absent answer -1 when their layer or instance is missing.
bool FailsWithMinusOne(uint32_t function) {
    switch (function) {
    case kCreateInstance:
    case kGetInstanceLink:
    case kGetMotionBoneIndex:
    case kGetBoneGroupType:
    case kGetBoneGroupBone:
    case kGetObjectMaterial:
    case kGetObjectSecondMaterial:
    case kGetLayerDrawMode:
    case kGetShadowCount:
    case kGetOptionValue0:
    case kGetTextureFilter: return true;
    default: return false;
    }
}

}  // namespace

using vormelvm::CHLLArg;

void InitFailureValue(CHLLValue& result, uint32_t function) {
    if (function >= kCount) {
        result.InitInvalid();
        return;
    }
    // The declared type picks the initializer, and an unlisted type name ends as void. Scales fail
    // with 1.0, the neutral factor; the range test needs the X to Z numbers to be consecutive.
    const std::string_view type = kPlovEngineFunctions[function].result;
    if (type == "bool")
        result.InitBool(false);
    else if (type == "int")
        result.InitInt(FailsWithMinusOne(function) ? -1 : 0);
    else if (type == "float")
        result.InitFloat(function >= kGetInstanceScaleX && function <= kGetInstanceScaleZ ? 1.0f : 0.0f);
    else if (type == "string")
        result.InitString("");
    else if (type == "array<string>")
        result.InitStringArray({});
    else
        result.InitVoid();
}

CHLLValue* DispatchPlovEngine(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (!result) return result;
    if (function >= kCount) {
        result->InitInvalid();
        return result;
    }
    // Every row has its body (a test checks); a row without one would fail its calls.
    if (script::FunctionBody body = Table().bodies[function])
        body(*result, args);
    else
        result->InitInvalid();
    return result;
}

bool HasFunctionBody(uint32_t function) { return function < kCount && Table().bodies[function]; }

namespace script {

int32_t ArrayInt(vormelvm::IVMArray* array, int32_t i) {
    // This fallback is why a shorter partner array reads as zeros.
    if (!array || i < 0 || i >= array->GetCount()) return 0;
    if (array->GetElementCode() == vormelvm::kTypeFloat) {
        const float* f = array->GetFloatAddress(i);
        if (!f) return 0;
        // Cut toward zero as the machine reads a float argument as an int: NaN and what lies
        // beyond the int range become the lowest int instead of an undefined conversion.
        if (std::isnan(*f) || *f >= 2147483648.0f || *f < -2147483648.0f) return INT32_MIN;
        // Only values inside the int range get here: 3.9 becomes 3 and -3.9 becomes -3.
        return static_cast<int32_t>(*f);
    }
    const int32_t* v = array->GetIntAddress(i);
    return v ? *v : 0;
}

float ArrayFloat(vormelvm::IVMArray* array, int32_t i) {
    if (!array || i < 0 || i >= array->GetCount()) return 0.0f;
    if (array->GetElementCode() == vormelvm::kTypeInt) {
        const int32_t* v = array->GetIntAddress(i);
        // Large ints lose precision: 16777217 becomes 16777216.
        return v ? static_cast<float>(*v) : 0.0f;
    }
    const float* f = array->GetFloatAddress(i);
    return f ? *f : 0.0f;
}

std::string ArrayString(vormelvm::IVMArray* array, int32_t i) {
    if (!array || i < 0 || i >= array->GetCount()) return {};
    IString* s = array->GetString(i);
    const char* text = s ? s->GetString() : nullptr;
    // A missing string reads as empty, so callers never build a std::string from null.
    return text ? text : "";
}

}  // namespace script

}  // namespace plovengine
