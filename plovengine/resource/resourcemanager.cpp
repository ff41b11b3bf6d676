/*
 * Turns a resource name into bytes, builds an object from them and shares the result. A request
 * goes to one of four caches. On a miss the cache runs the lambda given here, which reads from the
 * folder or the archive and returns an empty pointer on failure, so that nothing is stored. Sounds
 * sit in a map under their own lock, while particle effects and light lists are built anew for
 * each request. Init comes before any load: it makes the decompressor, the installer and the set
 * of folder files, which later calls read without a lock.
 */
#include "plovengine/resource/resourcemanager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/values.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/math3d/vectors.h"
#include "foundation/thread/endwatch.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/filenames.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/zlb.h"

namespace plovengine {

// Only stores the services. Until Init has run there is no installer and no folder set, so
// GetEXTree gives null and IsFolderFile gives false.
CResourceManager::CResourceManager(common::CInterfacePtr<IZPKFile> archive,
                                   common::CInterfacePtr<ISurfaceFactory> surfaceFactory,
                                   common::CInterfacePtr<IGraph> graph, common::CInterfacePtr<IDecodeCG2> decoder,
                                   bool folderMode)
    : m_folderMode(folderMode),
      m_surfaceFactory(std::move(surfaceFactory)),
      m_graph(std::move(graph)),
      m_decoder(std::move(decoder)),
      m_archive(std::move(archive)) {}

// Reset runs while every member is still alive, so an object freed from one cache can still
// release into another.
CResourceManager::~CResourceManager() { Reset(); }

bool CResourceManager::Init(const std::string& folderPath) {
    // The old state goes first, so Init can be repeated; when no decompressor can be made, the
    // manager is left without an installer and with an empty folder set.
    Reset();
    // Kept with its trailing backslash because names are appended to it directly.
    m_folderPath = common::AddBackslash(folderPath);
    m_decompressor = wembly::CreateZlibDecompressor();
    if (m_decompressor.IsNull()) return false;
    // The installer gets a raw pointer to the archive. m_archive is declared before m_installer,
    // so the installer is destroyed first.
    m_installer = std::make_unique<CArchiveEXInstaller>(m_archive.Get(), m_folderMode ? m_folderPath : std::string());
    m_folderFiles.clear();
    // A data folder of many files takes seconds to walk: the walk looks for a handed-over end.
    if (m_folderMode)
        for (const std::string& path :
             filesystem::ListFilesRecursive(common::RemoveBackslash(m_folderPath), fatalend::TakeHandedOverEnd))
            m_folderFiles.insert(MakePathKey(path));
    return true;
}

// The caches are emptied before the installer goes, because the cached models and motions were
// built with trees that it handed out.
void CResourceManager::Reset() {
    ClearAll();
    m_installer.reset();
    m_decompressor.Reset();
    m_folderFiles.clear();
}

// An object freed here may release others into a cache that is cleared further down. A name posted
// that way stays in the candidate set, which is harmless: the next purge finds no entry for it, or
// judges a newly loaded one by its own count.
void CResourceManager::ClearAll() {
    m_meshListCache.Clear();
    m_surfaceCache.Clear();
    m_motionCache.Clear();
    m_polyDataCache.Clear();
    thread::CCriticalLock lock(m_soundLock);
    // Only the map's references go; a caller that still holds a sound keeps its memory.
    m_soundMemory.clear();
}

// The order decides what goes in one call. Whatever a freed model lets go of in a cache further
// down can be freed at once, while whatever a freed mesh list lets go of in an earlier cache waits
// for the next call.
void CResourceManager::ReleaseUnused() {
    m_polyDataCache.ReleaseUnused();
    m_motionCache.ReleaseUnused();
    m_surfaceCache.ReleaseUnused();
    m_meshListCache.ReleaseUnused();
}

// ---- Files ------------------------------------------------------------------------------

bool CResourceManager::IsFolderFile(const std::string& name) const {
    // Asks the set and not the disk. The set changes only in Init and Reset, which run with no
    // loads going on, so loader threads need no lock here.
    return m_folderMode && m_folderFiles.count(MakePathKey(m_folderPath + name)) != 0;
}

bool CResourceManager::FileExists(const std::string& name) const {
    if (IsFolderFile(name)) return true;
    IZPKFile* archive = m_archive.Get();
    // Only the packed form is asked for: an image that the archive holds as ".qnt" alone answers
    // false.
    return archive && archive->Exists((name + ".zlb").c_str());
}

// Does not consult the folder set; LoadFile asks IsFolderFile before coming here.
common::CInterfacePtr<IMemory> CResourceManager::ReadFolderFile(const std::string& name) const {
    return filesystem::ReadWholeFileToMemory(m_folderPath + name);
}

// There are three outcomes: absent (true, out untouched), loaded (true, out filled) and unreadable
// (false). A caller that needs the entry must therefore test out as well as the result.
bool CResourceManager::LoadArchiveEntry(const std::string& entryName, common::CInterfacePtr<IMemory>& out) const {
    IZPKFile* archive = m_archive.Get();
    if (!archive || !archive->Exists(entryName.c_str())) return true;
    out.Attach(archive->Load(entryName.c_str()));
    if (out.IsValid()) return true;
    // ReportError always gives false, which becomes the result here; on a loader thread the text
    // is only queued.
    return ReportError(common::FormatString(common::Cp932("ZPKデータ【 %s 】の取得に失敗しました"), entryName.c_str()));
}

bool CResourceManager::LoadZlbFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const {
    // The packed bytes go into a local pointer, so a missing entry leaves out as it was.
    // "chara\hero\hero.pol" is looked up as "chara\hero\hero.pol.zlb".
    common::CInterfacePtr<IMemory> entry;
    if (!LoadArchiveEntry(name + ".zlb", entry)) return false;
    if (entry.IsNull()) return true;
    return UnpackZlb(entry->GetData(), entry->GetSize(), m_decompressor.Get(), out);
}

// A file that cannot be held (a folder file larger than memory allows, an entry's copy) is a file
// that did not read: the loaders, also on the loader threads, go on to their own failure.
bool CResourceManager::LoadFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const {
    try {
        if (IsFolderFile(name)) {
            out = ReadFolderFile(name);
            // A folder file that does not read is a failure; the archive's file of the same name
            // is not tried instead.
            return out.IsValid();
        }
        return LoadZlbFile(name, out);
    } catch (const std::bad_alloc&) {
        // The exception may come when out already holds something, so it is emptied to match the
        // failure.
        out.Reset();
        return false;
    }
}

bool CResourceManager::LoadFileData(const std::string& name, CLoadedFileData& out) const {
    try {
        // Folder bytes land in the holder's own buffer and archive bytes in its memory object; the
        // loaders below use Data and Size for either.
        if (IsFolderFile(name)) return filesystem::ReadWholeFile(m_folderPath + name, out.Bytes());
        common::CInterfacePtr<IMemory> memory;
        if (!LoadZlbFile(name, memory)) return false;
        // For a file found nowhere this moves in an empty pointer and still gives true, which is
        // why callers test HasData too.
        out.Memory() = std::move(memory);
        return true;
    } catch (const std::bad_alloc&) {
        out.Reset();
        return false;
    }
}

// ---- Model resources --------------------------------------------------------------------

bool CResourceManager::HasMotion(const std::string& model) const {
    if (m_folderMode) {
        // This lists the folder as it is now, so a motion file added after Init counts here
        // although IsFolderFile, and with it GetMotionData, does not see it.
        for (const std::string& file : filesystem::ListFiles(m_folderPath + model, fatalend::TakeHandedOverEnd))
            if (common::GetExtensionLower(file) == "mot") return true;
    }
    IZPKFile* archive = m_archive.Get();
    // Only the marker's presence is asked, under its bare name without ".zlb": "chara\hero" gives
    // "chara\hero\HasMotion".
    return archive && archive->Exists((common::AddBackslash(model) + "HasMotion").c_str());
}

std::vector<std::string> CResourceManager::ListMotionNames(const std::string& model) const {
    std::vector<std::string> names;
    if (m_folderMode) {
        // A folder of a million names takes seconds: the listing looks for a handed-over end.
        for (const std::string& file : filesystem::ListFiles(m_folderPath + model, fatalend::TakeHandedOverEnd))
            if (common::GetExtensionLower(file) == "mot") names.push_back(common::RemoveExtension(file));
    }
    IZPKFile* archive = m_archive.Get();
    if (!archive) return names;
    // Found names are in the archive's key form ("chara\hero\walk.mot" for walk.mot.zlb): the
    // model is compared in that form too, or a name given with capitals would list nothing.
    const std::string modelKey = MakePathKey(model);
    // Held until the last name is read: another thread's FindPrefix in between would replace the
    // list that GetFoundName indexes.
    std::lock_guard lock(m_foundListLock);
    const int32_t found = archive->FindPrefix(model.c_str());
    for (int32_t i = 0; i < found; ++i) {
        common::CStringWrapper name;
        archive->GetFoundName(&name, i);
        const std::string& text = name.Text();
        // The prefix search matches too much: "chara\hero" also finds "chara\hero2\run.mot" and
        // files in deeper folders. Comparing the directory keeps just the model's own.
        if (common::GetDirectory(text) != modelKey || common::GetExtensionLower(text) != "mot") continue;
        names.push_back(common::RemoveExtension(common::GetFileName(text)));
    }
    return names;
}

common::CInterfacePtr<CPolyData> CResourceManager::GetPolyData(const std::string& name, bool merge,
                                                               CGameTextureCache& textures) {
    // The key is the name alone, so merge and textures count only for the call that builds. A
    // later call with the other merge value gets the model already cached.
    return m_polyDataCache.GetOrCreate(name, [&]() -> common::CInterfacePtr<CPolyData> {
        const std::string path = MakePolFileName(name);
        CLoadedFileData data;
        if (!LoadFileData(path, data) || !data.HasData()) return {};
        // The model knows its cache before it is stored there. Dropping a failed build takes its
        // count from 1 to 0, and since only a fall to 1 posts a name, the cache hears nothing of
        // it.
        common::CInterfacePtr<CPolyData> model(new CPolyData(name, &m_polyDataCache));
        // A negative size is raised to 0 first, as the cast would turn -1 into the largest size_t.
        // The bytes live only until the lambda returns, so the model must not keep pointers into
        // them.
        if (!model->Build(data.Data(), static_cast<size_t>(std::max(data.Size(), 0)), GetEXTree(name), path, textures,
                          *this, m_surfaceFactory.Get(), m_graph.Get(), merge))
            return {};
        return model;
    });
}

common::CInterfacePtr<CPolyData> CResourceManager::GetPolyDataDefault(const std::string& name,
                                                                      CGameTextureCache& textures) {
    return GetPolyData(name, true, textures);
}

namespace {

// The version-4 object of CreatePolyData: positions back to file units, colours packed, a face
// normal written for each corner.
void WriteArrayObject(fileimage::CFileImageMaker& out, const char* name, const std::vector<math3d::S3D>& positions,
                      const std::vector<math3d::SColorF>& colours) {
    // Used for both the position and the colour count, so the two arrays must be equally long;
    // CreatePolyData checks that before calling.
    const auto count = static_cast<int32_t>(positions.size());
    out.WriteInt32(0);
    out.WriteString(name);
    out.WriteInt32(0);
    out.WriteInt32(count);
    for (const math3d::S3D& p : positions) {
        // A coordinate of 2.0 is written as 78.740158.
        out.WriteFloat(p.x * 39.370079f);
        out.WriteFloat(p.y * 39.370079f);
        out.WriteFloat(p.z * 39.370079f);
        out.WriteInt16(0);
    }
    out.WriteInt32(3);
    for (int i = 0; i < 3; ++i) {
        out.WriteFloat(0.0f);
        out.WriteFloat(0.0f);
    }
    out.WriteInt32(0);
    out.WriteInt32(0);
    out.WriteInt32(count);
    for (const math3d::SColorF& c : colours) out.WriteInt32(static_cast<int32_t>(c.ToARGB()));
    out.WriteInt32(0);
    out.WriteInt32(0);
    // Whole triangles only: 7 positions give 2 faces, and the seventh is written but belongs to no
    // face.
    const int32_t faces = count / 3;
    out.WriteInt32(faces);
    for (int32_t k = 0; k < faces; ++k) {
        // Corners are not shared between faces: face 1 takes positions 3, 4 and 5. The colours use
        // the same numbers two lines below, because both lists run in parallel.
        for (int i = 0; i < 3; ++i) out.WriteInt32(3 * k + i);
        for (int i = 0; i < 3; ++i) out.WriteInt32(0);
        for (int i = 0; i < 3; ++i) out.WriteInt32(3 * k + i);
        const math3d::S3D& p0 = positions[static_cast<size_t>(3 * k)];
        const math3d::S3D e1 = positions[static_cast<size_t>(3 * k + 1)] - p0;
        const math3d::S3D e2 = positions[static_cast<size_t>(3 * k + 2)] - p0;
        // The order of the operands sets the side the normal points to. For (0,0,0), (1,0,0),
        // (0,1,0) the edges are e1 = (1,0,0) and e2 = (0,1,0), and the result is (0,0,-1);
        // swapping them would turn it round.
        math3d::S3D n = math3d::Cross(e2, e1);
        const float length = math3d::Length(n);
        // A triangle without area has length 0 and keeps the zero vector, which avoids a division
        // by zero.
        if (length != 0.0f) n = math3d::Scaled(n, 1.0f / length);
        for (int i = 0; i < 3; ++i) {
            out.WriteFloat(n.x);
            out.WriteFloat(n.y);
            out.WriteFloat(n.z);
        }
        out.WriteInt32(0);
    }
}

}  // namespace

common::CInterfacePtr<CPolyData> CResourceManager::CreatePolyData(const std::vector<math3d::S3D>& positions,
                                                                  const std::vector<math3d::SColorF>& colours,
                                                                  bool withCollision, CGameTextureCache& textures) {
    // Writing goes by the number of positions, so a colour array of another length would shift
    // everything after it in the image.
    if (positions.size() != colours.size()) return {};
    fileimage::CFileImageMaker image;
    image.WriteString("POL");
    image.WriteInt32(4);
    image.WriteInt32(1);
    image.WriteString("material");
    image.WriteInt32(0);
    image.WriteInt32(0);
    image.WriteInt32(0);
    // The number of objects that follow; it must agree with the WriteArrayObject calls below.
    image.WriteInt32(withCollision ? 2 : 1);
    WriteArrayObject(image, "mainmesh", positions, colours);
    // The collision object repeats the drawn triangles under another name.
    if (withCollision) WriteArrayObject(image, "collision", positions, colours);
    image.WriteInt32(0);
    // Never cached: no owning cache, so its releases post nowhere.
    common::CInterfacePtr<CPolyData> model(new CPolyData(std::string(), nullptr));
    // Built without an EX tree, without a path and with merging off. The image dies with this
    // call, so the model must own whatever it keeps.
    if (!model->Build(image.GetData().data(), image.GetSize(), nullptr, std::string(), textures, *this,
                      m_surfaceFactory.Get(), m_graph.Get(), false))
        return {};
    return model;
}

common::CInterfacePtr<CMotionData> CResourceManager::GetMotionData(const std::string& model,
                                                                   const std::string& motion) {
    // ApplyMotionExtraData puts this key together again by itself, so the two must stay alike or
    // it would no longer find the cached motion.
    const std::string key = model + "/" + motion;
    return m_motionCache.GetOrCreate(key, [&]() -> common::CInterfacePtr<CMotionData> {
        CLoadedFileData data;
        if (!LoadFileData(MakeMotFileName(model, motion), data) || !data.HasData()) return {};
        common::CInterfacePtr<CMotionData> made(new CMotionData(key, &m_motionCache));
        // The tree is the model's, so all motions of one model read their extra data from the same
        // tree.
        if (!made->Load(data.Data(), static_cast<size_t>(std::max(data.Size(), 0)), GetEXTree(model))) return {};
        return made;
    });
}

common::CInterfacePtr<CConstMeshList> CResourceManager::GetConstMeshList(const CPolyData& polyData, bool skinned,
                                                                         CSurfaceTextureCache& textures) {
    // Shared by the cached and the uncached path; with a null cache the list's releases post
    // nowhere.
    auto build = [&](const std::string& key, CResourceCache<CConstMeshList>* cache) {
        common::CInterfacePtr<CConstMeshList> made(new CConstMeshList(key, cache));
        if (!made->Build(polyData, skinned, textures)) return common::CInterfacePtr<CConstMeshList>();
        return made;
    };
    // Nameless models would all meet under one key, and the second would be given the first one's
    // list.
    if (polyData.GetName().empty()) return build(std::string(), nullptr);
    // Skinned lists carry bone slots and palettes, unskinned ones none: one model may need both.
    const std::string key = skinned ? polyData.GetName() + kSkinnedMeshListSuffix : polyData.GetName();
    // A hit does not look at polyData or textures: the list stays as it was built from the model
    // passed on the first call.
    return m_meshListCache.GetOrCreate(key, [&]() { return build(key, &m_meshListCache); });
}

bool CResourceManager::ApplyPolyExtraData(const std::string& model, const std::string& text) {
    IEXTreeReader* tree = m_installer ? m_installer->InstallText(model, text) : nullptr;
    if (!tree) return false;
    // Find adds a reference, which brings the count to at least 2, so a purge on another thread
    // leaves the model alone while it is changed. If nobody else holds it, the release on return
    // posts it for the next purge.
    common::CInterfacePtr<CPolyData> cached = m_polyDataCache.Find(model);
    if (cached.IsNull()) return false;
    cached->ReapplyEXData(tree);
    return true;
}

bool CResourceManager::ApplyMotionExtraData(const std::string& model, const std::string& motion,
                                            const std::string& text) {
    // The text is installed for the whole model, but only the named motion is re-read below; the
    // cached model and its other motions keep what they had read before.
    IEXTreeReader* tree = m_installer ? m_installer->InstallText(model, text) : nullptr;
    if (!tree) return false;
    common::CInterfacePtr<CMotionData> cached = m_motionCache.Find(model + "/" + motion);
    if (cached.IsNull()) return false;
    cached->ReloadExtraData(tree);
    return true;
}

std::unique_ptr<CLightParamList> CResourceManager::LoadLightParamList(const std::string& name) const {
    // LoadFileData already turns a lack of memory into false; this catches it for the rest of the
    // work, the making and reading of the list.
    try {
        return ReadLightParamList(name);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CLightParamList> CResourceManager::ReadLightParamList(const std::string& name) const {
    CLoadedFileData data;
    // The size must be above 0 before it is cast to size_t for the reader.
    if (!LoadFileData(name, data) || !data.HasData() || data.Size() <= 0) return nullptr;
    fileimage::CFileImageAnalyser reader(data.Data(), static_cast<size_t>(data.Size()));
    auto list = std::make_unique<CLightParamList>();
    if (!list->Read(reader)) return nullptr;
    return list;
}

common::CInterfacePtr<IMemory> CResourceManager::GetSoundMemory(const std::string& path) {
    // Unlike the caches, this lock stays held while the file is read. Two threads asking for the
    // same new sound thus load it once, but a request for another sound waits as well.
    thread::CCriticalLock lock(m_soundLock);
    auto it = m_soundMemory.find(path);
    if (it != m_soundMemory.end()) return it->second;
    common::CInterfacePtr<IMemory> memory;
    if (!LoadFile(path, memory) || memory.IsNull()) return {};
    m_soundMemory.emplace(path, memory);
    return memory;
}

std::shared_ptr<CParticleEffect> CResourceManager::LoadParticleEffect(const std::string& name) {
    // Covers the whole build, so a lack of memory at any step gives an empty result and the
    // half-made effect is dropped.
    try {
        return ReadParticleEffect(name);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::shared_ptr<CParticleEffect> CResourceManager::ReadParticleEffect(const std::string& name) {
    auto effect = std::make_shared<CParticleEffect>(name);
    IEXTreeReader* tree = GetEXTree(name);
    // No tree is accepted and leaves the effect empty; a tree that does not load drops the effect.
    if (tree && !effect->Load(tree)) return {};
    const std::string txtex = MakeTxtexFileName(name);
    // The last six characters are the file ending: "effect\fire\fire.txtex" has 22, the first 16
    // are kept, and the sound is "effect\fire\fire.wav".
    common::CInterfacePtr<IMemory> sound = GetSoundMemory(txtex.substr(0, txtex.size() - 6) + ".wav");
    // A sound file of no bytes plays nothing: the effect keeps none.
    if (sound.IsValid() && sound->GetSize() > 0) effect->SetSound(sound);
    return effect;
}

// ---- Images -----------------------------------------------------------------------------

common::CInterfacePtr<ISurface> CResourceManager::Decode(const uint8_t* data, int32_t size) const {
    IDecodeCG2* decoder = m_decoder.Get();
    // Answers empty for a missing decoder and for missing or empty data, so the decoder is called
    // only with at least one byte.
    if (!decoder || !data || size <= 0) return {};
    return common::CInterfacePtr<ISurface>(decoder->Decode(data, size));
}

common::CInterfacePtr<ISurface> CResourceManager::DecodeFolderImage(const std::string& name) const {
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadWholeFile(m_folderPath + name, bytes) || bytes.empty()) return {};
    // The size is capped before it is narrowed: 3,000,000,000 bytes become 2,147,483,647, where a
    // bare cast would give a negative number.
    return Decode(bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
}

common::CInterfacePtr<ISurface> CResourceManager::DecodeArchiveImage(const std::string& name) const {
    common::CInterfacePtr<IMemory> entry;
    // An absent entry gives true with nothing in it, so both are tested. The bytes go to the
    // decoder as stored, without the unpacking that ".zlb" entries get.
    if (!LoadArchiveEntry(name + ".qnt", entry) || entry.IsNull()) return {};
    return Decode(entry->GetData(), entry->GetSize());
}

// The caller chooses the place and there is no fallback to the other, so a pair of images can be
// held to one source.
common::CInterfacePtr<ISurface> CResourceManager::DecodeImage(const std::string& name, bool fromFolder) const {
    return fromFolder ? DecodeFolderImage(name) : DecodeArchiveImage(name);
}

// The key must be the one the surface is cached under. Its release posts this name, and
// ReleaseUnused looks the entry up by it; under another name the surface would not be purged.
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
    // Image "a" with map "b" gives "a/b", or "a/b:A" when inverted, so both forms can be cached
    // side by side.
    const std::string key = image + "/" + map + (inverted ? ":A" : "");
    return m_surfaceCache.GetOrCreate(key, [&]() -> common::CInterfacePtr<CResourceSurface> {
        const bool fromFolder = IsFolderFile(image);
        // Checked only for a folder image. With an archive image the map is sought in the archive
        // alone, even if the folder has it, and its absence gives an empty result without this
        // report.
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
        // If the merge gives no surface, Wrap returns empty and nothing is cached, so the next
        // request tries again.
        return Wrap(merged, key);
    });
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetAlphaSurface(const std::string& image) {
    const std::string key = image + ":A";
    return m_surfaceCache.GetOrCreate(key, [&]() -> common::CInterfacePtr<CResourceSurface> {
        // Decoded afresh, not taken from the cache: the plain image under its own name is neither
        // used nor stored by this call.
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
    // Also null after Reset. The loaders pass the result on unchecked, so a model or motion build
    // must accept a null tree.
    return m_installer ? m_installer->GetTree(name) : nullptr;
}

}  // namespace plovengine
