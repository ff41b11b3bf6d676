// The one way the 3-D engine reaches its data files and shares what it loaded. A file comes from
// the debug data folder (folder mode, the runner in debug mode) when the folder held it at Init,
// else from the 3-D archive, where every data file is stored ZLB-packed under its name + ".zlb"
// and every image as a QNT-coded entry under its name + ".qnt". Loaded resources are shared through
// four caches, purged once per frame.
//
// Threads: every operation may run on the main thread and on loader threads at once, except
// Init, Reset and ClearAll (main thread, no loads running).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/zpk.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/math3d/math3d.h"
#include "foundation/thread/critical.h"
#include "foundation/wembly/zlibcodec.h"
#include "plovengine/draw/constmeshlist.h"
#include "plovengine/model/motiondata.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/lightparam.h"
#include "plovengine/resource/loadedfiledata.h"
#include "plovengine/resource/resourcecache.h"
#include "plovengine/resource/resourcesurface.h"
#include "plovengine/resource/surfacetexture.h"

namespace plovengine {

class CParticleEffect;

class CResourceManager {
public:
    // Takes a reference to each service. The archive may be empty (it could not be opened): then
    // every archive look-up answers "not there".
    CResourceManager(common::CInterfacePtr<IZPKFile> archive, common::CInterfacePtr<ISurfaceFactory> surfaceFactory,
                     common::CInterfacePtr<IGraph> graph, common::CInterfacePtr<IDecodeCG2> decoder, bool folderMode);
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Reset, then: the folder path (one trailing backslash), a new decompressor (false when none
    // can be made), a new EX installer, and in folder mode the set of every file under the
    // folder; files added to the folder later are not seen until the next Init.
    bool Init(const std::string& folderPath);
    // ClearAll, then the EX installer and the decompressor go.
    void Reset();
    // Clears the mesh-list, surface, motion and poly-data caches (objects held elsewhere live on,
    // detached) and forgets the sound files.
    void ClearAll();
    // The purge point of a frame: poly data, motions, surfaces, mesh lists, in that order.
    void ReleaseUnused();

    // ---- Files. A name is a relative path with backslashes ("chara\hero\hero.pol").

    // Folder mode and the file was in the folder at Init (letters compared without case).
    bool IsFolderFile(const std::string& name) const;
    // IsFolderFile, else the archive holds name + ".zlb".
    bool FileExists(const std::string& name) const;
    // The folder file's bytes in a new memory object; empty when it cannot be read.
    common::CInterfacePtr<IMemory> ReadFolderFile(const std::string& name) const;
    // A raw archive entry. True with out untouched when there is no archive or no such entry; an
    // entry that exists but cannot be read is reported ("ZPKデータ【 name 】の取得に失敗しました")
    // and false.
    bool LoadArchiveEntry(const std::string& entryName, common::CInterfacePtr<IMemory>& out) const;
    // The entry name + ".zlb" unpacked. True with out untouched when it is not there; false,
    // silently, for a damaged entry (see UnpackZlb).
    bool LoadZlbFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const;
    // The whole file: the folder's as stored, else the archive's unpacked. True with out empty when
    // it is in neither place; false, as for a damaged file, when memory for it cannot be had (here
    // and in the holder form).
    bool LoadFile(const std::string& name, common::CInterfacePtr<IMemory>& out) const;
    // The same into a holder (the archive's memory object moved in, not copied); a file found
    // nowhere leaves it without data and gives true.
    bool LoadFileData(const std::string& name, CLoadedFileData& out) const;

    // ---- Model resources

    // A ".mot" file directly in the model's folder (folder mode), else the archive's marker entry
    // model + "\HasMotion".
    bool HasMotion(const std::string& model) const;
    // The motion names (file names without extension) of the model: the folder's first, then the
    // archive's (lower case, as the archive names them); duplicates kept.
    std::vector<std::string> ListMotionNames(const std::string& model) const;
    // The model of the name (its ".pol" file and EX tree), built once and cached; empty when the
    // file is missing or does not build (nothing cached). The merge switch and texture cache go to
    // the build; the Default form merges.
    common::CInterfacePtr<CPolyData> GetPolyData(const std::string& name, bool merge, CGameTextureCache& textures);
    common::CInterfacePtr<CPolyData> GetPolyDataDefault(const std::string& name, CGameTextureCache& textures);
    // A model from script arrays, every three positions a triangle: written as a version-4 polygon
    // image and built like a file; never cached, empty name. Empty when the two counts differ.
    common::CInterfacePtr<CPolyData> CreatePolyData(const std::vector<math3d::S3D>& positions,
                                                    const std::vector<math3d::SColorF>& colours, bool withCollision,
                                                    CGameTextureCache& textures);
    // The motion of the model, cached under model + "/" + motion; empty when missing or bad.
    common::CInterfacePtr<CMotionData> GetMotionData(const std::string& model, const std::string& motion);
    // The model's drawable form, built once per model and flag: the skinned list is cached under
    // name + ":S", the unskinned one under the name (no file name holds a colon). A model without
    // a name (from script arrays) gets a fresh list each call. Empty when the build fails.
    static constexpr char kSkinnedMeshListSuffix[] = ":S";
    common::CInterfacePtr<CConstMeshList> GetConstMeshList(const CPolyData& polyData, bool skinned,
                                                           CSurfaceTextureCache& textures);
    // Installs EX text for the model (replacing older text) and re-applies it to the cached model
    // (motion's extra data); false when the text does not install or nothing is cached (the text
    // stays installed for later loads). Whether the extra data read cleanly is not the answer:
    // its failures are reported.
    bool ApplyPolyExtraData(const std::string& model, const std::string& text);
    bool ApplyMotionExtraData(const std::string& model, const std::string& motion, const std::string& text);
    // A light-parameter block file; null when it is missing, empty or not a valid block.
    std::unique_ptr<CLightParamList> LoadLightParamList(const std::string& name) const;
    // A sound file's bytes, kept until ClearAll; a missing file is not remembered.
    common::CInterfacePtr<IMemory> GetSoundMemory(const std::string& path);
    // A new particle effect of a name for each request (scripts edit an instance's emitters, and
    // that must not reach the other instances of the effect), loaded from its EX tree, with the
    // shared sound name\<last part>.wav (none when missing or empty). An effect without a tree is
    // kept empty; empty when the tree does not load.
    std::shared_ptr<CParticleEffect> LoadParticleEffect(const std::string& name);

    // ---- Images (cached under the keys of docs/formats.md; empty on failure)

    // The image as decoded. Key: the name.
    common::CInterfacePtr<CResourceSurface> GetSurface(const std::string& image);
    // The colour image with the map's alpha (inverted: 255 minus the map's first byte). Key: image
    // + "/" + map, + ":A" when inverted. In folder mode a map missing from the folder is reported
    // ("アルファマップファイル【 map 】が存在しませんでした"). Where the pair is read from goes by the
    // colour image.
    common::CInterfacePtr<CResourceSurface> GetSurfaceWithAlphaMap(const std::string& image, const std::string& map,
                                                                   bool inverted);
    // The image's alpha variant (MakeAlphaVariant). Key: image + ":A".
    common::CInterfacePtr<CResourceSurface> GetAlphaSurface(const std::string& image);
    // A reduced copy (MakeReducedCopy), not cached.
    common::CInterfacePtr<ISurface> MakeReducedSurface(ISurface* surface, int32_t shift) const;

    // ---- 3-D EX data

    // Null before Init.
    CArchiveEXInstaller* GetEXInstaller() const { return m_installer.get(); }
    // The EX tree of a model name; null when no source has it.
    IEXTreeReader* GetEXTree(const std::string& name) const;

    CResourceCache<CPolyData>& GetPolyDataCache() { return m_polyDataCache; }
    CResourceCache<CMotionData>& GetMotionCache() { return m_motionCache; }
    CSurfaceCache& GetSurfaceCache() { return m_surfaceCache; }
    CResourceCache<CConstMeshList>& GetMeshListCache() { return m_meshListCache; }

    bool IsFolderMode() const { return m_folderMode; }
    const std::string& GetFolderPath() const { return m_folderPath; }
    IZPKFile* GetArchive() const { return m_archive.Get(); }
    ISurfaceFactory* GetSurfaceFactory() const { return m_surfaceFactory.Get(); }
    IGraph* GetGraph() const { return m_graph.Get(); }

private:
    std::unique_ptr<CLightParamList> ReadLightParamList(const std::string& name) const;
    std::shared_ptr<CParticleEffect> ReadParticleEffect(const std::string& name);
    common::CInterfacePtr<ISurface> Decode(const uint8_t* data, int32_t size) const;
    common::CInterfacePtr<ISurface> DecodeFolderImage(const std::string& name) const;
    common::CInterfacePtr<ISurface> DecodeArchiveImage(const std::string& name) const;
    common::CInterfacePtr<ISurface> DecodeImage(const std::string& name, bool fromFolder) const;
    common::CInterfacePtr<CResourceSurface> Wrap(const common::CInterfacePtr<ISurface>& surface,
                                                 const std::string& key);

    const bool m_folderMode;
    std::string m_folderPath;
    common::CInterfacePtr<ISurfaceFactory> m_surfaceFactory;
    common::CInterfacePtr<IGraph> m_graph;
    common::CInterfacePtr<IDecodeCG2> m_decoder;
    std::unordered_set<std::string> m_folderFiles;
    common::CInterfacePtr<IZPKFile> m_archive;
    std::unique_ptr<CArchiveEXInstaller> m_installer;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    // The archive keeps one found list for all its searches.
    mutable std::mutex m_foundListLock;
    thread::CCriticalSection m_soundLock;
    CResourceCache<CPolyData> m_polyDataCache;
    CResourceCache<CMotionData> m_motionCache;
    CSurfaceCache m_surfaceCache;
    CResourceCache<CConstMeshList> m_meshListCache;
    std::unordered_map<std::string, common::CInterfacePtr<IMemory>> m_soundMemory;
};

}  // namespace plovengine
