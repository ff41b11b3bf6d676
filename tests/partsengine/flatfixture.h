// Flats for the flat tests, written by tamsel_flatpack: a game folder of its own, the CG decoder,
// the archive factory and a host answering the code name and the debug mode; helpers that read
// bytes as a flat, write the flat archive codeFlat.zpk and loose files in the debug folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfactory.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatengine.h"
#include "tests/cgmanager/cgtestutil.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/flatpack/flatpack.h"
#include "tools/wavgen/wavgen.h"
#include "tools/zpkpack/zpkpack.h"

namespace flattest {

// UTF-8 source text as the cp932 the files hold.
inline std::string J(const char* utf8) { return common::Cp932(utf8); }

inline flatpack::SHeader Header(int32_t version, bool newForm = true) {
    flatpack::SHeader h;
    h.newForm = newForm;
    h.version = version;
    h.fps = 30;
    h.viewWidth = 1024;
    h.viewHeight = 768;
    h.cameraDistance = 2.0f;
    h.viewWidthMetres = 2.0f;
    h.partWidth = 100;
    h.partHeight = 60;
    return h;
}

// A flat of chunks; the first is a header of the version unless `chunks` brings its own.
inline std::vector<uint8_t> Flat(std::vector<flatpack::SChunk> chunks) {
    flatpack::SFlat flat;
    flat.chunks = std::move(chunks);
    return flatpack::WriteFlat(flat);
}

inline std::vector<uint8_t> QNT(int32_t w, int32_t h, uint32_t seed = 1) {
    return cgtest::QNT(cgpack::MakeTestImage(w, h, true, true, seed));
}

inline std::vector<uint8_t> Wav(uint32_t frames = 441) {
    wavgen::SPcm pcm;
    pcm.frames = frames;
    return wavgen::MakeWav(pcm);
}

// The bytes read as a flat; a failed read gives an empty pointer.
inline std::shared_ptr<partsengine::CFlatData> Read(const std::vector<uint8_t>& bytes) {
    auto flat = std::make_shared<partsengine::CFlatData>();
    if (!flat->Read(bytes.data(), static_cast<int64_t>(bytes.size()))) return nullptr;
    return flat;
}

inline flatpack::SLayer GraphicLayer(const std::string& name, const std::string& item, int32_t start, int32_t length) {
    flatpack::SLayer l;
    l.name = name;
    l.item = item;
    l.type = 3;
    l.start = start;
    l.length = length;
    return l;
}

class FlatFixture : public testsupport::TempDirTest {
protected:
    FlatFixture() : TempDirTest("flat") {}

    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        zpkfactory::CreateZPKFactory();
        std::filesystem::create_directories(root_);
        testing_shell::SHostSettings settings;
        settings.gameFolder = E(root_);
        settings.debugMode = debugMode;
        m_host = std::make_unique<testing_shell::FakeHost>(settings);
        m_host->Install();
    }

    void TearDown() override {
        partsengine::SetFlatEngine(nullptr);
        m_host.reset();
        zpkfactory::DestroyZPKFactory();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
    }

    // codeFlat.zpk in the game folder, entries named as given (cp932).
    void WriteArchive(const std::vector<zpkpack::SEntry>& entries) {
        std::string error;
        ASSERT_TRUE(zpkpack::WriteArchive((root_ / "codeFlat.zpk").string(), entries, zpkpack::SOptions(), &error))
            << error;
    }

    // A file below DebugData\<folder>\Flat; the name is UTF-8.
    void WriteLoose(const std::string& folder, const std::string& utf8Name, const std::vector<uint8_t>& bytes) {
        const auto path = N("DebugData/" + folder + "/Flat/" + utf8Name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A flat whose header tells where it came from through its width as a part.
    static std::vector<uint8_t> Marked(int32_t partWidth) {
        flatpack::SHeader h = Header(15);
        h.partWidth = partWidth;
        return Flat({flatpack::HeaderChunk(h)});
    }

    bool debugMode = false;
    std::unique_ptr<testing_shell::FakeHost> m_host;
};

}  // namespace flattest
