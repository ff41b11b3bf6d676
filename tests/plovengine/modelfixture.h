// Models and motions for the 3-D model tests: polygon and motion files written by plovpack from
// description texts, stored with their EX text in an archive (or the debug folder) and read
// through the resource manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plovengine/model/motiondata.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/gametexture.h"
#include "tests/plovengine/plovfixture.h"
#include "tools/plovpack/plovmodel.h"

namespace plovtest {

inline std::vector<uint8_t> Pol(const std::string& description) {
    plovpack::SPolFile file;
    std::string error;
    EXPECT_TRUE(plovpack::ParsePolDescription(description, file, error)) << error;
    return plovpack::BuildPol(file);
}

inline std::vector<uint8_t> Mot(const std::string& description) {
    plovpack::SMotFile file;
    std::string error;
    EXPECT_TRUE(plovpack::ParseMotDescription(description, file, error)) << error;
    return plovpack::BuildMot(file);
}

// UTF-8 test text in cp932, as names are stored.
inline std::string J(const std::string& utf8) { return common::Cp932(utf8); }

class ModelTest : public PlovTest {
protected:
    ~ModelTest() override {
        textures.reset();
        manager.reset();
    }

    // An archive holding the model "m" (m\m.pol from the description, EX text m\m.txtex when
    // given) and the other entries; a manager in archive mode over it.
    plovengine::CResourceManager& OpenModel(const std::string& pol, const std::string& ex = "",
                                            std::vector<zpkpack::SEntry> entries = {}) {
        entries.push_back(ZlbEntry("m\\m.pol", Pol(pol)));
        if (!ex.empty()) {
            entries.push_back({"m\\m.txtex", Bytes(ex)});
            entries.push_back({"m\\m.txtex.ex", EXBytes(ex)});
        }
        return Open(entries, false);
    }

    plovengine::CResourceManager& Open(const std::vector<zpkpack::SEntry>& entries, bool folderMode) {
        textures.reset();
        archive = MakeArchive(entries);
        MakeManager(archive.Get(), folderMode);
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        return *manager;
    }

    // A manager in folder mode over the debug folder alone (put the files first).
    plovengine::CResourceManager& OpenFolder() {
        textures.reset();
        archive.Reset();
        MakeManager(nullptr, true);
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        return *manager;
    }

    common::CInterfacePtr<plovengine::CPolyData> Load(const std::string& pol, const std::string& ex = "",
                                                      std::vector<zpkpack::SEntry> entries = {}, bool merge = true) {
        OpenModel(pol, ex, std::move(entries));
        return manager->GetPolyData("m", merge, *textures);
    }

    common::CInterfacePtr<CCountingArchive> archive;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
};

}  // namespace plovtest
