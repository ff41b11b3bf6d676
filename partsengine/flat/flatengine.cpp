/*
 * Finds a flat by name, parses it and hands out one shared copy. Load sweeps and searches the
 * cache, and on a miss goes through ReadFlat, which tries the first debug folder, the archive and
 * the last debug folder, then looks for a sound effect in the same order. The cache lock covers
 * the map alone. The folders and the archive pointer are set by Initialize and read by loads
 * without that lock, so Initialize must not overlap a running Load.
 */
#include "partsengine/flat/flatengine.h"

#include <limits>
#include <vector>

#include "archive/zpkfactory.h"
#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "platform/files.h"

namespace partsengine {

namespace {

// Not owned: callers use the pointer without a lock, so an engine must be unregistered before it
// is destroyed.
std::atomic<CFlatEngine*> g_flatEngine{nullptr};

std::string DebugFlatFolder(bool first) {
    filesystem::CFilePath path;
    if (first)
        path.SetDebugFirstFolder();
    else
        path.SetDebugLastFolder();
    path.AddBackslash();
    path += "Flat";
    return path.GetPath();
}

bool IsPlainFile(const std::string& path) {
    const platform::files::Kind kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

namespace flatengine {

std::string LoosePath(const std::string& folder, const std::string& key) { return folder + "\\" + key; }

}  // namespace flatengine

}  // namespace

CFlatEngine::~CFlatEngine() { Release(); }

// Each check that can fail comes before the first member is set. After a false return the engine
// is therefore as Release left it: debug mode off and no archive, so Load finds nothing.
bool CFlatEngine::Initialize() {
    Release();
    IZPKFactory* factory = zpkfactory::GetZPKFactory();
    if (!factory) return false;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    auto* debug = static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode));
    std::string stem;
    if (!zpkfactory::GetCodeStem(stem)) return false;

    m_factory.SetInterface(factory);
    m_debugMode = debug && debug->IsDebugMode();
    m_firstFolder = DebugFlatFolder(true);
    m_lastFolder = DebugFlatFolder(false);
    // A code stem of "Game" gives "GameFlat.zpk".
    const std::string archiveName = stem + "Flat.zpk";
    // A file that exists but does not open leaves archive 3 empty (the factory traces why).
    if (factory->Exists(archiveName.c_str())) factory->Open(zpkfactory::kArchiveFlat, archiveName.c_str());
    m_archive.SetInterface(factory->GetFile(zpkfactory::kArchiveFlat));
    return true;
}

void CFlatEngine::Release() {
    // The thread must end before the archive goes, because a job still running may be inside Load
    // and reading from it.
    m_jobThread.Stop();
    m_jobThread.Clear();
    m_archive.Reset();
    m_factory.Reset();
    m_debugMode = false;
    thread::CCriticalLock lock(m_cacheLock);
    m_cache.clear();
}

FlatDataPtr CFlatEngine::Load(const std::string& name) {
    const std::string key = common::RemoveExtension(name);
    {
        // The inner scope ends the lock before the slow read, so loads of other flats are not held
        // up by it.
        thread::CCriticalLock lock(m_cacheLock);
        // A flat stays while anybody but the cache holds it; the first load after its last
        // holder let go drops it.
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            // A count of 1 is the cache's own reference, and nobody can copy the flat out of the
            // map while the lock is held. The sweep runs before the lookup, so even the flat asked
            // for is read again when nobody held it any more.
            if (it->second.use_count() == 1)
                it = m_cache.erase(it);
            else
                ++it;
        }
        if (const auto hit = m_cache.find(key); hit != m_cache.end()) return hit->second;
    }

    // Read outside the lock: two threads may read the same flat, the first to store it wins.
    FlatDataPtr flat = ReadFlat(key);
    // Failures are not remembered: the next Load of the same name searches every source again.
    if (!flat) return {};
    thread::CCriticalLock lock(m_cacheLock);
    // emplace leaves an existing entry alone and returns it. A thread that finishes second drops
    // its own copy, and both callers share the first one.
    return m_cache.emplace(key, std::move(flat)).first->second;
}

std::shared_ptr<CFlatData> CFlatEngine::ReadFlat(const std::string& key) const {
    // Taken once, so that the first and last folder steps of one read agree.
    const bool debug = m_debugMode.load();
    std::shared_ptr<CFlatData> flat;
    // A loose file that is there but does not parse counts as no flat, and the search goes on to
    // the archive.
    if (debug) flat = ReadFlatFile(flatengine::LoosePath(m_firstFolder, key) + ".flat");
    if (!flat) {
        common::CInterfacePtr<IZPKFile> archive(m_archive);
        if (archive.IsValid()) {
            common::CInterfacePtr<IMemory> bytes(archive->Load(key.c_str()));
            if (bytes.IsValid()) flat = ReadFlatBytes(bytes->GetData(), bytes->GetSize());
        }
    }
    if (!flat && debug) flat = ReadFlatFile(flatengine::LoosePath(m_lastFolder, key) + ".flat");
    if (!flat) return {};

    // The search uses the name alone, not the source the flat came from. A loose effect in the
    // first folder thus goes with a flat read from the archive.
    common::CInterfacePtr<IMemory> effect = ReadSoundEffect(key);
    // An effect that exists but is empty fails the whole load.
    if (effect.IsValid() && !flat->AddSoundEffect(effect)) return {};
    return flat;
}

std::shared_ptr<CFlatData> CFlatEngine::ReadFlatFile(const std::string& path) {
    if (!IsPlainFile(path)) return {};
    common::CInterfacePtr<IMemory> bytes = filesystem::ReadWholeFileToMemory(path);
    if (bytes.IsNull()) return {};
    return ReadFlatBytes(bytes->GetData(), bytes->GetSize());
}

std::shared_ptr<CFlatData> CFlatEngine::ReadFlatBytes(const uint8_t* data, int64_t size) {
    auto flat = std::make_shared<CFlatData>();
    // A flat that fails to read is dropped here, so a half-filled one never reaches the cache.
    if (!flat->Read(data, size)) return {};
    return flat;
}

common::CInterfacePtr<IMemory> CFlatEngine::ReadSoundEffectFile(const std::string& path) {
    // With both files present the .wav is taken. If it cannot be read, the .ogg beside it is not
    // tried, but ReadSoundEffect still goes on to its next source.
    for (const char* extension : {".wav", ".ogg"}) {
        const std::string file = path + extension;
        if (!IsPlainFile(file)) continue;
        // A file that exists decides, read or not: an unreadable one counts as missing here.
        return filesystem::ReadWholeFileToMemory(file);
    }
    return {};
}

common::CInterfacePtr<IMemory> CFlatEngine::ReadSoundEffect(const std::string& key) const {
    const bool debug = m_debugMode.load();
    if (debug) {
        if (auto bytes = ReadSoundEffectFile(flatengine::LoosePath(m_firstFolder, key)); bytes.IsValid()) return bytes;
    }
    common::CInterfacePtr<IZPKFile> archive(m_archive);
    if (archive.IsValid()) {
        // The suffix is converted to code page 932 before it is joined to the key, as the source
        // text holds it in another form.
        const std::string entry = key + common::Cp932("／効果音");
        common::CInterfacePtr<IMemory> bytes(archive->Load(entry.c_str()));
        if (bytes.IsValid()) return bytes;
    }
    if (debug) return ReadSoundEffectFile(flatengine::LoosePath(m_lastFolder, key));
    return {};
}

// Tells presence only: nothing is parsed and the cache is not asked, so a true answer does not
// promise that Load succeeds.
bool CFlatEngine::Exists(const std::string& name) {
    if (m_debugMode.load()) {
        const std::string key = common::RemoveExtension(name);
        if (IsPlainFile(flatengine::LoosePath(m_firstFolder, key) + ".flat") ||
            IsPlainFile(flatengine::LoosePath(m_lastFolder, key) + ".flat"))
            return true;
    }
    if (m_factory.IsNull()) return false;
    common::CInterfacePtr<IZPKFile> archive(m_archive);
    return archive.IsValid() && archive->Exists(name.c_str());
}

bool CFlatEngine::PostJob(IWorkerThread* job) {
    if (!job) return false;
    if (!m_jobThread.IsRunning() && !m_jobThread.Start()) {
        // The reference was handed over with the call, so it is given back here too; the caller
        // must not release the job after either result.
        job->Release();
        return false;
    }
    m_jobThread.Push(job);
    return true;
}

size_t CFlatEngine::CacheSize() const {
    thread::CCriticalLock lock(m_cacheLock);
    return m_cache.size();
}

void SetFlatEngine(CFlatEngine* engine) { g_flatEngine.store(engine); }

CFlatEngine* GetFlatEngine() { return g_flatEngine.load(); }

void GetFlatPartSize(const std::string& name, int32_t* width, int32_t* height) {
    CFlatEngine* engine = GetFlatEngine();
    if (!engine) return;
    // This is a full load, not a look at the header. The reference ends with this function, so
    // unless somebody else holds the flat, the next Load sweeps it out of the cache.
    const FlatDataPtr flat = engine->Load(name);
    if (!flat) return;
    if (width) *width = flat->GetPartWidth();
    if (height) *height = flat->GetPartHeight();
}

}  // namespace partsengine
