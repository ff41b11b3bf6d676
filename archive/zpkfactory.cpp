#include "archive/zpkfactory.h"

#include <mutex>
#include <shared_mutex>

#include "archive/zpkfile.h"
#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"

namespace zpkfactory {

namespace {
// Written at start-up and teardown on the main thread; read by every engine afterwards.
common::CInterfacePtr<IZPKFactory> g_factory;
}  // namespace

IZPKFile* CZPKFactory::Slot(int32_t id) {
    {
        std::shared_lock<thread::CSlimRWLock> reading(m_lock);
        if (auto it = m_files.find(id); it != m_files.end() && !it->second.IsNull()) return it->second.Get();
    }
    std::unique_lock<thread::CSlimRWLock> writing(m_lock);
    common::CInterfacePtr<IZPKFile>& slot = m_files[id];
    if (slot.IsNull()) slot.Attach(new CZPKFile());
    // Objects stay in the map until the factory goes, so the pointer outlives the lock.
    return slot.Get();
}

bool CZPKFactory::Exists(const char* name) {
    if (!name) return false;
    return filesystem::FileExists(MakeArchiveName(name));
}

bool CZPKFactory::Open(int32_t id, const char* path) {
    // Every object in the map is a CZPKFile: only Slot makes them.
    auto* file = static_cast<CZPKFile*>(Slot(id));
    return path && file->Open(path);
}

IZPKFile* CZPKFactory::GetFile(int32_t id) { return Slot(id); }

void CreateZPKFactory() {
    g_factory.Reset();
    g_factory.Attach(new CZPKFactory());
}

void DestroyZPKFactory() { g_factory.Reset(); }

IZPKFactory* GetZPKFactory() { return g_factory.Get(); }

bool GetCodeStem(std::string& stem) {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    auto* ini = static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni2));
    if (!ini) return false;
    const char* codeName = ini->GetCodeName();
    stem = common::RemoveExtension(codeName ? codeName : "");
    return true;
}

common::CInterfacePtr<IZPKFile> OpenArchiveFile(int32_t id, const std::string& name) {
    IZPKFactory* factory = GetZPKFactory();
    std::string stem;
    if (!factory || !GetCodeStem(stem)) return {};
    const std::string path = stem + name;
    if (factory->Exists(path.c_str()) && !factory->Open(id, path.c_str())) return {};
    return common::CInterfacePtr<IZPKFile>(factory->GetFile(id), true);
}

}  // namespace zpkfactory
