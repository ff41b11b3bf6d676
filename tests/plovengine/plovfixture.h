// A game folder for the 3-D data tests: archives written with zpkpack (opened through an archive
// that counts its loads), a debug data folder, the image services, the main EX service, and every
// notice recorded.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfile.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"
#include "tests/support/forwardingarchive.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/cgpack/cgpack.h"
#include "tools/plovpack/plovpack.h"
#include "tools/soundcheck/utf8ex.h"
#include "tools/zpkpack/zpkpack.h"

namespace plovtest {

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string Text(const uint8_t* p, int32_t n) { return p && n > 0 ? std::string(p, p + n) : std::string(); }

// An archive that counts the loads of each entry (by key) and passes everything else on.
class CCountingArchive : public testsupport::CForwardingArchive {
public:
    explicit CCountingArchive(IZPKFile* inner) : CForwardingArchive(common::CInterfacePtr<IZPKFile>(inner, true)) {}

    IMemory* Load(const char* name, uint32_t maxSize) override {
        {
            std::lock_guard lock(m_lock);
            ++m_loads[zpkfactory::MakeEntryKey(name ? name : "")];
        }
        return m_inner->Load(name, maxSize);
    }
    IMemory* Load(const char* name) override { return Load(name, 0); }

    // Loads of the entry a name finds (any case, any extension of the last part).
    int Loads(const std::string& name) {
        std::lock_guard lock(m_lock);
        auto it = m_loads.find(zpkfactory::MakeEntryKey(name));
        return it == m_loads.end() ? 0 : it->second;
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_loads;
};

// Entries: a file ZLB-packed under name + ".zlb", an image QNT-coded under name + ".qnt", EX text
// (UTF-8) compiled under name + ".ex".
inline zpkpack::SEntry ZlbEntry(const std::string& name, const std::vector<uint8_t>& bytes,
                                const plovpack::SZlbOptions& options = {}) {
    return {name + ".zlb", plovpack::BuildZlb(bytes, options)};
}
inline std::vector<uint8_t> QntBytes(const cgpack::Image& image) {
    std::vector<uint8_t> out;
    cgpack::QNTOptions options;
    EXPECT_TRUE(cgpack::WriteQNT(image, options, out));
    return out;
}
inline zpkpack::SEntry QntEntry(const std::string& name, const cgpack::Image& image) {
    return {name + ".qnt", QntBytes(image)};
}
inline std::vector<uint8_t> EXBytes(const std::string& utf8) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(soundcheck::EXImageFromUtf8(utf8, image, error)) << error;
    return image;
}
// An image of one colour (R, G, B, A) with the given parts.
inline cgpack::Image Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool colour = true,
                           bool alpha = true) {
    cgpack::Image image(w, h, colour, alpha);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return image;
}

class PlovTest : public testsupport::TempDirTest {
protected:
    PlovTest() : TempDirTest("plovengine"), m_savedFolder(mainsystem::GameFolder()) {
        mainsystem::SetGameFolder(E(root_));
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        mainexfile::CreateMainEXFile();
        plovengine::TakeReportedErrors();
        // As once a scene exists: the test's thread shows its reports.
        plovengine::SetReportThread(std::this_thread::get_id());
    }
    ~PlovTest() override {
        manager.reset();
        mainexfile::DestroyMainEXFile();
        decodecg::ReleaseDecodeCG();
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
        mainsystem::SetGameFolder(m_savedFolder);
        plovengine::TakeReportedErrors();
    }

    // Writes the archive file (into the game folder) and opens it; the pointer is empty when
    // the archive cannot be opened.
    common::CInterfacePtr<CCountingArchive> MakeArchive(const std::vector<zpkpack::SEntry>& entries,
                                                        const std::string& file = "code3D.zpk") {
        zpkpack::SOptions options;
        std::string error;
        EXPECT_TRUE(zpkpack::WriteArchive(N(file).string(), entries, options, &error)) << error;
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open(file)) return {};
        return common::CInterfacePtr<CCountingArchive>(new CCountingArchive(zpk.Get()));
    }

    // The debug data folder of the 3-D data (engine path) and a file in it (rel: '/' separated).
    std::string FolderPath() { return E(N("DebugData/01_First/3D")); }
    void PutFolderFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(N("DebugData/01_First/3D/" + rel).parent_path());
        std::ofstream(N("DebugData/01_First/3D/" + rel), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void PutFolderFile(const std::string& rel, const std::string& text) { PutFolderFile(rel, Bytes(text)); }

    // A manager over the archive (may be null), initialised with the debug data folder.
    plovengine::CResourceManager& MakeManager(IZPKFile* archive, bool folderMode) {
        manager.reset();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(archive, true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), folderMode);
        EXPECT_TRUE(manager->Init(FolderPath()));
        return *manager;
    }

    // Notices shown so far, in UTF-8.
    std::vector<std::string> Notices() const {
        std::vector<std::string> out;
        for (const std::string& line : testing_shell::NoticeRecorder::Lines()) {
            std::string utf8;
            common::ConvertSjisToUtf8(utf8, line);
            out.push_back(utf8);
        }
        return out;
    }

    testing_shell::NoticeRecorder notices;
    std::unique_ptr<plovengine::CResourceManager> manager;

private:
    std::string m_savedFolder;
};

}  // namespace plovtest
