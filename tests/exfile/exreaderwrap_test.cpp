// The stack wrappers over EX readers: defaults without a reader, texts through IString, and
// reads through a locked reader pointer.
#include "exfile/exreaderwrap.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A reader that answers fixed values and marks what it was asked.
class FakeTree : public IEXTreeReader {
public:
    int32_t GetType(const char*) override { return 1; }
    bool Exists(const char*) override { return true; }
    // The passed default is ignored, so a test can tell who answered: asking for "n" with default
    // 7 gives 42 from here and 7 from a wrapper without a reader.
    int32_t GetInt(const char* key, int32_t) override { return std::string(key) == "n" ? 42 : -5; }
    float GetFloat(const char*, float) override { return 1.5f; }
    void GetString(IString* out, const char* key, const char* def) override {
        // The default is copied into a std::string, so callers must pass a non-null text. The copy
        // shows a test that the wrapper handed its own default on.
        lastDefault = def;
        out->SetString(std::string(key) == "s" ? "value" : "");
    }
    int32_t CountTrees() override { return 1; }
    int32_t CountValues() override { return 0; }
    // Index 0 is the one valid index, in step with CountTrees. On failure out stays untouched,
    // unlike in GetValueName.
    bool GetTreeName(IString* out, int32_t index) override {
        if (index != 0) return false;
        out->SetString("child");
        return true;
    }
    bool GetValueName(IString* out, int32_t) override {
        out->SetString("junk");  // a failing reader may still have written something
        return false;
    }
    IEXTreeReader* GetTree(const char*) override { return this; }
    IEXTableReader* GetTable(const char*) override { return nullptr; }
    // The address is just a non-null marker. No array reader lives there, so the result may be
    // compared but not called.
    IEXArrayReader* GetArray(const char*) override { return reinterpret_cast<IEXArrayReader*>(&arrayTag); }

    std::string lastDefault;
    int arrayTag = 0;
};

class FakeReader : public common::SuicideRefCounter<IEXReader>, public FakeTree {
public:
    // The destructor writes through this pointer, so the flag must outlive the reader.
    explicit FakeReader(bool* destroyed) : m_destroyed(destroyed) {}
    ~FakeReader() override { *m_destroyed = true; }
    bool Reload() override { return true; }
    bool GetTreeNames(IVMArray*, const char*) override { return false; }
    bool GetValueNames(IVMArray*, const char*) override { return false; }

private:
    bool* m_destroyed;
};

TEST(EXReaderWrappers, NoReaderGivesDefaults) {
    // With a null reader the value getters return the default of the call, the name getters an
    // empty text and GetTree a null pointer.
    common::CEXTreeReader tree(nullptr);
    EXPECT_EQ(tree.GetInt("n", 7), 7);
    EXPECT_FLOAT_EQ(tree.GetFloat("n", 2.5f), 2.5f);
    EXPECT_EQ(tree.GetString("s", "def"), "def");
    EXPECT_EQ(tree.GetTreeName(0), "");
    EXPECT_EQ(tree.GetValueName(0), "");
    EXPECT_EQ(tree.GetTree("x"), nullptr);
    common::CEXArrayReader array(nullptr);
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetInt(0, 3), 3);
    EXPECT_EQ(array.GetString(0, "d"), "d");
    common::CEXTableReader table(nullptr);
    EXPECT_EQ(table.Get(), nullptr);
}

TEST(EXReaderWrappers, WrappedReaderAnswers) {
    // The fake lives on the stack, so a wrapper that deleted or released it would break the test.
    FakeTree fake;
    {
        common::CEXTreeReader tree(&fake);
        EXPECT_EQ(tree.GetInt("n", 7), 42);
        EXPECT_FLOAT_EQ(tree.GetFloat("n", 2.5f), 1.5f);
        EXPECT_EQ(tree.GetString("s", "def"), "value");
        EXPECT_EQ(fake.lastDefault, "def");
        // Exactly what the reader wrote, even an empty text: the default is the reader's business.
        EXPECT_EQ(tree.GetString("other", "def"), "");
        EXPECT_EQ(tree.GetTreeName(0), "child");
        // Index 1 makes the fake return false without writing, and the failure comes out as an
        // empty name.
        EXPECT_EQ(tree.GetTreeName(1), "");
        EXPECT_EQ(tree.GetValueName(3), "");  // failure drops whatever was written
        EXPECT_EQ(tree.GetTree("x"), &fake);
    }
    EXPECT_EQ(fake.GetInt("n", 0), 42);  // the wrapper released nothing
}

TEST(EXReaderWrappers, LockedPointerReads) {
    common::CInterfacePtr<IEXReader, 0> empty;
    EXPECT_EQ(common::GetEXReaderInt(empty, "n"), 0);
    // An empty pointer gives an empty text here, not "def", which differs from CEXTreeReader over
    // a null reader.
    EXPECT_EQ(common::GetEXReaderString(empty, "s", "def"), "");
    EXPECT_EQ(common::GetEXReaderTree(empty, "t"), nullptr);
    EXPECT_EQ(common::GetEXReaderArray(empty, "a"), nullptr);

    bool destroyed = false;
    auto* reader = new FakeReader(&destroyed);
    {
        // The test has no delete: held owns the reader, and the end of this scope drops the last
        // reference.
        common::CInterfacePtr<IEXReader, 0> held(static_cast<IEXReader*>(reader));
        EXPECT_EQ(common::GetEXReaderInt(held, "n"), 42);
        EXPECT_EQ(common::GetEXReaderString(held, "s", "def"), "value");
        // The cast picks the IEXTreeReader base inside the object, the address that GetTree
        // returns as this.
        EXPECT_EQ(common::GetEXReaderTree(held, "t"), static_cast<IEXTreeReader*>(reader));
        EXPECT_NE(common::GetEXReaderArray(held, "a"), nullptr);
        EXPECT_EQ(reader->RefCount(), 1);  // the read's own reference is gone again
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
