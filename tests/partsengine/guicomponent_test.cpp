// GUI components in a registry: pages and numbers, the parent-child tree with its cycle and
// invalid-number reports, view replacement, the component's save-image and activity records,
// screen geometry and event bubbling.
#include "partsengine/gui/guicomponent.h"

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/layerhooks.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsrelation.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/rectdetection.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using guitest::CProbeView;

// A layer's controller as the tree sees it.
class CLayerStandIn : public ILayerController {
public:
    void ReleaseFocusOf(CGUIComponent& component) override { released.push_back(component.GetPartsNumber()); }
    std::vector<int32_t> released;
};

class CStackStandIn : public IMakeGUIComponent {
public:
    void OnComponentMade(const std::shared_ptr<CGUIComponent>& component) override {
        made.push_back(component->GetPartsNumber());
    }
    std::vector<int32_t> made;
};

class ComponentTest : public guitest::GUIFixture {
protected:
    // A layer root (100) holding the parts of a test, with its controller.
    void MakeLayer() {
        Part(100)->SetLayerController(&m_layer);
        for (int32_t n : {1, 2, 3, 4, 5, 6, 7}) ASSERT_TRUE(Part(100)->GetRelation().AddChild(n));
    }
    CGUIPartsView* PV(int32_t n) { return Part(n)->GetPartsView(); }

    CLayerStandIn m_layer;
};

// ---- Registry

TEST_F(ComponentTest, PagesNumbersAndTheInvalidNumber) {
    struct Case {
        int32_t number;
        bool exists;
    };
    for (const Case& c : {Case{9999, true}, Case{10000, true}, Case{1, true}, Case{0, false}, Case{-3, false}}) {
        EXPECT_EQ(m_registry->GetOrCreateComponent(c.number) != nullptr, c.exists) << c.number;
        EXPECT_EQ(m_registry->FindComponent(c.number) != nullptr, c.exists) << c.number;
    }
    EXPECT_TRUE(m_registry->FindPartsList(9999)->Covers(0 + 9999));
    EXPECT_FALSE(m_registry->FindPartsList(9999)->Covers(10000));
    EXPECT_TRUE(m_registry->FindPartsList(10000)->Covers(19999));
    EXPECT_EQ(m_registry->FindPartsList(0), nullptr);
    EXPECT_EQ(m_registry->FindPartsList(20000), nullptr);  // finding makes no page
    // A made part is heard of by the registry's observer, carries its number and starts as a
    // low-level part.
    const auto part = Part(9999);
    EXPECT_EQ(part->GetPartsNumber(), 9999);
    EXPECT_EQ(part->GetView()->GetType(), 16);
    EXPECT_EQ(part->GetSpriteType(1), kKindCG);
    EXPECT_EQ(part->GetSubject().GetObserverCount(), 1u);

    // A tree operation on 0 goes to the machine's error box.
    EXPECT_FALSE(Part(5)->GetRelation().AddChild(0));
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0], common::Cp932("無効なパーツ番号【 0 】です\n"));
    EXPECT_FALSE(ValidatePartNumber(-3));
    EXPECT_EQ(m_box.shown.back(), common::Cp932("無効なパーツ番号【 -3 】です\n"));
    EXPECT_TRUE(ValidatePartNumber(1));
    EXPECT_EQ(m_box.shown.size(), 2u);
}

TEST_F(ComponentTest, SystemNumbersAreReservedWhileTheirPartLives) {
    ASSERT_TRUE(Part(kSystemPartsFirst + 5));
    EXPECT_TRUE(m_registry->GetSystemNumbers().IsUsed(kSystemPartsFirst + 5));
    std::vector<int32_t> handedOut;
    for (int i = 0; i < 6; ++i) handedOut.push_back(m_registry->AllocateSystemNumber());
    EXPECT_EQ(handedOut, (std::vector<int32_t>{kSystemPartsFirst, kSystemPartsFirst + 1, kSystemPartsFirst + 2,
                                               kSystemPartsFirst + 3, kSystemPartsFirst + 4, kSystemPartsFirst + 6}));
    EXPECT_TRUE(m_registry->DeleteComponent(kSystemPartsFirst + 5));
    EXPECT_FALSE(m_registry->DeleteComponent(kSystemPartsFirst + 5));
    EXPECT_EQ(m_registry->AllocateSystemNumber(), kSystemPartsFirst + 5);
    // Script numbers are none of the allocator's business.
    ASSERT_TRUE(Part(77));
    EXPECT_FALSE(m_registry->GetSystemNumbers().IsUsed(77));
}

TEST_F(ComponentTest, TheStackHearsOfPartsMadeWhileItIsSet) {
    CStackStandIn stack;
    Part(1);
    m_registry->SetControllerStack(&stack);
    Part(2);
    Part(2);
    m_registry->SetControllerStack(nullptr);
    Part(3);
    EXPECT_EQ(stack.made, (std::vector<int32_t>{2}));
}

// A clear keeps some emptied pages for the next parts: none may still answer for an old part.
TEST_F(ComponentTest, AClearedRegistryFindsNothingOnAnyPageAndMakesFreshParts) {
    std::vector<int32_t> numbers = {1, 10001, 20002, 30003, 40004, 50005, m_registry->AllocateSystemNumber()};
    for (int32_t n : numbers) Part(n)->GetModel().saveWalk = false;
    m_registry->Clear();
    int32_t walked = 0;
    m_registry->ForEachComponent([&](const auto&) { ++walked; });
    EXPECT_EQ(walked, 0);
    for (int32_t n : numbers) {
        EXPECT_EQ(m_registry->FindComponent(n), nullptr) << n;
        EXPECT_EQ(m_registry->FindComponentPointer(n), nullptr) << n;
    }
    for (int32_t n : numbers) EXPECT_TRUE(Part(n)->GetModel().saveWalk) << n;
    std::vector<int32_t> again;
    m_registry->ForEachComponent([&](const auto& c) { again.push_back(c->GetPartsNumber()); });
    EXPECT_EQ(again, numbers);
}

TEST_F(ComponentTest, RecordsOfTheRegistry) {
    // No components: an empty registry, and true.
    {
        fileimage::CFileImageMaker out;
        out.WriteInt32(0);  // alpha-clip table
        out.WriteInt32(0);  // components
        Part(3);
        fileimage::CFileImageAnalyser in(out.GetData().data(), out.GetSize());
        EXPECT_TRUE(m_registry->LoadImage(kPartsDataVersion, in));
        int32_t count = 0;
        m_registry->ForEachComponent([&](const auto&) { ++count; });
        EXPECT_EQ(count, 0);
    }
    // A tree with a widget, a 3-D layer and a part kept out of selected saves.
    MakeLayer();
    ASSERT_TRUE(Part(3)->GetRelation().AddChild(8));
    ASSERT_NE(Part(4)->GetWidgetView(0), nullptr);
    Part(5)->SetViewType(kKind3DLayer, 1);
    Part(6)->GetModel().saveWalk = false;
    ASSERT_TRUE(Part(6)->GetRelation().AddChild(9));
    m_registry->IncrementAlphaClipperUse(3);
    ASSERT_TRUE(PV(1)->SetRectangleDetection(12, 7, 1));
    fileimage::CFileImageMaker full, selected;
    ASSERT_TRUE(m_registry->SaveImage(full, false));
    ASSERT_TRUE(m_registry->SaveImage(selected, true));

    CPartsRegistry other(nullptr, nullptr);
    fileimage::CFileImageAnalyser in(full.GetData().data(), full.GetSize());
    ASSERT_TRUE(other.LoadImage(kPartsDataVersion, in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    std::vector<int32_t> numbers;
    other.ForEachComponent([&](const auto& c) { numbers.push_back(c->GetPartsNumber()); });
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}));
    EXPECT_EQ(other.FindComponent(3)->GetModel().children, (std::vector<int32_t>{8}));
    EXPECT_EQ(other.FindComponent(4)->GetView()->GetType(), 0);
    EXPECT_EQ(other.FindComponent(1)->GetSpriteType(1), kKindRectangleDetection);
    EXPECT_EQ(other.GetAlphaClippers().GetUse(3), 1);
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(other.SaveImage(again, false));
    EXPECT_EQ(again.GetData(), full.GetData());

    fileimage::CFileImageAnalyser sel(selected.GetData().data(), selected.GetSize());
    ASSERT_TRUE(other.LoadImage(kPartsDataVersion, sel));
    numbers.clear();
    other.ForEachComponent([&](const auto& c) { numbers.push_back(c->GetPartsNumber()); });
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 7, 8, 100}));
}

TEST_F(ComponentTest, ACutRegistryRecordFailsKeepingThePartsBeforeTheCut) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    m_registry->IncrementAlphaClipperUse(2);
    fileimage::CFileImageMaker full;
    ASSERT_TRUE(m_registry->SaveImage(full, false));
    fileimage::CFileImageMaker first;  // where the second part's entry begins
    ASSERT_TRUE(m_registry->FindComponent(1)->SaveImage(first));
    const size_t secondEntry = 4 + 8 + 4 + 1 + 4 + first.GetSize();
    CPartsRegistry other(nullptr, nullptr);
    for (size_t cut = 0; cut < full.GetSize(); ++cut) {
        fileimage::CFileImageAnalyser in(full.GetData().data(), cut);
        EXPECT_FALSE(other.LoadImage(kPartsDataVersion, in)) << cut;
        EXPECT_EQ(other.FindComponent(1) != nullptr, cut >= 4 + 8 + 4 + 1 + 4) << cut;
        EXPECT_EQ(other.FindComponent(2) != nullptr, cut >= secondEntry + 1 + 4) << cut;
    }
}

// ---- Tree

TEST_F(ComponentTest, CyclesAreShownWithTheirChainAndChangeNothing) {
    ASSERT_TRUE(Part(7)->GetRelation().AddChild(3));
    EXPECT_FALSE(Part(3)->GetRelation().AddChild(7));
    EXPECT_TRUE(Traced(common::Cp932("パーツの親子関係に循環が発生しました。")));
    EXPECT_TRUE(Traced(common::Cp932("子 7 -> 3 -> 7 親")));
    EXPECT_EQ(Children(7), (std::vector<int32_t>{3}));
    EXPECT_EQ(Children(3), (std::vector<int32_t>{}));
    EXPECT_EQ(Part(7)->GetModel().parent, 0);
    EXPECT_FALSE(Part(5)->GetRelation().AddChild(5));
    EXPECT_TRUE(Traced(common::Cp932("子 5 -> 5 親")));
    EXPECT_EQ(Part(5)->GetModel().parent, 0);
    EXPECT_TRUE(m_box.shown.empty());
}

TEST_F(ComponentTest, ChildListsSkipAndRebuildDropMissingParts) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(3));
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(4));
    ASSERT_TRUE(Part(3)->GetRelation().AddChild(5));
    // 3 goes without its parent hearing of it (as after a load of a partial image).
    Part(1)->GetModel().children = {2, 3, 4, 99};
    ASSERT_TRUE(m_registry->DeleteComponent(3));
    Part(1)->GetModel().children = {2, 3, 4, 99};
    std::vector<int32_t> walked;
    for (const auto& child : CChildPartsRange(m_registry.get(), Part(1)->GetModel().children))
        walked.push_back(child->GetPartsNumber());
    EXPECT_EQ(walked, (std::vector<int32_t>{2, 4}));
    std::vector<int32_t> tree;
    Part(1)->CollectTreePartsNumbers(tree);
    EXPECT_EQ(tree, (std::vector<int32_t>{2, 4}));
    Part(1)->RebuildChildLinks();
    EXPECT_EQ(Children(1), (std::vector<int32_t>{2, 4}));
}

// A relink after a load attaches every listed child as an attach would: the layer hears of each
// part moving inside it but not of one coming from another layer, a child on the chain above is
// refused with its cycle shown, and under a chain that loops no child is taken.
TEST_F(ComponentTest, RelinkingAttachesEachListedChildAsAnAttachWould) {
    MakeLayer();
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(2)->GetRelation().AddChild(3));
    CLayerStandIn other;
    Part(200)->SetLayerController(&other);
    ASSERT_TRUE(Part(200)->GetRelation().AddChild(8));
    // Lists and parents as a load leaves them: 8 of the other layer listed under 2, 3 listing its
    // grandparent 1, and 60 and 61 each other's parent.
    Part(2)->GetModel().children = {3, 8};
    Part(3)->GetModel().children = {1};
    Part(60)->GetModel().parent = 61;
    Part(61)->GetModel().parent = 60;
    Part(60)->GetModel().children = {62};
    Part(62)->GetModel().parent = 60;
    m_layer.released.clear();

    Part(100)->RebuildChildLinks();
    EXPECT_EQ(m_layer.released, (std::vector<int32_t>{1, 4, 5, 6, 7, 2, 3}));
    EXPECT_TRUE(other.released.empty());
    EXPECT_EQ(Children(100), (std::vector<int32_t>{1, 4, 5, 6, 7}));
    EXPECT_EQ(Children(2), (std::vector<int32_t>{3, 8}));
    EXPECT_EQ(Part(8)->GetModel().parent, 2);
    EXPECT_EQ(Children(200), (std::vector<int32_t>{}));
    EXPECT_EQ(Children(3), (std::vector<int32_t>{}));
    EXPECT_EQ(Part(1)->GetModel().parent, 100);
    EXPECT_TRUE(Traced(common::Cp932("子 1 -> 3 -> 2 -> 1 親")));

    Part(60)->RebuildChildLinks();
    EXPECT_EQ(Children(60), (std::vector<int32_t>{}));
    EXPECT_TRUE(Traced(common::Cp932("子 62 -> 60 -> 61 -> 60 親")));
    // The stand-in goes before the parts do.
    Part(200)->SetLayerController(nullptr);
}

// A child listed more than once ends at its last place, and a focus event met during the relink
// sees the list as rebuilt so far.
TEST_F(ComponentTest, RelinkingKeepsTheLastPlaceOfAChildListedAgain) {
    struct CWatchingLayer : ILayerController {
        void ReleaseFocusOf(CGUIComponent& component) override {
            if (component.GetPartsNumber() == 3) seen = watched->GetModel().children;
        }
        CGUIComponent* watched = nullptr;
        std::vector<int32_t> seen;
    } layer;
    layer.watched = Part(100).get();
    Part(100)->SetLayerController(&layer);
    for (int32_t n : {1, 2, 3, 4}) ASSERT_TRUE(Part(100)->GetRelation().AddChild(n));
    Part(3)->GetView()->SetFocus(true);
    Part(100)->GetModel().children = {1, 2, 1, 3, 2, 4, 1};
    Part(100)->RebuildChildLinks();
    EXPECT_EQ(layer.seen, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(Children(100), (std::vector<int32_t>{3, 2, 4, 1}));

    // Without a focus event on the way.
    Part(3)->GetView()->SetFocus(false);
    Part(100)->GetModel().children = {4, 1, 4, 2, 1, 3, 4};
    Part(100)->RebuildChildLinks();
    EXPECT_EQ(Children(100), (std::vector<int32_t>{2, 1, 3, 4}));
    for (int32_t n : {1, 2, 3, 4}) EXPECT_EQ(Part(n)->GetModel().parent, 100) << n;
    Part(100)->SetLayerController(nullptr);
}

TEST_F(ComponentTest, InsertChildAtAndMovesBetweenParents) {
    auto& r = Part(1)->GetRelation();
    for (int32_t n : {2, 3, 4}) ASSERT_TRUE(r.AddChild(n));
    ASSERT_TRUE(r.InsertChildAt(0, 5));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{5, 2, 3, 4}));
    ASSERT_TRUE(r.InsertChildAt(-7, 4));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{4, 5, 2, 3}));
    ASSERT_TRUE(r.InsertChildAt(2, 3));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{4, 5, 3, 2}));
    ASSERT_TRUE(r.InsertChildAt(4, 6));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{4, 5, 3, 2, 6}));
    ASSERT_TRUE(r.InsertChildAt(99, 5));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{4, 3, 2, 6, 5}));
    // A child taken by another parent leaves the first.
    ASSERT_TRUE(Part(9)->GetRelation().AddChild(3));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{4, 2, 6, 5}));
    EXPECT_EQ(Part(3)->GetModel().parent, 9);
    EXPECT_EQ(Part(3)->GetParent(), Part(9));
    EXPECT_EQ(Part(1)->GetChildIndex(6), 2);
    EXPECT_EQ(Part(1)->GetChildIndex(3), -1);
}

TEST_F(ComponentTest, LayerPartsAndDeletedParents) {
    MakeLayer();
    // A layer's own part is never re-parented.
    EXPECT_FALSE(Part(1)->GetRelation().AddChild(100));
    EXPECT_TRUE(m_registry->IsBlocked(100));
    EXPECT_FALSE(m_registry->IsBlocked(1));
    // Moving inside the layer takes the focus away from the part first.
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(3));
    EXPECT_EQ(m_layer.released, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Part(3)->GetLayerRootComponent(), Part(100).get());
    // A deleted part's children go to the end of the layer root's list, in order; the layer hears
    // that the part goes.
    m_layer.released.clear();
    ASSERT_TRUE(m_registry->DeleteComponent(1));
    EXPECT_EQ(Children(100), (std::vector<int32_t>{4, 5, 6, 7, 2, 3}));
    EXPECT_EQ(Part(2)->GetModel().parent, 100);
    EXPECT_EQ(m_layer.released, (std::vector<int32_t>{1}));
    // ClearParent puts a part under its layer root.
    ASSERT_TRUE(Part(4)->GetRelation().AddChild(8));
    ASSERT_TRUE(Part(8)->GetRelation().ClearParent());
    EXPECT_EQ(Children(100).back(), 8);
    EXPECT_EQ(Children(4), (std::vector<int32_t>{}));
    EXPECT_FALSE(Part(100)->GetRelation().ClearParent());
    // Outside any layer nothing moves.
    ASSERT_TRUE(Part(50)->GetRelation().AddChild(51));
    EXPECT_FALSE(Part(51)->GetRelation().ClearParent());
    EXPECT_EQ(Children(50), (std::vector<int32_t>{51}));
}

// Moving all children to the layer root gives the lists moving them one by one gives, also from
// lists a damaged load left: the root listing a child already, a child listed twice.
TEST_F(ComponentTest, MovingAllChildrenToTheRootKeepsOneByOneOrder) {
    MakeLayer();
    for (int32_t n : {8, 9, 10}) ASSERT_TRUE(Part(1)->GetRelation().AddChild(n));
    Part(100)->GetModel().children.push_back(9);
    Part(1)->GetRelation().MoveAllChildrenToLayerRoot();
    EXPECT_EQ(Children(100), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Children(1), (std::vector<int32_t>{}));
    for (int32_t n : {8, 9, 10}) EXPECT_EQ(Part(n)->GetModel().parent, 100) << n;

    for (int32_t n : {11, 12}) ASSERT_TRUE(Part(2)->GetRelation().AddChild(n));
    Part(2)->GetModel().children = {11, 12, 11};
    Part(2)->GetRelation().MoveAllChildrenToLayerRoot();
    EXPECT_EQ(Children(100), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11}));
    EXPECT_EQ(Children(2), (std::vector<int32_t>{}));
}

TEST_F(ComponentTest, TreeQueries) {
    MakeLayer();
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(2)->GetRelation().AddChild(3));
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(4));
    for (int32_t n : {1, 2, 3, 4}) Part(n)->GetModel().tagA = n * 10;
    Part(1)->GetModel().z = 5;
    Part(2)->GetModel().z = 10;
    Part(3)->GetModel().z = -30;
    Part(4)->GetModel().z = 12;
    EXPECT_EQ(Part(3)->GetAbsoluteZ(), -15);
    EXPECT_EQ(Part(1)->GetMaxZInTree(), 17);
    std::vector<int32_t> tags;
    Part(1)->CollectTreeTags(tags);
    EXPECT_EQ(tags, (std::vector<int32_t>{20, 30, 40}));
    // Placement: x and y carry the offsets; the chain runs up to the top.
    Part(3)->GetModel().x = 7.0f;
    Part(3)->GetModel().flipLeftRight = true;
    Part(3)->SetScriptOffset(1.5f, -2.0f);
    Part(3)->SetLayoutOffset(10.0f, 20.0f);
    Part(2)->GetModel().rotationZ = 45.0f;
    std::vector<STransformEntry> chain;
    Part(3)->CollectPlacementChain(chain);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_FLOAT_EQ(chain[0].x, 18.5f);
    EXPECT_FLOAT_EQ(chain[0].y, 18.0f);
    EXPECT_TRUE(chain[0].flipLeftRight);
    EXPECT_FLOAT_EQ(chain[1].rotationZ, 45.0f);
    // Parent numbers that loop (damaged data) end every walk.
    Part(100)->GetModel().parent = 3;
    Part(100)->SetLayerController(nullptr);
    EXPECT_EQ(Part(3)->GetLayerRootComponent(), nullptr);
    chain.clear();
    Part(3)->CollectPlacementChain(chain);
    EXPECT_EQ(chain.size(), 4u);
    Part(3)->GetModel().children = {1};
    EXPECT_EQ(Part(1)->GetMaxZInTree(), Part(1)->GetMaxZInTree());
}

TEST_F(ComponentTest, AlphaClipCountsAndTheirTree) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    EXPECT_FALSE(Part(1)->IsAlphaClipperInTree());
    m_registry->IncrementAlphaClipperUse(2);
    EXPECT_TRUE(Part(1)->IsAlphaClipperInTree());
    m_registry->DecrementAlphaClipperUse(2);
    EXPECT_EQ(m_registry->GetAlphaClippers().GetUse(2), 0);
    EXPECT_TRUE(Part(1)->IsAlphaClipperInTree());  // present, whatever the count
    m_registry->DecrementAlphaClipperUse(9);
    EXPECT_FALSE(m_registry->GetAlphaClippers().Contains(9));
    // A part going lowers its clipper's count.
    Part(5)->GetModel().alphaClipperLink = 2;
    m_registry->IncrementAlphaClipperUse(2);
    ASSERT_TRUE(m_registry->DeleteComponent(5));
    EXPECT_EQ(m_registry->GetAlphaClippers().GetUse(2), 0);
}

// Inside a call scope (script code may be running inside the part) a deleted part leaves the
// scene at once but its memory stays until the scope closes; by then its number may serve a new
// part under the same parent, which its going must not touch.
TEST_F(ComponentTest, APartDeletedInACallScopeLeavesAtOnceAndGoesWhenTheScopeCloses) {
    MakeLayer();
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    const auto clipUse = [&] { return m_registry->GetAlphaClippers().GetUse(7); };
    Part(2)->GetModel().alphaClipperLink = 7;
    m_registry->IncrementAlphaClipperUse(7);
    m_layer.released.clear();
    std::weak_ptr<CGUIComponent> old;
    {
        const CEngineCallScope scope;
        old = Part(2);
        ASSERT_TRUE(m_registry->DeleteComponent(2));
        ASSERT_FALSE(old.expired());
        EXPECT_TRUE(old.lock()->IsDeleted());
        EXPECT_EQ(m_layer.released, std::vector<int32_t>{2});
        EXPECT_EQ(clipUse(), 0);
        EXPECT_EQ(Children(1), std::vector<int32_t>{});
        ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
        Part(2)->GetModel().alphaClipperLink = 7;
        m_registry->IncrementAlphaClipperUse(7);
    }
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(Children(1), std::vector<int32_t>{2});
    EXPECT_EQ(Part(2)->GetModel().parent, 1);
    EXPECT_EQ(clipUse(), 1);
    EXPECT_EQ(m_layer.released, std::vector<int32_t>{2});
}

// ---- Views

// A part clipped by its own child, and two parts clipping each other: drawn once, then deleted,
// every one of them and of their sprites is gone.
TEST_F(ComponentTest, PartsThatClipEachOtherGoWhenDeleted) {
    AddCG("tiny", partstest::Picture(3, 2));
    StartCGManager();
    MakeLayer();
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    for (const auto& [part, clipper] : {std::pair{1, 2}, std::pair{3, 4}, std::pair{4, 3}})
        Part(part)->GetModel().alphaClipperLink = clipper;
    std::vector<std::weak_ptr<CGUIComponent>> parts;
    std::vector<std::weak_ptr<quabbit::CSprite>> sprites;
    for (int32_t n : {1, 2, 3, 4}) {
        ASSERT_TRUE(PV(n)->SetCG("tiny", 0, 1));
        parts.push_back(Part(n));
    }
    Part(100)->Update(16, 16, nullptr, 0, 0);
    for (int32_t n : {1, 2, 3, 4}) {
        const auto& sprite = PV(n)->GetCGSprite(1)->Bridge().EngineSprite();
        ASSERT_NE(sprite, nullptr);
        sprites.push_back(sprite);
    }
    ASSERT_NE(PV(2)->GetCGSprite(1)->Bridge().EngineSprite()->m_mask, nullptr);
    m_registry->DeleteNumbers({1, 2, 3, 4});
    for (const auto& part : parts) EXPECT_TRUE(part.expired());
    for (const auto& sprite : sprites) EXPECT_TRUE(sprite.expired());
}

TEST_F(ComponentTest, SetViewTypeTable) {
    const auto part = Part(1);
    CGUIView* first = part->GetView().Get();
    // (16, 1) on a parts view: nothing.
    part->SetViewType(16, 1);
    EXPECT_EQ(part->GetView().Get(), first);
    // (20, 2): the same parts view, only slot 2 a horizontal gauge.
    ASSERT_TRUE(part->GetPartsView()->SetCG("", 0, 1));
    part->SetViewType(kKindHGauge, 2);
    EXPECT_EQ(part->GetView().Get(), first);
    EXPECT_EQ(part->GetSpriteType(0), kKindCG);
    EXPECT_EQ(part->GetSpriteType(1), kKindCG);
    EXPECT_EQ(part->GetSpriteType(2), kKindHGauge);
    EXPECT_EQ(part->GetSpriteType(3), kKindCG);
    EXPECT_TRUE(part->IsViewOf(kKindHGauge, 2));
    EXPECT_FALSE(part->IsViewOf(kKindHGauge, 1));
    // (-1, 1): kept.
    part->SetViewType(-1, 1);
    EXPECT_EQ(part->GetView().Get(), first);
    // (0, 1) without a kind-0 view: kept, with the trace.
    RegisterViewKind(0, nullptr);
    part->SetViewType(0, 1);
    EXPECT_EQ(part->GetView().Get(), first);
    EXPECT_TRUE(Traced(common::Cp932("】のビューが組み込まれていません")));
    EXPECT_EQ(part->GetWidgetView(0), nullptr);
    // (0, 1) with it: replaced, the sprites gone with the old view.
    RegisterViewKind(0, guitest::MakeCompositeStandIn);
    part->SetViewType(0, 1);
    EXPECT_NE(part->GetView().Get(), first);
    EXPECT_EQ(part->GetView()->GetType(), 0);
    EXPECT_EQ(part->GetSpriteType(2), 0);
    EXPECT_EQ(part->GetPartsViewIfAny(), nullptr);
    // Back to a sprite kind: a fresh parts view showing that kind in the state.
    part->SetViewType(kKindVGauge, 3);
    EXPECT_EQ(part->GetSpriteType(3), kKindVGauge);
    EXPECT_EQ(part->GetSpriteType(2), kKindCG);
    // The typed getter keeps a view of its kind.
    CGUIView* widget = part->GetWidgetView(0);
    EXPECT_EQ(part->GetWidgetView(0), widget);
    EXPECT_EQ(part->GetWidgetView(16), nullptr);
}

TEST_F(ComponentTest, KindQueriesAnswerNeutrallyForOtherKinds) {
    const auto part = Part(1);
    part->SetViewType(kKindRectangleDetection, 1);
    EXPECT_TRUE(part->IsSizedKind());
    EXPECT_FALSE(part->IsContainerKind());
    EXPECT_EQ(part->GetVerticalScrollPosition(), 0);
    EXPECT_FLOAT_EQ(part->GetHorizontalScrollRate(), 0.0f);
    EXPECT_FALSE(part->IsChecked());
    EXPECT_FALSE(part->AcceptsWheel());
    part->GetModel().wheelEnabled = true;
    EXPECT_TRUE(part->AcceptsWheel());
    part->SetViewType(kKindCG, 1);
    EXPECT_FALSE(part->IsSizedKind());
    ASSERT_NE(part->GetWidgetView(0), nullptr);
    EXPECT_TRUE(part->IsSizedKind());
    // Sub-parts take the wheel when their owner does.
    auto* set = &static_cast<guitest::CCompositeStandIn*>(part->GetView().Get())->GetComponentSet();
    EXPECT_TRUE(set->GetComponent(0)->AcceptsWheel());
    EXPECT_EQ(set->GetComponent(0)->GetRootPartsNumber(), 1);
    EXPECT_EQ(set->GetComponent(0)->GetPartsNumber(), 1);
}

TEST_F(ComponentTest, SaveImageRecordsAndFailedReads) {
    const auto part = Part(1);
    part->GetModel().tagA = 42;
    ASSERT_TRUE(part->GetPartsView()->SetRectangleDetection(5, 6, 2));
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(part->SaveImage(out));
    const auto second = Part(2);
    fileimage::CFileImageAnalyser in(out.GetData().data(), out.GetSize());
    ASSERT_TRUE(second->LoadImage(kPartsDataVersion, in));
    EXPECT_EQ(second->GetModel().tagA, 42);
    EXPECT_EQ(second->GetSpriteType(2), kKindRectangleDetection);

    // A widget record: a new view of the kind that never announces itself.
    ASSERT_NE(part->GetWidgetView(0), nullptr);
    fileimage::CFileImageMaker widget;
    ASSERT_TRUE(part->SaveImage(widget));
    guitest::CRecorder seen;
    second->AddObserver(&seen);
    fileimage::CFileImageAnalyser win(widget.GetData().data(), widget.GetSize());
    ASSERT_TRUE(second->LoadImage(kPartsDataVersion, win));
    EXPECT_EQ(second->GetView()->GetType(), 0);
    CDrawState state;
    second->GetView()->Update(16, &state, 0, 0);
    EXPECT_EQ(seen.Count(kEventCreated), 0);

    // View types -1, 17 and 99, and a widget kind nobody registered: false, and a fresh
    // low-level part (kind 16, state 1).
    RegisterViewKind(0, nullptr);
    for (int32_t type : {-1, 17, 99, 0}) {
        fileimage::CFileImageMaker bad;
        ASSERT_TRUE(CGUIModel().SaveImage(bad));
        bad.WriteInt32(type);
        fileimage::CFileImageAnalyser bin(bad.GetData().data(), bad.GetSize());
        EXPECT_FALSE(second->LoadImage(kPartsDataVersion, bin)) << type;
        ASSERT_TRUE(second->GetView().IsValid()) << type;
        EXPECT_EQ(second->GetView()->GetType(), 16) << type;
        EXPECT_EQ(second->GetView()->GetState(), 1) << type;
        EXPECT_EQ(second->GetSpriteType(1), kKindCG) << type;
    }
    // Cut inside the model: the same.
    fileimage::CFileImageAnalyser cut(out.GetData().data(), 10);
    EXPECT_FALSE(second->LoadImage(kPartsDataVersion, cut));
    EXPECT_EQ(second->GetView()->GetType(), 16);
    second->RemoveObserver(&seen);
}

TEST_F(ComponentTest, ActivityKindsByNumberAndByName) {
    struct Case {
        const char* block;
        int32_t activityVersion;
        bool ok;
        int32_t type;  // of the view afterwards
    };
    const Case cases[] = {
        {"componentV3Ten", 3, true, 16},   {"componentV3Eleven", 3, false, 16}, {"componentLowLevel", 6, true, 16},
        {"componentCG", 6, false, 16},     {"componentUnknown", 6, false, 16},  {"componentButton", 6, true, 0},
        {"componentNoKind", 6, false, 16}, {"componentNoKind", 3, true, 0},
    };
    for (const Case& c : cases) {
        const auto part = Part(1);
        ASSERT_NE(part->GetWidgetView(0), nullptr);
        EXPECT_EQ(part->ReadEX(kPartsDataVersion, c.activityVersion, Activity(c.block), nullptr), c.ok) << c.block;
        ASSERT_TRUE(part->GetView().IsValid()) << c.block;
        EXPECT_EQ(part->GetView()->GetType(), c.type) << c.block;
        if (c.type == 16) {
            EXPECT_EQ(part->GetView()->GetState(), 1) << c.block;
        } else {
            EXPECT_TRUE(part->GetView()->GetSubject().IsCreatedLatched()) << c.block;
        }
    }
    const auto part = Part(1);
    ASSERT_TRUE(part->ReadEX(kPartsDataVersion, 3, Activity("componentV3Ten"), nullptr));
    EXPECT_EQ(part->GetSpriteType(1), kKindRectangleDetection);
    EXPECT_TRUE(part->GetModel().show);
    ASSERT_TRUE(part->ReadEX(kPartsDataVersion, 6, Activity("componentLowLevel"), nullptr));
    EXPECT_EQ(part->GetModel().z, 4);
    EXPECT_EQ(part->GetSpriteType(1), kKindRectangleDetection);
    // A read link to an alpha clipper counts the clipper.
    class CNames : public IActivityContext {
    public:
        std::string GetPartsName(int32_t) const override { return ""; }
        int32_t GetPartsNumber(const std::string& name) const override { return name == "clipper" ? 30 : 0; }
    } names;
    ASSERT_TRUE(part->ReadEX(kPartsDataVersion, 6, Activity("componentAlphaClip"), &names));
    EXPECT_EQ(m_registry->GetAlphaClippers().GetUse(30), 1);
}

TEST_F(ComponentTest, ActivityTextNamesTheKind) {
    const auto part = Part(1);
    ASSERT_TRUE(part->GetPartsView()->SetRectangleDetection(4, 4, 1));
    std::string text;
    ASSERT_TRUE(part->WriteText("P", text, nullptr));
    const std::string kind =
        common::Cp932("P種類別情報\r\nP*\tパーツタイプ = \"低レベルパーツ\"\r\nP*\tクリップ許可 = 1\r\n");
    EXPECT_NE(text.find(kind), std::string::npos);
    EXPECT_NE(text.find(common::Cp932("P*\t通常状態\r\nP*\t*\tパーツタイプ = \"矩形パーツ\"\r\n")), std::string::npos);
}

// ---- Geometry

TEST_F(ComponentTest, ScreenCornersPositionsAndLinks) {
    const auto part = Part(1);
    part->GetModel().originMode = 5;
    ASSERT_TRUE(part->GetPartsView()->SetRectangleDetection(101, 51, 1));
    part->GetDrawState().Offset(20.0f, 30.0f);
    float x = 0, y = 0;
    part->GetScreenTopLeft(&x, &y, &part->GetDrawState(), 1);
    EXPECT_NEAR(x, 20.0f - 50.0f, 1e-3f);
    EXPECT_NEAR(y, 30.0f - 25.0f, 1e-3f);
    float quad[8];
    part->GetScreenQuad(quad, 1);
    const float expected[8] = {-30, 5, 71, 5, -30, 56, 71, 56};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(quad[i], expected[i], 1e-3f) << i;
    EXPECT_NEAR(part->GetScreenX(), 20.0f, 1e-3f);
    EXPECT_NEAR(part->GetScreenY(), 30.0f, 1e-3f);
    // At window scale 0.5 every screen result doubles.
    m_window.scale = 0.5f;
    part->GetScreenTopLeft(&x, &y, &part->GetDrawState(), 1);
    EXPECT_NEAR(x, -60.0f, 1e-3f);
    EXPECT_NEAR(y, 10.0f, 1e-3f);
    EXPECT_NEAR(part->GetScreenX(), 40.0f, 1e-3f);
    m_window.scale = 1.0f;

    // Coordinates as rate: fractions of the 64 x 48 view; a view of no size keeps the pixels.
    part->GetModel().coordinatesAsRate = true;
    part->SetPosition(32.0f, 12.0f);
    EXPECT_FLOAT_EQ(part->GetModel().x, 0.5f);
    EXPECT_FLOAT_EQ(part->GetModel().y, 0.25f);
    EXPECT_FLOAT_EQ(part->GetPositionX(), 32.0f);
    m_window.width = m_window.height = 0;
    part->SetPosition(32.0f, 12.0f);
    EXPECT_FLOAT_EQ(part->GetModel().x, 32.0f);
    EXPECT_FLOAT_EQ(part->GetPositionY(), 12.0f);
    m_window.width = 64, m_window.height = 48;

    // Links to parts that are no scroll bars.
    part->GetModel().coordinatesAsRate = false;
    part->GetModel().scrollXLink = 2;
    Part(2);
    part->SetPosition(9.0f, 0.0f);
    EXPECT_FLOAT_EQ(part->GetLinkedScrollRate(2), 1.0f);
    EXPECT_EQ(part->GetLinkedScrollPosition(2), 0);
    EXPECT_FLOAT_EQ(part->GetLinkedScrollRate(0), 1.0f);
    EXPECT_FLOAT_EQ(part->GetLinkedScrollRate(555), 1.0f);
    EXPECT_FLOAT_EQ(part->GetScrolledX(), 9.0f);
    // Sound names outside 0..3 are empty.
    part->GetModel().soundNames[3] = "click";
    EXPECT_EQ(part->GetSoundName(3), "click");
    EXPECT_EQ(part->GetSoundName(4), "");
    EXPECT_EQ(part->GetSoundName(-1), "");
    // Clip area: stored and switched on.
    part->SetClipArea(1, 2, 3, 4);
    EXPECT_TRUE(part->GetModel().clip);
    EXPECT_TRUE(part->GetModel().clipRect == common::CRect(1, 2, 3, 4));
    // The check-box link shows the part unless it names a checked-off check box.
    part->GetModel().checkBoxShowLink = 2;
    EXPECT_TRUE(part->IsCheckBoxLinkShown());
    // An alpha clipper counts only while it is shown in the editor.
    part->GetModel().alphaClipperLink = 2;
    EXPECT_EQ(part->GetAlphaClipper(), Part(2));
    Part(2)->GetModel().shownInEditor = false;
    EXPECT_EQ(part->GetAlphaClipper(), nullptr);
}

// ---- Events

TEST_F(ComponentTest, BubblingReachesTheAncestorsViewsOnly) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(2)->GetRelation().AddChild(3));
    for (int32_t n : {1, 2}) static_cast<CProbeView*>(Part(n)->GetWidgetView(15))->id = n;
    guitest::CRecorder own, ancestor;
    Part(3)->AddObserver(&own);
    Part(1)->AddObserver(&ancestor);
    Part(2)->AddObserver(&ancestor);
    m_messages.Clear();
    // The part's view raises an event: its observers hear it with the part as sender.
    const SMouseClickEventArgs click(1, 2, 1);
    Part(3)->GetView()->GetSubject().Notify(&click);
    EXPECT_EQ(own.types, (std::vector<int32_t>{kEventMouseClick}));
    EXPECT_EQ(own.senders[0], static_cast<IEventSender*>(Part(3).get()));
    EXPECT_EQ(m_messages.types, (std::vector<int32_t>{kEventMouseClick}));
    EXPECT_TRUE(ancestor.types.empty());
    EXPECT_EQ(guitest::ProbeLog(), (std::vector<std::string>{"2 child 3 4", "1 child 2 4"}));
    // Focus goes the same way.
    guitest::ProbeLog().clear();
    Part(3)->NotifyFocus();
    EXPECT_EQ(own.types.back(), kEventFocus);
    EXPECT_EQ(guitest::ProbeLog(), (std::vector<std::string>{"2 child 3 19", "1 child 2 19"}));
    EXPECT_TRUE(ancestor.types.empty());
    // The part answers for itself as a sender.
    Part(3)->GetModel().tagA = 4;
    Part(3)->GetModel().tagB = 5;
    const SEventSource source = Part(3)->GetEventSource();
    EXPECT_EQ(source.partsNumber, 3);
    EXPECT_EQ(source.tagA, 4);
    EXPECT_EQ(source.tagB, 5);
    Part(3)->RemoveObserver(&own);
    Part(1)->RemoveObserver(&ancestor);
    Part(2)->RemoveObserver(&ancestor);
}

TEST_F(ComponentTest, FocusInTreeAndDisabledInput) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(2)->GetRelation().AddChild(3));
    EXPECT_EQ(Part(1)->FindFocusedInTree(), nullptr);
    Part(3)->GetView()->SetFocus(true);
    EXPECT_EQ(Part(1)->FindFocusedInTree(), Part(3));
    Part(1)->ClearFocusInTree();
    EXPECT_FALSE(Part(3)->GetView()->HasFocus());
    Part(2)->GetView()->SetFocus(true);
    Part(2)->SetInputEnabled(false);
    EXPECT_FALSE(Part(2)->GetModel().inputEnabled);
    EXPECT_FALSE(Part(2)->GetView()->HasFocus());
}

TEST_F(ComponentTest, DisplayStateFollowsAPartsViewParent) {
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(2));
    ASSERT_TRUE(Part(1)->GetPartsView()->SetRectangleDetection(5, 5, 2));
    Part(1)->GetView()->SetState(2);
    EXPECT_EQ(Part(2)->GetDisplayStateIndex(), 2);
    // Under a widget the part keeps its own state.
    ASSERT_NE(Part(1)->GetWidgetView(15), nullptr);
    EXPECT_EQ(Part(2)->GetDisplayStateIndex(), 1);
    // A parent that went: 1.
    Part(2)->GetModel().parent = 77;
    EXPECT_EQ(Part(2)->GetDisplayStateIndex(), 1);
}

}  // namespace
