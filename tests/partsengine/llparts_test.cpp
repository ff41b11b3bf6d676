// The low-level part: sprite kinds made on request, the state shown, the frame's draw, the
// states record of the parts save image and the activity text and data.
#include "partsengine/sprites/llparts.h"

#include <cstring>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/rectdetection.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

// Stands in for the text sprite, whose code registers it from above this layer.
class CTextStandIn final : public common::SuicideRefCounter<CSprite> {
public:
    // Answers with the text kind, so a test that reads a state's type back can tell this sprite
    // from the CG sprite it replaced.
    int32_t GetType() override { return kKindText; }
    bool HasEngineSprite() override { return true; }
    bool Save(fileimage::CFileImageMaker& out) override {
        out.WriteInt32(0x7E57);
        return true;
    }
    // Reads back the one number Save writes and refuses any other, so a record read from the wrong
    // offset fails here instead of passing unnoticed.
    bool Load(int32_t, fileimage::CFileImageAnalyser& in, bool) override {
        int32_t v = 0;
        return in.ReadInt32(v) && v == 0x7E57;
    }
    bool WriteText(const std::string& prefix, std::string& output) override {
        CTextLineWriter(prefix, output).WriteLine("text");
        return true;
    }
    bool LoadFromEX(int32_t, const common::CEXTreeReader&, bool) override { return true; }
};

// Maker given to RegisterSpriteKind for the text kind. The checks are EXPECT and not ASSERT
// because a fatal assertion returns without a value, which a function with a result cannot do. The
// key 77 is the one SetUp gives m_part, so making a text sprite through a part built with another
// key fails the test.
common::CInterfacePtr<CSprite> MakeTextStandIn(const SSpriteKindContext& context) {
    EXPECT_NE(context.part, nullptr);
    EXPECT_EQ(context.ownerKey, 77);
    return common::CInterfacePtr<CSprite>(new CTextStandIn());
}

// Component side of the part, with its answers held in plain fields so that a test can change them
// between calls. The suspended flag is what a state load passes on to the sprites it makes; the
// option ends up as the engine sprite's m_mipmap when the part is drawn.
class CComponent : public ILLPartsComponent {
public:
    bool IsTextureSuspended() override { return suspended; }
    uint8_t GetTextureOption() override { return option; }
    // Leaves the chain as it came, so this component adds no placement of its own.
    void CollectPlacementChain(std::vector<STransformEntry>& chain) const override { (void)chain; }
    bool suspended = false;
    uint8_t option = 0;
};

class LLPartsTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // Kinds registered by other tests' engines are refused here until a test registers them.
        RegisterSpriteKind(kKindFlat, nullptr);
        AddCG("plain", partstest::Picture(40, 30));
        AddCG("trim", partstest::Picture(12, 8));
        StartCGManager();
        // The part gets the address of m_component, so changing that member's fields later changes
        // what the part is told. The key 77 has to match the one MakeTextStandIn expects.
        m_part.Attach(new CLLParts(77, &m_component, nullptr, nullptr, nullptr));
    }
    // The part is released by hand because a member would otherwise live until the fixture's
    // destructor, after the base TearDown has run. The text maker is taken out again because
    // registrations outlast a test: KindsAreMadeOnRequest and ActivityDataByNameAndByNumber both
    // start by expecting the text kind to be refused.
    void TearDown() override {
        m_part.Reset();
        RegisterSpriteKind(kKindText, nullptr);
        PartsFixture::TearDown();
    }

    // Not a plain getter: a state holding another kind is turned into a CG sprite and loses what
    // it had, so call this only where a CG state is wanted. The cast is sound because the CG kind
    // was just asked for. The local reference ends on return and the part's own keeps the sprite
    // alive, so don't hold the pointer across a change of kind or a load.
    CCGSprite* CG(int32_t state) {
        auto s = m_part->EnsureSpriteKindAndGet(kKindCG, state);
        return static_cast<CCGSprite*>(s.Get());
    }
    // Lists the kinds by state number without changing any, unlike CG(). Index 0 is the state
    // before kStateNormal, and 1 to 3 are normal, on-cursor and key-down.
    std::vector<int32_t> Kinds() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < kStateCount; ++i) out.push_back(m_part->GetStateSprite(i)->GetType());
        return out;
    }

    // Declared before m_part so that it is destroyed after it; the part keeps a pointer to this
    // object.
    CComponent m_component;
    common::CInterfacePtr<CLLParts> m_part;
};

// Walks the fallback chain from its far end: with only the normal state filled, key-down resolves
// to normal; once on-cursor has a picture, key-down stops there; with its own picture it resolves
// to itself.
TEST_F(LLPartsTest, ShownStateFallsBack) {
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{kKindCG, kKindCG, kKindCG, kKindCG}));
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 0));
    EXPECT_EQ(m_part->ResolveShownState(kStateOnCursor), kStateNormal);
    EXPECT_EQ(m_part->ResolveShownState(kStateKeyDown), kStateNormal);
    ASSERT_TRUE(CG(kStateOnCursor)->SetCG("plain", 0));
    EXPECT_EQ(m_part->ResolveShownState(kStateKeyDown), kStateOnCursor);
    ASSERT_TRUE(CG(kStateKeyDown)->SetCG("plain", 0));
    EXPECT_EQ(m_part->ResolveShownState(kStateKeyDown), kStateKeyDown);
    // Out of the four slots: the normal state.
    EXPECT_EQ(m_part->ResolveShownState(9), kStateNormal);
    m_part->SetStateFallback(false);
    // With fallback off the number comes back as asked, with no range check, so a caller can get a
    // state that has no slot.
    EXPECT_EQ(m_part->ResolveShownState(9), 9);
    EXPECT_EQ(m_part->GetStateSpriteWidth(kStateNormal), 40);
    EXPECT_EQ(m_part->GetStateSpriteWidth(0), 0);  // nothing to show
}

TEST_F(LLPartsTest, DrawShowsOnlyTheResolvedState) {
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 0));
    // Makes the on-cursor sprite but gives it no picture, so the fallback below is decided by
    // having nothing to show and not by the sprite being absent.
    CG(kStateOnCursor);
    m_part->SetShownState(kStateOnCursor);
    EXPECT_EQ(m_part->GetShownState(), kStateNormal);  // on-cursor shows nothing: fallback
    m_component.option = 1;
    // Draw only brings the engine sprites up to date and clears their changed flag; the sprite
    // reaches the frame's queue in UpdateStates, so the two are called in this order.
    m_part->Draw(&m_component, CDrawState(), 0, 0);
    EXPECT_FALSE(CG(kStateNormal)->IsChanged());
    EXPECT_EQ(CG(kStateNormal)->Bridge().EngineSprite()->m_mipmap, 1);
    m_part->UpdateStates();
    // Fatal, since the next line indexes the queue and an empty one would be read out of bounds.
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0], CG(kStateNormal)->Bridge().EngineSprite());

    // Fallback off: the wanted state is shown, and with nothing in it nothing is drawn.
    quabbit::ClearFrameList();
    m_part->SetStateFallback(false);
    m_part->SetShownState(kStateOnCursor);
    m_part->Draw(&m_component, CDrawState(), 0, 0);
    m_part->UpdateStates();
    EXPECT_TRUE(Queued().empty());
    // The normal state was visible after the first draw, so Draw has to hide the states it does
    // not show as well as set up the one it does.
    EXPECT_EQ(CG(kStateNormal)->Bridge().EngineSprite()->m_visible, 0);
}

// The part hands each CG state what the sprite's own ApplyDrawState makes of a copy of the
// state (its surface area in place of the display area, hidden unless it is the shown state).
TEST_F(LLPartsTest, DrawGivesEachCGStateWhatItsOwnApplyWould) {
    // The three states differ on purpose: normal has a surface area, on-cursor a deform and no
    // area, key-down a smaller picture with its own area. A value taken from the wrong state then
    // shows up as a difference.
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 0));
    CG(kStateNormal)->SetSurfaceArea(4, 2, 20, 10);
    ASSERT_TRUE(CG(kStateOnCursor)->SetCG("plain", 1));
    ASSERT_TRUE(CG(kStateKeyDown)->SetCG("trim", 0));
    CG(kStateKeyDown)->SetSurfaceArea(1, 1, 6, 5);
    SPartsDrawProperties p;
    p.angleZ = 15.0f;
    p.originMode = 5;
    // Set to something unlike any state's surface area, so the comparison fails if the display
    // area is used where the surface area belongs.
    p.displayArea = common::CRect(3, 3, 9, 9);
    p.alpha = 120;
    // Two visibilities by three shown states give six draws of the same part, each compared for
    // three states. The part's sprites carry over from one draw to the next, so leftovers of an
    // earlier draw are caught too.
    for (const bool visible : {true, false})
        for (const int32_t shown : {kStateNormal, kStateOnCursor, kStateKeyDown}) {
            SCOPED_TRACE(shown);
            p.visible = visible;
            CDrawState state;
            state.ApplyComponentProperties(30.0f, 12.0f, 1.0f, p);
            m_part->SetShownState(shown);
            m_part->Draw(&m_component, state, 0, 0);
            for (int32_t i = kStateNormal; i < kStateCount; ++i) {
                // The reference sprite is built anew for each comparison from the state's name,
                // deform and area, so it holds nothing from earlier draws.
                common::CInterfacePtr<CCGSprite> alone(new CCGSprite());
                ASSERT_TRUE(alone->SetCG(CG(i)->GetCGName(), CG(i)->GetDeform()));
                const common::CRect& a = CG(i)->GetSurfaceArea();
                alone->SetSurfaceArea(a.position.x, a.position.y, a.size.width, a.size.height);
                // The change goes into a copy because the same state is used for the other slots;
                // hiding it in place would hide every later reference sprite as well.
                CDrawState copy = state;
                if (i != shown) copy.visible = false;
                alone->ApplyDrawState(copy);
                const quabbit::CSprite &got = *CG(i)->Bridge().EngineSprite(), &want = *alone->Bridge().EngineSprite();
                EXPECT_EQ(got.m_visible, want.m_visible) << i;
                EXPECT_EQ(got.m_alpha, want.m_alpha) << i;
                // Compared byte for byte, with no tolerance: the part must reach the very same
                // values as the sprite's own path, not merely close ones.
                EXPECT_EQ(std::memcmp(got.m_corners, want.m_corners, sizeof(got.m_corners)), 0) << i;
                EXPECT_EQ(std::memcmp(got.m_hitQuad, want.m_hitQuad, sizeof(got.m_hitQuad)), 0) << i;
                EXPECT_EQ(
                    std::memcmp(got.m_textureCoordinates, want.m_textureCoordinates, sizeof(got.m_textureCoordinates)),
                    0)
                    << i;
                // Holds for the hidden states too, so a draw settles each of the three and not
                // just the shown one.
                EXPECT_FALSE(CG(i)->IsChanged()) << i;
            }
        }
}

TEST_F(LLPartsTest, KindsAreMadeOnRequest) {
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 0));
    // Not registered yet: refused loudly, the state keeps its picture.
    EXPECT_FALSE(m_part->EnsureSpriteKind(kKindText, kStateNormal));
    // The refusal must also leave a message in the trace; the text looked for is the part of it
    // that follows the kind.
    EXPECT_TRUE(Traced(common::Cp932("】が組み込まれていません")));
    EXPECT_EQ(m_part->GetStateSprite(kStateNormal)->GetType(), kKindCG);
    EXPECT_FALSE(m_part->EnsureSpriteKindAndGet(kKindFlat, kStateNormal).IsValid());

    // A text setter on a CG state replaces it: the CG is gone.
    ASSERT_TRUE(RegisterSpriteKind(kKindText, MakeTextStandIn));
    // The CG kind cannot be given another maker, so unset states can go on counting as CG sprites.
    EXPECT_FALSE(RegisterSpriteKind(kKindCG, MakeTextStandIn));
    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindText, kStateNormal));
    EXPECT_EQ(m_part->GetStateSprite(kStateNormal)->GetType(), kKindText);
    // Holds a reference, not just an address: if the sprite were wrongly replaced, the old one
    // would stay alive and a new one could not land at the same address and pass the comparison.
    const auto text = m_part->GetStateSprite(kStateNormal);
    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindText, kStateNormal));
    EXPECT_EQ(m_part->GetStateSprite(kStateNormal).Get(), text.Get());  // already that kind

    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindRectangleDetection, 2));
    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindCGDetection, 3));
    ASSERT_TRUE(m_part->EnsureSpriteKind(5, 0));  // not a sprite kind: a CG sprite
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{kKindCG, kKindText, kKindRectangleDetection, kKindCGDetection}));

    // A state outside the four slots is refused.
    EXPECT_FALSE(m_part->EnsureSpriteKind(kKindCG, 4));
    EXPECT_FALSE(m_part->EnsureSpriteKind(kKindCG, -1));
    EXPECT_FALSE(m_part->GetStateSprite(4).IsValid());
    EXPECT_EQ(m_part->GetStateSpriteWidth(-3), 0);
    // Setting a sound on a state without a slot is dropped silently, and reading it back gives the
    // empty name.
    m_part->SetStateSoundName("se", 4);
    EXPECT_EQ(m_part->GetStateSoundName(4), "");
}

// Playing gives 0 whether the name is unset, set or cleared, so the stored name is the only thing
// here that shows a set took effect. Setting the same name twice must leave it in place.
TEST_F(LLPartsTest, SoundsByState) {
    EXPECT_EQ(m_part->PlayClickSound(), 0);
    m_part->SetStateSoundName("click", kStateKeyDown);
    m_part->SetStateSoundName("click", kStateKeyDown);
    EXPECT_EQ(m_part->GetStateSoundName(kStateKeyDown), "click");
    EXPECT_EQ(m_part->PlayClickSound(), 0);  // no sound engine here
    m_part->SetStateSoundName("", kStateKeyDown);
    EXPECT_EQ(m_part->PlayClickSound(), 0);
}

// Builds by hand the bytes of one unset state in the current layout: kind as four bytes, empty
// name, deform as one byte, then the four surface area numbers. Written without the sprite's Save,
// so a change of layout there makes the save tests fail.
std::vector<uint8_t> DefaultCGRecord() {
    fileimage::CFileImageMaker m;
    m.WriteInt32(kKindCG);
    m.WriteString("");
    m.WriteByte(0);
    for (int i = 0; i < 4; ++i) m.WriteInt32(0);
    return m.TakeData();
}

TEST_F(LLPartsTest, SaveWritesFourStates) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(m_part->SaveStates(out));
    // The record opens with one byte for the fallback flag, on by default, and one byte for the
    // number of states.
    std::vector<uint8_t> expected = {1, 4};
    for (int i = 0; i < 4; ++i) {
        const auto r = DefaultCGRecord();
        expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_EQ(out.GetData(), expected);

    // A made state between unset ones: its own kind and record in its place.
    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindRectangleDetection, kStateOnCursor));
    fileimage::CFileImageMaker mixed;
    ASSERT_TRUE(m_part->SaveStates(mixed));
    fileimage::CFileImageMaker want;
    want.WriteByte(1);
    want.WriteByte(4);
    for (int32_t i = 0; i < kStateCount; ++i) {
        if (i != kStateOnCursor) {
            const auto r = DefaultCGRecord();
            want.WriteBytes(r.data(), static_cast<int32_t>(r.size()));
            continue;
        }
        // The part writes the kind and the sprite's own Save writes the rest, so a fresh rectangle
        // sprite gives the expected body.
        want.WriteInt32(kKindRectangleDetection);
        CRectangleDetectionSprite rect;
        ASSERT_TRUE(rect.Save(want));
    }
    EXPECT_EQ(mixed.GetData(), want.GetData());
}

TEST_F(LLPartsTest, StatesRecordRoundTrips) {
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 2));
    auto rect = m_part->EnsureSpriteKindAndGet(kKindRectangleDetection, kStateOnCursor);
    // 9.5, like 20.25 in the activity text test, has an exact binary form, so it can be compared
    // with plain equality after the round trip.
    static_cast<CRectangleDetectionSprite*>(rect.Get())->SetCorner(CRectangleDetectionSprite::kTopRight, 9.5f, 0);
    auto detection = m_part->EnsureSpriteKindAndGet(kKindCGDetection, kStateKeyDown);
    ASSERT_TRUE(static_cast<CCGDetectionSprite*>(detection.Get())->SetCG("trim"));
    m_part->SetStateFallback(false);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(m_part->SaveStates(out));

    // Turned on only after the save, so the suspended textures found below come from the component
    // at load time and not from the record.
    m_component.suspended = true;
    common::CInterfacePtr<CLLParts> loaded(new CLLParts(1, &m_component, nullptr, nullptr, nullptr));
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(loaded->LoadStates(kPartsDataVersion, in));
    EXPECT_TRUE(in.IsEnd());
    // A new part starts with fallback on, so off can only have come from the record.
    EXPECT_FALSE(loaded->IsStateFallback());
    auto normal = loaded->GetStateSprite(kStateNormal);
    EXPECT_EQ(static_cast<CCGSprite*>(normal.Get())->GetDeform(), 2);
    EXPECT_TRUE(static_cast<CCGSprite*>(normal.Get())->Bridge().IsTextureSuspended());
    auto corner = loaded->GetStateSprite(kStateOnCursor);
    // Corner 1 is kTopRight, the one set above.
    EXPECT_EQ(static_cast<CRectangleDetectionSprite*>(corner.Get())->GetCorner(1).x, 9.5f);
    auto keyDown = loaded->GetStateSprite(kStateKeyDown);
    EXPECT_EQ(static_cast<CCGDetectionSprite*>(keyDown.Get())->GetCGName(), "trim");
}

// States no one has set answer as unset CG sprites, whatever happened to the part meanwhile.
TEST_F(LLPartsTest, UnsetStatesAnswerAsUnsetCGSprites) {
    for (int32_t i = 0; i < kStateCount; ++i) {
        EXPECT_EQ(m_part->GetStateSpriteType(i), kKindCG) << i;
        EXPECT_EQ(m_part->GetStateSpriteHeight(i), 0) << i;
    }
    EXPECT_EQ(m_part->GetStateSpriteType(kStateCount), -1);
    // Saved before any state is made or set; these bytes are both the input of the cases below and
    // what they must save again.
    fileimage::CFileImageMaker unset;
    ASSERT_TRUE(m_part->SaveStates(unset));

    // Suspended while unset: the state, once made, still keeps its textures back.
    m_part->SuspendTextures();
    // CG() makes the sprite only now, after the suspension, so the part has to remember it and
    // apply it to sprites made later.
    EXPECT_TRUE(CG(kStateOnCursor)->Bridge().IsTextureSuspended());

    // Reading unset states over set ones clears them; a suspended component's states come back
    // suspended, set or not.
    struct Case {
        const char* name;
        bool setFirst, suspended;
    };
    for (const Case& c : {Case{"fresh", false, false}, Case{"over a set state", true, false},
                          Case{"suspended component", false, true}}) {
        SCOPED_TRACE(c.name);
        m_component.suspended = c.suspended;
        common::CInterfacePtr<CLLParts> part(new CLLParts(1, &m_component, nullptr, nullptr, nullptr));
        if (c.setFirst) {
            auto normal = part->EnsureSpriteKindAndGet(kKindCG, kStateNormal);
            ASSERT_TRUE(static_cast<CCGSprite*>(normal.Get())->SetCG("plain", 0));
        }
        fileimage::CFileImageAnalyser in(unset.GetData());
        ASSERT_TRUE(part->LoadStates(kPartsDataVersion, in));
        EXPECT_TRUE(in.IsEnd());
        EXPECT_EQ(part->GetStateSpriteWidth(kStateNormal), 0);
        auto normal = part->GetStateSprite(kStateNormal);
        EXPECT_EQ(static_cast<CCGSprite*>(normal.Get())->GetCGName(), "");
        EXPECT_EQ(static_cast<CCGSprite*>(normal.Get())->Bridge().IsTextureSuspended(), c.suspended);
        fileimage::CFileImageMaker again;
        ASSERT_TRUE(part->SaveStates(again));
        // A load followed by a look at the normal state must still save the same bytes, so being
        // asked for does not make a state count as set.
        EXPECT_EQ(again.GetData(), unset.GetData());
    }
    m_component.suspended = false;
}

TEST_F(LLPartsTest, StatesRecordVersionsAndDamage) {
    // Version 38: the count and the CG sprite's deform are four bytes.
    fileimage::CFileImageMaker old;
    old.WriteByte(7);       // anything but 1 is off
    old.WriteInt32(0x101);  // low byte: one state
    old.WriteInt32(kKindCG);
    old.WriteString("plain");
    old.WriteInt32(1);
    for (int i = 0; i < 4; ++i) old.WriteInt32(0);
    fileimage::CFileImageAnalyser in(old.GetData());
    ASSERT_TRUE(m_part->LoadStates(38, in));
    EXPECT_FALSE(m_part->IsStateFallback());
    // The only state in the record goes to slot 0, not to the normal state.
    EXPECT_EQ(CG(0)->GetCGName(), "plain");
    EXPECT_EQ(CG(0)->GetDeform(), 1);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Five complete records, so the load is refused for the count and not because the data runs
    // out.
    std::vector<uint8_t> five = {1, 5};
    for (int i = 0; i < 5; ++i) {
        const auto r = DefaultCGRecord();
        five.insert(five.end(), r.begin(), r.end());
    }
    // The kind is a four-byte number with its low byte first. Putting kKindFlat in a byte list
    // compiles only while its value fits in one byte.
    std::vector<uint8_t> unregistered = {1, 1, kKindFlat, 0, 0, 0};
    // A count of 0 is a valid record with no states, while a missing count is an error. The
    // cut-short case gives two of the kind's four bytes.
    const Case cases[] = {
        {"empty", {}, false},
        {"no count", {1}, false},
        {"count 0", {1, 0}, true},
        {"count above four", five, false},
        {"kind cut short", {1, 1, 17, 0}, false},
        {"kind with no maker registered", unregistered, false},
    };
    for (const Case& c : cases) {
        // One part takes all the cases in turn, failed loads included. Only the result is checked;
        // what a failed load leaves in the states is not.
        fileimage::CFileImageAnalyser data(c.bytes);
        EXPECT_EQ(m_part->LoadStates(kPartsDataVersion, data), c.ok) << c.name;
    }
}

// The text leaves out state 0, which the binary record does keep. Each state's lines stand one
// level deeper than its heading, after the prefix passed in, and a CG-detection state has no
// deform line.
TEST_F(LLPartsTest, ActivityTextHasStatesOneToThree) {
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 0));
    ASSERT_TRUE(m_part->EnsureSpriteKind(kKindCGDetection, kStateKeyDown));
    std::string text;
    ASSERT_TRUE(m_part->DumpStates("*\t", text));
    const std::string expected = common::Cp932(
        "*\tクリップ許可 = 1\r\n"
        "*\t通常状態\r\n"
        "*\t*\tパーツタイプ = \"ＣＧパーツ\"\r\n"
        "*\t*\tＣＧ名 = \"plain\"\r\n"
        "*\t*\t変形 = 0\r\n"
        "*\t*\tサーフェイスエリア = [0, 0, 0, 0]\r\n"
        "*\tオンカーソル状態\r\n"
        "*\t*\tパーツタイプ = \"ＣＧパーツ\"\r\n"
        "*\t*\tＣＧ名 = \"\"\r\n"
        "*\t*\t変形 = 0\r\n"
        "*\t*\tサーフェイスエリア = [0, 0, 0, 0]\r\n"
        "*\tキーダウン状態\r\n"
        "*\t*\tパーツタイプ = \"ＣＧ判定パーツ\"\r\n"
        "*\t*\tＣＧ名 = \"\"\r\n"
        "*\t*\tサーフェイスエリア = [0, 0, 0, 0]\r\n");
    EXPECT_EQ(text, expected);
}

TEST_F(LLPartsTest, ActivityTextReadsBack) {
    ASSERT_TRUE(CG(kStateNormal)->SetCG("plain", 1));
    CG(kStateNormal)->SetSurfaceArea(1, 2, 3, 4);
    auto rect = m_part->EnsureSpriteKindAndGet(kKindRectangleDetection, kStateOnCursor);
    static_cast<CRectangleDetectionSprite*>(rect.Get())->SetCorner(CRectangleDetectionSprite::kBottomLeft, 0, 20.25f);
    m_part->SetStateFallback(false);
    // No prefix here, so the states stand at the top level of the text when it is parsed back.
    std::string text;
    ASSERT_TRUE(m_part->DumpStates("", text));
    const auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(ex.IsValid());
    // Built without a component, so reading states from the text has to work with a null one.
    common::CInterfacePtr<CLLParts> loaded(new CLLParts(1, nullptr, nullptr, nullptr, nullptr));
    // Makes sure the flag is on beforehand, so the off found after the load was read from the
    // text.
    loaded->SetStateFallback(true);
    ASSERT_TRUE(loaded->LoadStatesFromEX(kPartsDataVersion, 4, common::CEXTreeReader(GetEXTreeFace(ex.Get()))));
    EXPECT_FALSE(loaded->IsStateFallback());
    std::string again;
    ASSERT_TRUE(loaded->DumpStates("", again));
    // Comparing the two dumps checks all that the text holds at once; state 0 is not in it and
    // stays unchecked.
    EXPECT_EQ(again, text);
}

TEST_F(LLPartsTest, ActivityDataByNameAndByNumber) {
    // The second argument is the activity data's format: 4 gives the sprite types by name, 3 by
    // number.
    ASSERT_TRUE(m_part->LoadStatesFromEX(kPartsDataVersion, 4, Activity("partByName")));
    EXPECT_TRUE(m_part->IsStateFallback());
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{kKindCG, kKindCGDetection, kKindRectangleDetection, kKindCG}));
    // CG() would turn another kind into an empty CG sprite, but the list above has already shown
    // this state to be one.
    EXPECT_EQ(CG(kStateKeyDown)->GetCGName(), "trim");  // an unknown type name: a CG sprite
    auto detection = m_part->GetStateSprite(kStateNormal);
    EXPECT_EQ(static_cast<CCGDetectionSprite*>(detection.Get())->GetCGName(), "plain");

    // Format 3 numbers: 19 was the CG-detection kind, 5 a widget (a CG sprite here).
    ASSERT_TRUE(m_part->LoadStatesFromEX(kPartsDataVersion, 3, Activity("partByNumber")));
    EXPECT_FALSE(m_part->IsStateFallback());  // no クリップ許可: off
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{kKindCG, kKindCGDetection, kKindCG, kKindRectangleDetection}));

    // A kind with no maker registered (the text kind, in this fixture) fails the part.
    EXPECT_FALSE(m_part->LoadStatesFromEX(kPartsDataVersion, 4, Activity("partWithText")));
    ASSERT_TRUE(RegisterSpriteKind(kKindText, MakeTextStandIn));
    // The same data loads once the kind has a maker, so the failure before came from the missing
    // registration and not from the data.
    ASSERT_TRUE(m_part->LoadStatesFromEX(kPartsDataVersion, 4, Activity("partWithText")));
    EXPECT_EQ(m_part->GetStateSprite(kStateNormal)->GetType(), kKindText);
}

}  // namespace
