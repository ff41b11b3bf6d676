/*
 * Turns a script call's arguments into a text property, has the manager measure the text, and
 * hands back the width through the script's variable and success as the bool result.
 */
#include "cg/script/textsurfacemanagerlib.h"

#include <string>

#include "cg/textsurface/textsurfacemanager.h"

namespace textsurface {

namespace {

constexpr size_t kMeasureArgs = 12;

}  // namespace

vormelvm::CHLLValue* DispatchTextSurfaceManager(vormelvm::CHLLValue* result, uint32_t function,
                                                std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    CTextSurfaceManager* manager = GetTextSurfaceManager();
    // Without a script variable the width would go nowhere: refuse rather than measure.
    int32_t* width = function == kMeasureText && args.size() >= kMeasureArgs ? args[1].GetRefInt() : nullptr;
    // A null width covers three cases at once: another function number, fewer than twelve
    // arguments, or a second argument without an int variable.
    if (!manager || !width) {
        result->InitInvalid();
        return result;
    }
    CTextSurfaceProperty property;
    property.ConstructFromValues(args[2].ToInt(), args[3].ToInt(), args[4].ToInt(), args[5].ToInt(), args[6].ToInt(),
                                 args[7].ToFloat(), args[8].ToFloat(), args[9].ToInt(), args[10].ToInt(),
                                 args[11].ToInt());
    // Starts at 0, so a measurement that fails without writing yields width 0.
    int32_t measured = 0;
    const bool ok = manager->MeasureTextWidth(property, args[0].ToString(), &measured);
    *width = measured;
    result->InitBool(ok);
    return result;
}

}  // namespace textsurface
