/*
 * Adapts script calls to the message-skip store. DispatchMsgSkip hands the call number to the
 * shared dispatcher, which runs the matching body in kFunctions. Each body fetches the store anew,
 * takes its arguments by position and fills the result, even when there is no store.
 */
#include "adv/script/msgskiplib.h"

#include <iterator>

#include "adv/msgskip/msgskip.h"

namespace msgskip {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

void SetReadBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CMsgSkip* store = GetMsgSkip()) store->SetRead(ArgAt(args, 0).ToInt());
    result.InitVoid();
}

void IsReadBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CMsgSkip* store = GetMsgSkip();
    // The null test comes first, so without a store the argument is not read and the answer is 0.
    result.InitInt(store && store->IsRead(ArgAt(args, 0).ToInt()) ? 1 : 0);
}

void RecordMarkBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CMsgSkip* store = GetMsgSkip())
        store->RecordMark(ArgAt(args, 0).ToString(), ArgAt(args, 1).ToInt(), ArgAt(args, 2).ToInt());
    result.InitVoid();
}

void HasMarkBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CMsgSkip* store = GetMsgSkip();
    result.InitInt(
        store && store->HasMark(ArgAt(args, 0).ToString(), ArgAt(args, 1).ToInt(), ArgAt(args, 2).ToInt()) ? 1 : 0);
}

constexpr advscript::SFunction kFunctions[] = {
    {"void SetRead(int message)", &SetReadBody},
    {"int IsRead(int message)", &IsReadBody},
    {"void RecordMark(string name, int stamp, int mark)", &RecordMarkBody},
    {"int HasMark(string name, int stamp, int mark)", &HasMarkBody},
};
// Call numbers index kFunctions, so its rows must stay in step with the library table; a mismatch
// stops the build.
static_assert(vormelvm::RowsMatch(kMsgSkipLibrary, kFunctions), "the rows differ from the library's function table");

}  // namespace

std::span<const advscript::SFunction> MsgSkipFunctions() { return kFunctions; }

CHLLValue* DispatchMsgSkip(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    return advscript::Dispatch(kFunctions, result, function, args);
}

}  // namespace msgskip
