// A game folder for the CG manager tests: a headless main system with a save folder, a CG
// archive written by zpkpack, and the two debug CG folders.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "foundation/shellapi/outputlog.h"
#include "platform/files.h"
#include "tests/cgmanager/cgtestutil.h"
#include "tests/support/forwardingarchive.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/zpkpack/zpkpack.h"

namespace cgtest {

// Collects every trace text.
class CTraceSink : public common::SuicideRefCounter<IOutputLog> {
public:
    int32_t AddChannel(const char*) override { return 0; }
    void Write(int32_t, const char* text) override { WriteDefault(text); }
    void Clear(int32_t) override {}
    bool SaveToFile(int32_t, const char*) override { return false; }
    bool AppendSaveName(int32_t, const char*) override { return false; }
    bool ClearSaveName(int32_t) override { return false; }
    void WriteDefault(const char* text) override {
        std::lock_guard lk(m_lock);
        m_lines.push_back(text ? text : "");
    }
    std::vector<std::string> Lines() {
        std::lock_guard lk(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// An archive whose full load of one name waits until the test opens the gate, so a background
// load can be held on the job thread. Everything else goes straight to the real archive.
class CGateArchive : public testsupport::CForwardingArchive {
public:
    CGateArchive(common::CInterfacePtr<IZPKFile> inner, std::string gated)
        : CForwardingArchive(std::move(inner)), m_gated(std::move(gated)) {}

    void Open() {
        std::lock_guard lk(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Blocks until a load of the gated name is waiting at the gate.
    void WaitForArrival() {
        std::unique_lock lk(m_lock);
        m_changed.wait(lk, [this] { return m_arrived; });
    }

    IMemory* Load(const char* name, uint32_t maxSize) override {
        if (maxSize == 0 && name && m_gated == name) {
            std::unique_lock lk(m_lock);
            m_arrived = true;
            m_changed.notify_all();
            m_changed.wait(lk, [this] { return m_open; });
        }
        return m_inner->Load(name, maxSize);
    }
    IMemory* Load(const char* name) override { return Load(name, 0); }

private:
    const std::string m_gated;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_arrived = false;
};

// Counts the head reads (loads with a size bound) that reach the archive.
class CCountingArchive : public testsupport::CForwardingArchive {
public:
    using CForwardingArchive::CForwardingArchive;
    IMemory* Load(const char* name, uint32_t maxSize) override {
        if (maxSize != 0) ++headReads;
        return m_inner->Load(name, maxSize);
    }
    IMemory* Load(const char* name) override { return Load(name, 0); }

    int32_t headReads = 0;
};

class CGManagerTest : public testsupport::TempDirTest {
protected:
    CGManagerTest() : TempDirTest("cgmanager") {}

    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        graph::CreateGraphImplement();
        zpkfactory::CreateZPKFactory();
        std::string game;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), game));
        testing_shell::SHostSettings settings;
        settings.gameFolder = game;
        settings.saveFolder = game + "\\User\\";
        settings.saveFolderName = "SaveData";
        m_host = std::make_unique<testing_shell::FakeHost>(settings);
        m_host->Install();
    }

    void TearDown() override {
        m_manager.reset();
        outputlog::ReleaseOutputLog();
        zpkfactory::DestroyZPKFactory();
        m_host.reset();
    }

    void AddEntry(const std::string& name, std::vector<uint8_t> bytes) {
        m_entries.push_back({name, std::move(bytes)});
    }
    // Writes codeCG.zpk from the entries added and opens it as the engine does.
    common::CInterfacePtr<IZPKFile> Archive() {
        std::string error;
        EXPECT_TRUE(zpkpack::WriteArchive(N("codeCG.zpk").string(), m_entries, zpkpack::SOptions(), &error)) << error;
        return zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    }

    // A file below the game folder (rel with '/').
    void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
        Touch(rel, std::string(bytes.begin(), bytes.end()));
    }
    static std::string First(const std::string& rel) { return "DebugData/01_First/CG/" + rel; }
    static std::string Last(const std::string& rel) { return "DebugData/02_Last/CG/" + rel; }
    static std::string Save(const std::string& rel) { return "User/SaveData/" + rel; }

    cgmanager::CCGManager& Manager() {
        if (!m_manager) m_manager = std::make_unique<cgmanager::CCGManager>();
        return *m_manager;
    }
    // Init with the archive written from the entries added so far.
    bool Init(bool debug) { return Manager().Init(Archive(), debug); }

    int32_t Width(const std::string& name) {
        auto s = Manager().LoadCG(name);
        return s.IsValid() ? s->GetWidth() : 0;
    }

    std::unique_ptr<testing_shell::FakeHost> m_host;
    std::vector<zpkpack::SEntry> m_entries;
    std::unique_ptr<cgmanager::CCGManager> m_manager;
};

}  // namespace cgtest
