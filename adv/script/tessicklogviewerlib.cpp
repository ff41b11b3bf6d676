/*
 * Lets scripts drive the log viewer component. DispatchLogViewer passes the call number to the
 * shared dispatcher, which runs that row of kFunctions. Each body asks for the viewer again
 * instead of keeping a pointer, because the component can be deleted or replaced between calls,
 * and each fills the result whether or not there is a viewer.
 */
#include "adv/script/tessicklogviewerlib.h"

#include <string>

#include "adv/tessick/logviewer.h"

namespace tessick {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

void OpenBody(CHLLValue& result, std::vector<CHLLArg>&) {
    CTessickLogViewer* viewer = GetLogViewer();
    result.InitBool(viewer && viewer->Open());
}

void CloseBody(CHLLValue& result, std::vector<CHLLArg>&) {
    CTessickLogViewer* viewer = GetLogViewer();
    // A missing viewer counts as closed, so the test is the reverse of the one in OpenBody.
    result.InitBool(!viewer || viewer->CloseWindow());
}

void IsOpenBody(CHLLValue& result, std::vector<CHLLArg>&) {
    CTessickLogViewer* viewer = GetLogViewer();
    result.InitBool(viewer && viewer->IsWindowOpen());
}

void SetTitleBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CTessickLogViewer* viewer = GetLogViewer()) viewer->SetTitle(ArgAt(args, 0).ToString());
    result.InitVoid();
}

void AddTextBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    CTessickLogViewer* viewer = GetLogViewer();
    if (viewer) viewer->AddText(ArgAt(args, 0).ToString());
    // True says that the viewer took the text, not that a window shows it: the text is also kept
    // while the window is closed.
    result.InitBool(viewer != nullptr);
}

void ClearBody(CHLLValue& result, std::vector<CHLLArg>&) {
    CTessickLogViewer* viewer = GetLogViewer();
    if (viewer) viewer->Clear();
    result.InitBool(viewer != nullptr);
}

void SetFolderBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CTessickLogViewer* viewer = GetLogViewer()) viewer->SetFolder(ArgAt(args, 0).ToString());
    result.InitVoid();
}

constexpr advscript::SFunction kFunctions[] = {
    {"bool Open()", &OpenBody},
    {"bool Close()", &CloseBody},
    {"bool IsOpen()", &IsOpenBody},
    {"void SetTitle(string title)", &SetTitleBody},
    {"bool AddText(string text)", &AddTextBody},
    {"bool Clear()", &ClearBody},
    {"void SetFolder(string folder)", &SetFolderBody},
};
// The dispatcher indexes kFunctions by call number, so a row out of step with the library table
// must stop the build.
static_assert(vormelvm::RowsMatch(kTessickLogViewerLibrary, kFunctions),
              "the rows differ from the library's function table");

}  // namespace

std::span<const advscript::SFunction> LogViewerFunctions() { return kFunctions; }

CHLLValue* DispatchLogViewer(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    return advscript::Dispatch(kFunctions, result, function, args);
}

}  // namespace tessick
