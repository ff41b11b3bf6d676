#include "libraries/enginelibs/enginelibs.h"

#include "archive/script/zpkfactorylib.h"
#include "cg/script/cgmanagerlib.h"
#include "exfile/script/exwriterlib.h"
#include "exfile/script/mainexfilelib.h"
#include "libraries/binding/binding.h"
#include "sound/script/fennosoundlib.h"

namespace enginelibs {

bool RegisterEngineLibraries() {
    const bool zpk = hllbinder::SetBuiltinDispatcher("ZPKFactory", &zpkfactory::DispatchZPKFactory);
    const bool cg = hllbinder::SetBuiltinDispatcher("CGManager", &cgmanager::DispatchCGManager);
    const bool ex = hllbinder::SetBuiltinDispatcher("MainEXFile", &mainexfile::Dispatch);
    const bool exWriter = hllbinder::SetBuiltinDispatcher("EXWriter", &exwriter::Dispatch);
    const bool sound = hllbinder::SetBuiltinDispatcher("FennoSoundEngine", &fenno::DispatchFennoSoundEngine);
    return zpk && cg && ex && exWriter && sound;
}

}  // namespace enginelibs
