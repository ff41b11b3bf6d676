// The parts sprites on a headless sprite engine (a 64 x 48 view), with a CG archive written by
// zpkpack from pictures made here (trimmed ones through cgcontainer's PCF writer), the CG manager
// over it, the default projection of the view, and every trace line collected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/sprites/projection.h"
#include "platform/files.h"
#include "tests/cgmanager/cgtestutil.h"
#include "tests/cgmanager/managerfixture.h"
#include "tests/graphengine/spritefixture.h"
#include "tests/support/buildpaths.h"
#include "tools/cgcontainer/cgcontainer.h"
#include "tools/zpkpack/zpkpack.h"

namespace partstest {

// A picture whose every pixel is opaque and tells its place: R = x, G = y, B = seed.
inline cgpack::Image Picture(int32_t w, int32_t h, uint8_t seed = 7) {
    cgpack::Image image(w, h, true, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = seed;
            p[3] = 255;
        }
    return image;
}

class PartsFixture : public spritetest::SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        zpkfactory::CreateZPKFactory();
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root =
            std::filesystem::path(TAMSEL_TEST_TMP) / ("partsengine-" + std::string(info->name()) + "-" +
                                                      std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        std::string game;
        ASSERT_TRUE(platform::files::ToEnginePath(m_root.string(), game));
        mainsystem::SetGameFolder(game);
        partsengine::CreateDefaultProjection(kWidth, kHeight);
        m_sink = new cgtest::CTraceSink();
        outputlog::SetOutputLog(m_sink);
        m_sink->Release();
    }

    void TearDown() override {
        m_activity.Reset();
        cgmanager::DestroyCGManager();
        m_archive.Reset();
        zpkfactory::DestroyZPKFactory();
        decodecg::ReleaseDecodeCG();
        partsengine::ReleaseDefaultProjection();
        outputlog::ReleaseOutputLog();
        std::filesystem::remove_all(m_root);
        SpriteFixture::TearDown();
    }

    void AddCG(const std::string& name, const cgpack::Image& image) { AddEntry(name, cgtest::QNT(image)); }
    // The picture stored cropped to what lies inside the margins.
    void AddTrimmedCG(const std::string& name, const cgpack::Image& full, const cgcontainer::SMargins& margins) {
        std::vector<uint8_t> pcf;
        ASSERT_TRUE(cgcontainer::MakePCF(full, margins, name, pcf));
        AddEntry(name, std::move(pcf));
    }
    void AddEntry(const std::string& name, std::vector<uint8_t> bytes) {
        m_entries.push_back({name, std::move(bytes)});
    }

    // Writes codeCG.zpk and starts the CG manager over it.
    void StartCGManager() {
        std::string error;
        ASSERT_TRUE(zpkpack::WriteArchive((m_root / "codeCG.zpk").string(), m_entries, zpkpack::SOptions(), &error))
            << error;
        IZPKFactory* factory = zpkfactory::GetZPKFactory();
        ASSERT_TRUE(factory->Open(zpkfactory::kArchiveCG, "codeCG.zpk"));
        m_archive.SetInterface(factory->GetFile(zpkfactory::kArchiveCG));
        ASSERT_TRUE(cgmanager::CreateCGManager());
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(m_archive, false));
    }

    // A tree of the activity fixture (tests/partsengine/fixtures/activity.txtex).
    common::CEXTreeReader Activity(const std::string& utf8Name) {
        if (!m_activity.IsValid())
            m_activity =
                exfile::CreateEXReaderFromBinaryFile((std::string(TAMSEL_PARTS_FIXTURES) + "/activity.ex").c_str());
        EXPECT_TRUE(m_activity.IsValid());
        IEXTreeReader* root = GetEXTreeFace(m_activity.Get());
        return common::CEXTreeReader(root ? root->GetTree(common::Cp932(utf8Name).c_str()) : nullptr);
    }

    std::vector<std::string> Traces() { return m_sink->Lines(); }
    bool Traced(const std::string& cp932Text) {
        for (const auto& line : Traces())
            if (line.find(cp932Text) != std::string::npos) return true;
        return false;
    }

    // The records queued for the frame being built.
    const std::vector<std::shared_ptr<quabbit::CSprite>>& Queued() {
        return Engine()->m_renderer->GetFrameList().GetRecords();
    }

    std::filesystem::path m_root;
    std::vector<zpkpack::SEntry> m_entries;
    common::CInterfacePtr<IZPKFile> m_archive;
    cgtest::CTraceSink* m_sink = nullptr;
    common::CInterfacePtr<IEXReader> m_activity;
};

}  // namespace partstest
