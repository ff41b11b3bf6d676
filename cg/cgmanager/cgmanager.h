// The CG manager: turns a CG name into a 32-bit surface.
//
// A name is looked up, first hit wins, in
//   1. the cache (exact byte names, 64 MiB of surfaces, least recently used out first);
//   2. in debug mode, the first debug CG folder "<game>\DebugData\01_First\CG" (plain images);
//   3. the CG archive, where difference (DCF), cropped (PCF) and cut (CCR) containers are built
//      from their base CGs through this same lookup;
//   4. in debug mode, the last debug CG folder "<game>\DebugData\02_Last\CG" (plain images).
// Debug folders match bare file names without extension, case kept; outside debug mode neither
// folder is used. A name starting with "<save>" is the rest of the name in the save folder
// ("<user data root>\<SaveFolder>\"), is never cached and is never taken for a container.
//
// Sizes and information come from the first 200 / 1024 bytes without decoding. A JPEG is sized
// by scanning its file for the frame header, so a JPEG that lies only in the archive has no
// size (GetCGSize false): games may rely on that.
//
// LoadCG may run on the main thread and on the manager's job thread at once; Init, LoadCGAsync
// and the destructor belong to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/zpk.h"
#include "archive/zpkfile.h"
#include "cg/cgmanager/cgcache.h"
#include "cg/cgmanager/cginfo.h"
#include "cg/cgmanager/debugcgfolder.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/jobthread.h"

namespace cgmanager {

struct SDCFFile;

inline constexpr char kSavePrefix[] = "<save>";
// A name of the save folder's files ("<save>" and the file's name).
bool IsSaveName(const std::string& name);
// A picture file of the save folder ("<save>" names) is at most the rows of the largest picture
// the decoders make and a 64th more for its format's own bytes; a larger one is not read.
inline constexpr uint32_t kMaxSaveFileBytes =
    static_cast<uint32_t>(decodecg::kMaxSurfaceBytes + (decodecg::kMaxSurfaceBytes >> 6));
inline constexpr uint32_t kSizeHeadBytes = 200;
inline constexpr uint32_t kInfoHeadBytes = 1024;
// Containers built inside one another on one thread; deeper chains (and any chain that comes
// back to a name being built) fail instead of recursing.
inline constexpr int32_t kMaxContainerDepth = 32;
// Pixels a chain of difference CGs decodes, every level's picture and its base's counted (a
// level is composed onto its base once the base is built, so only the base and one level are
// held at a time). Eight pictures of the largest decodable size, or 32 of 3840 x 2160. A longer
// chain is refused before anything of it is decoded, with a trace line naming it.
inline constexpr int64_t kMaxDCFChainPixels = int64_t{1} << 28;
// Archive entry heads kept after their first read: a screen full of parts asks for the same few
// CGs' sizes and margins again and again, and each read opened the archive file. Past this many
// names the memo starts over.
inline constexpr size_t kArchiveHeadMemoNames = 4096;

class CCGManager {
public:
    CCGManager();
    // Stops the job thread (a running load completes) and drops the queued loads.
    ~CCGManager();
    CCGManager(const CCGManager&) = delete;
    CCGManager& operator=(const CCGManager&) = delete;

    // Resets the manager (job thread stopped, queued loads dropped: their placeholders stay
    // empty; cache, decoder and archive released), then takes the decoder registry's decoder
    // (none: false, no message), the archive (empty: the error "CGZPKファイルの読み込みに失敗
    // しました" and no archive step from then on) and the debug mode, which enables the two
    // debug CG folders and indexes them now. The save folder comes from the main system's
    // IVormexPath and start-up ini; empty without them ("<save>" names then find nothing).
    bool Init(const common::CInterfacePtr<IZPKFile>& archive, bool debugMode);

    // The surface, cached; empty when not found or not decodable (running out of memory
    // included), or before Init. A picture that does not decode is told to the author once per
    // name with the decoder's reason ("cg: NAME cannot be shown: a CMYK JPEG, ...").
    common::CInterfacePtr<ISurface> LoadCG(const std::string& name);
    // A placeholder surface at once (cgmanager::CThreadSurface) whose CG the job thread loads;
    // empty before Init or when the job thread cannot start.
    common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name);
    // Debug folders and archive only (not the cache).
    bool Exists(const std::string& name);
    // A plain image's size through the decoder's header query (both outputs 0 when it fails) or
    // the JPEG frame scan; a container's shown size (outputs written only on success).
    bool GetCGSize(const std::string& name, int32_t* width, int32_t* height);
    common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name);
    // The stamp of a "<save>" name's file, which changes whenever the file is written again
    // (such pictures are read each time they are shown, and a part showing one reads it again
    // when it changed). False for other names and for a file that is not there.
    bool GetSaveFileStamp(const std::string& name, filesystem::SFileStamp& stamp) const;

    // Container builds from a whole archive entry; bases come through LoadCG and GetCGInfo (a
    // base that has no information without decoding, a JPEG of the archive, takes it from its
    // surface). Empty on any fault, which is told to the author with its reason under the name
    // being built. A DCF builds its base first and decodes its own picture after, so a chain of
    // them holds its base and one level at a time.
    common::CInterfacePtr<ISurface> LoadDCF(IMemory* entry);
    common::CInterfacePtr<ISurface> LoadPCF(IMemory* entry);
    common::CInterfacePtr<ISurface> LoadCCR(IMemory* entry);

    bool IsDebugMode() const { return m_debugMode; }
    const std::string& GetSaveFolderPath() const { return m_saveFolderPath; }
    // Null before Init.
    CCGCache* GetCache() { return m_cache.get(); }
    const CDebugCGFolder& GetFirstDebugFolder() const { return m_firstFolder; }
    const CDebugCGFolder& GetLastDebugFolder() const { return m_lastFolder; }
    // The background loader, for callers that wait for their loads (WaitIdle).
    thread::CJobThread& GetJobThread() { return m_jobThread; }

private:
    enum class ESource { None, SaveFile, FirstFolder, Archive, LastFolder };
    struct SHead {
        std::vector<uint8_t> bytes;
        ESource source = ESource::None;
        std::string path;  // the file, for every source but the archive
    };

    void Reset();
    common::CInterfacePtr<ISurface> LoadCGOrThrow(const std::string& name);
    std::string SavePath(const std::string& name) const;
    // `name` is the picture's, for the author's message when it is too large to decode.
    common::CInterfacePtr<ISurface> Decode(const uint8_t* data, int64_t size, const std::string& name);
    common::CInterfacePtr<ISurface> DecodeFile(const std::string& path, const std::string& name);
    // True when it told the author (a readable header past the picture bounds).
    static bool TellUndecodableSize(IDecodeCG2* decoder, const uint8_t* data, int32_t size, const std::string& name);
    // A base's information for a build: GetCGInfo, else (a plain picture without a readable size)
    // the size of its decoded surface.
    common::CInterfacePtr<ICGInfo> BaseInfo(const std::string& baseName, ISurface* base);
    static void TellLargePicture(const std::string& name, int32_t width, int32_t height);
    common::CInterfacePtr<ISurface> LoadFromArchive(const std::string& name);
    bool ReadHead(const std::string& name, uint32_t n, SHead& head);
    bool ReadArchiveHead(const std::string& name, uint32_t n, std::vector<uint8_t>& bytes);
    bool PlainSize(const SHead& head, int32_t* width, int32_t* height);
    // The pixels the DCF chain from `file` down to its first base that is no DCF would decode,
    // from the information of each level (no picture is decoded); false past kMaxDCFChainPixels.
    bool DCFChainWithinBound(const SDCFFile& file);
    // The archive's generation now, after dropping what was kept from it when a re-open changed
    // its table since. What a caller reads under one generation is kept only if it still holds.
    uint64_t ArchiveGeneration();
    bool StillGeneration(uint64_t generation) const { return !m_zpk || m_zpk->GetGeneration() == generation; }

    std::string m_saveFolderPath;
    int64_t m_cacheLimit = kCGCacheLimit;
    bool m_debugMode = false;
    thread::CJobThread m_jobThread;
    common::CInterfacePtr<IZPKFile> m_archive;
    // m_archive when it is our own archive object, whose generation tells a rewritten file.
    const zpkfactory::CZPKFile* m_zpk = nullptr;
    std::atomic<uint64_t> m_seenGeneration{0};
    common::CInterfacePtr<IDecodeCG2> m_decoder;
    std::unique_ptr<CCGCache> m_cache;
    CDebugCGFolder m_firstFolder;
    CDebugCGFolder m_lastFolder;
    // The first kInfoHeadBytes of archive entries by name, kept until the next Init or until the
    // archive file is rewritten and opened again (its generation moves: then the cache goes too).
    // Shared by the main thread and the job thread.
    struct SArchiveHead {
        std::vector<uint8_t> bytes;
        // The read that gave them, so the head answers reads of up to this many bytes: fewer
        // than kInfoHeadBytes when the entry runs past the end of a cut archive.
        uint32_t asked = 0;
    };
    thread::CCriticalSection m_headSection;
    std::unordered_map<std::string, SArchiveHead> m_archiveHeads;
    // The information made from those heads, under the same lock and dropped with them: it does
    // not change while the archive is open, and a screen of parts showing one CG asks for it once
    // a part. Callers share the objects (they never change).
    std::unordered_map<std::string, common::CInterfacePtr<ICGInfo>> m_archiveInfos;
};

// The JPEG frame scan over a whole file: marker by marker to the first start-of-frame, whose
// height and width it reads. False for anything else.
bool ScanJPEGSize(const std::string& path, int32_t* width, int32_t* height);

// ---- The one manager of the process --------------------------------------------------------

// Destroys any earlier manager and makes a new one (component start-up); always true.
bool CreateCGManager();
// Teardown.
void DestroyCGManager();
// Null before CreateCGManager and after DestroyCGManager.
CCGManager* GetCGManager();

// Forwarders to the one manager; empty / 0 without one. A null name finds nothing.
common::CInterfacePtr<ISurface> LoadCG(const std::string& name);
common::CInterfacePtr<ISurface> LoadCG(const char* name);
common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name);
common::CInterfacePtr<ISurface> LoadCGAsync(const char* name);
common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name);
common::CInterfacePtr<ICGInfo> GetCGInfo(const char* name);
// GetCGSize's width or height, 0 when it is not known.
int32_t GetCGWidth(const std::string& name);
int32_t GetCGWidth(const char* name);
int32_t GetCGHeight(const std::string& name);
int32_t GetCGHeight(const char* name);

}  // namespace cgmanager
