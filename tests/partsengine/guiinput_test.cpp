// The GUI's input dispatch over the headless main window: hover, clicks, focus, double clicks,
// see-through parts, drags and drops, swipes, the wheel, keys, the parts' looks and sounds, and
// the input controller's record. Per-frame message lists are compared with golden files.
#include <gtest/gtest.h>

#include "tests/partsengine/guiinputfixture.h"

namespace guiinputtest {
namespace {

constexpr const char* kClickScript = R"(
move {x} {y}
wait
button-down left {x} {y}
wait
button-up left {x} {y}
wait
)";

std::string At(std::string script, int32_t x, int32_t y) {
    for (const auto& [key, value] : {std::pair{std::string("{x}"), x}, std::pair{std::string("{y}"), y}})
        for (size_t at; (at = script.find(key)) != std::string::npos;)
            script.replace(at, key.size(), std::to_string(value));
    return script;
}

class GUIInputScaled : public GUIInputTest, public ::testing::WithParamInterface<float> {};

// Arriving over part 10, pressing and releasing: the same messages at window scale 1 and 0.5,
// where the cursor answers half the pixels.
TEST_P(GUIInputScaled, ClickOnAPartGivesTheGoldenMessages) {
    const float scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(scale));
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    const auto p = static_cast<int32_t>(150 * scale);
    const auto frames = Run(At(kClickScript, p, p));
    ExpectGolden("guiinput_click", frames);
    EXPECT_EQ(Input().GetClickedPartsNumber(), 10);
    EXPECT_TRUE(Controller(10).HasFocus());
}

INSTANTIATE_TEST_SUITE_P(Scales, GUIInputScaled, ::testing::Values(1.0f, 0.5f));

}  // namespace
}  // namespace guiinputtest
