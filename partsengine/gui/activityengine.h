// The GUI engine's activity file store: the activity archive "<stem>Pact.zpk" (archive 4) and, in
// debug mode, loose ".pact" files under DebugData\01_First\Activity (before the archive) and
// DebugData\02_Last\Activity (after it).
#pragma once

#include <string>

#include "archive/zpk.h"
#include "foundation/common/interfaceptr.h"
#include "partsengine/gui/activitytable.h"

namespace partsengine {

class CActivityEngine final : public IActivityFileStore {
public:
    // False when the archive exists but cannot be read; a missing archive is no failure.
    bool Initialize(bool debugMode);
    void Release() { m_archive.Reset(); }
    bool ReadFile(const std::string& fileName, std::string& bytes) override;
    bool Exists(const std::string& fileName) override;
    bool IsDebugMode() const override { return m_debugMode; }

private:
    // A game-folder file that exists is read whole into the bytes.
    static bool ReadLoose(const std::string& path, std::string& bytes, bool& found);

    common::CInterfacePtr<IZPKFile> m_archive;
    bool m_debugMode = false;
};

}  // namespace partsengine
