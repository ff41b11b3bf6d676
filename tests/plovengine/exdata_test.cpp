// The 3-D EX data: one tree per model directory, from the folder's text files, the archive's
// compiled entries and text installed at run time.
#include "exfile/exreaderlist.h"
#include "foundation/common/values.h"
#include "plovengine/resource/exinstaller.h"
#include "tests/plovengine/plovfixture.h"
#include "vm/api/vmarray.h"

namespace {

using plovtest::EXBytes;
using plovtest::PlovTest;

// The tab-separated asterisks give the depth: walk and run are children of Motion, and frame = 10
// belongs to walk. Motion has no value of its own, which the type checks rely on.
const char* const kHero = "Scale = 3\nName = \"hero\"\nMotion\n*\twalk\n*\t*\tframe = 10\n*\trun\n";

// Returns the text "(default)" when the key isn't found, so a missing string can be told from an
// empty one.
std::string GetString(IEXTreeReader* tree, const char* key) {
    common::CStringWrapper out;
    tree->GetString(&out, key, "(default)");
    return out.Text();
}

// A key is split at its first full stop into a directory and a path inside that directory's tree.
// Slash and backslash both work, as does either case, and the root folder's tree has the empty
// name.
TEST_F(PlovTest, FolderDirectoriesAreTreesAddressedByTheirPath) {
    PutFolderFile("a/x.txtex", "Scale = 1\n");
    PutFolderFile("a/y.txt", "Scale = 2\nOnlyInY = 1\n");
    PutFolderFile("Chara/Hero/hero.txtex", kHero);
    PutFolderFile("top.txtex", "Top = 7\n");
    // Not a text file of the kind the reader takes: a.Scale has to stay 1, not become 9.
    PutFolderFile("a/notes.md", "Scale = 9\n");
    plovengine::CResourceManager& m = MakeManager(nullptr, true);
    plovengine::CPlovEXReader* reader = m.GetEXInstaller()->GetDataReader();

    // Only the first text file of a directory is read.
    EXPECT_EQ(reader->GetInt("a.Scale", 0), 1);
    EXPECT_FALSE(reader->Exists("a.OnlyInY"));
    // Keys are lower-cased; the first full stop ends the directory.
    EXPECT_EQ(reader->GetInt("CHARA\\hero.Scale", 0), 3);
    EXPECT_EQ(GetString(reader, "chara/HERO.Name"), "hero");
    // A bare directory is a tree, a node without a value has its own type, and an unknown name has
    // type none.
    EXPECT_EQ(reader->GetType("chara\\hero"), exfile::kTypeTree);
    EXPECT_EQ(reader->GetType("chara\\hero.Motion"), exfile::kTypeValuelessNode);
    EXPECT_EQ(reader->GetType("chara\\hero.Scale"), exfile::kTypeInt);
    EXPECT_EQ(reader->GetType("nowhere"), exfile::kTypeNone);
    EXPECT_TRUE(reader->Exists("chara\\hero"));
    // Splits into directory "chara" and key "hero". No tree is called "chara", because that folder
    // only holds another folder, so the stop can't stand in for a path separator.
    EXPECT_FALSE(reader->Exists("chara.hero"));
    // A directory exists but has no integer value, so the caller's default comes back.
    EXPECT_EQ(reader->GetInt("chara\\hero", 5), 5);
    EXPECT_EQ(reader->GetInt("", 0), 0);
    // Nothing before the full stop means the root folder, whose tree comes from top.txtex.
    EXPECT_EQ(reader->GetInt(".Top", 0), 7);
    EXPECT_EQ(GetString(reader, "nowhere.Name"), "(default)");
    IEXTreeReader* motion = reader->GetTree("chara\\hero.Motion.walk");
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetInt("frame", 0), 10);
    EXPECT_EQ(reader->GetTree("chara\\hero"), GetEXTreeFace(reader->Find("chara\\hero").Get()));

    // Three folders have a text file directly in them: a, Chara/Hero and the root. Chara itself
    // adds no tree.
    ASSERT_EQ(reader->CountTrees(), 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < reader->CountTrees(); ++i) {
        common::CStringWrapper name;
        EXPECT_TRUE(reader->GetTreeName(&name, i));
        names.push_back(name.Text());
    }
    // Listing order: sub-folders in pre-order, by raw bytes ("Chara" before "a"), then the
    // folder's own files.
    EXPECT_EQ(names, (std::vector<std::string>{"chara\\hero", "a", ""}));
    // Index 3 is one past the last tree. It has to be refused, here with a null output pointer as
    // well.
    EXPECT_FALSE(reader->GetTreeName(nullptr, 3));
    // The reader's top level holds only trees; even Top is a value inside the root folder's tree,
    // not of the reader.
    EXPECT_EQ(reader->CountValues(), 0);

    // The engine reads the model trees through the installer's list.
    IEXTreeReader* tree = m.GetEXTree("chara\\hero");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetInt("Scale", 0), 3);
    EXPECT_EQ(m.GetEXTree("chara\\villain"), nullptr);
}

// Names are compared without case, so "A" meets the existing "a". A second binary is refused and
// the first stays, while text takes over the slot, leaving one tree and not two.
TEST_F(PlovTest, BinaryDataNeverReplacesButTextDoes) {
    plovengine::CPlovEXReader reader;
    const auto one = EXBytes("Scale = 1\n");
    const auto two = EXBytes("Scale = 2\n");
    EXPECT_TRUE(reader.AddFromBinary("a", one.data(), static_cast<int32_t>(one.size())));
    EXPECT_FALSE(reader.AddFromBinary("A", two.data(), static_cast<int32_t>(two.size())));
    EXPECT_EQ(reader.GetInt("a.Scale", 0), 1);
    EXPECT_TRUE(reader.AddFromText("A", common::Cp932("Scale = 3\n")));
    EXPECT_EQ(reader.GetInt("a.Scale", 0), 3);
    // Text that doesn't parse returns false and must leave the earlier tree in place, so Scale is
    // still 3.
    EXPECT_FALSE(reader.AddFromText("a", "Scale = = ;\n"));
    EXPECT_EQ(reader.GetInt("a.Scale", 0), 3);
    EXPECT_EQ(reader.CountTrees(), 1);
}

// In an archive a text entry only says which tree exists; the data comes from the entry of the
// same name with ".ex" added. Directory a holds 1 in its text and 2 in its twin to show which one
// is read.
TEST_F(PlovTest, ArchiveTextNeedsItsCompiledTwin) {
    auto archive = MakeArchive({
        {"a\\a.txtex", plovtest::Bytes("Scale = 1\n")},
        {"a\\a.txtex.ex", EXBytes("Scale = 2\n")},
        {"a\\b.txt", plovtest::Bytes("Scale = 5\n")},
        {"a\\b.txt.ex", EXBytes("Scale = 5\n")},
        {"lone\\lone.txtex", plovtest::Bytes("Scale = 3\n")},
        {"c\\c.txtex", plovtest::Bytes("Scale = 4\n")},
        {"c\\c.txtex.ex", EXBytes("Scale = 4\n")},
    });
    // Gives c different data in folder and archive: 4 is expected without folder mode, 40 with it.
    PutFolderFile("c/c.txtex", "Scale = 40\n");
    plovengine::CResourceManager& packed = MakeManager(archive.Get(), false);
    plovengine::CPlovEXReader* data = packed.GetEXInstaller()->GetDataReader();
    EXPECT_EQ(data->GetInt("a.Scale", 0), 2);  // the first text entry's twin
    // The text is there but has no ".ex" entry, so the directory gets no tree at all.
    EXPECT_FALSE(data->Exists("lone"));
    EXPECT_EQ(data->GetInt("c.Scale", 0), 4);
    // Without folder mode there is no reader for installed text, so InstallText has nowhere to put
    // it and returns null.
    EXPECT_EQ(packed.GetEXInstaller()->GetRuntimeReader(), nullptr);
    EXPECT_EQ(packed.GetEXInstaller()->InstallText("a", "Scale = 9\n"), nullptr);
    // Only the first text entry of a directory counts, so the twin of b.txt is never even loaded.
    EXPECT_EQ(archive->Loads("a\\b.txt.ex"), 0);

    // Folder mode: the folder's text beats the archive, which fills only what the folder lacks.
    plovengine::CResourceManager& folder = MakeManager(archive.Get(), true);
    EXPECT_EQ(folder.GetEXTree("c")->GetInt("Scale", 0), 40);
    EXPECT_EQ(folder.GetEXTree("a")->GetInt("Scale", 0), 2);
    // Neither the entry without a twin nor the skipped second text is reported to the user.
    EXPECT_TRUE(Notices().empty());
}

// Installed text goes into a reader of its own that is searched before the data reader. It hides
// the folder's tree of the same name without changing it.
TEST_F(PlovTest, InstalledTextComesFirstAndIsHandleOne) {
    PutFolderFile("chara/hero/hero.txtex", kHero);
    plovengine::CResourceManager& m = MakeManager(nullptr, true);
    plovengine::CArchiveEXInstaller* installer = m.GetEXInstaller();
    common::CInterfacePtr<IEXReader> handle = mainexfile::GetReader(mainexfile::kArchiveHandle);
    // The handle gives the list of readers, not the data reader, so a lookup through it sees
    // installed text as well.
    EXPECT_EQ(handle.Get(), static_cast<IEXReader*>(installer->GetReaderList().Get()));

    IEXTreeReader* installed = installer->InstallText("Chara\\Hero", common::Cp932("Scale = 8\n"));
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->GetInt("Scale", 0), 8);
    EXPECT_EQ(m.GetEXTree("chara\\hero")->GetInt("Scale", 0), 8);
    EXPECT_EQ(GetEXTreeFace(handle.Get())->GetInt("chara\\hero.Scale", 0), 8);
    // The folder's data is still there underneath.
    EXPECT_EQ(installer->GetDataReader()->GetInt("chara\\hero.Scale", 0), 3);
    // A failed install returns null and keeps the last good text, so the lookup still finds 8 and
    // doesn't fall back to the folder's 3.
    EXPECT_EQ(installer->InstallText("chara\\hero", "Scale = = ;\n"), nullptr);
    EXPECT_EQ(m.GetEXTree("chara\\hero")->GetInt("Scale", 0), 8);
}

// Reload reads the folder again: changed files are replaced and new directories added. A file that
// fails to parse makes it return false and raises a notice, while the directory keeps its last
// good data.
TEST_F(PlovTest, ReloadReportsABrokenFolderFileAndKeepsItsData) {
    PutFolderFile("a/a.txtex", "Scale = 1\n");
    plovengine::CResourceManager& m = MakeManager(nullptr, true);
    plovengine::CPlovEXReader* data = m.GetEXInstaller()->GetDataReader();
    PutFolderFile("a/a.txtex", "Scale = 2\n");
    PutFolderFile("b/b.txtex", "Scale = 5\n");
    EXPECT_TRUE(data->Reload());
    EXPECT_EQ(data->GetInt("a.Scale", 0), 2);
    EXPECT_EQ(data->GetInt("b.Scale", 0), 5);  // appeared since

    PutFolderFile("a/a.txtex", "Scale = = ;\n");
    // Through handle 1, as a script's reload reaches it.
    mainexfile::GetReader(mainexfile::kArchiveHandle)->Reload();
    EXPECT_FALSE(data->Reload());
    const std::vector<std::string> shown = Notices();
    // The file is still broken at the second reload, so there may be more than one notice and only
    // the first is compared. front() needs an element, hence the assertion.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "E:３Ｄ外部定義ファイル（a）の解析に失敗しました。");
    // The value from the last good reload, not the 1 the manager started with.
    EXPECT_EQ(data->GetInt("a.Scale", 0), 2);
}

// A script string array: the names the key-name operations append.
class CStringArray : public IVMArray {
public:
    // Has to agree with m_type, which is built from the same number.
    int32_t GetElementCode() override { return 12; }
    const vormelvm::CObjType& GetElementType() override { return m_type; }
    std::string GetElementStructName() override { return {}; }
    int32_t GetCount() override { return static_cast<int32_t>(texts.size()); }
    int32_t* GetIntAddress(int32_t) override { return nullptr; }
    float* GetFloatAddress(int32_t) override { return nullptr; }
    // Elements can't be read back through the interface here; the tests look at texts directly.
    IString* GetString(int32_t) override { return nullptr; }
    vormelvm::IVMStruct* GetStruct(int32_t) override { return nullptr; }
    IVMArray* GetArray(int32_t) override { return nullptr; }
    int32_t GetPageWord(int32_t) override { return -1; }
    int32_t GetIndexWord(int32_t) override { return 0; }
    int32_t GetOptionalState(int32_t) override { return 0; }
    int32_t GetPageNumber() override { return 1; }
    bool SetInt(int32_t, int32_t) override { return false; }
    bool SetFloat(int32_t, float) override { return false; }
    // The range is checked on the signed index, before the cast would turn a negative one into a
    // huge position. A null text is stored as an empty string.
    bool SetString(int32_t index, const char* text) override {
        if (index < 0 || index >= GetCount()) return false;
        texts[static_cast<size_t>(index)] = text ? text : "";
        return true;
    }
    bool SetPageWord(int32_t, int32_t) override { return false; }
    bool SetIndexWord(int32_t, int32_t) override { return false; }
    bool SetOptionalState(int32_t, int32_t) override { return false; }
    // Same as Resize, so elements already present survive. With Insert refused, growing the array
    // here and then calling SetString is the only way to append a name.
    bool Alloc(int32_t count) override { return Resize(count); }
    bool Resize(int32_t count) override {
        // A negative count is raised to 0; cast to size_t as it stands, -1 would ask for an
        // enormous vector.
        texts.resize(static_cast<size_t>(std::max(count, 0)));
        return true;
    }
    bool Free() override { return Resize(0); }
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    void Swap(int32_t, int32_t) override {}

    std::vector<std::string> texts;

private:
    // Kept as a member because GetElementType returns a reference, which must stay valid after the
    // call.
    vormelvm::CObjType m_type{12};
};

// The names of child trees and of values are listed separately: chara\hero lists Motion as a tree,
// but not Scale or Name.
TEST_F(PlovTest, KeyNamesGoIntoScriptArrays) {
    PutFolderFile("chara/hero/hero.txtex", kHero);
    plovengine::CResourceManager& m = MakeManager(nullptr, true);
    plovengine::CPlovEXReader* data = m.GetEXInstaller()->GetDataReader();
    CStringArray trees;
    EXPECT_TRUE(data->GetTreeNames(&trees, "Chara\\Hero"));
    EXPECT_EQ(trees.texts, std::vector<std::string>{"Motion"});
    EXPECT_TRUE(data->GetTreeNames(&trees, "chara\\hero.Motion"));
    // The second call adds to the array instead of replacing it, so Motion from the first call is
    // still in front of walk and run.
    EXPECT_EQ(trees.texts, (std::vector<std::string>{"Motion", "walk", "run"}));
    CStringArray values;
    EXPECT_TRUE(data->GetValueNames(&values, "chara\\hero.Motion.walk"));
    EXPECT_EQ(values.texts, std::vector<std::string>{"frame"});
    // Values are listed only inside a directory; unknown directories list nothing.
    EXPECT_FALSE(data->GetValueNames(&values, "chara\\hero"));
    EXPECT_FALSE(data->GetTreeNames(&values, "chara\\villain"));
    EXPECT_FALSE(data->GetTreeNames(nullptr, "chara\\hero"));
    // The refused calls must not touch the array: it still holds just the name from the successful
    // one.
    EXPECT_EQ(values.texts, std::vector<std::string>{"frame"});
}

}  // namespace
