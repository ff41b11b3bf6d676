/*
 * Turns picture names into surfaces, or into a size and information read from a picture's first
 * bytes. A load runs from LoadCG through the cache, debug folders and archive; a container found
 * in the archive calls LoadCG again for its base, so building is recursive and a per-thread stack
 * of names bounds it. The questions go through ReadHead, which looks in the same places in the
 * same order but leaves the surface cache out. What was kept from the archive is tied to a
 * generation number: every reader takes the number first and keeps its result only if the number
 * still holds. Init has to succeed before loads give anything, and the job thread has to be
 * stopped before the members a load uses are released.
 */
#include "cg/cgmanager/cgmanager.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <set>

#include "cg/cgmanager/cgcontainer.h"
#include "cg/cgmanager/threadsurface.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/workerthread.h"

namespace cgmanager {
namespace {

// "CGZPKファイルの読み込みに失敗しました" in cp932.
constexpr char kNoArchiveMessage[] =
    "CGZPK\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8"
    "\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// The array's size counts its closing zero, so the six characters of the prefix need the
// subtraction: 7 - 1 = 6.
constexpr size_t kSavePrefixLength = sizeof(kSavePrefix) - 1;

// Names of the containers this thread is building, outermost first: a base that comes back to
// one of them would recurse without end.
thread_local std::vector<std::string> t_building;

// Holds a name on this thread's build stack for as long as a container is being built. If A is
// based on B and B on A, the stack is {A, B} when A comes up again: the third guard does not
// enter, that load gives nothing, and B and then A fail in turn. The destructor also runs when an
// allocation failure unwinds the build, so the stack stays balanced.
class CBuildGuard {
public:
    explicit CBuildGuard(const std::string& name) {
        // With 32 names already on the stack, a 33rd nested container is refused.
        if (static_cast<int32_t>(t_building.size()) >= kMaxContainerDepth) return;
        if (std::find(t_building.begin(), t_building.end(), name) != t_building.end()) return;
        t_building.push_back(name);
        m_entered = true;
    }
    ~CBuildGuard() {
        // A guard that was refused pushed nothing; popping here regardless would remove the name
        // of an outer build that is still running.
        if (m_entered) t_building.pop_back();
    }
    CBuildGuard(const CBuildGuard&) = delete;
    CBuildGuard& operator=(const CBuildGuard&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// The container being built, for messages.
std::string BuildingName() { return t_building.empty() ? std::string("(entry)") : t_building.back(); }

// Each picture's size, and why it is not shown, is told once per run.
bool FirstTellOf(const std::string& name) {
    // Both statics are shared by every thread, as the main thread and the job thread can report at
    // the same time. The set only grows, so a name told once stays told across a new Init.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard guard(lock);
    return told.insert(name).second;
}

// A picture that does not show: the part's own line names it, this one says why. A container
// that fails to build says so under its own name (its base, when that is the fault, under the
// base's).
void TellNotShown(const std::string& name, const std::string& why) {
    // The added line break makes a key distinct from the bare name the size messages use, so
    // having told a picture's size does not silence a later reason for not showing it.
    if (!FirstTellOf(name + "\n")) return;
    mainsystem::TellAuthor("cg: " + name + " cannot be shown: " + (why.empty() ? "damaged or cut short" : why));
}

// The first min(n, file size) bytes; false for a missing or empty file.
bool ReadFileHead(const std::string& path, uint32_t n, std::vector<uint8_t>& out) {
    filesystem::CFile file;
    if (!file.Open(path)) return false;
    const uint32_t count = std::min(n, file.GetSize());
    if (count == 0) return false;
    std::vector<uint8_t> bytes(count);
    if (!file.Read(bytes.data(), count)) return false;
    // The caller's buffer changes only after the whole read succeeded; on each failure above it
    // keeps what it held.
    out.swap(bytes);
    return true;
}

std::string DebugCGRoot(bool first) {
    filesystem::CFilePath path;
    if (first)
        path.SetDebugFirstFolder();
    else
        path.SetDebugLastFolder();
    path.AddBackslash();
    path += "CG";
    return path.GetPath();
}

// An empty result is a valid state: SavePath then returns an empty path, and callers treat that as
// a file that is not there.
std::string FindSaveFolderPath() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return {};
    auto* paths = static_cast<IVormexPath*>(mainSystem->QueryInterface(&iid::IVormexPath));
    auto* ini = static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni));
    if (!paths || !ini) return {};
    const char* root = paths->GetUserFolder();
    const char* folder = ini->GetSaveFolder();
    // The root already ends in a backslash; one separator is enough.
    return common::AddBackslash(root ? root : "") + (folder ? folder : "") + "\\";
}

// The high byte comes first, as JPEG stores its numbers: 0x07 0x80 gives 0x0780, which is 1920.
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// C4, C8 and CC lie within the range but are left out: in JPEG they are Huffman tables, a reserved
// marker and arithmetic coding conditions, with no picture size to read.
bool IsStartOfFrame(uint8_t marker) {
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
           (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
}

}  // namespace

// A name shorter than the prefix compares unequal, so it needs no length check. The bare prefix
// with nothing after it counts as a save name.
bool IsSaveName(const std::string& name) { return name.compare(0, kSavePrefixLength, kSavePrefix) == 0; }

// ---- Life cycle -----------------------------------------------------------------------------

CCGManager::CCGManager() = default;

CCGManager::~CCGManager() {
    // Before any member goes: a running load still uses them.
    m_jobThread.Stop();
    m_jobThread.Clear();
}

// Returns the manager to its state before Init. The job thread stops first because a running load
// still uses the cache, decoder and archive released below.
void CCGManager::Reset() {
    m_jobThread.Stop();
    m_jobThread.Clear();
    m_cache.reset();
    m_decoder.Reset();
    m_archive.Reset();
    // This pointer does not own its object; m_archive keeps it alive, so the two are dropped
    // together.
    m_zpk = nullptr;
    {
        thread::CCriticalLock lock(m_headSection);
        m_archiveHeads.clear();
        m_archiveInfos.clear();
    }
    m_firstFolder.Clear();
    m_lastFolder.Clear();
    m_saveFolderPath.clear();
    m_debugMode = false;
}

// A missing decoder fails after the Reset, leaving no cache, which is what makes later loads
// return empty. A missing archive only shows the error: the debug and save folders still work and
// the result is true.
bool CCGManager::Init(const common::CInterfacePtr<IZPKFile>& archive, bool debugMode) {
    Reset();
    m_decoder = decodecg::GetDecodeCG();
    if (m_decoder.IsNull()) return false;
    m_debugMode = debugMode;
    m_archive = archive;
    if (m_archive.IsNull()) usernotice::Error(kNoArchiveMessage);
    // Null for a missing archive and for any other implementation of the interface. The generation
    // then reads as 0 and StillGeneration holds, so what is kept stays until the next Reset.
    m_zpk = dynamic_cast<const zpkfactory::CZPKFile*>(m_archive.Get());
    // Records the starting generation while nothing is kept yet, so the first lookup does not take
    // the archive's present number for a change.
    m_seenGeneration.store(m_zpk ? m_zpk->GetGeneration() : 0, std::memory_order_relaxed);
    m_cache = std::make_unique<CCGCache>(m_cacheLimit);
    m_firstFolder.Build(DebugCGRoot(true), debugMode);
    m_lastFolder.Build(DebugCGRoot(false), debugMode);
    m_saveFolderPath = FindSaveFolderPath();
    return true;
}

// ---- Loading --------------------------------------------------------------------------------

std::string CCGManager::SavePath(const std::string& name) const {
    if (m_saveFolderPath.empty()) return {};
    // Callers must have checked IsSaveName: substr throws when the name is shorter than the
    // prefix. "<save>a.bmp" becomes the save folder's path followed by "a.bmp".
    return m_saveFolderPath + name.substr(kSavePrefixLength);
}

// The decoder takes a 32-bit size, so the 64-bit one is checked before it is narrowed. A failed
// decode gives one message: the size limit when the header shows that as the cause, otherwise the
// decoder's last reason.
common::CInterfacePtr<ISurface> CCGManager::Decode(const uint8_t* data, int64_t size, const std::string& name) {
    if (!data || size <= 0 || size > std::numeric_limits<int32_t>::max()) return {};
    common::CInterfacePtr<IDecodeCG2> decoder(m_decoder);
    if (decoder.IsNull()) return {};
    ICGSurface* surface = decoder->Decode(data, static_cast<int32_t>(size));
    if (!surface && !TellUndecodableSize(decoder.Get(), data, static_cast<int32_t>(size), name))
        TellNotShown(name, decodecg::LastRefusal());
    return common::CInterfacePtr<ISurface>(surface);
}

namespace {

std::string PictureSize(int32_t width, int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " px";
}

}  // namespace

bool CCGManager::TellUndecodableSize(IDecodeCG2* decoder, const uint8_t* data, int32_t size, const std::string& name) {
    int32_t width = 0, height = 0;
    if (!decoder->GetSize(data, size, &width, &height) || decodecg::IsDecodableSize(width, height)) return false;
    // Still true when the size was told before: false would make Decode go on to report a second,
    // general reason for the same picture.
    if (!FirstTellOf(name)) return true;
    // A readable header of a picture too large to decode: a size limit, not damage.
    mainsystem::TellAuthor("cg: " + name + " is " + PictureSize(width, height) +
                           ", past the largest picture the runner decodes (" +
                           std::to_string(decodecg::kMaxPictureSide) + " px a side and " +
                           std::to_string(decodecg::kMaxSurfaceBytes >> 20) +
                           " MiB of pixels: 5792 x 5792 at most); keep pictures within " +
                           PictureSize(decodecg::kLargestTexture, decodecg::kLargestTexture) + ", the largest texture");
    return true;
}

void CCGManager::TellLargePicture(const std::string& name, int32_t width, int32_t height) {
    // The name is marked as told only when a side is past the limit, because the size test comes
    // first. This only gives notice; the caller goes on to return the surface.
    if ((width <= decodecg::kLargestTexture && height <= decodecg::kLargestTexture) || !FirstTellOf(name)) return;
    mainsystem::TellAuthor("cg: " + name + " is " + PictureSize(width, height) + ", past " +
                           PictureSize(decodecg::kLargestTexture, decodecg::kLargestTexture) +
                           ", the largest texture: it is drawn, and the player is warned");
}

common::CInterfacePtr<ISurface> CCGManager::DecodeFile(const std::string& path, const std::string& name) {
    common::CInterfacePtr<IMemory> bytes = filesystem::ReadWholeFileToMemory(path);
    if (bytes.IsNull()) return {};
    return Decode(bytes->GetData(), bytes->GetSize(), name);
}

// Bases are loaded through here too, so running out of memory in a nested build ends at that base:
// it comes back empty and the outer container fails as it does for any base that cannot be shown.
// Other exceptions pass through.
common::CInterfacePtr<ISurface> CCGManager::LoadCG(const std::string& name) {
    try {
        return LoadCGOrThrow(name);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("cg: " + name + ": out of memory while loading");
        return {};
    }
}

common::CInterfacePtr<ISurface> CCGManager::LoadCGOrThrow(const std::string& name) {
    if (!m_cache || m_decoder.IsNull()) return {};
    if (IsSaveName(name)) {
        const std::string path = SavePath(name);
        if (path.empty()) return {};
        // The size is asked before the file is read, so an oversized file never gets a buffer.
        if (filesystem::GetFileSizeByName(path) > kMaxSaveFileBytes) {
            common::TraceOutputLine("cg: " + name + " not read: larger than " + std::to_string(kMaxSaveFileBytes) +
                                    " bytes");
            return {};
        }
        return DecodeFile(path, name);
    }
    // Has to come before the cache lookup: it empties the cache when the archive was reopened, so
    // a surface from the old table is not found below. The number is compared again before the
    // result is kept.
    const uint64_t generation = ArchiveGeneration();
    if (common::CInterfacePtr<ISurface> hit = m_cache->Find(name); hit.IsValid()) return hit;

    common::CInterfacePtr<ISurface> surface;
    std::string path;
    // Each step runs while there is still no surface, so a debug file that is listed but does not
    // decode falls through to the archive, and an archive entry that fails falls through to the
    // last folder.
    if (m_firstFolder.Find(name, path)) surface = DecodeFile(path, name);
    if (surface.IsNull()) surface = LoadFromArchive(name);
    if (surface.IsNull() && m_lastFolder.Find(name, path)) surface = DecodeFile(path, name);
    if (surface.IsNull()) return {};
    TellLargePicture(name, surface->GetWidth(), surface->GetHeight());
    // Decoded from a table replaced meanwhile: handed out, not kept. Checked under the lock a
    // drop takes, so a drop either comes first (and this is not kept) or removes it.
    thread::CCriticalLock lock(m_headSection);
    if (!StillGeneration(generation)) return surface;
    return m_cache->Insert(name, surface.Get());
}

// Compares without the lock first, as nearly every call finds nothing changed. When the number
// moved, everything derived from the old table goes under one lock: heads, information and
// surfaces.
uint64_t CCGManager::ArchiveGeneration() {
    if (!m_zpk) return 0;
    const uint64_t now = m_zpk->GetGeneration();
    if (now == m_seenGeneration.load(std::memory_order_acquire)) return now;
    thread::CCriticalLock lock(m_headSection);
    // Read again under the lock because another thread may have done the clearing while this one
    // waited. If both saw 3 turn into 4, the first clears and stores 4; the second finds them
    // equal and leaves alone whatever has been kept since.
    const uint64_t latest = m_zpk->GetGeneration();
    if (latest != m_seenGeneration.load(std::memory_order_relaxed)) {
        m_archiveHeads.clear();
        m_archiveInfos.clear();
        if (m_cache) m_cache->Clear();
        // Stored after the clearing: a thread that sees the new number on the unlocked path must
        // not still find old entries.
        m_seenGeneration.store(latest, std::memory_order_release);
    }
    return latest;
}

common::CInterfacePtr<ISurface> CCGManager::LoadFromArchive(const std::string& name) {
    common::CInterfacePtr<IZPKFile> archive(m_archive);
    if (archive.IsNull() || !archive->Exists(name.c_str())) return {};
    common::CInterfacePtr<IMemory> entry(archive->Load(name.c_str()));
    if (entry.IsNull()) return {};
    const uint8_t* data = entry->GetData();
    const int32_t size = entry->GetSize();
    const int32_t kind = DetectContainer(data, size);
    // A plain picture has no base and cannot recurse, so it needs no place on the build stack.
    if (kind == kCGKindPlain) return Decode(data, size, name);

    // Stays in scope until the builder returns, which is how BuildingName gives the builders this
    // entry's name for their messages.
    CBuildGuard guard(name);
    if (!guard.Entered()) return {};
    switch (kind) {
    case kCGKindDCF: return LoadDCF(entry.Get());
    case kCGKindPCF: return LoadPCF(entry.Get());
    case kCGKindCCR: return LoadCCR(entry.Get());
    default: return {};
    }
}

common::CInterfacePtr<ICGInfo> CCGManager::BaseInfo(const std::string& baseName, ISurface* base) {
    common::CInterfacePtr<ICGInfo> info = GetCGInfo(baseName);
    if (info.IsValid() || !base) return info;
    // A picture whose size cannot be read without decoding it (a JPEG of the archive): it is
    // plain, as every container has its information in its head, and decoded it tells its size.
    auto* plain = new CCGInfo();
    plain->SetSize(base->GetWidth(), base->GetHeight(), 32);
    plain->SetBaseName(baseName);
    return common::CInterfacePtr<ICGInfo>(plain);
}

namespace {

// Why a container's base is not there to build on.
std::string MissingBase(const char* kind, const std::string& baseName, bool exists) {
    return std::string(kind) + " whose base \"" + baseName + "\" " +
           (exists ? "cannot be shown (its own line says why)" : "is not in the archive or a debug CG folder");
}

}  // namespace

// Parses the entry, bounds the whole chain, builds the base, then decodes this level's picture and
// merges it with the base under the mask. The merged surface is the one returned.
common::CInterfacePtr<ISurface> CCGManager::LoadDCF(IMemory* entry) {
    if (!entry) return {};
    const std::string name = BuildingName();
    SDCFFile file;
    std::string why;
    if (!ParseDCF(entry->GetData(), entry->GetSize(), file, &why)) {
        TellNotShown(name, "a difference CG (DCF) whose " + why);
        return {};
    }
    // Has to precede loading the base, since that load starts decoding the rest of the chain. The
    // check writes its own trace line.
    if (!DCFChainWithinBound(file)) return {};
    // The base first: when it is a difference CG too, its own base and picture are gone (or
    // only cached) by the time this level's picture is decoded.
    common::CInterfacePtr<ISurface> base = LoadCG(file.baseName);
    if (base.IsNull()) {
        TellNotShown(name, MissingBase("a difference CG", file.baseName, Exists(file.baseName)));
        return {};
    }
    common::CInterfacePtr<ICGInfo> baseInfo = BaseInfo(file.baseName, base.Get());
    common::CInterfacePtr<ISurface> result = Decode(file.image, file.imageSize, name);
    // No message here: Decode has already reported the reason under this name.
    if (result.IsNull()) return {};
    if (!MergeDCF(result.Get(), base.Get(), baseInfo.Get(), file.mask, &why)) {
        TellNotShown(name, "a difference CG on \"" + file.baseName + "\": " + why);
        return {};
    }
    return result;
}

// Adds up this level's canvas and those of its bases from their information alone. With canvases
// of 5792 x 5792, or 33547264 pixels, eight levels make 268378112 and pass the bound of 268435456;
// a ninth makes 301925376 and is refused.
bool CCGManager::DCFChainWithinBound(const SDCFFile& file) {
    // Multiplies in 64 bits so large sides do not overflow, and counts a negative side as 0 so a
    // damaged header cannot lower the sum.
    const auto canvas = [](int64_t w, int64_t h) { return std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0); };
    int64_t pixels = canvas(file.width, file.height);
    std::string base = file.baseName;
    // As deep as the builder goes; a cycle is counted round until then and fails to build anyway.
    for (int32_t level = 1; pixels <= kMaxDCFChainPixels && level <= kMaxContainerDepth; ++level) {
        common::CInterfacePtr<ICGInfo> info = GetCGInfo(base);
        // A base without information, such as a JPEG in the archive or a missing name, ends the
        // count without being refused here; loading it decides what happens.
        if (info.IsNull()) break;
        pixels += canvas(info->GetWidth(), info->GetHeight());
        // The first base of another kind ends the chain, after its own pixels were added above.
        if (info->GetKind() != kCGKindDCF) break;
        base = info->GetBaseName();
    }
    if (pixels <= kMaxDCFChainPixels) return true;
    const std::string name = BuildingName();
    common::TraceOutputLine("cg: " + name + ": its chain of difference CGs decodes more than " +
                            std::to_string(kMaxDCFChainPixels) + " pixels: not built");
    return false;
}

// A cropped picture has no base: the stored image is decoded and returned as it is, with nothing
// composed around it.
common::CInterfacePtr<ISurface> CCGManager::LoadPCF(IMemory* entry) {
    if (!entry) return {};
    SPCFFile file;
    std::string why;
    if (!ParsePCF(entry->GetData(), entry->GetSize(), file, &why)) {
        TellNotShown(BuildingName(), "a cropped CG (PCF) whose " + why);
        return {};
    }
    return Decode(file.image, file.imageSize, BuildingName());
}

// Makes a new surface of the cut's size and copies the planned part of the base into it. The base
// comes from LoadCG and may be the cached object other callers hold, so the cut gets a surface of
// its own.
common::CInterfacePtr<ISurface> CCGManager::LoadCCR(IMemory* entry) {
    if (!entry) return {};
    const std::string name = BuildingName();
    SCCRCut cut;
    std::string why;
    if (!ParseCCR(entry->GetData(), entry->GetSize(), cut, &why)) {
        TellNotShown(name, "a cut CG (CCR) whose " + why);
        return {};
    }
    // The cut alone sizes the new surface: held to the bound of a decoded picture, as a few
    // stored bytes could otherwise ask for gigabytes.
    if (!decodecg::IsDecodableSize(cut.width, cut.height)) {
        TellNotShown(name, "a cut CG of " + PictureSize(cut.width, cut.height) +
                               ", past the largest picture the runner decodes");
        return {};
    }
    common::CInterfacePtr<ISurface> base = LoadCG(cut.baseName);
    if (base.IsNull()) {
        TellNotShown(name, MissingBase("a cut CG", cut.baseName, Exists(cut.baseName)));
        return {};
    }
    common::CInterfacePtr<ICGInfo> baseInfo = BaseInfo(cut.baseName, base.Get());

    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (factory.IsNull()) return {};
    ISurface* made = nullptr;
    // The new surface gets the same planes as the base. With neither plane, made stays null and
    // the build ends in the message below.
    const bool colour = base->HasColour(), alpha = base->HasAlpha();
    if (colour && alpha)
        made = factory->CreateSurface(cut.width, cut.height, 32);
    else if (colour)
        made = factory->CreateColourSurface(cut.width, cut.height, 32);
    else if (alpha)
        made = factory->CreateAlphaSurface(cut.width, cut.height);
    common::CInterfacePtr<ISurface> result(made);
    if (result.IsNull()) {
        TellNotShown(name, "a cut CG whose base \"" + cut.baseName + "\" has neither colour nor alpha");
        return {};
    }

    const SCopyRect copy = PlanCCRCopy(cut, baseInfo.Get(), base->GetWidth(), base->GetHeight());
    // A plan without area copies nothing, and the new surface is returned as the factory made it;
    // this does not count as a failure.
    if (copy.width > 0 && copy.height > 0) {
        common::CInterfacePtr<IGraph> graph = graph::GetGraph();
        if (graph.IsValid())
            graph->CopyRect(result.Get(), copy.dx, copy.dy, base.Get(), copy.sx, copy.sy, copy.width, copy.height);
    }
    return result;
}

common::CInterfacePtr<ISurface> CCGManager::LoadCGAsync(const std::string& name) {
    if (!m_cache || m_decoder.IsNull()) return {};
    // The thread starts with the first asynchronous load, and again with the first one after a
    // Reset, which stops it.
    if (!m_jobThread.IsRunning() && !m_jobThread.Start()) return {};
    // The placeholder is given this manager's plain address for its later load, so the manager has
    // to outlive the jobs it queued; its destructor stops the thread and drops the queue.
    common::CInterfacePtr<CThreadSurface> placeholder(new CThreadSurface(this, name));
    m_jobThread.Push(new thread::CLockedWorkerThread<CThreadSurface, bool>(placeholder, &CThreadSurface::Load));
    // Detach passes this function's reference on to the returned pointer instead of releasing it.
    return common::CInterfacePtr<ISurface>(placeholder.Detach());
}

// ---- Questions without decoding -------------------------------------------------------------

bool CCGManager::Exists(const std::string& name) {
    if (IsSaveName(name)) {
        // Opening refuses folders: an open file is a plain file that exists.
        const std::string path = SavePath(name);
        filesystem::CFile file;
        return !path.empty() && file.Open(path);
    }
    std::string path;
    // True means listed, not decodable: a damaged entry exists too, which MissingBase relies on to
    // choose its wording.
    if (m_firstFolder.Find(name, path)) return true;
    common::CInterfacePtr<IZPKFile> archive(m_archive);
    if (archive.IsValid() && archive->Exists(name.c_str())) return true;
    return m_lastFolder.Find(name, path);
}

bool CCGManager::GetSaveFileStamp(const std::string& name, filesystem::SFileStamp& stamp) const {
    if (!IsSaveName(name)) return false;
    const std::string path = SavePath(name);
    return !path.empty() && filesystem::GetFileStamp(path, stamp);
}

// Takes the first place whose head can actually be read, so a listed debug file that is empty or
// cannot be opened falls through to the next. The source is recorded with the bytes because
// PlainSize and GetCGInfo act on it.
bool CCGManager::ReadHead(const std::string& name, uint32_t n, SHead& head) {
    head = SHead();
    if (IsSaveName(name)) {
        head.path = SavePath(name);
        head.source = ESource::SaveFile;
        return !head.path.empty() && ReadFileHead(head.path, n, head.bytes);
    }
    if (m_firstFolder.Find(name, head.path) && ReadFileHead(head.path, n, head.bytes)) {
        head.source = ESource::FirstFolder;
        return true;
    }
    if (ReadArchiveHead(name, n, head.bytes)) {
        head.source = ESource::Archive;
        // The first folder may have filled in a path whose file then could not be read; an archive
        // head must not carry it.
        head.path.clear();
        return true;
    }
    if (m_lastFolder.Find(name, head.path) && ReadFileHead(head.path, n, head.bytes)) {
        head.source = ESource::LastFolder;
        return true;
    }
    // Drops a path left by a folder whose file could not be read, so a failed call returns an
    // empty head.
    head = SHead();
    return false;
}

// A request for 200 bytes loads 1024, returns the first 200 and keeps the rest, so a later request
// for 1024 does not touch the archive. Reads longer than the memo's size bypass it.
bool CCGManager::ReadArchiveHead(const std::string& name, uint32_t n, std::vector<uint8_t>& bytes) {
    common::CInterfacePtr<IZPKFile> archive(m_archive);
    if (archive.IsNull()) return false;
    // Every head read asks for at most kInfoHeadBytes; the memo keeps that much, and a shorter
    // read is its prefix, as a read of the entry itself would be.
    const bool memo = n <= kInfoHeadBytes;
    // Taken before the entry is read, so a reopen during the read shows up in the check before
    // keeping.
    const uint64_t generation = ArchiveGeneration();
    if (memo) {
        thread::CCriticalLock lock(m_headSection);
        // The test is on the length asked for, not the length found. A 90-byte entry read with
        // 1024 asked is known whole and answers a request for 200 with its 90 bytes; a head kept
        // with 200 asked cannot answer a request for 1024.
        if (auto found = m_archiveHeads.find(name); found != m_archiveHeads.end() && n <= found->second.asked) {
            const std::vector<uint8_t>& head = found->second.bytes;
            bytes.assign(head.begin(), head.begin() + std::min<size_t>(n, head.size()));
            return true;
        }
    }
    uint32_t asked = memo ? kInfoHeadBytes : n;
    common::CInterfacePtr<IMemory> entry(archive->Load(name.c_str(), asked));
    // An entry that runs past the end of a cut archive may still hold the shorter head asked for,
    // as a read of just that head would find.
    if (entry.IsNull() && n < asked) {
        asked = n;
        entry.Attach(archive->Load(name.c_str(), n));
    }
    // Failures are not kept: a missing or empty entry is looked up in the archive again on each
    // request.
    if (entry.IsNull() || entry->GetSize() <= 0) return false;
    const uint8_t* data = entry->GetData();
    const auto size = static_cast<size_t>(entry->GetSize());
    bytes.assign(data, data + std::min<size_t>(n, size));
    if (memo) {
        thread::CCriticalLock lock(m_headSection);
        // The bytes still answer this request; they are just not kept under a table that has been
        // replaced.
        if (!StillGeneration(generation)) return true;
        if (m_archiveHeads.size() >= kArchiveHeadMemoNames) m_archiveHeads.clear();
        m_archiveHeads.insert_or_assign(name, SArchiveHead{std::vector<uint8_t>(data, data + size), asked});
    }
    return true;
}

// JPEGs are sized from their file because the segments before the frame header can be longer than
// any head read here. Other types go to the decoder's header query.
bool CCGManager::PlainSize(const SHead& head, int32_t* width, int32_t* height) {
    common::CInterfacePtr<IDecodeCG2> decoder(m_decoder);
    if (decoder.IsNull()) return false;
    int32_t w = 0, h = 0;
    // Callers may pass null for a side they do not need; the locals stand in, so the scan and the
    // decoder get a place to write both.
    if (!width) width = &w;
    if (!height) height = &h;
    const auto size = static_cast<int32_t>(head.bytes.size());
    if (decoder->DetectType(head.bytes.data(), size) == decodecg::kTypeJPEG) {
        // Measured on the file the head came from; an archive entry has none.
        if (head.source == ESource::Archive || head.path.empty()) return false;
        return ScanJPEGSize(head.path, width, height);
    }
    return decoder->GetSize(head.bytes.data(), size, width, height);
}

bool CCGManager::GetCGSize(const std::string& name, int32_t* width, int32_t* height) {
    SHead head;
    if (!ReadHead(name, kSizeHeadBytes, head)) return false;
    const auto size = static_cast<int64_t>(head.bytes.size());
    switch (DetectContainer(head.bytes.data(), size)) {
    case kCGKindDCF: return ReadDCFSize(head.bytes.data(), size, width, height);
    case kCGKindPCF: return ReadPCFSize(head.bytes.data(), size, width, height);
    case kCGKindCCR: return ReadCCRSize(head.bytes.data(), size, width, height);
    default: return PlainSize(head, width, height);
    }
}

// Answers from the memo when the archive gave the information before, otherwise reads a head and
// makes it from that. It decodes no picture, which lets the chain check and BaseInfo call it
// during a build.
common::CInterfacePtr<ICGInfo> CCGManager::GetCGInfo(const std::string& name) {
    // Only a name the first debug folder does not list can come from the archive, whose answer
    // stands until the next Init or a rewrite of the archive.
    std::string path;
    const bool archiveFirst = !IsSaveName(name) && !m_firstFolder.Find(name, path);
    const uint64_t generation = ArchiveGeneration();
    if (archiveFirst) {
        thread::CCriticalLock lock(m_headSection);
        if (const auto kept = m_archiveInfos.find(name); kept != m_archiveInfos.end()) return kept->second;
    }
    SHead head;
    if (!ReadHead(name, kInfoHeadBytes, head)) return {};
    // Called on the spot, so each return inside only ends the making and the result still reaches
    // the step that keeps it.
    const auto made = [&]() -> common::CInterfacePtr<ICGInfo> {
        const auto size = static_cast<int64_t>(head.bytes.size());
        switch (DetectContainer(head.bytes.data(), size)) {
        case kCGKindDCF: return ReadDCFInfo(head.bytes.data(), size);
        case kCGKindPCF: return ReadPCFInfo(head.bytes.data(), size);
        case kCGKindCCR: return ReadCCRInfo(head.bytes.data(), size);
        default: break;
        }
        int32_t width = 0, height = 0;
        if (!PlainSize(head, &width, &height)) return {};
        auto* info = new CCGInfo();
        info->SetSize(width, height, 32);
        // A plain picture carries its own name as its base name.
        info->SetBaseName(name);
        return common::CInterfacePtr<ICGInfo>(info);
    }();
    // The source has to be checked as well: a name missing from the first folder and from the
    // archive may have been answered by the last folder, and that must not be kept as the
    // archive's.
    if (made.IsValid() && archiveFirst && head.source == ESource::Archive) {
        thread::CCriticalLock lock(m_headSection);
        if (!StillGeneration(generation)) return made;
        if (m_archiveInfos.size() >= kArchiveHeadMemoNames) m_archiveInfos.clear();
        // If another thread kept information for this name meanwhile, emplace leaves that in
        // place; this caller still gets its own object.
        m_archiveInfos.emplace(name, made);
    }
    return made;
}

// Walks the segments by their lengths. With FF D8 at 0 the walk moves to 2; FF E0 there with
// length 16 leads to 2 + 2 + 16 = 20; FF C0 at 20 has its sides at 25, where 04 38 07 80 reads as
// height 1080 and width 1920. On failure the outputs are left unwritten, and either may be null.
bool ScanJPEGSize(const std::string& path, int32_t* width, int32_t* height) {
    filesystem::CFile file;
    if (!file.Open(path)) return false;
    const uint64_t size = file.GetSize();
    uint64_t position = 0;
    uint8_t bytes[4];
    while (position < size) {
        if (position + 2 > size || !file.Seek(static_cast<uint32_t>(position)) || !file.Read(bytes, 2)) return false;
        // Each step must land on a marker. Anything else means the file is no JPEG or a length was
        // wrong, and the walk gives up instead of searching on.
        if (bytes[0] != 0xFF) return false;
        const uint8_t marker = bytes[1];
        // The start and end of image markers stand alone with no length after them, so only their
        // two bytes are skipped.
        if (marker == 0xD8 || marker == 0xD9) {
            position += 2;
            continue;
        }
        if (IsStartOfFrame(marker)) {
            // Height and width stand at +5 and +7; both must be in the file.
            if (position + 9 > size || !file.Seek(static_cast<uint32_t>(position + 5)) || !file.Read(bytes, 4))
                return false;
            if (height) *height = BigEndian16(bytes);
            if (width) *width = BigEndian16(bytes + 2);
            return true;
        }
        if (position + 4 > size || !file.Seek(static_cast<uint32_t>(position + 2)) || !file.Read(bytes, 2))
            return false;
        // The stored length counts its own two bytes but not the marker's, hence the 2. Even a
        // length of 0 moves on by two bytes, so the loop always ends.
        const uint64_t next = position + 2 + BigEndian16(bytes);
        if (next >= size) return false;
        position = next;
    }
    return false;
}

// ---- The one manager ------------------------------------------------------------------------

namespace {
std::unique_ptr<CCGManager> g_cgmanagerManager;
}

bool CreateCGManager() {
    // The old manager is destroyed, its job thread stopped, before the new one is constructed;
    // assignment alone would have the two overlap. The new one loads nothing until its Init has
    // been called.
    g_cgmanagerManager.reset();
    g_cgmanagerManager = std::make_unique<CCGManager>();
    return true;
}

void DestroyCGManager() { g_cgmanagerManager.reset(); }

// The caller does not own the result, and the pointer is dead after the next CreateCGManager or
// DestroyCGManager.
CCGManager* GetCGManager() { return g_cgmanagerManager.get(); }

common::CInterfacePtr<ISurface> LoadCG(const std::string& name) {
    return g_cgmanagerManager ? g_cgmanagerManager->LoadCG(name) : common::CInterfacePtr<ISurface>();
}
common::CInterfacePtr<ISurface> LoadCG(const char* name) {
    // Building a std::string from a null pointer is undefined, so null is caught here, as in the
    // other overloads that take a plain pointer.
    return name ? LoadCG(std::string(name)) : common::CInterfacePtr<ISurface>();
}

common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name) {
    return g_cgmanagerManager ? g_cgmanagerManager->LoadCGAsync(name) : common::CInterfacePtr<ISurface>();
}
common::CInterfacePtr<ISurface> LoadCGAsync(const char* name) {
    return name ? LoadCGAsync(std::string(name)) : common::CInterfacePtr<ISurface>();
}

common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name) {
    return g_cgmanagerManager ? g_cgmanagerManager->GetCGInfo(name) : common::CInterfacePtr<ICGInfo>();
}
common::CInterfacePtr<ICGInfo> GetCGInfo(const char* name) {
    return name ? GetCGInfo(std::string(name)) : common::CInterfacePtr<ICGInfo>();
}

int32_t GetCGWidth(const std::string& name) {
    int32_t width = 0, height = 0;
    // Width and height are separate lookups, each reading the picture's head; for archive entries
    // the second is normally served from the head memo.
    if (!g_cgmanagerManager || !g_cgmanagerManager->GetCGSize(name, &width, &height)) return 0;
    return width;
}
int32_t GetCGWidth(const char* name) { return name ? GetCGWidth(std::string(name)) : 0; }

int32_t GetCGHeight(const std::string& name) {
    int32_t width = 0, height = 0;
    if (!g_cgmanagerManager || !g_cgmanagerManager->GetCGSize(name, &width, &height)) return 0;
    return height;
}
int32_t GetCGHeight(const char* name) { return name ? GetCGHeight(std::string(name)) : 0; }

}  // namespace cgmanager
