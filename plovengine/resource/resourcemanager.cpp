#include "plovengine/resource/resourcemanager.h"

#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/values.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "plovengine/resource/filenames.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/zlb.h"

namespace plovengine {

CResourceManager::CResourceManager(common::CInterfacePtr<IZPKFile> archive,
                                   common::CInterfacePtr<ISurfaceFactory> surfaceFactory,
                                   common::CInterfacePtr<IGraph> graph, common::CInterfacePtr<IDecodeCG2> decoder,
                                   bool folderMode)
    : m_folderMode(folderMode),
      m_surfaceFactory(std::move(surfaceFactory)),
      m_graph(std::move(graph)),
      m_decoder(std::move(decoder)),
      m_archive(std::move(archive)) {}

CResourceManager::~CResourceManager() { Reset(); }

bool CResourceManager::Init(const std::string& folderPath) {
    Reset();
    m_folderPath = common::AddBackslash(folderPath);
    m_decompressor = wembly::CreateZlibDecompressor();
    if (m_decompressor.IsNull()) return false;
    m_installer = std::make_unique<CArchiveEXInstaller>(m_archive.Get(), m_folderMode ? m_folderPath : std::string());
    m_folderFiles.clear();
    if (m_folderMode)
        for (const std::string& path : filesystem::ListFilesRecursive(common::RemoveBackslash(m_folderPath)))
            m_folderFiles.insert(MakePathKey(path));
    return true;
}

void CResourceManager::Reset() {
    ClearAll();
    m_installer.reset();
    m_decompressor.Reset();
    m_folderFiles.clear();
}

void CResourceManager::ClearAll() {
    m_meshListCache.Clear();
    m_surfaceCache.Clear();
    m_motionCache.Clear();
    m_polyDataCache.Clear();
    thread::CCriticalLock lock(m_soundLock);
    m_soundMemory.clear();
}

void CResourceManager::ReleaseUnused() {
    m_polyDataCache.ReleaseUnused();
    m_motionCache.ReleaseUnused();
    m_surfaceCache.ReleaseUnused();
    m_meshListCache.ReleaseUnused();
}

// ---- Files ------------------------------------------------------------------------------

bool CResourceManager::IsFolderFile(const std::string& name) const {
    return m_folderMode && m_folderFiles.count(MakePathKey(m_folderPath + name)) != 0;
}

bool CResourceManager::FileExists(const std::string& name) const {
    if (IsFolderFile(name)) return true;
    IZPKFile* archive = m_archive.Get();
    return archive && archive->Exists((name + ".zlb").c_str());
}

common::CInterfacePtr<IMemory> CResourceManager::ReadFolderFile(const std::string& name) const {
    return filesystem::ReadWholeFileToMemory(m_folderPath + name);
}

bool CResourceManager::LoadArchiveEntry(const std::string& entryName, common::CInterfacePtr<IMemory>& out) const {
    IZPKFile* archive = m_archive.Get();
    if (!archive || !archive->Exists(entryName.c_str())) return true;
    out.Attach(archive->Load(entryName.c_str()));
    if (out.IsValid()) return true;
    return ReportError(common::FormatString(common::Cp932("ZPKデータ【 %s 】の取得に失敗しました"), entryName.c_str()));
}

bool CResourceManager::LoadZlbFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const {
    common::CInterfacePtr<IMemory> entry;
    if (!LoadArchiveEntry(name + ".zlb", entry)) return false;
    if (entry.IsNull()) return true;
    return UnpackZlb(entry->GetData(), entry->GetSize(), m_decompressor.Get(), out);
}

bool CResourceManager::LoadFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const {
    if (IsFolderFile(name)) {
        out = ReadFolderFile(name);
        return out.IsValid();
    }
    return LoadZlbFile(name, out);
}

bool CResourceManager::LoadFileData(const std::string& name, CLoadedFileData& out) const {
    if (IsFolderFile(name)) return filesystem::ReadWholeFile(m_folderPath + name, out.Bytes());
    common::CInterfacePtr<IMemory> memory;
    if (!LoadZlbFile(name, memory)) return false;
    out.Memory() = std::move(memory);
    return true;
}

// ---- Model resources --------------------------------------------------------------------

bool CResourceManager::HasMotion(const std::string& model) const {
    if (m_folderMode) {
        for (const std::string& file : filesystem::ListFiles(m_folderPath + model))
            if (common::GetExtensionLower(file) == "mot") return true;
    }
    IZPKFile* archive = m_archive.Get();
    return archive && archive->Exists((common::AddBackslash(model) + "HasMotion").c_str());
}

std::vector<std::string> CResourceManager::ListMotionNames(const std::string& model) const {
    std::vector<std::string> names;
    if (m_folderMode) {
        for (const std::string& file : filesystem::ListFiles(m_folderPath + model))
            if (common::GetExtensionLower(file) == "mot") names.push_back(common::RemoveExtension(file));
    }
    IZPKFile* archive = m_archive.Get();
    if (!archive) return names;
    // Found names are in the archive's key form ("chara\hero\walk.mot" for walk.mot.zlb): the
    // model is compared in that form too, or a name given with capitals would list nothing.
    const std::string modelKey = MakePathKey(model);
    std::lock_guard lock(m_foundListLock);
    const int32_t found = archive->FindPrefix(model.c_str());
    for (int32_t i = 0; i < found; ++i) {
        common::CStringWrapper name;
        archive->GetFoundName(&name, i);
        const std::string& text = name.Text();
        if (common::GetDirectory(text) != modelKey || common::GetExtensionLower(text) != "mot") continue;
        names.push_back(common::RemoveExtension(common::GetFileName(text)));
    }
    return names;
}

std::unique_ptr<CLightParamList> CResourceManager::LoadLightParamList(const std::string& name) const {
    CLoadedFileData data;
    if (!LoadFileData(name, data) || !data.HasData() || data.Size() <= 0) return nullptr;
    fileimage::CFileImageAnalyser reader(data.Data(), static_cast<size_t>(data.Size()));
    auto list = std::make_unique<CLightParamList>();
    if (!list->Read(reader)) return nullptr;
    return list;
}

common::CInterfacePtr<IMemory> CResourceManager::GetSoundMemory(const std::string& path) {
    thread::CCriticalLock lock(m_soundLock);
    auto it = m_soundMemory.find(path);
    if (it != m_soundMemory.end()) return it->second;
    common::CInterfacePtr<IMemory> memory;
    if (!LoadFile(path, memory) || memory.IsNull()) return {};
    m_soundMemory.emplace(path, memory);
    return memory;
}

// ---- Images -----------------------------------------------------------------------------

common::CInterfacePtr<ISurface> CResourceManager::Decode(const uint8_t* data, int32_t size) const {
    IDecodeCG2* decoder = m_decoder.Get();
    if (!decoder || !data || size <= 0) return {};
    return common::CInterfacePtr<ISurface>(decoder->Decode(data, size));
}

common::CInterfacePtr<ISurface> CResourceManager::DecodeFolderImage(const std::string& name) const {
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadWholeFile(m_folderPath + name, bytes) || bytes.empty()) return {};
    return Decode(bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
}

common::CInterfacePtr<ISurface> CResourceManager::DecodeArchiveImage(const std::string& name) const {
    common::CInterfacePtr<IMemory> entry;
    if (!LoadArchiveEntry(name + ".qnt", entry) || entry.IsNull()) return {};
    return Decode(entry->GetData(), entry->GetSize());
}

common::CInterfacePtr<ISurface> CResourceManager::DecodeImage(const std::string& name, bool fromFolder) const {
    return fromFolder ? DecodeFolderImage(name) : DecodeArchiveImage(name);
}

common::CInterfacePtr<CResourceSurface> CResourceManager::Wrap(const common::CInterfacePtr<ISurface>& surface,
                                                               const std::string& key) {
    if (surface.IsNull()) return {};
    return common::CInterfacePtr<CResourceSurface>(new CResourceSurface(surface.Get(), key, &m_surfaceCache));
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetSurface(const std::string& image) {
    return m_surfaceCache.GetOrCreate(image, [&] { return Wrap(DecodeImage(image, IsFolderFile(image)), image); });
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetSurfaceWithAlphaMap(const std::string& image,
                                                                                 const std::string& map,
                                                                                 bool inverted) {
    const std::string key = image + "/" + map + (inverted ? ":A" : "");
    return m_surfaceCache.GetOrCreate(key, [&]() -> common::CInterfacePtr<CResourceSurface> {
        const bool fromFolder = IsFolderFile(image);
        if (fromFolder && !IsFolderFile(map)) {
            ReportError(
                common::FormatString(common::Cp932("アルファマップファイル【 %s 】が存在しませんでした"), map.c_str()));
            return {};
        }
        common::CInterfacePtr<ISurface> colour = DecodeImage(image, fromFolder);
        if (colour.IsNull()) return {};
        common::CInterfacePtr<ISurface> alpha = DecodeImage(map, fromFolder);
        if (alpha.IsNull()) return {};
        common::CInterfacePtr<ISurface> merged =
            inverted ? MergeAlphaMapInverted(m_surfaceFactory.Get(), m_graph.Get(), colour.Get(), alpha.Get())
                     : MergeAlphaMap(m_surfaceFactory.Get(), m_graph.Get(), colour.Get(), alpha.Get());
        return Wrap(merged, key);
    });
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetAlphaSurface(const std::string& image) {
    const std::string key = image + ":A";
    return m_surfaceCache.GetOrCreate(key, [&]() -> common::CInterfacePtr<CResourceSurface> {
        common::CInterfacePtr<ISurface> source = DecodeImage(image, IsFolderFile(image));
        if (source.IsNull()) return {};
        return Wrap(MakeAlphaVariant(m_surfaceFactory.Get(), m_graph.Get(), source.Get()), key);
    });
}

common::CInterfacePtr<ISurface> CResourceManager::MakeReducedSurface(ISurface* surface, int32_t shift) const {
    return MakeReducedCopy(m_surfaceFactory.Get(), m_graph.Get(), surface, shift);
}

// ---- 3-D EX data ------------------------------------------------------------------------

IEXTreeReader* CResourceManager::GetEXTree(const std::string& name) const {
    return m_installer ? m_installer->GetTree(name) : nullptr;
}

}  // namespace plovengine
