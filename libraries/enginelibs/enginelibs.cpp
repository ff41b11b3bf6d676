#include "libraries/enginelibs/enginelibs.h"

#include "archive/script/zpkfactorylib.h"
#include "cg/script/cgmanagerlib.h"
#include "exfile/script/exwriterlib.h"
#include "exfile/script/mainexfilelib.h"
#include "graphengine/quabbit/script/quabbitlib.h"
#include "libraries/binding/binding.h"

namespace enginelibs {

bool RegisterEngineLibraries() {
    const bool zpk = hllbinder::SetBuiltinDispatcher("ZPKFactory", &zpkfactory::DispatchZPKFactory);
    const bool cg = hllbinder::SetBuiltinDispatcher("CGManager", &cgmanager::DispatchCGManager);
    const bool ex = hllbinder::SetBuiltinDispatcher("MainEXFile", &mainexfile::Dispatch);
    const bool exWriter = hllbinder::SetBuiltinDispatcher("EXWriter", &exwriter::Dispatch);
    const bool sprite = hllbinder::SetBuiltinDispatcher("QuabbitSpriteEngine", &quabbit::HLLDispatch);
    return zpk && cg && ex && exWriter && sprite;
}

}  // namespace enginelibs
