/*
 * Exposes the output-log sink's channel operations to scripts. DispatchOutputLog passes the call
 * number to the shared dispatcher, which runs that row of kFunctions; the body converts its
 * arguments by position, calls the sink function and fills the result. The bodies keep no state: a
 * channel is a plain int that the script passes back as the first argument.
 */
#include "adv/script/outputloglib.h"

#include <iterator>
#include <string>

#include "foundation/shellapi/outputlog.h"

namespace outputlog {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

void AddChannelBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const std::string name = ArgAt(args, 0).ToString();
    // The number goes back unchanged, a -1 included.
    result.InitInt(AddChannel(name.c_str()));
}

void WriteBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const std::string text = ArgAt(args, 1).ToString();
    Write(ArgAt(args, 0).ToInt(), text.c_str());
    result.InitVoid();
}

void ClearBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    Clear(ArgAt(args, 0).ToInt());
    result.InitVoid();
}

void SaveToFileBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const std::string fileName = ArgAt(args, 1).ToString();
    // The script declares an int here, so success becomes 1 and failure 0; the save-name calls
    // answer a bool.
    result.InitInt(SaveToFile(ArgAt(args, 0).ToInt(), fileName.c_str()) ? 1 : 0);
}

void AppendSaveNameBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const std::string text = ArgAt(args, 1).ToString();
    result.InitBool(AppendSaveName(ArgAt(args, 0).ToInt(), text.c_str()));
}

void ClearSaveNameBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    result.InitBool(ClearSaveName(ArgAt(args, 0).ToInt()));
}

// A row's position is its call number: AddChannel is 0, Write 1, ClearSaveName 5.
constexpr advscript::SFunction kFunctions[] = {
    {"int AddChannel(string name)", &AddChannelBody},
    {"void Write(int channel, string text)", &WriteBody},
    {"void Clear(int channel)", &ClearBody},
    {"int SaveToFile(int channel, string fileName)", &SaveToFileBody},
    {"bool AppendSaveName(int channel, string text)", &AppendSaveNameBody},
    {"bool ClearSaveName(int channel)", &ClearSaveNameBody},
};
static_assert(vormelvm::RowsMatch(kOutputLogLibrary, kFunctions), "the rows differ from the library's function table");

}  // namespace

std::span<const advscript::SFunction> OutputLogFunctions() { return kFunctions; }

CHLLValue* DispatchOutputLog(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    return advscript::Dispatch(kFunctions, result, function, args);
}

}  // namespace outputlog
