// The SuvoInputEngine and InputString libraries through their dispatchers, on the headless main
// window: what each answers without the window's services, joystick polling once per frame,
// keys the library never reports, and typed text read back as a script string.
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "shell/input/script/suvoinputlib.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/shell/inputfixture.h"

namespace {

using namespace inputtest;
using namespace vormelvm;
namespace pj = platform::joystick;

// Each test calls the two library dispatchers directly, with the arguments a script call would
// carry, and checks the type and value that come back. The script does nothing: it is loaded so
// that the machine can make int and string arguments and read string results. The first test never
// calls Make and so sees the libraries without a window. The others call Make first, then feed the
// headless joystick, keyboard or text events and ask the library what it saw.
constexpr const char* kScript = ".main main\n.function void main\n EndOfFile\n";

class InputLibraryTest : public InputWindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(m.Load(kScript)); }

    // Starts from a fresh result each time, so no type or value is left over from an earlier call.
    // The number is passed on raw, which lets a test ask for one outside the table. The dispatcher
    // has to return the same pointer it was given.
    CHLLValue Suvo(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(suvo::DispatchSuvoInputEngine(&result, function, args), &result);
        return result;
    }
    CHLLValue Text(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(inputstring::Dispatch(&result, function, args), &result);
        return result;
    }
    // Stick held fully left: an x of 0 reads as -1.0 and 32768 is the middle. Bit b of the mask
    // becomes 0x80 in buttons[b], so Left(0b1) holds down buttons[0] alone.
    static pj::State Left(uint32_t buttons = 0) {
        pj::State s;
        s.x = 0;
        s.y = 32768;
        for (int b = 0; b < 32; ++b) s.buttons[b] = (buttons >> b) & 1 ? 0x80 : 0;
        return s;
    }

    dispatchrun::CInstalledMachine m;
};

// The type tag and the raw 32-bit word expected in a result. A float is compared by its bits,
// hence the bit_cast of zero in the table.
struct Answer {
    int32_t type;
    int32_t value;
};

TEST_F(InputLibraryTest, WithoutTheWindowEveryFunctionAnswersItsEmptyValue) {
    // No window: the main system answers no service.
    const float zero = 0.0f;
    const std::vector<std::pair<uint32_t, Answer>> suvoCases = {
        {suvo::kSetCursorPos, {kTypeBool, 0}},
        {suvo::kHideCursorByGame, {kTypeBool, 0}},
        {suvo::kIsCursorHiddenByGame, {kTypeBool, 0}},
        {suvo::kReportKeyInput, {kTypeVoid, 0}},
        {suvo::kResetWheel, {kTypeVoid, 0}},
        {suvo::kIsKeyDown, {kTypeBool, 0}},
        {suvo::kResetJoystickPoll, {kTypeVoid, 0}},
        {suvo::kGetJoystickCount, {kTypeInt, 0}},
        {suvo::kIsJoystickButtonDown, {kTypeBool, 0}},
        {suvo::kGetJoystickAxis, {kTypeFloat, std::bit_cast<int32_t>(zero)}},
    };
    for (const auto& [function, want] : suvoCases) {
        // The same two ints go to every function, whatever it reads.
        const CHLLValue r = Suvo(function, dispatchrun::Args(m.Int(0), m.Int(0)));
        EXPECT_EQ(r.type, want.type) << function;
        EXPECT_EQ(r.value, want.value) << function;
    }
    // A number with no function leaves the type unset. That differs from kTypeVoid, which a
    // function without a result gives even when there is no window.
    EXPECT_EQ(Suvo(12).type, kTypeUnset);

    for (uint32_t function : {inputstring::kIsIMEOpen, inputstring::kIsComposing, inputstring::kHasCandidates}) {
        const CHLLValue r = Text(function);
        EXPECT_EQ(r.type, kTypeBool) << function;
        EXPECT_EQ(r.value, 0) << function;
    }
    // Without the window the text is an empty string that can still be read through the machine.
    const CHLLValue text = Text(inputstring::kGetText);
    EXPECT_EQ(m.Text(text), "");
    EXPECT_EQ(Text(inputstring::kBegin).type, kTypeVoid);
    EXPECT_EQ(Text(11).type, kTypeUnset);
}

TEST_F(InputLibraryTest, TwoJoystickQueriesInOneFramePollOnceAndAResetPollsAgain) {
    pj::headless::SetDeviceCount(1);
    host.ini.useJoypad = true;
    Make();
    pj::headless::SetState(0, Left(0b1));
    // Taken after Make, so a read made while the window is set up does not count.
    const int32_t before = pj::headless::ReadCount();
    EXPECT_EQ(Suvo(suvo::kGetJoystickCount).value, 1);
    // Script button numbers start at 1 here: number 1 answers for buttons[0], and number 0 is
    // never down. Number 5 answers 1 although buttons[4] is clear, so that answer does not come
    // from a button of the same position.
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(1))).value, 1);
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(5))).value, 1);
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(0))).value, 0);
    const CHLLValue x = Suvo(suvo::kGetJoystickAxis, dispatchrun::Args(m.Int(0), m.Int(0)));
    EXPECT_EQ(x.type, kTypeFloat);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(x.value), -1.0f);
    // Five queries have been answered from one device read.
    EXPECT_EQ(pj::headless::ReadCount(), before + 1);
    // The stick let go: still the old frame's reading until the poll is reset.
    pj::headless::SetState(0, pj::State{});
    pj::State centred;
    // The rest position is 32768, not 0: an axis left at 0 would read as fully left.
    centred.x = centred.y = centred.z = centred.rz = 32768;
    pj::headless::SetState(0, centred);
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(1))).value, 1);
    EXPECT_EQ(Suvo(suvo::kResetJoystickPoll).type, kTypeVoid);
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(1))).value, 0);
    EXPECT_EQ(std::bit_cast<float>(Suvo(suvo::kGetJoystickAxis, dispatchrun::Args(m.Int(0), m.Int(0))).value), 0.0f);
    // One read before the reset and one after it, shared by the two queries that followed.
    EXPECT_EQ(pj::headless::ReadCount(), before + 2);
}

TEST_F(InputLibraryTest, WithoutUseJoypadTheCountIsZeroAndNothingIsRead) {
    pj::headless::SetDeviceCount(1);
    host.ini.useJoypad = false;
    Make();
    pj::headless::SetState(0, Left(0b1));
    const CHLLValue count = Suvo(suvo::kGetJoystickCount);
    EXPECT_EQ(count.type, kTypeInt);
    EXPECT_EQ(count.value, 0);
    EXPECT_EQ(Suvo(suvo::kIsJoystickButtonDown, dispatchrun::Args(m.Int(0), m.Int(1))).value, 0);
    // Compared with 0, not with an earlier count, so Make must not read the device either, even
    // though one is attached with a button held.
    EXPECT_EQ(pj::headless::ReadCount(), 0);
}

TEST_F(InputLibraryTest, HeldKeysAnswerButF10ToF24NeverDo) {
    Make();
    Key('A', true);
    Key(VK_F12, true);
    // F9, the last key before the refused range.
    Key(VK_F1 + 8, true);
    EXPECT_EQ(Suvo(suvo::kIsKeyDown, dispatchrun::Args(m.Int('A'))).value, 1);
    EXPECT_EQ(Suvo(suvo::kIsKeyDown, dispatchrun::Args(m.Int(VK_F1 + 8))).value, 1);
    // F12 is held and still answers 0, whereas 'B' below answers 0 because it was never pressed.
    EXPECT_EQ(Suvo(suvo::kIsKeyDown, dispatchrun::Args(m.Int(VK_F12))).value, 0);
    EXPECT_EQ(Suvo(suvo::kIsKeyDown, dispatchrun::Args(m.Int('B'))).value, 0);
    Key('A', false);
    EXPECT_EQ(Suvo(suvo::kIsKeyDown, dispatchrun::Args(m.Int('A'))).value, 0);
}

TEST_F(InputLibraryTest, TypedTextComesBackAsAScriptString) {
    Make();
    Text(inputstring::kBegin);
    // The event is only queued here; Pump has to deliver it before kGetText can see it. The result
    // is compared as cp932 bytes, two for each of these characters.
    Push(pw::headless::TextEvent("山田"));
    Pump();
    EXPECT_EQ(m.Text(Text(inputstring::kGetText)), common::Cp932("山田"));
    // The font reaches the input method through the view's scale.
    Text(inputstring::kSetFont, dispatchrun::Args(m.Int(24), m.String("IPAGothic"), m.Int(400)));
    // Only the face is compared, since the scale can change the size.
    EXPECT_EQ(pw::headless::GetImeState(H()).font.face, "IPAGothic");
    Text(inputstring::kClear);
    EXPECT_EQ(m.Text(Text(inputstring::kGetText)), "");
}

}  // namespace
