// The one place where archives are opened: one archive object per numeric id, and the
// process-wide factory that every engine reads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "archive/zpk.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/slimlock.h"

namespace zpkfactory {

// Archive ids and the names their users pass (after the compiled-script stem where noted).
inline constexpr int32_t kArchiveCG = 2;        // <stem>CG.zpk
inline constexpr int32_t kArchiveFlat = 3;      // <stem>Flat.zpk
inline constexpr int32_t kArchiveActivity = 4;  // <stem>Pact.zpk
inline constexpr int32_t kArchiveSound = 5;     // Sound.zpk, then Voice.zpk, under one id
inline constexpr int32_t kArchiveScenario = 7;  // <stem>SF.zpk
inline constexpr int32_t kArchive3D = 8;        // <stem>3D.zpk

class CZPKFactory : public common::SuicideRefCounter<IZPKFactory> {
public:
    CZPKFactory() = default;
    ~CZPKFactory() override = default;  // the map's pointers release every archive object

    bool Exists(const char* name) override;
    bool Open(int32_t id, const char* path) override;
    IZPKFile* GetFile(int32_t id) override;

private:
    // The id's object, made when missing; no reference added.
    IZPKFile* Slot(int32_t id);

    // Loader threads ask for archives beside the main thread opening new ids.
    thread::CSlimRWLock m_lock;
    std::unordered_map<int32_t, common::CInterfacePtr<IZPKFile>> m_files;
};

// Makes the process-wide factory, dropping any earlier one (and with it every archive object
// it held). The component registry calls it once per start.
void CreateZPKFactory();
// Drops the process-wide factory (teardown). Engines that kept an archive in a pointer of their
// own keep that object alive.
void DestroyZPKFactory();
// The process-wide factory, null before CreateZPKFactory and after DestroyZPKFactory. No
// reference is added.
IZPKFactory* GetZPKFactory();

// The compiled-script stem: the start-up ini's CodeName without its extension ("code" for
// "code.okb"). Empty when there is no main system or no start-up ini interface.
bool GetCodeStem(std::string& stem);

// Opens <stem><name> under id when that game-folder file exists, and answers the id's archive
// object with a reference of the pointer's own. Empty pointer when there is no factory, no main
// system or no start-up ini interface, or when the file exists but cannot be read; a missing
// file gives the id's (possibly empty) archive object.
common::CInterfacePtr<IZPKFile> OpenArchiveFile(int32_t id, const std::string& name);

}  // namespace zpkfactory
