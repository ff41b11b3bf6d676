// 3-D layer sprites over a fake plug-in host (creating, binding, releasing, the record carrying
// the plug-in's scene, the trace line of each failure) and the alpha-clipper table.
#include "partsengine/sprites/layer3d.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/sprites/alphaclipper.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

// Stands in for the 3-D engine. Calls are logged as text in the order they arrive, so a test can
// compare a whole sequence at once, and flags make single steps fail.
class CFakeHost final : public I3DPluginHost {
public:
    int32_t CreatePlugin() override {
        // A failed creation leaves no log line and uses up no number. A failed bind or unbind, in
        // contrast, is logged before it returns false.
        if (failCreate) return -1;
        calls.push_back("create " + std::to_string(next));
        return next++;
    }
    bool BindPlugin(int32_t plugin, int32_t key) override {
        calls.push_back("bind " + std::to_string(plugin) + " " + std::to_string(key));
        return !failBind;
    }
    bool UnbindPlugin(int32_t plugin) override {
        calls.push_back("unbind " + std::to_string(plugin));
        return !failUnbind;
    }
    bool DestroyPlugin(int32_t plugin) override {
        calls.push_back("destroy " + std::to_string(plugin));
        return true;
    }
    // The scene is derived from the plug-in's number, so a record shows which plug-in it was saved
    // from: plug-in 7 writes version 0 and then 700.
    bool SavePluginScene(int32_t plugin, fileimage::CFileImageMaker& out) override {
        out.WriteInt32(0);
        out.WriteInt32(plugin * 100);
        return true;
    }
    bool LoadPluginScene(int32_t plugin, fileimage::CFileImageAnalyser& in) override {
        int32_t version = -1, scene = 0;
        // Reading stops at the first thing that fails. A version other than 0 or a cut record is
        // refused without a log line.
        if (!in.ReadInt32(version) || version != 0 || !in.ReadInt32(scene)) return false;
        calls.push_back("scene " + std::to_string(plugin) + " " + std::to_string(scene));
        return true;
    }

    std::vector<std::string> calls;
    // The number the next plug-in gets. Tests may set it to choose a number.
    int32_t next = 0;
    bool failCreate = false, failBind = false, failUnbind = false;
};

// Counts Build calls and does nothing else of note. It is reference counted, so the tests hold it
// in an interface pointer and do not delete it.
class CCountingPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Build() override {
        ++builds;
        return true;
    }
    bool Draw() override { return true; }
    void ReleaseDeviceObjects() override {}
    bool IsDrawable() override { return true; }
    int32_t builds = 0;
};

class Layer3DTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // The host is in place before the layer is made. The key 42 is the one that later appears
        // in the bind lines.
        Set3DPluginHost(&m_host);
        m_layer.Attach(new C3DLayerSprite(42));
    }
    // The layer is dropped while the host is still set, then the host pointer is cleared. m_host
    // dies with the test object, so the pointer must not outlast it.
    void TearDown() override {
        m_layer.Reset();
        Set3DPluginHost(nullptr);
        PartsFixture::TearDown();
    }
    std::vector<uint8_t> Saved(C3DLayerSprite& layer) {
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(layer.Save(out));
        return out.TakeData();
    }

    CFakeHost m_host;
    common::CInterfacePtr<C3DLayerSprite> m_layer;
};

TEST_F(Layer3DTest, CreateBindsUnderThePartsKeyAndReleasesTheOldPlugin) {
    // A layer without a plug-in saves as the single byte 0.
    EXPECT_EQ(Saved(*m_layer.Get()), std::vector<uint8_t>{0});
    ASSERT_TRUE(m_layer->CreatePlugin());
    EXPECT_EQ(m_layer->GetPluginNumber(), 0);
    ASSERT_TRUE(m_layer->HasEngineSprite());
    // The engine surface is 1 wide although the layer itself reports a width of 0 below.
    EXPECT_EQ(m_layer->Bridge().GetEngineSurface()->GetWidth(), 1);
    // A second creation first unbinds and destroys plug-in 0, and only then asks the host for a
    // new one. The log compared next fixes that order.
    ASSERT_TRUE(m_layer->CreatePlugin());
    EXPECT_EQ(m_host.calls,
              (std::vector<std::string>{"create 0", "bind 0 42", "unbind 0", "destroy 0", "create 1", "bind 1 42"}));
    EXPECT_EQ(m_layer->GetPluginNumber(), 1);

    // Never hit, no size, however it is placed.
    EXPECT_FALSE(m_layer->HitTest(0, 0, CDrawState(), false));
    EXPECT_EQ(m_layer->GetWidth(), 0);
    EXPECT_EQ(m_layer->GetHeight(), 0);

    // Every frame's ClearChanged lets the attached draw plug-in build.
    common::CInterfacePtr<CCountingPlugin> plugin(new CCountingPlugin());
    ASSERT_TRUE(m_layer->Bridge().SetDrawPlugin(plugin.Get()));
    // Nothing changes between the two calls and both still build, so the build does not depend on
    // the layer being marked as changed.
    m_layer->ClearChanged();
    m_layer->ClearChanged();
    EXPECT_EQ(plugin->builds, 2);
    EXPECT_FALSE(m_layer->IsChanged());

    m_host.calls.clear();
    ASSERT_TRUE(m_layer->ReleasePlugin());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"unbind 1", "destroy 1"}));
    EXPECT_EQ(m_layer->GetPluginNumber(), -1);
    EXPECT_FALSE(m_layer->HasEngineSprite());
}

TEST_F(Layer3DTest, RecordCarriesTheScene) {
    ASSERT_TRUE(m_layer->CreatePlugin());
    // Plug-in 0 would save scene 0, which looks like an unset value. Taking number 7 gives a scene
    // that can be recognised in the bytes.
    m_host.next = 7;
    ASSERT_TRUE(m_layer->CreatePlugin());  // plug-in 7, scene 700
    const std::vector<uint8_t> bytes = Saved(*m_layer.Get());
    // A byte 1 for a plug-in present, then the host's two int32 values, low byte first: version 0
    // and 700 = 0x2BC, which is BC 02 00 00.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0xBC, 0x02, 0, 0}));

    // Neither the key nor the plug-in number is in the record. The loading layer binds under its
    // own key 5 and gets the host's next number, 8; only the scene 700 comes across.
    common::CInterfacePtr<C3DLayerSprite> back(new C3DLayerSprite(5));
    m_host.calls.clear();
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(back->Load(kPartsDataVersion, in, false));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"create 8", "bind 8 5", "scene 8 700"}));

    // A byte 0 into a layer with a plug-in unbinds and destroys it.
    m_host.calls.clear();
    const std::vector<uint8_t> none = {0};
    fileimage::CFileImageAnalyser noneIn(none);
    ASSERT_TRUE(back->Load(kPartsDataVersion, noneIn, false));
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"unbind 8", "destroy 8"}));
    EXPECT_EQ(back->GetPluginNumber(), -1);

    // The empty record lacks even its first byte. The other one announces a plug-in, but its scene
    // has version 9, which the host refuses, so the whole load fails.
    const std::vector<uint8_t> empty, badScene = {1, 9, 0, 0, 0};
    fileimage::CFileImageAnalyser emptyIn(empty), badIn(badScene);
    EXPECT_FALSE(back->Load(kPartsDataVersion, emptyIn, false));
    EXPECT_FALSE(back->Load(kPartsDataVersion, badIn, false));
    std::string text;
    // Writing text succeeds and adds nothing, so an empty text is no sign of an error here.
    EXPECT_TRUE(back->WriteText("", text));
    EXPECT_TRUE(text.empty());
}

TEST_F(Layer3DTest, FailuresAreTraced) {
    m_host.failBind = true;
    EXPECT_FALSE(m_layer->CreatePlugin());
    EXPECT_TRUE(Traced(common::Cp932("【３Ｄレイヤパーツ】プラグインのバインドに失敗しました。")));
    // The plug-in nothing would release is destroyed; the layer stays empty.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"create 0", "bind 0 42", "destroy 0"}));
    EXPECT_EQ(m_layer->GetPluginNumber(), -1);
    EXPECT_FALSE(m_layer->HasEngineSprite());

    m_host.failBind = false;
    m_host.failCreate = true;
    // The layer is still empty from the failed bind, so there is no old plug-in to release before
    // the creation fails.
    EXPECT_FALSE(m_layer->CreatePlugin());
    EXPECT_TRUE(Traced(common::Cp932("【３Ｄレイヤパーツ】プラグインの作成に失敗しました。")));

    m_host.failCreate = false;
    // A bound plug-in is needed first, otherwise the release below would have nothing to unbind.
    ASSERT_TRUE(m_layer->CreatePlugin());
    m_host.failUnbind = true;
    EXPECT_FALSE(m_layer->ReleasePlugin());
    EXPECT_TRUE(Traced(common::Cp932("【３Ｄレイヤパーツ】プラグインのアンバインドに失敗しました\n")));
    EXPECT_NE(m_layer->GetPluginNumber(), -1);  // kept
    m_host.failUnbind = false;

    // Without the 3-D engine no layer can be made.
    Set3DPluginHost(nullptr);
    common::CInterfacePtr<C3DLayerSprite> lone(new C3DLayerSprite(1));
    EXPECT_FALSE(lone->CreatePlugin());
    EXPECT_TRUE(Traced(common::Cp932("【３Ｄレイヤパーツ】３Ｄエンジンが組み込まれていません")));
    // m_layer still has its plug-in from above, so the host is put back before TearDown drops the
    // layer.
    Set3DPluginHost(&m_host);
}

TEST(AlphaClipperTest, CountsSaveAndLoad) {
    CAlphaClipperManager table;
    table.IncrementUse(5);
    table.IncrementUse(5);
    table.IncrementUse(9);
    // The count of 9 falls to 0 but its entry stays in the table, as the comparison below shows.
    table.DecrementUse(9);
    table.IncrementUse(0);   // ignored
    table.DecrementUse(12);  // not counted: ignored
    table.DecrementUse(-1);
    EXPECT_EQ(table.Counts(), (std::map<int32_t, int32_t>{{5, 2}, {9, 0}}));
    table.DecrementUse(9);
    EXPECT_EQ(table.GetUse(9), -1);  // stays below 0
    // This brings 9 from -1 back to 0, so the record saved next holds an entry with a count of 0.
    table.IncrementUse(9);

    fileimage::CFileImageMaker out;
    ASSERT_TRUE(table.Save(out));
    // The number of entries, then pairs of part and count in rising order of part, all int32 with
    // the low byte first: 2, then (5, 2) and (9, 0).
    EXPECT_EQ(out.GetData(), (std::vector<uint8_t>{2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
    CAlphaClipperManager back;
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back.Load(in));
    EXPECT_EQ(back.Counts(), table.Counts());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        std::map<int32_t, int32_t> counts;
    };
    // A count of 0 or less loads as an empty table, and bytes after it are left alone. With a
    // count of 0x7FFFFFFF and one whole pair, the load fails and keeps that pair, so the stated
    // count cannot be taken as the number of pairs present.
    const Case cases[] = {
        {"count -1", {0xFF, 0xFF, 0xFF, 0xFF}, true, {}},
        {"count 0", {0, 0, 0, 0, 1, 2, 3}, true, {}},
        {"no count", {1, 0}, false, {}},
        {"a part twice keeps its first count",
         {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0},
         true,
         {{3, 1}}},
        {"pairs cut short keep what was read", {0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 6, 0, 0, 0, 5, 0}, false, {{4, 6}}},
    };
    for (const Case& c : cases) {
        CAlphaClipperManager t;
        // The entry for 77 would show up in the comparison if a load, even a failing one, left old
        // entries behind.
        t.IncrementUse(77);  // emptied by every load
        fileimage::CFileImageAnalyser data(c.bytes);
        EXPECT_EQ(t.Load(data), c.ok) << c.name;
        EXPECT_EQ(t.Counts(), c.counts) << c.name;
    }
}

}  // namespace
