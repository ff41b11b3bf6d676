/*
 * Runs script calls to the parts engine library by number. A lookup table with one row per library
 * function is built once. Each row pairs a body, taken from the groups that implement the
 * functions, with an argument count read from the declaration text. A call goes through a fixed
 * series of checks, and if one fails it ends with an invalid result or the "no function" report
 * instead of reaching a body. Otherwise the body gets the result slot and the arguments. The table
 * never changes after it is built, so both public functions read the same rows.
 */
#include "partsengine/script/partsenginelib.h"

#include <array>
#include <span>
#include <string_view>

#include "foundation/common/trace.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/script/bodies.h"
#include "vm/hlltable.h"

namespace partsengine {

namespace {

// Arguments a row declares: commas outside an array's angle brackets.
constexpr uint8_t CountParams(std::string_view params) {
    // The count below starts at 1 for the text before the first comma, so an empty list has to be
    // answered here or it would count as one argument.
    if (params.empty()) return 0;
    // Eight bits are enough for this table: its longest row, PartsView_SetNumeralCGWithWidths,
    // declares 15 arguments. A row with 256 or more would wrap around.
    uint8_t count = 1;
    int depth = 0;
    // For "array<int> values, int part", depth goes to 1 at '<' and back to 0 at '>', so the comma
    // after "values" counts and the result is 2. A comma between the brackets would be met at
    // depth 1 and skipped.
    for (char c : params) {
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == ',' && depth == 0) ++count;
    }
    return count;
}

// One entry of the jump table, found by function number. The defaults describe a function that no
// body group has claimed.
struct SRow {
    // Stays null until a group supplies a row with this number; the dispatcher and HasFunctionBody
    // both test for that.
    script::FunctionBody body = nullptr;
    // The least number of arguments a call must bring, not an exact count: the dispatcher lets
    // extra ones through to the body.
    uint8_t argCount = 0;
};

using RowTable = std::array<SRow, kFunctionCount>;

// The jump table, joined from the body groups on the first call.
const RowTable& Rows() {
    // A function-local static is initialised once, on the first call, even if several threads
    // arrive together. Nothing run by this initialiser may call Rows() again, because re-entering
    // it while it is still running is undefined behaviour.
    static const RowTable rows = [] {
        RowTable made{};
        // Counts come from the declarations and not from the bodies, so editing a parameter string
        // in the table also changes how many arguments the dispatcher demands.
        for (uint32_t i = 0; i < kFunctionCount; ++i) made[i].argCount = CountParams(kFunctions[i].params);
        // Groups may come in any order, since each row carries its own number. If two rows share a
        // number, the later one replaces the earlier. A number past the table is dropped, which
        // keeps the write inside the array.
        for (std::span<const script::SBodyRow> group :
             {script::FrameBodies(), script::PropertyBodies(), script::Layer3DBodies(), script::PartsViewBodies(),
              script::TreeBodies(), script::WidgetBodies(), script::CheckBoxBodies(), script::ActivityBodies(),
              script::MessageWindowBodies(), script::ScrollbarBodies(), script::ListBoxBodies(),
              script::ComboBoxBodies(), script::PartsImageBodies(), script::TextEntryBodies(),
              script::ConstructionMovieBodies(), script::ContainerBodies(), script::FlatBodies(), script::FormBodies()})
            for (const script::SBodyRow& row : group)
                if (row.number < kFunctionCount) made[row.number].body = row.body;
        // Placed in the initialiser so that it happens once, before the first body can be
        // dispatched. Because of this, the first Rows() call has an effect beyond building the
        // table, even when it comes from HasFunctionBody.
        script::InstallMessageWindowScript();
        return made;
    }();
    return rows;
}

}  // namespace

// The order of the checks decides what a bad call reports: first the number, then the body, then
// the engine, then the argument count. A number past the table is therefore reported as such even
// when no engine exists, and a call with too few arguments still gets the "not started" trace line
// if the engine is missing. Each path returns the same pointer the caller passed in, except that
// the unknown-number path returns whatever HllNoFunction gives back.
vormelvm::CHLLValue* DispatchPartsEngine(vormelvm::CHLLValue* result, uint32_t function,
                                         std::vector<vormelvm::CHLLArg>& args) {
    // Without a result slot there is nowhere to report success or failure, so the call ends before
    // the table is built or any body runs.
    if (!result) return result;
    const RowTable& rows = Rows();
    // Must come before the row is read, because std::array's operator[] does no bounds check. The
    // last valid number is kFunctionCount - 1, which is 807.
    if (function >= kFunctionCount) return vormelvm::HllNoFunction(kLibrary, function, result);
    const SRow& row = rows[function];
    // Every row has its body (a test checks); a row without one would fail its calls.
    if (!row.body) {
        result->InitInvalid();
        return result;
    }
    // Tested on each call rather than when the table is built, so the same rows serve calls made
    // before and after an engine comes into being.
    if (!GetGUIEngine()) {
        common::TraceOutputLine("PartsEngine: the parts engine is not started");
        result->InitInvalid();
        return result;
    }
    // Bodies are handed the argument vector as it is, so this is where the declared minimum is
    // enforced. SetPartsPos declares "int part, float x, float y", so a call with two arguments
    // stops here, while one with three or more goes on.
    if (args.size() < row.argCount) {
        result->InitInvalid();
        return result;
    }
    // Set before the body runs, so a body that writes no value leaves a void result. A body that
    // returns something writes it through the reference afterwards; doing this after the call
    // would wipe that value.
    result->InitVoid();
    row.body(*result, args);
    return result;
}

// The range test comes first, so a number past the table gives false without indexing the array or
// triggering the table's construction.
bool HasFunctionBody(uint32_t function) { return function < kFunctionCount && Rows()[function].body; }

}  // namespace partsengine
