#include "libraries/enginelibs/enginelibs.h"

#include "archive/zpkfactorylib.h"
#include "cg/cgmanager/cgmanagerlib.h"
#include "libraries/binding/binding.h"

namespace enginelibs {

bool RegisterEngineLibraries() {
    const bool zpk = hllbinder::SetBuiltinDispatcher("ZPKFactory", &zpkfactory::DispatchZPKFactory);
    const bool cg = hllbinder::SetBuiltinDispatcher("CGManager", &cgmanager::DispatchCGManager);
    return zpk && cg;
}

}  // namespace enginelibs
