// The headless host's timer: off unless asked for, then counting the installed clock from the
// host's construction.
#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "platform/clock.h"
#include "shell/host/headlesshost.h"

TEST(HeadlessHostTimer, CountsFromConstructionOnlyWhenAskedFor) {
    platform::VirtualClock clock(0xFFFFF000u);  // wraps while the host lives
    platform::IClock* previous = platform::InstallClock(&clock);
    {
        host::CHeadlessHost plain;
        EXPECT_EQ(plain.QueryInterface(&iid::ITimer), nullptr);

        host::SHostSettings settings;
        settings.answerTimer = true;
        host::CHeadlessHost timed(settings);
        auto* timer = static_cast<ITimer*>(timed.QueryInterface(&iid::ITimer));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->GetElapsedMilliseconds(), 0);
        clock.Advance(0x2000);
        EXPECT_EQ(timer->GetElapsedMilliseconds(), 0x2000);
    }
    platform::InstallClock(previous);
}
