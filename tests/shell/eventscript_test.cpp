// The headless window's event script: the text form okbrun --events reads, and a "wait" that
// holds the rest of the script until the pump that saw the step is over.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/inputfixture.h"

namespace {

using namespace inputtest;
namespace hw = pw::headless;
using Kind = hw::Event::Kind;

TEST(EventScript, EveryLineReadsAsItsEvents) {
    hw::EventScript script;
    std::string error;
    ASSERT_TRUE(
        hw::ParseEventScript("# the player\r\n"
                             "joysticks 2\n"
                             "key A\n"
                             "key-up 0x7B\n"
                             "text 山田 太郎\n"
                             "click right 10 -20\n"
                             "wheel -240\n"
                             "composition\n"
                             "menu 40105\n"
                             "joystick 1 x=0 rz=65535 buttons=0,31\n"
                             "\n"
                             "wait\n",
                             script, error))
        << error;
    EXPECT_EQ(script.joysticks, 2);
    const std::vector<Kind> kinds = {Kind::KeyDown,     Kind::KeyUp,    Kind::KeyUp,   Kind::Text,
                                     Kind::ButtonDown,  Kind::ButtonUp, Kind::Wheel,   Kind::Composition,
                                     Kind::MenuCommand, Kind::Joystick, Kind::WaitIdle};
    ASSERT_EQ(script.events.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(script.events[i].kind, kinds[i]) << i;
    EXPECT_EQ(script.events[0].key, 'A');
    EXPECT_EQ(script.events[2].key, 0x7B);
    EXPECT_EQ(script.events[3].text, "山田 太郎");
    EXPECT_EQ(script.events[4].button, 1);
    EXPECT_EQ(script.events[4].y, -20);
    EXPECT_EQ(script.events[6].delta, -240);
    EXPECT_EQ(script.events[7].text, "");
    EXPECT_EQ(script.events[8].key, 40105);
    const hw::Event& stick = script.events[9];
    EXPECT_EQ(stick.key, 1);
    EXPECT_EQ(stick.axes[0], 0);
    EXPECT_EQ(stick.axes[1], 32768);
    EXPECT_EQ(stick.axes[3], 65535);
    EXPECT_EQ(stick.buttons, 0x80000001u);
}

TEST(EventScript, AFaultyLineIsNamed) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"key-down\n", "line 1: expected a key"},
        {"wheel 1\nmove 1\n", "line 2: expected move X Y"},
        {"joystick 16\n", "line 1: expected joystick DEVICE (0..15)"},
        {"joystick 0 x=65536\n", "line 1: an axis takes 0..65535"},
        {"joystick 0 buttons=32\n", "line 1: buttons are 0..31"},
        {"joystick 0 w=1\n", "line 1: unknown joystick value w"},
        {"joysticks 17\n", "line 1: expected joysticks COUNT (0..16)"},
        {"close now\n", "line 1: unexpected words after close"},
        {"text\n", "line 1: expected text"},
        {"fly 1 2\n", "line 1: unknown event fly"},
    };
    for (const auto& c : cases) {
        hw::EventScript script;
        std::string error;
        EXPECT_FALSE(hw::ParseEventScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A game pumps once a frame; a timer due while the queue runs empty must not let the next step in.
TEST_F(InputWindowTest, AWaitHoldsTheNextStepUntilThePumpThatSawThisOneIsOver) {
    Make();
    hw::EventScript script;
    std::string error;
    ASSERT_TRUE(hw::ParseEventScript("key-down A\nwait\nkey-up A\n", script, error)) << error;
    for (hw::Event& e : script.events) Push(std::move(e));
    clock.Advance(1000);  // the window's timer is due
    window->PumpMessages();
    EXPECT_TRUE(pw::GetKeyState('A') & 0x8000);
    window->PumpMessages();
    EXPECT_FALSE(pw::GetKeyState('A') & 0x8000);
}

}  // namespace
