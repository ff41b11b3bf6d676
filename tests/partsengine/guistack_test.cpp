// A scene's layers: the base layer and the default layer with their system numbers, where new
// parts hang, the block on layer parts, pushing, popping and moving layers, input switched off,
// and the stack's record (saved without layers, cut anywhere, refused counts).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

constexpr int32_t kBaseRoot = 1000010000;

class StackTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
    }
    void TearDown() override {
        m_stack.reset();
        GUIFixture::TearDown();
    }

    std::shared_ptr<CGUIComponent> P(int32_t number) { return m_stack->GetOrCreateComponent(number); }
    std::vector<int32_t> Kids(int32_t number) { return P(number)->GetModel().children; }
    // Pushes a layer with the next two system numbers (root first); its root number.
    int32_t Push(int32_t index = -1) {
        const int32_t root = m_stack->GetRegistry().AllocateSystemNumber();
        const int32_t auxiliary = m_stack->GetRegistry().AllocateSystemNumber();
        EXPECT_TRUE(m_stack->PushController(auxiliary, root, index));
        return root;
    }
    std::vector<int32_t> Roots() {
        std::vector<int32_t> roots;
        for (size_t i = 0; i < m_stack->GetLayerCount(); ++i)
            roots.push_back(m_stack->GetLayerAt(i)->GetRootPartsNumber());
        return roots;
    }
    int32_t CurrentRoot() { return m_stack->GetCurrentController()->GetRootPartsNumber(); }

    std::unique_ptr<CGUIControllerStack> m_stack;
};

TEST_F(StackTest, BaseAndDefaultLayerNumbersAndWhereNewPartsHang) {
    CGUIController* base = m_stack->GetBaseController();
    EXPECT_EQ(base->GetRootPartsNumber(), kBaseRoot);
    EXPECT_EQ(base->GetAuxiliaryPart()->GetPartsNumber(), kBaseRoot + 1);
    EXPECT_EQ(m_stack->GetLayerCount(), 0u);
    // The first part made brings the default layer with it and hangs under its root.
    P(10);
    ASSERT_EQ(m_stack->GetLayerCount(), 1u);
    CGUIController* layer = m_stack->GetLayerAt(0);
    EXPECT_EQ(layer->GetRootPartsNumber(), kBaseRoot + 2);
    EXPECT_EQ(layer->GetAuxiliaryPart()->GetPartsNumber(), kBaseRoot + 3);
    EXPECT_EQ(m_stack->GetCurrentController(), layer);
    EXPECT_EQ(Kids(kBaseRoot + 2), std::vector<int32_t>{10});
    EXPECT_EQ(P(10)->GetModel().parent, kBaseRoot + 2);
    EXPECT_EQ(m_stack->GetIndexByRoot(kBaseRoot), -1);
    EXPECT_EQ(m_stack->GetIndexByRoot(kBaseRoot + 2), 0);
    // The layer parts are marked as the layer's own.
    EXPECT_TRUE(P(kBaseRoot)->IsLayerPart());
    EXPECT_TRUE(P(kBaseRoot + 3)->IsLayerPart());
    EXPECT_FALSE(P(10)->IsLayerPart());
}

TEST_F(StackTest, LayerPartsAreBlockedAndNeverBecomeChildren) {
    P(10);
    EXPECT_FALSE(m_stack->DeleteComponent(kBaseRoot));
    EXPECT_TRUE(Traced(
        common::Cp932("パーツアクセスをブロックしました【1000010000】\n  このパーツはシステムでロックしています\n")));
    EXPECT_NE(m_stack->FindComponent(kBaseRoot), nullptr);
    EXPECT_EQ(m_stack->GetUnblockedComponent(kBaseRoot + 2), nullptr);
    EXPECT_EQ(m_stack->GetUnblockedComponent(11)->GetPartsNumber(), 11);
    EXPECT_FALSE(P(10)->GetRelation().AddChild(kBaseRoot + 2));
    EXPECT_EQ(P(kBaseRoot + 2)->GetModel().parent, 0);
    EXPECT_FALSE(m_stack->DeleteComponent(12345));
}

TEST_F(StackTest, ADeletedPartsChildrenGoToTheEndOfTheLayerRootInOrder) {
    for (int32_t n : {10, 11, 12}) P(n);
    for (int32_t n : {20, 21, 22}) ASSERT_TRUE(P(11)->GetRelation().AddChild(n));
    ASSERT_TRUE(m_stack->DeleteComponent(11));
    EXPECT_EQ(Kids(kBaseRoot + 2), (std::vector<int32_t>{10, 12, 20, 21, 22}));
    EXPECT_EQ(P(21)->GetModel().parent, kBaseRoot + 2);
}

TEST_F(StackTest, PushPopAndMoveLayers) {
    const int32_t a = m_stack->GetTopController()->GetRootPartsNumber();
    const int32_t b = Push();
    const int32_t c = Push();
    EXPECT_EQ(Roots(), (std::vector<int32_t>{a, b, c}));
    EXPECT_EQ(CurrentRoot(), c);
    // New parts hang under the current layer.
    P(10);
    EXPECT_EQ(P(10)->GetModel().parent, c);

    // Above a root no layer has: just above the current layer, which it becomes.
    ASSERT_TRUE(m_stack->SetCurrentByRoot(a));
    const int32_t d = m_stack->GetRegistry().AllocateSystemNumber();
    ASSERT_TRUE(m_stack->PushControllerAbove(m_stack->GetRegistry().AllocateSystemNumber(), d, 424242));
    EXPECT_EQ(Roots(), (std::vector<int32_t>{a, d, b, c}));
    EXPECT_EQ(CurrentRoot(), d);
    EXPECT_EQ(m_stack->GetRootNumberAt(-1), d);
    EXPECT_EQ(m_stack->GetRootNumberAt(99), c);

    // Moving: position 0 of four to index 3 lands at 2; index 4 or more puts it last.
    m_stack->MoveController(a, 3);
    EXPECT_EQ(Roots(), (std::vector<int32_t>{d, b, a, c}));
    m_stack->MoveController(d, 7);
    EXPECT_EQ(Roots(), (std::vector<int32_t>{b, a, c, d}));
    m_stack->MoveController(c, -3);
    EXPECT_EQ(Roots(), (std::vector<int32_t>{c, b, a, d}));

    // Popping the current layer at position 1 makes position 0 current; its tags come back.
    ASSERT_TRUE(m_stack->SetCurrentByRoot(b));
    for (int32_t n : {30, 31}) P(n)->GetModel().tagA = n * 10;
    ASSERT_TRUE(P(30)->GetRelation().AddChild(31));
    std::vector<int32_t> tags;
    m_stack->PopController(tags, -1);
    EXPECT_EQ(tags, (std::vector<int32_t>{300, 310}));
    EXPECT_EQ(Roots(), (std::vector<int32_t>{c, a, d}));
    EXPECT_EQ(CurrentRoot(), c);
    EXPECT_EQ(m_stack->FindComponent(31), nullptr);
    EXPECT_EQ(m_stack->FindComponent(b), nullptr);
    // Its two numbers are free again.
    EXPECT_FALSE(m_stack->GetRegistry().GetSystemNumbers().IsUsed(b));

    m_stack->PopControllerByRoot(tags, a);
    m_stack->PopControllerByRoot(tags, d);
    EXPECT_EQ(Roots(), std::vector<int32_t>{c});
    // The last layer stays.
    tags = {7};
    m_stack->PopController(tags, 0);
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(Roots(), std::vector<int32_t>{c});
}

TEST_F(StackTest, AFullStackPushesNothing) {
    while (m_stack->GetLayerCount() < kMaxStackedLayers) m_stack->PushController(0, 0, -1);
    EXPECT_FALSE(m_stack->PushController(0, 0, -1));
    EXPECT_EQ(m_stack->GetLayerCount(), kMaxStackedLayers);
}

TEST_F(StackTest, NumbersThatCannotServeALayer) {
    P(10);  // the default layer: 1000010002 and 1000010003
    P(11)->GetRelation().AddChild(12);
    const struct {
        int32_t auxiliary, root;
        bool serve;
    } cases[] = {
        {0, 20, false},              // no part number
        {20, -5, false},             //
        {20, 20, false},             // one part for both
        {20, kBaseRoot, false},      // the base layer's root
        {kBaseRoot + 3, 20, false},  // the default layer's auxiliary part
        {20, 12, false},             // a part that hangs under another
        {20, 21, true},              // parts still to be made
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_stack->CanBeLayerParts(c.auxiliary, c.root), c.serve) << c.auxiliary << " " << c.root;
}

TEST_F(StackTest, InputSwitchedOffStopsEachLayerOnce) {
    m_stack->GetTopController();
    m_stack->OpenInputSession();
    CGUIInputController& input = m_stack->GetLayerAt(0)->GetInputController();
    EXPECT_TRUE(input.IsActive());
    EXPECT_TRUE(m_stack->GetBaseController()->GetInputController().IsActive());
    // Stopping resets the parts controller each target slot holds: the background's here.
    input.GetBackgroundTarget()->SetInside(true);
    m_stack->SetInputEnabled(false);
    EXPECT_FALSE(input.GetBackgroundTarget()->IsInside());
    EXPECT_TRUE(input.IsActive());
    input.GetBackgroundTarget()->SetInside(true);
    m_stack->SetInputEnabled(false);
    EXPECT_TRUE(input.GetBackgroundTarget()->IsInside());

    // A layer pushed inside a session takes input at once; closing the session ends it.
    m_stack->SetInputEnabled(true);
    Push();
    EXPECT_TRUE(m_stack->GetLayerAt(1)->GetInputController().IsActive());
    m_stack->CloseInputSession();
    EXPECT_EQ(m_stack->GetInputDepth(), 0);
    EXPECT_FALSE(m_stack->GetLayerAt(1)->GetInputController().IsActive());
    m_stack->CloseInputSession();
    EXPECT_EQ(m_stack->GetInputDepth(), 0);
}

TEST_F(StackTest, TheBackgroundPartCoversTheViewAndTakesClicks) {
    const auto background = m_stack->GetBaseController()->GetAuxiliaryPart();
    CGUIPartsView* view = background->GetPartsViewIfAny();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetStateType(kStateNormal), kKindRectangleDetection);
    EXPECT_EQ(view->GetWidth(kStateNormal), kWidth);
    EXPECT_EQ(view->GetHeight(kStateNormal), kHeight);
    EXPECT_FALSE(view->IsClickReported());
    EXPECT_TRUE(background->GetModel().clickAllowed);
    EXPECT_EQ(m_stack->GetBaseController()->GetInputController().GetSwipeStartWidth(), 10);
}

// ---- The record

class StackRecordTest : public StackTest {
protected:
    std::vector<uint8_t> Save(CGUIControllerStack& stack) {
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(stack.SaveImage(out, false));
        return out.TakeData();
    }
    bool Load(CGUIControllerStack& stack, const std::vector<uint8_t>& bytes, int32_t version = 45) {
        fileimage::CFileImageAnalyser in(bytes);
        return stack.LoadImage(version, in);
    }
};

TEST_F(StackRecordTest, AStackWithoutLayersLoadsBack) {
    m_stack->SetLayerClickSound("click");
    const auto bytes = Save(*m_stack);
    CGUIControllerStack loaded(&m_messages, &m_services);
    ASSERT_TRUE(Load(loaded, bytes));
    EXPECT_EQ(loaded.GetLayerCount(), 0u);
    EXPECT_EQ(loaded.GetBaseRootNumber(), kBaseRoot);
    EXPECT_EQ(loaded.GetLayerClickSound(), "click");
    EXPECT_EQ(Save(loaded), bytes);
    // New parts still find a layer.
    loaded.GetOrCreateComponent(10);
    EXPECT_EQ(loaded.GetLayerCount(), 1u);

    // A negative count stays refused.
    auto damaged = bytes;
    for (size_t i = damaged.size() - 4; i < damaged.size(); ++i) damaged[i] = 0xFF;
    EXPECT_FALSE(Load(loaded, damaged));
}

TEST_F(StackRecordTest, LayersPartsAndTheCurrentLayerRoundTrip) {
    P(10)->GetModel().tagA = 5;
    const int32_t b = Push();
    P(11);
    const int32_t c = Push();
    ASSERT_TRUE(m_stack->SetCurrentByRoot(b));
    m_stack->OpenInputSession();
    m_stack->SetInputEnabled(false);
    const auto bytes = Save(*m_stack);

    CGUIControllerStack loaded(&m_messages, &m_services);
    ASSERT_TRUE(Load(loaded, bytes));
    ASSERT_EQ(loaded.GetLayerCount(), 3u);
    EXPECT_EQ(loaded.GetLayerAt(1)->GetRootPartsNumber(), b);
    EXPECT_EQ(loaded.GetLayerAt(2)->GetRootPartsNumber(), c);
    EXPECT_EQ(loaded.GetCurrentController()->GetRootPartsNumber(), b);
    EXPECT_EQ(loaded.GetInputDepth(), 1);
    EXPECT_FALSE(loaded.IsInputEnabled());
    EXPECT_TRUE(loaded.GetLayerAt(0)->GetInputController().IsActive());
    EXPECT_EQ(loaded.FindComponent(11)->GetModel().parent, b);
    EXPECT_EQ(loaded.FindComponent(b)->GetModel().children, std::vector<int32_t>{11});
    EXPECT_TRUE(loaded.FindComponent(b)->IsLayerPart());
    EXPECT_EQ(loaded.FindComponent(10)->GetModel().tagA, 5);
    EXPECT_EQ(Save(loaded), bytes);
}

TEST_F(StackRecordTest, ALayerWhoseNumbersCannotServeFailsTheLoad) {
    Push();
    const auto bytes = Save(*m_stack);
    // The last layer's auxiliary and root numbers sit before its input record (10 bytes).
    const size_t at = bytes.size() - 10 - 8;
    const struct {
        int32_t auxiliary, root;
    } cases[] = {{0, 1000010004}, {1000010004, -1}, {1000010004, 1000010004}, {1000010005, kBaseRoot}};
    CGUIControllerStack loaded(&m_messages, &m_services);
    for (const auto& c : cases) {
        auto damaged = bytes;
        for (int i = 0; i < 4; ++i) {
            damaged[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.auxiliary) >> (8 * i));
            damaged[at + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.root) >> (8 * i));
        }
        EXPECT_FALSE(Load(loaded, damaged)) << c.auxiliary << " " << c.root;
        // New parts still hang under a layer's root.
        EXPECT_NE(loaded.GetOrCreateComponent(99)->GetModel().parent, 0);
    }
    EXPECT_TRUE(Load(loaded, bytes));
}

TEST_F(StackRecordTest, ARecordCutAnywhereFails) {
    P(10);
    Push();
    P(11);
    const auto bytes = Save(*m_stack);
    // Every cut outside the registry's record (whose own cuts its tests cover), a few inside.
    fileimage::CFileImageMaker registry;
    ASSERT_TRUE(m_stack->GetRegistry().SaveImage(registry, false));
    const size_t registryStart = 4 + 1 + 1, registryEnd = registryStart + registry.GetSize();
    std::vector<size_t> cuts;
    for (size_t n = 0; n < bytes.size(); ++n)
        if (n <= registryStart + 8 || n >= registryEnd || n % 97 == 0) cuts.push_back(n);
    CGUIControllerStack loaded(&m_messages, &m_services);
    for (size_t n : cuts) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Load(loaded, cut)) << n;
        // Parts made after a failed load still hang somewhere.
        loaded.GetOrCreateComponent(99);
        EXPECT_NE(loaded.FindComponent(99)->GetModel().parent, 0) << n;
    }
    EXPECT_TRUE(Load(loaded, bytes));
}

}  // namespace
