// Activity text from any bytes: read (hidden parts too) into a fresh scene, written, read again
// into another and written again. Whatever reads must write text that reads back and writes the
// same bytes; its save image record, restored from the same bytes, must write them too. The bytes
// are also read as a record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"

namespace {

using namespace partsengine;

// The text of the activity read from the bytes into a scene of its own; false when it does not read.
bool ReadAndWrite(std::string_view bytes, std::string& text) {
    static CConstructionWorker worker;
    SPartsServices services;
    services.constructionWorker = &worker;
    CGUIMessageList messages;
    CGUIControllerStack stack(&messages, &services);
    CActivityData activity;
    if (!activity.ReadText(bytes, &stack, true)) return false;
    if (!activity.WriteText(&text, &stack)) __builtin_trap();
    // As after a save image load: the parts are there, the record comes back and meets its text.
    fileimage::CFileImageMaker record;
    if (!activity.SaveImage(record)) __builtin_trap();
    fileimage::CFileImageAnalyser in(record.GetData());
    CActivityData restored;
    std::string again;
    if (!restored.LoadImage(in) || !restored.RestoreFromText(bytes, &stack)) __builtin_trap();
    if (!restored.WriteText(&again, &stack) || again != text) __builtin_trap();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lines that do not parse are told to the player; here they are only not read.
    static const bool quiet = [] {
        static usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        return true;
    }();
    (void)quiet;
    {
        fileimage::CFileImageAnalyser in(data, size);
        CActivityData record;
        (void)record.LoadImage(in);
    }
    std::string first;
    if (!ReadAndWrite(std::string_view(reinterpret_cast<const char*>(data), size), first)) return 0;
    std::string second;
    if (!ReadAndWrite(first, second) || second != first) __builtin_trap();
    return 0;
}
