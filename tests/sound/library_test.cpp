// The FennoSoundEngine library by function number, with script variables behind the
// by-reference arguments; and the parts engine's sounds.
#include <cstring>

#include "partsengine/sprites/partsound.h"
#include "sound/script/fennosoundlib.h"
#include "tests/sound/soundfixture.h"
#include "tests/vm/support/miniscript.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace {

using soundtest::DcWav;
using soundtest::SoundTest;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

// Calls the library the way a script does: by function number, with arguments in the virtual
// machine's form. SetUp makes a heap with one page of global variables, the small builders turn
// C++ values into arguments, and I, B and F call a function, check the type it returned and unpack
// the value.
class Library : public SoundTest {
protected:
    // The order matters: the model is loaded first, the heap is then given the model, the global
    // page is made from it, and the variables are initialised on that page. The value heap is set
    // last, once all this is in place.
    void SetUp() override {
        SoundTest::SetUp();
        minis::SScript script;
        script.functions.push_back({"main", {}, 0, false});
        // Slot 0 is the int "n" and slot 1 the bool "b". The tests pass these slot numbers to Ref
        // and Global.
        script.globals = {{"n", minis::Type(vormelvm::kTypeInt)}, {"b", minis::Type(vormelvm::kTypeBool)}};
        ASSERT_TRUE(minis::Load(m_model, script));
        m_heap.SetCodeModel(&m_model);
        m_globals = m_heap.NewGlobalPage();
        ASSERT_TRUE(
            vormelvm::CVarListPage::InitVarList(m_model.GetGlobals(), m_heap.GetGlobalPage(m_globals)->Data(), m_heap));
        vormelvm::SetValueHeap(&m_heap);
        Archive({{"tone.wav", DcWav(1000)}});
    }
    void TearDown() override {
        // The pointer to the value heap is not tied to the fixture, so it is cleared here, before
        // m_heap is destroyed and the pointer would dangle.
        vormelvm::SetValueHeap(nullptr);
        SoundTest::TearDown();
    }

    static CHLLArg Int(int32_t v) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeInt);
        a.value = v;
        return a;
    }
    static CHLLArg Bool(bool v) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeBool);
        a.value = v ? 1 : 0;
        return a;
    }
    // A float travels as its bit pattern in the integer word. The bytes are copied, not converted,
    // and F undoes this on the way back.
    static CHLLArg Float(float v) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeFloat);
        std::memcpy(&a.value, &v, 4);
        return a;
    }
    // The text lives on a new string page and the argument carries the page number. The type code
    // can be changed to pass the same page as a string by reference.
    CHLLArg Str(const char* text, int32_t code = vormelvm::kTypeString) {
        CHLLArg a;
        a.type = CObjType(code);
        a.page = m_heap.NewStringPage(text);
        return a;
    }
    CHLLArg Ref(int32_t code, int32_t slot) {
        CHLLArg a;
        a.type = CObjType(code);
        a.page = m_globals;
        a.index = slot;
        // The call gives up one reference to the argument's page. Without this extra one, the
        // fixture's own reference to the global page would be used up by the first call.
        EXPECT_TRUE(m_heap.AddPageRef(m_globals));
        return a;
    }
    // The fold over the comma operator appends from left to right, so the arguments keep the order
    // in which the test wrote them. The dispatcher must return the very result object it was
    // handed.
    template <class... A>
    CHLLValue Call(uint32_t function, A... a) {
        std::vector<CHLLArg> args;
        (args.push_back(std::move(a)), ...);
        CHLLValue result;
        EXPECT_EQ(fenno::DispatchFennoSoundEngine(&result, function, args), &result);
        return result;
    }
    template <class... A>
    int32_t I(uint32_t function, A... a) {
        CHLLValue r = Call(function, std::move(a)...);
        EXPECT_EQ(r.type, vormelvm::kTypeInt) << function;
        return r.value;
    }
    template <class... A>
    bool B(uint32_t function, A... a) {
        CHLLValue r = Call(function, std::move(a)...);
        EXPECT_EQ(r.type, vormelvm::kTypeBool) << function;
        return r.value != 0;
    }
    template <class... A>
    float F(uint32_t function, A... a) {
        CHLLValue r = Call(function, std::move(a)...);
        EXPECT_EQ(r.type, vormelvm::kTypeFloat) << function;
        float f;
        std::memcpy(&f, &r.value, 4);
        return f;
    }
    // A failed read returns -1, which none of the tests store in a slot, so it cannot pass for a
    // value they expect.
    int32_t Global(int32_t slot) {
        int32_t v = -1;
        EXPECT_TRUE(m_heap.ReadPageWord(m_globals, slot, v));
        return v;
    }

    // Declared before m_heap, which is given a pointer to it: members are destroyed in reverse
    // order, so the model outlives the heap.
    vormelvm::CCodeModel m_model;
    vormelvm::CPageHeap m_heap;
    int32_t m_globals = -1;
};

TEST_F(Library, BeforeTheStartCallsFailQuietly) {
    // Makes the host without starting the engine, so the calls below find no running sound system.
    // They must give a neutral result of the right type.
    MakeHost();
    EXPECT_FALSE(B(11, Int(1)));
    EXPECT_EQ(I(7, Int(1), Int(5)), 0);
    EXPECT_EQ(I(28, Str("x")), 0);
    EXPECT_EQ(F(29, Int(1)), 1.0f);  // no volume changer yet
}

TEST_F(Library, SetsHandlesAndArithmetic) {
    // An ASSERT inside Start returns from Start alone. The wrapper makes this test stop as well
    // when the start failed.
    ASSERT_NO_FATAL_FAILURE(Start());
    // The upper end of the range is excluded, so 2 to 2 is empty and the answer is 0, meaning
    // none. Further down, 2 to 5 finds 4 once sets 2 and 3 exist.
    EXPECT_EQ(I(1, Int(2), Int(2)), 0);
    EXPECT_TRUE(B(3, Int(2), Int(0), Bool(true)));
    EXPECT_TRUE(B(4, Int(3), Str("tone"), Str("")));
    EXPECT_TRUE(B(2, Int(3)));
    EXPECT_FALSE(B(2, Int(4)));
    EXPECT_EQ(I(1, Int(2), Int(5)), 4);
    EXPECT_TRUE(B(5, Int(3)));
    EXPECT_TRUE(B(2, Int(3)));  // released sets still exist
    // A name that no sound has still gets a group, the default 2.
    EXPECT_EQ(I(28, Str("unknown")), 2);
    // The function gives a * b / 1000, rounded toward zero: 7 * -300 = -2100 gives -2 and not -3.
    EXPECT_EQ(I(30, Int(7), Int(-300)), -2);
    // The product needs 64 bits, and the quotient does not fit in 32 either. The low 32 bits are
    // what the script gets, which the casts here reproduce.
    EXPECT_EQ(I(30, Int(0x7FFFFFFF), Int(0x7FFFFFFF)),
              static_cast<int32_t>(static_cast<uint32_t>(int64_t{0x7FFFFFFF} * 0x7FFFFFFF / 1000)));
    EXPECT_EQ(I(31), 8);
    EXPECT_EQ(Call(39).type, vormelvm::kTypeUnset);
}

TEST_F(Library, LoadPlayFadeByHandle) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(B(11, Int(1)));
    EXPECT_TRUE(B(9, Int(1), Str("tone"), Str(""), Bool(true)));
    EXPECT_TRUE(B(8, Int(1)));
    // Handle 1 is taken by the load above, so the search from 1 up to but not including 3 gives 2.
    EXPECT_EQ(I(7, Int(1), Int(3)), 2);
    EXPECT_TRUE(B(11, Int(1)));
    EXPECT_TRUE(B(13, Int(1)));
    EXPECT_EQ(I(24, Int(1)), 1000);
    // The sound was loaded as a stream and nothing names a group for it, so it has the default
    // group of streams.
    EXPECT_EQ(I(25, Int(1)), 1);
    EXPECT_TRUE(B(19, Int(1), Int(100), Float(0.5f), Bool(false), Int(0)));
    EXPECT_TRUE(B(21, Int(1)));
    // Advancing by exactly the fade time completes it: the handle stops reporting a fade and
    // stands at the target volume.
    Advance(100);
    EXPECT_FALSE(B(21, Int(1)));
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.25f);  // 0.5 × group 1.0 × BGM level 0.5
    EXPECT_TRUE(B(10, Int(1)));
    EXPECT_FALSE(B(8, Int(1)));
}

TEST_F(Library, GroupFunctionsCheckTheGroupAndLeaveOutArgumentsAlone) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Marks both variables beforehand, so that a refused call that still wrote a default into its
    // out argument would be noticed.
    ASSERT_TRUE(m_heap.WritePageWord(m_globals, 0, 77));
    ASSERT_TRUE(m_heap.WritePageWord(m_globals, 1, 1));
    // The values just outside the valid groups 0 to 7.
    for (int32_t group : {-1, 8}) {
        EXPECT_FALSE(B(33, Int(group), Ref(vormelvm::kTypeRefInt, 0)));
        EXPECT_FALSE(B(34, Int(group), Ref(vormelvm::kTypeRefInt, 0)));
        EXPECT_FALSE(B(35, Int(group), Ref(vormelvm::kTypeRefBool, 1)));
        EXPECT_FALSE(B(36, Int(group), Str("x")));
        EXPECT_FALSE(B(37, Int(group), Int(10)));
        EXPECT_FALSE(B(38, Int(group), Bool(true)));
        EXPECT_EQ(Global(0), 77);
        EXPECT_EQ(Global(1), 1);
    }
    // 150 is above the range and is cut to 100, as both volume queries then show.
    EXPECT_TRUE(B(37, Int(4), Int(150)));
    EXPECT_TRUE(B(33, Int(4), Ref(vormelvm::kTypeRefInt, 0)));
    EXPECT_EQ(Global(0), 100);
    EXPECT_TRUE(B(34, Int(4), Ref(vormelvm::kTypeRefInt, 0)));
    EXPECT_EQ(Global(0), 100);
    EXPECT_TRUE(B(38, Int(4), Bool(true)));
    // The mute wins over the volume of 100 set before.
    EXPECT_EQ(F(29, Int(4)), 0.0f);
    EXPECT_TRUE(B(35, Int(4), Ref(vormelvm::kTypeRefBool, 1)));
    EXPECT_EQ(Global(1), 1);
    EXPECT_TRUE(B(36, Int(4), Str("voices")));
    CHLLArg name = Str("old", vormelvm::kTypeRefString);
    // The page number is kept because the argument itself is moved into the call, while the new
    // text is read from the page afterwards.
    const int32_t page = name.page;
    ASSERT_TRUE(m_heap.AddPageRef(page));  // the argument's reference goes with the call
    EXPECT_TRUE(B(32, Int(4), std::move(name)));
    EXPECT_STREQ(m_heap.GetStringPage(page)->GetString(), "voices");
    // An out argument of the wrong kind gives nothing to write into.
    EXPECT_FALSE(B(33, Int(4), Int(0)));
}

TEST_F(Library, GroupVolumeFollowsAudibility) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Group 0 scales the other groups: at 50 percent, group 3 with its full volume gives 0.5.
    EXPECT_TRUE(B(37, Int(0), Int(50)));
    EXPECT_FLOAT_EQ(F(29, Int(3)), 0.5f);
    // After this call with false, an inactive window makes the group's volume 0, although its
    // setting is untouched.
    Call(0, Bool(false));
    fenno::SetSoundWindowActive(false);
    EXPECT_EQ(F(29, Int(3)), 0.0f);
}

// A seek to the length is the end of the pass heard, as if it had played out: a sound played once
// ends, an endless one goes on from its start. Past the length, or before 0, is refused.
TEST_F(Library, SeekToTheLengthEndsThePassAndPastItIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Streamed and whole sounds, each played once and endlessly. The outcome after a seek to the
    // end depends on the loop count and must not depend on the kind.
    struct SCase {
        bool streaming;
        int32_t loops;
        bool playsOn;
    };
    for (const SCase c : {SCase{true, 1, false}, SCase{true, 0, true}, SCase{false, 1, false}, SCase{false, 0, true}}) {
        SCOPED_TRACE(std::string(c.streaming ? "streamed" : "whole") + ", loop count " + std::to_string(c.loops));
        ASSERT_TRUE(B(9, Int(1), Str("tone"), Str(""), Bool(c.streaming)));
        // Set after the load, because loading makes a stream endless and would overwrite a count
        // set earlier.
        ASSERT_TRUE(B(14, Int(1), Int(c.loops)));
        ASSERT_TRUE(B(11, Int(1)));
        Advance(100);
        EXPECT_EQ(I(24, Int(1)), 1000);
        EXPECT_FALSE(B(22, Int(1), Int(1001)));
        EXPECT_FALSE(B(22, Int(1), Int(-1)));
        // 97391549 ms is 2^32 + 14 frames: a time whose frames would wrap round into the sound.
        EXPECT_FALSE(B(22, Int(1), Int(97391549)));
        EXPECT_TRUE(B(22, Int(1), Int(1000)));
        // A little time has to pass before the end of the pass takes effect.
        Advance(30);
        EXPECT_EQ(B(13, Int(1)), c.playsOn);
        if (c.playsOn && c.streaming) {
            // The stream has wrapped to its start, so after 30 ms its position is small again
            // instead of staying near 1000.
            EXPECT_LT(I(23, Int(1)), 100);
        }
        // The last millisecond is still inside the sound and is accepted, even where the sound has
        // just ended.
        EXPECT_TRUE(B(22, Int(1), Int(999)));
        EXPECT_TRUE(B(12, Int(1)));
    }
}

// ---- part sounds

class PartSounds : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Archive({{"click.wav", DcWav(500)}, {"bgm.wav", DcWav(2000)}});
        // Leaves SetUp if the start failed, so the part sound groups are not created on an engine
        // that is not running.
        ASSERT_NO_FATAL_FAILURE(Start());
        partsengine::CreatePartsSoundGroups();
    }
};

TEST_F(PartSounds, SetsTwoAndThreeGuardFiftyMilliseconds) {
    auto click = partsengine::CSound::CreatePartSound("click");
    auto flat = partsengine::CSound::CreateFileSound("click");
    // The factory functions return an interface without the channel set, hence the cast to the
    // concrete class.
    EXPECT_EQ(static_cast<partsengine::CSound*>(click.Get())->GetChannelSet(), 3);
    EXPECT_EQ(static_cast<partsengine::CSound*>(flat.Get())->GetChannelSet(), 2);
    EXPECT_TRUE(click->Play());
    EXPECT_TRUE(flat->Play());  // another set: not guarded by the first
    // 20 ms after the first play the guard of 50 ms refuses another. After 40 more, at 60 ms, it
    // has passed, and the click of 500 ms is still sounding, so the second one overlaps it.
    Advance(20);
    EXPECT_FALSE(click->Play());
    Advance(40);
    EXPECT_TRUE(click->Play());  // duplicates allowed once the guard has passed
}

TEST_F(PartSounds, MissingOrEmptySoundsFail) {
    EXPECT_FALSE(partsengine::CSound::CreatePartSound("nothing")->Play());
    const std::vector<uint8_t> wav = DcWav(100);
    // The pointer is good but the size is 0, which must fail at play. The next line plays the same
    // bytes with their real size.
    EXPECT_FALSE(partsengine::CSound::CreateMemorySound(wav.data(), 0)->Play());
    EXPECT_TRUE(partsengine::CSound::CreateMemorySound(wav.data(), static_cast<int32_t>(wav.size()))->Play());
}

TEST_F(PartSounds, StopPartsSoundsSilencesOnlyTheirSets) {
    ASSERT_TRUE(Channels()->LoadChannel(1, "bgm", "", true));
    ASSERT_TRUE(Channels()->Play(1));
    const std::vector<uint8_t> wav = DcWav(500);
    ASSERT_TRUE(partsengine::CSound::CreatePartSound("click")->Play());
    ASSERT_TRUE(partsengine::CSound::CreateMemorySound(wav.data(), static_cast<int32_t>(wav.size()))->Play());
    // A sound in a set that does not belong to the parts. It and the music on handle 1 must
    // survive the stop.
    ASSERT_TRUE(Channels()->PlayByNameInSet(4, "click", ""));
    partsengine::StopPartsSounds();
    EXPECT_FALSE(Channels()->Sets().IsSetPlaying(2));
    EXPECT_FALSE(Channels()->Sets().IsSetPlaying(3));
    EXPECT_TRUE(Channels()->Sets().IsSetPlaying(4));
    EXPECT_TRUE(Channels()->IsPlaying(1));
}

}  // namespace
