/*
 * Exercises the process-wide archive factory against archive files written into a temporary game
 * folder, first through the factory object and then through the OpenArchiveFile helper. The
 * fixture points the game folder at that folder and creates a factory before the test body; its
 * destructor undoes both, so no test sees archives another one opened. Tests write files with Put,
 * open them under numeric ids and read entries back as text. Tests that expect OpenArchiveFile to
 * find a file call UseCodeName first, because the file name it opens is built from the compiled
 * script's name.
 */
#include "archive/zpkfactory.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "archive/zpkfile.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "tests/archive/zpkfixtures.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

using namespace zpktest;

class FakeIni : public testing_shell::FakeVormidIni {
public:
    explicit FakeIni(std::string name) { codeName = std::move(name); }
};

// A null Load becomes nullopt and an entry of no bytes becomes an empty string, so a test can tell
// the two apart.
std::optional<std::string> LoadText(IZPKFile* zpk, const char* name) {
    common::CInterfacePtr<IMemory> m(zpk->Load(name));
    if (m.IsNull()) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(m->GetData()), static_cast<size_t>(m->GetSize()));
}

class ZpkFactoryTest : public testsupport::TempDirTest {
protected:
    // The old game folder is read in the initialiser list, before the body replaces it; the
    // destructor puts it back.
    ZpkFactoryTest() : TempDirTest("zpkfactory"), saved_(mainsystem::GameFolder()) {
        mainsystem::SetGameFolder(root_.string());
        zpkfactory::CreateZPKFactory();
    }
    // This body runs before the members are destroyed, so the factory goes while main_, ini_ and
    // guard_ still exist.
    ~ZpkFactoryTest() override {
        zpkfactory::DestroyZPKFactory();
        mainsystem::SetGameFolder(saved_);
    }

    void Put(const std::string& file, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(N(file).parent_path());
        // The unnamed stream is destroyed at the end of the statement, which closes the file; it
        // is complete before a test opens it.
        std::ofstream(N(file), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A main system whose start-up ini names the compiled script `codeName`.
    void UseCodeName(const char* codeName) {
        // The ini is built inside the fixture, so the address given to main_ on the next line
        // stays good for the whole test body.
        ini_.emplace(codeName);
        main_.Answer(iid::IVormidIni2, static_cast<IVormidIni*>(&*ini_));
        mainsystem::SetMainSystem(&main_);
    }

    testing_shell::ShellStateGuard guard_;  // also clears the main system afterwards
    testing_shell::FakeMainSystem main_;
    std::optional<FakeIni> ini_;

private:
    std::string saved_;
};

TEST_F(ZpkFactoryTest, ExistsTestsTheZpkFileWhateverTheExtension) {
    IZPKFactory* f = zpkfactory::GetZPKFactory();
    EXPECT_FALSE(f->Exists("CG"));
    Put("CG.zpk", Pack(2, {}));
    // A folder that carries the archive's exact name, so a test of the path alone would wrongly
    // say yes.
    std::filesystem::create_directories(N("Dir.zpk"));
    for (const char* n : {"CG", "CG.zpk", "CG.bmp"}) EXPECT_TRUE(f->Exists(n)) << n;
    EXPECT_FALSE(f->Exists("Dir")) << "a folder is no archive";
    EXPECT_FALSE(f->Exists(nullptr));
}

TEST_F(ZpkFactoryTest, OneIdReadsSeveralFilesAndTheFirstOpenedWins) {
    Put("Sound.zpk", Pack(2, {{"se\\click.ogg", Bytes("sound")}, {"bgm01", Bytes("music")}}));
    Put("Voice.zpk", Pack(3, {{"se\\CLICK.wav", Bytes("voice")}, {"v0001", Bytes("hello")}}));
    IZPKFactory* f = zpkfactory::GetZPKFactory();
    ASSERT_TRUE(f->Open(zpkfactory::kArchiveSound, "Sound.zpk"));
    ASSERT_TRUE(f->Open(zpkfactory::kArchiveSound, "Voice.zpk"));
    IZPKFile* z = f->GetFile(zpkfactory::kArchiveSound);
    EXPECT_EQ(LoadText(z, "se/click"), "sound");
    EXPECT_EQ(LoadText(z, "v0001"), "hello");
    // Two entries in each file make four, but "se\click" is in both once case and extension are
    // dropped, which leaves three names.
    EXPECT_EQ(z->GetCount(), 3);
    EXPECT_EQ(f->GetFile(zpkfactory::kArchiveSound), z) << "one object per id";
    EXPECT_EQ(f->GetFile(99)->GetCount(), 0) << "an unknown id gives an empty archive";
    EXPECT_NE(f->GetFile(99), z);
}

TEST_F(ZpkFactoryTest, AFailedFirstOpenKeepsAnEmptyObject) {
    IZPKFactory* f = zpkfactory::GetZPKFactory();
    // The failed open still leaves an object under id 3, and the checks below read its count as 0.
    EXPECT_FALSE(f->Open(3, "missing.zpk"));
    IZPKFile* z = f->GetFile(3);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->GetCount(), 0);
    EXPECT_FALSE(f->Open(3, nullptr));
    EXPECT_NE(guard_.debugger.find("missing.zpk"), std::string::npos);
}

TEST_F(ZpkFactoryTest, OpenArchiveFileUsesTheCompiledScriptStem) {
    UseCodeName("game.okb");
    // The stem of "game.okb" is "game", and put before "CG.zpk" it gives "gameCG.zpk". The plain
    // CG.zpk beside it is a decoy that must not be opened.
    Put("gameCG.zpk", Pack(3, {{"bg\\title.png", Bytes("T")}}));
    Put("CG.zpk", Pack(2, {{"wrong", Bytes("W")}}));
    common::CInterfacePtr<IZPKFile> cg = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    ASSERT_TRUE(cg.IsValid());
    EXPECT_EQ(LoadText(cg.Get(), "BG/Title"), "T");
    EXPECT_FALSE(cg->Exists("wrong"));
    // The helper hands out the object the factory keeps under that id, not a second one.
    EXPECT_EQ(cg.Get(), zpkfactory::GetZPKFactory()->GetFile(zpkfactory::kArchiveCG));

    // The engine's own reference outlives the factory.
    zpkfactory::DestroyZPKFactory();
    EXPECT_EQ(zpkfactory::GetZPKFactory(), nullptr);
    EXPECT_EQ(LoadText(cg.Get(), "bg\\title"), "T");
}

TEST_F(ZpkFactoryTest, OpenArchiveFileOutcomes) {
    // A missing file: a valid, empty archive.
    UseCodeName("code.okb");
    // With "code.okb" as the script, the file looked for is "code3D.zpk", which was never written.
    auto missing = zpkfactory::OpenArchiveFile(zpkfactory::kArchive3D, "3D.zpk");
    ASSERT_TRUE(missing.IsValid());
    EXPECT_EQ(missing->GetCount(), 0);
    EXPECT_EQ(guard_.debugger, "") << "a missing archive is no failure";

    // A file that exists but cannot be read: an empty pointer.
    Put("codeFlat.zpk", Bytes("not an archive at all"));
    EXPECT_TRUE(zpkfactory::OpenArchiveFile(zpkfactory::kArchiveFlat, "Flat.zpk").IsNull());

    // No start-up ini, no main system, no factory: an empty pointer.
    testing_shell::FakeMainSystem bare;
    mainsystem::SetMainSystem(&bare);
    EXPECT_TRUE(zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk").IsNull());
    mainsystem::SetMainSystem(nullptr);
    EXPECT_TRUE(zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk").IsNull());
    // main_ still answers with the ini, so the factory is the one thing missing in the last check.
    mainsystem::SetMainSystem(&main_);
    zpkfactory::DestroyZPKFactory();
    EXPECT_TRUE(zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk").IsNull());
}

TEST_F(ZpkFactoryTest, CreatingAgainStartsFromNothing) {
    Put("a.zpk", Pack(2, {{"x", Bytes("X")}}));
    ASSERT_TRUE(zpkfactory::GetZPKFactory()->Open(2, "a"));
    // Called while a factory already exists: id 2 held one entry before and must count none after.
    zpkfactory::CreateZPKFactory();
    EXPECT_EQ(zpkfactory::GetZPKFactory()->GetFile(2)->GetCount(), 0);
}

}  // namespace
