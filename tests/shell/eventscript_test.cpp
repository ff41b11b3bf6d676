// The headless window's event script: the text form okbrun --events reads, and a "wait" that
// holds the rest of the script until the pump that saw the step is over.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/console.h"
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
                             "wait\n"
                             "screenshot title-1.page\n",
                             script, error))
        << error;
    EXPECT_EQ(script.joysticks, 2);
    const std::vector<Kind> kinds = {Kind::KeyDown,     Kind::KeyUp,    Kind::KeyUp,    Kind::Text,
                                     Kind::ButtonDown,  Kind::ButtonUp, Kind::Wheel,    Kind::Composition,
                                     Kind::MenuCommand, Kind::Joystick, Kind::WaitIdle, Kind::Screenshot};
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
    EXPECT_EQ(script.events[11].text, "title-1.page");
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
        // The line's bytes come back in the fault: a terminal's escape sequences are shown, not sent.
        {"\x1B]2;owned\x07 1\n", "line 1: unknown event \\x1B]2;owned\\x07"},
        {"joystick 0 \x1B[2J=1\n", "line 1: unknown joystick value \\x1B[2J"},
        {"screenshot\n", "line 1: expected screenshot NAME"},
        {"screenshot a b\n", "line 1: expected screenshot NAME"},
        // A screenshot never lands outside its folder.
        {"screenshot ../title\n", "line 1: a screenshot NAME has no path separator or \"..\""},
        {"screenshot ..\n", "line 1: a screenshot NAME has no path separator or \"..\""},
        {"screenshot a..b\n", "line 1: a screenshot NAME has no path separator or \"..\""},
        {"screenshot shots/title\n", "line 1: a screenshot NAME has no path separator or \"..\""},
        {"screenshot /tmp/title\n", "line 1: a screenshot NAME has no path separator or \"..\""},
        {"screenshot shots\\title\n", "line 1: a screenshot NAME has no path separator or \"..\""},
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

// A screenshot waits as "wait" does and then holds exactly the frame presented last (alpha, which a
// window does not show, left out).
TEST_F(InputWindowTest, AScreenshotWritesTheFramePresentedAfterTheStepsBeforeIt) {
    Make();
    pw::headless::SetScreenshotFolder(N("missing").string());
    std::filesystem::create_directories(N("shots"));
    hw::EventScript script;
    std::string error;
    ASSERT_TRUE(
        hw::ParseEventScript("screenshot before\nkey-down A\nscreenshot after\nscreenshot again\n", script, error))
        << error;
    for (hw::Event& e : script.events) Push(std::move(e));
    // A screenshot that cannot be written is told and counted; the script goes on.
    std::string console;
    platform::SetConsoleCapture(&console);
    window->PumpMessages();
    window->PumpMessages();
    platform::SetConsoleCapture(nullptr);
    EXPECT_EQ(hw::ScreenshotsFailed(), 1);
    EXPECT_NE(console.find("screenshot before: cannot write " + N("missing/before.png").string()), std::string::npos)
        << console;
    EXPECT_FALSE(std::filesystem::exists(N("missing")));
    pw::headless::SetScreenshotFolder(N("shots").string());

    const int32_t w = 5, h = 3;
    std::vector<uint8_t> first(w * h * 4), second(w * h * 4);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i * 37 + 11);
        second[i] = static_cast<uint8_t>(255 - i * 13);
    }
    // A stride wider than the row: only the row's bytes count.
    std::vector<uint8_t> strided((w * 4 + 8) * h, 0xEE);
    for (int32_t y = 0; y < h; ++y) std::memcpy(&strided[(w * 4 + 8) * y], &first[w * 4 * y], w * 4);
    // The key's step was seen by the pump that ran the queue empty; the next screenshot waits.
    EXPECT_TRUE(pw::GetKeyState('A') & 0x8000);
    EXPECT_FALSE(std::filesystem::exists(N("shots/after.png")));
    ASSERT_TRUE(pw::PresentFrame(H(), strided.data(), w, h, w * 4 + 8));
    window->PumpMessages();
    EXPECT_TRUE(std::filesystem::exists(N("shots/after.png")));
    EXPECT_FALSE(std::filesystem::exists(N("shots/again.png")));
    ASSERT_TRUE(pw::PresentFrame(H(), second.data(), w, h, w * 4));
    window->PumpMessages();
    EXPECT_EQ(hw::ScreenshotsWritten(), 2);

    for (const auto& [name, frame] : {std::pair{"after", &first}, std::pair{"again", &second}}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string path = N(std::string("shots/") + name + ".png").string();
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << name;
        EXPECT_EQ(image.width, static_cast<uint32_t>(w));
        EXPECT_EQ(image.height, static_cast<uint32_t>(h));
        EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << name;
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < frame->size(); ++i)
            if (i % 4 != 3) expected.push_back((*frame)[i]);
        EXPECT_EQ(rgb, expected) << name;
    }
    pw::headless::SetScreenshotFolder("");

    // Nothing presented: nothing to write.
    EXPECT_FALSE(hw::WriteFramePng(hw::Frame{}, N("shots/none.png").string(), error));
    EXPECT_EQ(error, "no frame has been presented yet");
}

}  // namespace
