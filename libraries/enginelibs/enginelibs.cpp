/*
 * Connects the built-in libraries to the script binding in one pass at start-up. The binding is
 * installed first, then the system libraries, then the small libraries through their own register
 * functions, and last the engines' libraries, whose table and dispatcher are paired here. One flag
 * gathers the results: a library that fails makes the final answer false but does not keep the
 * later ones from being tried.
 */
#include "libraries/enginelibs/enginelibs.h"

#include "adv/script/advenginelib.h"
#include "adv/script/advloglistlib.h"
#include "adv/script/msgskiplib.h"
#include "adv/script/outputloglib.h"
#include "adv/script/tessicklogviewerlib.h"
#include "archive/script/zpkfactorylib.h"
#include "cg/script/cgmanagerlib.h"
#include "cg/script/textsurfacemanagerlib.h"
#include "exfile/script/exwriterlib.h"
#include "exfile/script/mainexfilelib.h"
#include "graphengine/quabbit/script/quabbitlib.h"
#include "libraries/array/arraylib.h"
#include "libraries/binding/binding.h"
#include "libraries/clipboard/clipboard.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/delegate/delegate.h"
#include "libraries/dravin/dravin.h"
#include "libraries/filedialog/filedialog.h"
#include "libraries/fileoperation/fileoperation.h"
#include "libraries/hashmap/hashmap.h"
#include "libraries/httpdownloader/httpdownloader.h"
#include "libraries/inputstring/inputstring.h"
#include "libraries/installinfo/installinfo.h"
#include "libraries/math/mathlib.h"
#include "libraries/passregister/passregister.h"
#include "libraries/string/stringlib.h"
#include "libraries/system/system.h"
#include "libraries/systemservice/systemservice.h"
#include "libraries/textfile/textfile.h"
#include "libraries/vormelvm/vormelvmlib.h"
#include "libraries/vsfile/vsfile.h"
#include "partsengine/script/partsenginelib.h"
#include "plovengine/script/plovenginelib.h"
#include "shell/input/script/suvoinputlib.h"
#include "sound/script/fennosoundlib.h"

namespace enginelibs {

bool RegisterEngineLibraries() {
    // Goes ahead of the registrations, which work through the same hllbinder.
    hllbinder::InstallBinding();
    // Starts the tally: a false here stays false to the end, while the libraries below are still
    // tried.
    bool ok = systemlib::RegisterSystemLibraries();
    // The call stands left of the && so that it runs even when ok is already false; written as ok
    // && registerLibrary(), the first failure would skip the rest. For example, if PassRegister
    // fails, VSFile and its followers are still registered and the function answers false.
    for (bool (*registerLibrary)() :
         {&commonsystemdata::RegisterCommonSystemDataLibrary, &passregister::RegisterPassRegisterLibrary,
          &vsfile::RegisterVSFileLibrary, &textfile::RegisterTextFileLibrary, &arraylib::RegisterArrayLibrary,
          &hashmap::RegisterHashMapLibrary, &stringlib::RegisterStringLibrary, &mathlib::RegisterMathLibrary,
          &vormelvmlib::RegisterVormelVMLibrary, &delegatelib::RegisterDelegateLibrary,
          &fileoperation::RegisterFileOperationLibrary, &filedialog::RegisterFileDialogLibrary,
          &clipboard::RegisterClipboardLibrary, &httpdownloader::RegisterHTTPDownloaderLibrary,
          &installinfo::RegisterInstallInfoLibrary, &dravin::RegisterDravinModelEngineLibrary})
        ok = registerLibrary() && ok;
    // From here on the table and the dispatcher are given side by side as template arguments,
    // fixed at compile time. They must belong together: the table's function numbers are the case
    // labels of that dispatcher's switch, so a mixed pair would answer a call with another
    // library's function.
    ok = hllbinder::RegisterBuiltinLibrary<zpkfactory::kZPKFactoryLibrary, &zpkfactory::DispatchZPKFactory>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<cgmanager::kCGManagerLibrary, &cgmanager::DispatchCGManager>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<textsurface::kTextSurfaceManagerLibrary,
                                           &textsurface::DispatchTextSurfaceManager>() &&
         ok;
    ok = hllbinder::RegisterBuiltinLibrary<mainexfile::kMainEXFileLibrary, &mainexfile::Dispatch>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<exwriter::kEXWriterLibrary, &exwriter::Dispatch>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<fenno::kFennoSoundEngineLibrary, &fenno::DispatchFennoSoundEngine>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<quabbit::kQuabbitSpriteEngineLibrary, &quabbit::HLLDispatch>() && ok;
    // Several dispatchers are called plain Dispatch, so the namespace alone selects the right one;
    // keep it the same in both arguments.
    ok = hllbinder::RegisterBuiltinLibrary<systemservice::kSystemServiceLibrary, &systemservice::Dispatch>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<suvo::kSuvoInputEngineLibrary, &suvo::DispatchSuvoInputEngine>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<inputstring::kInputStringLibrary, &inputstring::Dispatch>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<msgskip::kMsgSkipLibrary, &msgskip::DispatchMsgSkip>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<grenlow::kGrenlowADVLogListLibrary, &grenlow::DispatchADVLogList>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<outputlog::kOutputLogLibrary, &outputlog::DispatchOutputLog>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<tessick::kTessickLogViewerLibrary, &tessick::DispatchLogViewer>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<advengine::kADVEngineLibrary, &advengine::DispatchADVEngine>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<partsengine::kLibrary, &partsengine::DispatchPartsEngine>() && ok;
    ok = hllbinder::RegisterBuiltinLibrary<plovengine::kPlovEngineLibrary, &plovengine::DispatchPlovEngine>() && ok;
    // False tells only that at least one registration failed, not which one; the others remain
    // installed.
    return ok;
}

}  // namespace enginelibs
