#include "plovengine/resource/extextreload.h"

#include "plovengine/model/motiondata.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

IEXTreeReader* Install(CResourceManager& manager, const std::string& name, const std::string& text) {
    CArchiveEXInstaller* installer = manager.GetEXInstaller();
    return installer ? installer->InstallText(name, text) : nullptr;
}

}  // namespace

bool ApplyModelEXText(CResourceManager& manager, const std::string& model, const std::string& text) {
    IEXTreeReader* tree = Install(manager, model, text);
    if (!tree) return false;
    const common::CInterfacePtr<CPolyData> loaded = manager.GetPolyDataCache().Find(model);
    if (!loaded.Get()) return false;
    loaded->ReapplyEXData(tree);
    return true;
}

bool ApplyMotionEXText(CResourceManager& manager, const std::string& model, const std::string& motion,
                       const std::string& text) {
    IEXTreeReader* tree = Install(manager, model, text);
    if (!tree) return false;
    const common::CInterfacePtr<CMotionData> loaded = manager.GetMotionCache().Find(model + "/" + motion);
    return loaded.Get() && loaded->ReloadExtraData(tree);
}

}  // namespace plovengine
