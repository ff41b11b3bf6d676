// One frame of a layer: each part's update (update lock, anchors, container size changes, the
// on-cursor fade, alpha through a scroll link, the speed-up time, clip rectangles at a window
// scale) and the draw order the layer queues its parts' sprites in (absolute Z, then the screen
// y and x of the origin, tree order for equal keys; hidden parts update but queue nothing), with
// the focus moving as the layer updates.
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/cgsprite.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

struct SFrameSeen {
    int32_t elapsed, widthChange, heightChange;
};

// A stand-in widget that records what each update hands it; its kind, size and scroll position
// and rate are set by the test. Registered as kind 2 (scroll bar), 12 (panel: a container) and 14.
class CFrameProbe final : public common::SuicideRefCounter<CGUIView> {
public:
    CFrameProbe(int32_t kind, SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) : kind(kind) {
        SetUpView(c, r, o);
    }
    int32_t GetStateType(int32_t) override { return kind; }
    int32_t GetType() override { return kind; }
    void Update(int32_t elapsed, CDrawState* state, int32_t dw, int32_t dh) override {
        seen.push_back({elapsed, dw, dh});
        lastState = *state;
    }
    void GetSize(int32_t* w, int32_t* h, int32_t) override { *w = width, *h = height; }
    int32_t GetScrollPosition() override { return scrollPosition; }
    float GetScrollRate() override { return scrollRate; }
    bool IsChecked() override { return checked; }
    bool SaveImage(fileimage::CFileImageMaker&) override { return true; }
    bool WriteText(const std::string&, std::string&, const IActivityContext*) override { return true; }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser&) override { return true; }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader&, const IActivityContext*) override { return true; }

    int32_t kind;
    int32_t width = 100, height = 50;
    int32_t scrollPosition = 0;
    float scrollRate = 1.0f;
    bool checked = false;
    std::vector<SFrameSeen> seen;
    CDrawState lastState;
};

template <int32_t Kind>
CGUIView* MakeFrameProbe(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) {
    return new CFrameProbe(Kind, c, r, o);
}

class FrameTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterViewKind(1, MakeFrameProbe<1>);
        RegisterViewKind(2, MakeFrameProbe<2>);
        RegisterViewKind(12, MakeFrameProbe<12>);
        RegisterViewKind(14, MakeFrameProbe<14>);
    }
    void TearDown() override {
        for (int32_t kind : {1, 2, 12, 14}) RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }

    CFrameProbe* Probe(int32_t number, int32_t kind = 14) {
        return static_cast<CFrameProbe*>(Part(number)->GetWidgetView(kind));
    }
    // Part `child` under part `parent` of the fixture's registry.
    void Hang(int32_t parent, int32_t child) { ASSERT_TRUE(Part(parent)->GetRelation().AddChild(child)); }
    void Frame(int32_t number, int32_t elapsed = 0, int32_t speedUp = 0, int32_t dw = 0, int32_t dh = 0) {
        const CDrawState root;
        Part(number)->Update(elapsed, speedUp, &root, dw, dh);
    }
};

TEST_F(FrameTest, UpdateLockOneMoreFrameThenFrozenWithTheSubtree) {
    CFrameProbe* parent = Probe(10);
    CFrameProbe* child = Probe(11);
    Hang(10, 11);
    Part(10)->GetModel().updateLock = 1;
    Frame(10);
    EXPECT_EQ(Part(10)->GetModel().updateLock, 2);
    Part(10)->GetModel().x = 40.0f;
    Frame(10);
    Frame(10);
    EXPECT_EQ(parent->seen.size(), 1u);
    EXPECT_EQ(child->seen.size(), 1u);
    // The draw state kept is the last one composed.
    EXPECT_NEAR(Part(10)->GetScreenX(), 0.0f, 1e-3);
    Part(10)->GetModel().updateLock = 0;
    Frame(10);
    EXPECT_EQ(parent->seen.size(), 2u);
    EXPECT_NEAR(Part(10)->GetScreenX(), 40.0f, 1e-3);
}

TEST_F(FrameTest, AnchorsMoveThePartOrPassTheParentsChangeOn) {
    struct SCase {
        bool top, bottom, left, right;
        float x, y;
        int32_t viewDw, viewDh;
    };
    // The parent grew by (30, 20); the part sits at (5, 7).
    const SCase cases[] = {
        {false, false, false, true, 35, 7, 0, 0},  // right only: moves by the width change
        {false, false, true, true, 5, 7, 30, 0},   // left and right: stays, the view gets it
        {false, false, true, false, 5, 7, 0, 0},   // left only: nothing
        {false, false, false, false, 5, 7, 0, 0},  // none: nothing
        {false, true, false, false, 5, 27, 0, 0},  // bottom only: moves down
        {true, true, false, true, 35, 7, 0, 20},   // top and bottom pass the height on
    };
    int32_t n = 10;
    for (const SCase& c : cases) {
        SCOPED_TRACE(n);
        CFrameProbe* view = Probe(n);
        CGUIModel& m = Part(n)->GetModel();
        m.x = 5.0f, m.y = 7.0f;
        m.anchorTop = c.top, m.anchorBottom = c.bottom, m.anchorLeft = c.left, m.anchorRight = c.right;
        Frame(n, 0, 0, 30, 20);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        ASSERT_EQ(view->seen.size(), 1u);
        EXPECT_EQ(view->seen[0].widthChange, c.viewDw);
        EXPECT_EQ(view->seen[0].heightChange, c.viewDh);
        ++n;
    }
}

TEST_F(FrameTest, AContainerThatGrewHandsTheChangeToItsChildrenForOneFrame) {
    CFrameProbe* panel = Probe(10, 12);
    CFrameProbe* child = Probe(11);
    Hang(10, 11);
    // Anchored both ways, the child hands what it got on to its view.
    Part(11)->GetModel().anchorLeft = true;
    Part(11)->GetModel().anchorRight = true;
    Frame(10);
    panel->width += 30;
    Frame(10);
    Frame(10);
    ASSERT_EQ(child->seen.size(), 3u);
    EXPECT_EQ(child->seen[0].widthChange, 0);
    EXPECT_EQ(child->seen[1].widthChange, 30);
    EXPECT_EQ(child->seen[1].heightChange, 0);
    EXPECT_EQ(child->seen[2].widthChange, 0);
}

TEST_F(FrameTest, OnCursorFadeAndTheScrollAlphaLink) {
    // Linked to a part under the cursor: 0 to 1 over 100 ms, then back down.
    Probe(10);
    Part(11)->GetPartsView()->GetPartsController()->SetInside(true);
    CGUIModel& m = Part(10)->GetModel();
    m.onCursorShowLink = 11;
    Frame(10, 50, 50);
    EXPECT_FLOAT_EQ(m.onCursorFade, 0.5f);
    EXPECT_EQ(Part(10)->GetDrawState().alpha, 127);
    Frame(10, 50, 50);
    Frame(10, 50, 50);
    EXPECT_FLOAT_EQ(m.onCursorFade, 1.0f);
    Part(11)->GetPartsView()->GetPartsController()->SetInside(false);
    Frame(10, 25, 25);
    EXPECT_FLOAT_EQ(m.onCursorFade, 0.75f);
    // Linked to a part that does not exist: fully shown at once.
    m.onCursorShowLink = 99;
    m.onCursorFade = 0.0f;
    Frame(10);
    EXPECT_FLOAT_EQ(m.onCursorFade, 1.0f);
    EXPECT_EQ(Part(10)->GetDrawState().alpha, 255);

    // A scroll alpha link: a part that is no scroll bar leaves alpha alone, a scroll bar scales it.
    m.scrollAlphaLink = 11;
    Frame(10);
    EXPECT_EQ(Part(10)->GetDrawState().alpha, 255);
    Probe(12, 2)->scrollRate = 0.5f;
    m.scrollAlphaLink = 12;
    Frame(10);
    EXPECT_EQ(Part(10)->GetDrawState().alpha, 127);
}

// A scroll bar may name itself in its links: it then follows its own bar like any other part.
TEST_F(FrameTest, AScrollBarLinkedToItselfFollowsItsOwnBar) {
    CFrameProbe* bar = Probe(12, 2);
    bar->scrollRate = 0.5f;
    bar->scrollPosition = 7;
    CGUIModel& m = Part(12)->GetModel();
    m.x = 20.0f;
    m.scrollXLink = m.scrollAlphaLink = 12;
    Frame(12);
    EXPECT_EQ(Part(12)->GetLinkedScrollPosition(12), 7);
    EXPECT_FLOAT_EQ(Part(12)->GetScrolledX(), 13.0f);
    EXPECT_EQ(Part(12)->GetDrawState().alpha, 127);
}

// A check box whose show link names itself is shown while it is checked, as with any other box.
TEST_F(FrameTest, ACheckBoxLinkedToItselfShowsWhileChecked) {
    CFrameProbe* box = Probe(13, 1);
    CGUIModel& m = Part(13)->GetModel();
    m.checkBoxShowLink = 13;
    for (const bool checked : {false, true}) {
        box->checked = checked;
        EXPECT_EQ(Part(13)->IsCheckBoxLinkShown(), checked) << checked;
        Frame(13);
        EXPECT_EQ(Part(13)->GetDrawState().visible, checked) << checked;
    }
}

TEST_F(FrameTest, SpeedUpTimeIsEachPartsOwnChoice) {
    CFrameProbe* parent = Probe(10);
    CFrameProbe* child = Probe(11);
    CFrameProbe* grandChild = Probe(12);
    Hang(10, 11);
    Hang(11, 12);
    Part(10)->GetModel().speedUpEnabled = false;
    Part(12)->GetModel().speedUpEnabled = false;
    Frame(10, 16, 160);
    EXPECT_EQ(parent->seen.at(0).elapsed, 16);
    EXPECT_EQ(child->seen.at(0).elapsed, 160);
    EXPECT_EQ(grandChild->seen.at(0).elapsed, 16);
}

TEST_F(FrameTest, HiddenPartsAndTheirChildrenAreStillUpdated) {
    CFrameProbe* child = Probe(11);
    Hang(10, 11);
    Part(10)->GetModel().show = false;
    Frame(10);
    ASSERT_EQ(child->seen.size(), 1u);
    EXPECT_FALSE(child->lastState.visible);
}

TEST_F(FrameTest, ClipRectangleFollowsTheWindowScale) {
    CGUIModel& m = Part(10)->GetModel();
    m.x = 20.0f, m.y = 10.0f;
    m.clip = true;
    m.clipRect = common::CRect(2, 4, 100, 50);
    // The rectangle lies at the part's origin (truncated: a projected 20 may come out a hair
    // below it).
    const auto near = [](const common::CRect& clip, int32_t x, int32_t y, int32_t w, int32_t h) {
        return std::abs(clip.position.x - x) <= 1 && std::abs(clip.position.y - y) <= 1 && clip.size.width == w &&
               clip.size.height == h;
    };
    Frame(10);
    EXPECT_TRUE(Part(10)->GetDrawState().clipOn);
    EXPECT_TRUE(near(Part(10)->GetDrawState().clip, 22, 14, 100, 50));
    m_window.scale = 0.5f;
    Frame(10);
    // The origin in view coordinates (doubled) times the scale: the rectangle at half size.
    EXPECT_TRUE(near(Part(10)->GetDrawState().clip, 21, 12, 50, 25));
    // Clip inheritance off: nothing clips this part or its children.
    Part(10)->SetClipInheritance(false);
    m.clip = false;
    Frame(10);
    EXPECT_FALSE(Part(10)->GetDrawState().clipOn);
}

// Anything a draw state is composed from, written directly between two frames, reaches the next
// frame: a part that kept last frame's state while its inputs looked unchanged could miss one.
// Each change is made to a parent and child already updated twice, and to a fresh pair updated
// once; both children must end with the same state, field for field.
TEST_F(FrameTest, InputsWrittenDirectlyBetweenFramesReachTheNextDrawState) {
    struct SCase {
        const char* what;
        bool onParent;
        std::function<void(CGUIComponent&)> change;
    };
    const auto model = [](auto f) { return [f](CGUIComponent& c) { f(c.GetModel()); }; };
    const SCase cases[] = {
        {"x", false, model([](CGUIModel& m) { m.x = 12.5f; })},
        {"y", false, model([](CGUIModel& m) { m.y = -3.0f; })},
        {"scale x", false, model([](CGUIModel& m) { m.scaleX = 2.0f; })},
        {"scale y", false, model([](CGUIModel& m) { m.scaleY = 0.5f; })},
        {"rotation", false, model([](CGUIModel& m) { m.rotationZ = 30.0f; })},
        {"origin", false, model([](CGUIModel& m) { m.originX = 7; })},
        {"flip", false, model([](CGUIModel& m) { m.flipLeftRight = true; })},
        {"origin mode", false, model([](CGUIModel& m) { m.originMode = 5; })},
        {"show area", false, model([](CGUIModel& m) { m.showArea = common::CRect(1, 2, 30, 40); })},
        {"alpha", false, model([](CGUIModel& m) { m.alpha = 100; })},
        {"multiply", false, model([](CGUIModel& m) { m.mulColor[1] = 20; })},
        {"add", false, model([](CGUIModel& m) { m.addColor[2] = 30; })},
        {"subtract mode", false, model([](CGUIModel& m) { m.addColor[0] = 9, m.subtractMode = true; })},
        {"show", false, model([](CGUIModel& m) { m.show = false; })},
        {"draw filter", false, model([](CGUIModel& m) { m.drawFilter = 2; })},
        {"texture filtering", false, model([](CGUIModel& m) { m.textureFiltering = 0; })},
        {"texture addressing", false, model([](CGUIModel& m) { m.textureAddressing = 1; })},
        {"script offset", false, [](CGUIComponent& c) { c.SetScriptOffset(4.0f, 6.0f); }},
        {"layout offset", false, [](CGUIComponent& c) { c.SetLayoutOffset(-2.0f, 8.0f); }},
        {"clip inheritance", false, [](CGUIComponent& c) { c.SetClipInheritance(false); }},
        {"parent x", true, model([](CGUIModel& m) { m.x = 40.0f; })},
        {"parent alpha", true, model([](CGUIModel& m) { m.alpha = 128; })},
        {"parent colour", true, model([](CGUIModel& m) { m.mulColor[0] = 64; })},
        {"parent clip", true, model([](CGUIModel& m) { m.clip = true, m.clipRect = common::CRect(0, 0, 5, 5); })},
        {"parent hidden", true, model([](CGUIModel& m) { m.show = false; })},
    };
    // Under a projection of the layer's own, as every layer's parts are.
    CDrawState root;
    root.SetProjection(CProjection(640, 480, 30.0f));
    const auto frame = [&](int32_t number) { Part(number)->Update(0, 0, &root, 0, 0); };
    int32_t n = 100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t kept = n, fresh = n + 2;
        n += 4;
        for (int32_t parent : {kept, fresh}) {
            Probe(parent);
            Probe(parent + 1);
            Hang(parent, parent + 1);
            Part(parent)->GetModel().x = 10.0f;
            Part(parent + 1)->GetModel().y = 20.0f;
        }
        frame(kept);
        frame(kept);
        for (int32_t parent : {kept, fresh}) c.change(*Part(c.onParent ? parent : parent + 1));
        frame(kept);
        frame(fresh);
        const CDrawState& a = Part(kept + 1)->GetDrawState();
        const CDrawState& b = Part(fresh + 1)->GetDrawState();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_EQ(a.transform.matrix.m[r][col], b.transform.matrix.m[r][col]);
        EXPECT_EQ(a.transform.flipLeftRight, b.transform.flipLeftRight);
        EXPECT_EQ(a.transform.scaleX, b.transform.scaleX);
        EXPECT_EQ(a.transform.scaleY, b.transform.scaleY);
        EXPECT_EQ(a.transform.rotated, b.transform.rotated);
        EXPECT_EQ(a.displayArea, b.displayArea);
        EXPECT_EQ(a.clipOn, b.clipOn);
        EXPECT_EQ(a.clip, b.clip);
        EXPECT_EQ(a.originMode, b.originMode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.multiply[i], b.multiply[i]);
            EXPECT_EQ(a.add[i], b.add[i]);
        }
        EXPECT_EQ(a.drawFilter, b.drawFilter);
        EXPECT_EQ(a.textureFiltering, b.textureFiltering);
        EXPECT_EQ(a.textureAddressing, b.textureAddressing);
        EXPECT_EQ(a.alpha, b.alpha);
        EXPECT_EQ(a.visible, b.visible);
    }
    // The layer's projection replaced: the first kept pair ends as a fresh one under the new one.
    root.SetProjection(CProjection(800, 600, 45.0f));
    Probe(n);
    Probe(n + 1);
    Hang(n, n + 1);
    Part(n)->GetModel().x = 10.0f;
    Part(n + 1)->GetModel().y = 20.0f;
    cases[0].change(*Part(n + 1));
    frame(100);
    frame(n);
    EXPECT_EQ(Part(101)->GetDrawState().projection, root.projection);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(Part(101)->GetDrawState().transform.matrix.m[r][col],
                      Part(n + 1)->GetDrawState().transform.matrix.m[r][col]);
}

TEST_F(FrameTest, APartLinkedToItselfOrLoopingChildListsIsUpdatedOnce) {
    CFrameProbe* a = Probe(10);
    CFrameProbe* b = Probe(11);
    Hang(10, 11);
    // Damaged data: 11 lists 10 as its child, and 10 lists 11 twice.
    Part(11)->GetModel().children.push_back(10);
    Part(10)->GetModel().children.push_back(11);
    Frame(10);
    EXPECT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(b->seen.size(), 1u);
}

// ---- A layer's frame

class LayerFrameTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
    }
    void TearDown() override {
        m_stack.reset();
        GUIFixture::TearDown();
    }

    // A 4 x 4 picture at (x, y), depth z, in the current layer (or under the parent).
    std::shared_ptr<CGUIComponent> Picture(int32_t number, float x, float y, int32_t z, int32_t parent = 0) {
        auto part = m_stack->GetOrCreateComponent(number);
        CCGSprite* sprite = part->GetPartsView()->GetCGSprite(kStateNormal);
        EXPECT_TRUE(sprite->Bridge().CreateSurface(4, 4, 200, 100, 50, 255));
        m_sprites[sprite->Bridge().EngineSprite().get()] = number;
        part->SetPosition(x, y);
        part->GetModel().z = z;
        if (parent) {
            EXPECT_TRUE(m_stack->GetOrCreateComponent(parent)->GetRelation().AddChild(number));
        }
        return part;
    }
    // The part numbers in the order their sprites were queued by one frame.
    std::vector<int32_t> Frame() {
        quabbit::ClearFrameList();
        m_stack->Update(SLayerFrame{});
        std::vector<int32_t> order;
        for (const auto& record : Queued()) {
            const auto it = m_sprites.find(record.get());
            order.push_back(it == m_sprites.end() ? -1 : it->second);
        }
        return order;
    }

    std::unique_ptr<CGUIControllerStack> m_stack;
    std::map<const quabbit::CSprite*, int32_t> m_sprites;
};

TEST_F(LayerFrameTest, DrawOrderIsAbsoluteZThenScreenYThenX) {
    Picture(10, 0, 0, 5);
    Picture(11, 0, 0, 10, 10);  // absolute 15
    Picture(12, 0, 0, 12);
    // Keys after division by the scale, truncated: 10.9 and 10.2 are both 10, then x decides.
    Picture(13, 30, 10.9f, 0);
    Picture(14, 20, 10.2f, 0);
    Picture(15, 0, 11.5f, 0);
    Frame();  // the keys come from the draw states of the frame before
    EXPECT_EQ(Frame(), (std::vector<int32_t>{14, 13, 15, 10, 12, 11}));
    // At scale 0.5 the same parts lie at twice the view coordinates: the order holds.
    m_window.scale = 0.5f;
    Frame();
    EXPECT_EQ(Frame(), (std::vector<int32_t>{14, 13, 15, 10, 12, 11}));
}

TEST_F(LayerFrameTest, EqualKeysKeepTreeOrderFrameAfterFrame) {
    for (int32_t n = 20; n < 28; ++n) Picture(n, 8, 8, 3);
    const std::vector<int32_t> tree = {20, 21, 22, 23, 24, 25, 26, 27};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(), tree) << "frame " << i;
}

// Fields written directly, parts that came or went and parts that traded places between two frames
// must all reach the order of the next frame (a layer reusing last frame's order could miss them).
TEST_F(LayerFrameTest, PartsThatMoveComeOrGoBetweenFramesReorderTheDrawing) {
    Picture(10, 0, 0, 0);
    Picture(11, 0, 0, 1);
    Picture(12, 0, 0, 2);
    const auto twoFrames = [&] {
        Frame();  // the keys come from the draw states of the frame before
        return Frame();
    };
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{10, 11, 12}));
    m_stack->FindComponent(10)->GetModel().z = 5;
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{11, 12, 10}));
    m_stack->FindComponent(12)->GetModel().y = -3.0f;  // same depth as 11 would be, y decides
    m_stack->FindComponent(12)->GetModel().z = 1;
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{12, 11, 10}));
    Picture(13, 0, -9, 1);
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{13, 12, 11, 10}));
    ASSERT_TRUE(m_stack->DeleteComponent(12));
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{13, 11, 10}));
    // One part gone and one come with other keys: the count alone does not tell.
    ASSERT_TRUE(m_stack->DeleteComponent(13));
    Picture(14, 0, 0, 9);
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{11, 10, 14}));
    // Two parts trade their keys.
    m_stack->FindComponent(11)->GetModel().z = 9;
    m_stack->FindComponent(14)->GetModel().z = 1;
    EXPECT_EQ(twoFrames(), (std::vector<int32_t>{14, 10, 11}));
}

// What a frame hands its layers and the root's projection, changed between frames, reach the next
// frame's parts (a layer keeping its state from frame to frame could miss them).
TEST_F(LayerFrameTest, TheFramesFactorsAndTheRootsProjectionReachTheNextFrame) {
    auto part = Picture(10, 0, 0, 0);
    CGUIModel& m = part->GetModel();
    m.messageWindowShowLink = true;
    m.messageWindowEffectLink = true;
    m.alpha = 200;
    m.mulColor[0] = 200;
    struct SCase {
        SLayerFrame frame;
        int32_t width;  // of the root's projection
        bool visible;
        int32_t alpha, multiply;
    };
    const SCase cases[] = {
        {{0, 0, true, 1.0f, 1.0f}, 640, true, 200, 200}, {{0, 0, false, 1.0f, 1.0f}, 640, false, 200, 200},
        {{0, 0, true, 0.5f, 0.25f}, 640, true, 50, 100}, {{0, 0, true, 0.5f, 0.25f}, 800, true, 50, 100},
        {{0, 0, true, 1.0f, 1.0f}, 800, true, 200, 200}, {{0, 0, true, 1.0f, 1.0f}, 640, true, 200, 200},
    };
    CGUIComponent& root = *m_stack->GetCurrentOrTopController()->GetRootPart();
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.frame.messageWindowShown << " " << c.frame.alphaFactor);
        const CProjection projection(c.width, 480, 30.0f);
        root.GetModel().projection = projection;
        m_stack->Update(c.frame);
        const CDrawState& s = part->GetDrawState();
        EXPECT_EQ(s.visible, c.visible);
        EXPECT_EQ(s.alpha, c.alpha);
        EXPECT_EQ(s.multiply[0], c.multiply);
        EXPECT_TRUE(s.GetProjection().IsEquivalent(projection));
    }
}

// A part whose parent state kept its stamp and whose own inputs did not change takes last frame's
// state without composing it: every writer of a parent's state (its compose, its gaze point and
// clip, a direct write, the layer's fields and projection, the window scale) must reach the next
// frame. A pair of parts drawn twice before the change ends as the same pair made after it in a
// layer of its own.
TEST_F(LayerFrameTest, WritersOfAParentsStateReachItsChildsNextFrame) {
    struct SCase {
        const char* what;
        std::function<void(CGUIComponent& root, CGUIComponent& parent, SLayerFrame& frame)> change;
    };
    const SCase cases[] = {
        {"nothing", [](CGUIComponent&, CGUIComponent&, SLayerFrame&) {}},
        {"parent moved", [](CGUIComponent&, CGUIComponent& p, SLayerFrame&) { p.GetModel().x = 30.0f; }},
        {"parent alpha", [](CGUIComponent&, CGUIComponent& p, SLayerFrame&) { p.GetModel().alpha = 100; }},
        {"parent gaze point",
         [](CGUIComponent&, CGUIComponent& p, SLayerFrame&) { p.GetModel().gazePointUpdate = true; }},
        {"parent clip",
         [](CGUIComponent&, CGUIComponent& p, SLayerFrame&) {
             p.GetModel().clip = true;
             p.GetModel().clipRect = common::CRect(1, 1, 3, 3);
         }},
        {"parent state written", [](CGUIComponent&, CGUIComponent& p, SLayerFrame&) { p.GetDrawState().alpha = 7; }},
        {"message window hidden", [](CGUIComponent&, CGUIComponent&, SLayerFrame& f) { f.messageWindowShown = false; }},
        {"message window shown", [](CGUIComponent&, CGUIComponent&, SLayerFrame& f) { f.messageWindowShown = true; }},
        {"colour factor", [](CGUIComponent&, CGUIComponent&, SLayerFrame& f) { f.colourFactor = 0.5f; }},
        {"alpha factor", [](CGUIComponent&, CGUIComponent&, SLayerFrame& f) { f.alphaFactor = 0.25f; }},
        {"layer projection", [](CGUIComponent& root, CGUIComponent&,
                                SLayerFrame&) { root.GetModel().projection = CProjection(800, 600, 45.0f); }},
        {"window scale", [this](CGUIComponent&, CGUIComponent&, SLayerFrame&) { m_window.scale = 0.5f; }},
    };
    // Parts 10 and 11 under it in the stack's layer.
    const auto pair = [](CGUIControllerStack& stack) {
        auto parent = stack.GetOrCreateComponent(10);
        auto child = stack.GetOrCreateComponent(11);
        for (const auto& part : {parent, child})
            EXPECT_TRUE(part->GetPartsView()->GetCGSprite(kStateNormal)->Bridge().CreateSurface(4, 4, 9, 9, 9, 255));
        EXPECT_TRUE(parent->GetRelation().AddChild(11));
        parent->SetPosition(10.0f, 20.0f);
        child->SetPosition(5.0f, 5.0f);
        CGUIModel& m = child->GetModel();
        m.messageWindowShowLink = true;
        m.messageWindowEffectLink = true;
        m.alpha = 200;
        m.mulColor[0] = 200;
    };
    const auto same = [](const CDrawState& a, const CDrawState& b) {
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_EQ(a.transform.matrix.m[r][col], b.transform.matrix.m[r][col]);
        EXPECT_EQ(a.transform.centreX, b.transform.centreX);
        EXPECT_EQ(a.transform.centreY, b.transform.centreY);
        EXPECT_TRUE(a.GetProjection().IsEquivalent(b.GetProjection()));
        EXPECT_EQ(a.clipOn, b.clipOn);
        EXPECT_EQ(a.clip, b.clip);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.multiply[i], b.multiply[i]);
        EXPECT_EQ(a.alpha, b.alpha);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.messageWindowLink, b.messageWindowLink);
    };
    SLayerFrame frame;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGUIControllerStack kept(&m_messages, &m_services);
        pair(kept);
        CGUIComponent& keptRoot = *kept.GetCurrentOrTopController()->GetRootPart();
        kept.Update(frame);
        kept.Update(frame);
        c.change(keptRoot, *kept.FindComponent(10), frame);
        kept.Update(frame);
        CGUIControllerStack fresh(&m_messages, &m_services);
        pair(fresh);
        c.change(*fresh.GetCurrentOrTopController()->GetRootPart(), *fresh.FindComponent(10), frame);
        fresh.Update(frame);
        for (int32_t number : {10, 11})
            same(kept.FindComponent(number)->GetDrawState(), fresh.FindComponent(number)->GetDrawState());
    }
}

TEST_F(LayerFrameTest, HiddenOrTransparentPartsUpdateButQueueNothing) {
    Picture(10, 0, 0, 0)->GetModel().show = false;
    Picture(11, 0, 0, 1)->GetModel().alpha = 0;
    Picture(12, 0, 0, 2)->GetModel().shownInEditor = false;
    Picture(13, 5, 5, 3, 10);  // under the hidden part: invisible through its draw state
    Picture(14, 0, 0, 4);
    m_stack->GetOrCreateComponent(10)->GetModel().x = 7.0f;
    EXPECT_EQ(Frame(), (std::vector<int32_t>{14}));
    EXPECT_NEAR(m_stack->FindComponent(10)->GetScreenX(), 7.0f, 1e-3);
    EXPECT_NEAR(m_stack->FindComponent(13)->GetScreenX(), 12.0f, 1e-3);
}

TEST_F(LayerFrameTest, FocusMovesWithoutInputAndADeletedPartLosesItSilently) {
    m_stack->SetInputEnabled(false);
    Picture(10, 0, 0, 0);
    Picture(11, 0, 0, 0);
    guitest::CRecorder seen10, seen11;
    m_stack->FindComponent(10)->AddObserver(&seen10);
    m_stack->FindComponent(11)->AddObserver(&seen11);
    CGUIController* layer = m_stack->GetCurrentController();
    m_stack->FindComponent(10)->GetView()->SetFocus(true);
    EXPECT_EQ(Frame(), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(seen10.Count(kEventFocus), 1);
    EXPECT_EQ(layer->GetFocusedPartsNumber(), 10);
    // The focus moves: the old part loses it, the new one gets it.
    m_stack->FindComponent(10)->GetView()->SetFocus(false);
    m_stack->FindComponent(11)->GetView()->SetFocus(true);
    Frame();
    EXPECT_EQ(seen10.Count(kEventLostFocus), 1);
    EXPECT_EQ(seen11.Count(kEventFocus), 1);
    // The focused part is deleted: no lost focus, now or in the frames after.
    m_messages.Clear();
    ASSERT_TRUE(m_stack->DeleteComponent(11));
    EXPECT_EQ(layer->GetFocusedPartsNumber(), 0);
    EXPECT_EQ(Frame(), (std::vector<int32_t>{10}));
    Frame();
    EXPECT_EQ(m_messages.Count(kEventLostFocus), 0);
    EXPECT_EQ(seen11.Count(kEventLostFocus), 0);
    m_stack->FindComponent(10)->RemoveObserver(&seen10);
}

TEST_F(LayerFrameTest, APartThatMovesInsideItsLayerLosesTheFocus) {
    Picture(10, 0, 0, 0);
    Picture(11, 0, 0, 0);
    m_stack->FindComponent(11)->GetView()->SetFocus(true);
    Frame();
    m_messages.Clear();
    ASSERT_TRUE(m_stack->FindComponent(10)->GetRelation().AddChild(11));
    EXPECT_EQ(m_messages.Count(kEventLostFocus), 1);
    EXPECT_FALSE(m_stack->FindComponent(11)->GetView()->HasFocus());
    EXPECT_EQ(m_stack->GetCurrentController()->GetFocusedPartsNumber(), 0);
}

}  // namespace
