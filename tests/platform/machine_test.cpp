// The machine's description: the memory reader on kernel texts, machine names, the headless
// display, the processors usable, and the wall clock with its test value.
#include "platform/machine.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"

namespace {

using platform::machine::Architecture;

TEST(Machine, MeminfoTexts) {
    struct SCase {
        const char* what;
        std::string text;
        bool ok;
        uint64_t total, available;
    };
    // Sizes are in kB and come back in bytes, so 2048 kB shifted left by 10 is 2097152. MemFree
    // stands in when MemAvailable is absent, but nothing replaces a missing MemTotal.
    // 18014398509481984 kB is exactly 2^54, and times 2^10 that is 2^64, one more than a uint64_t
    // holds; the 20-digit total overflows even before the shift.
    const SCase cases[] = {
        {"usual", "MemTotal:       16318340 kB\nMemFree:          512000 kB\nMemAvailable:    8159170 kB\n", true,
         16318340ull << 10, 8159170ull << 10},
        {"older kernel", "MemTotal: 2048 kB\nMemFree: 1024 kB\nBuffers: 1 kB\n", true, 2048ull << 10, 1024ull << 10},
        {"order does not matter", "MemAvailable: 10 kB\nMemTotal: 20 kB\n", true, 20ull << 10, 10ull << 10},
        {"no total", "MemFree: 1024 kB\nMemAvailable: 1000 kB\n", false, 0, 0},
        {"no available", "MemTotal: 1024 kB\n", false, 0, 0},
        {"not a number", "MemTotal: lots kB\nMemAvailable: 1 kB\n", false, 0, 0},
        {"a key's prefix is not the key", "MemTotalX: 5 kB\nMemTotal: 7 kB\nMemAvailable: 1 kB\n", true, 7ull << 10,
         1ull << 10},
        {"too large to count in bytes", "MemTotal: 99999999999999999999 kB\nMemAvailable: 1 kB\n", false, 0, 0},
        {"past 2^54 kB", "MemTotal: 18014398509481984 kB\nMemAvailable: 1 kB\n", false, 0, 0},
        {"empty", "", false, 0, 0},
        {"no newline at the end", "MemTotal: 8 kB\nMemAvailable: 4", true, 8ull << 10, 4ull << 10},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The odd starting values prove that a failed parse leaves both outputs untouched, since
        // zeros could not be told from a reset.
        uint64_t total = 123, available = 456;
        EXPECT_EQ(platform::machine::ParseMeminfo(c.text, total, available), c.ok);
        EXPECT_EQ(total, c.ok ? c.total : 123u);
        EXPECT_EQ(available, c.ok ? c.available : 456u);
    }
    // The live query can only be held to relations true on any machine, not to fixed amounts.
    uint64_t total = 0, available = 0;
    ASSERT_TRUE(platform::machine::QueryPhysicalMemory(total, available));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}

TEST(Machine, ArchitectureNames) {
    // The i386 and i686 names are known but i786 is not, so a new name must not be assumed to
    // match by pattern. 32-bit and 64-bit ARM share one value.
    const std::pair<const char*, Architecture> cases[] = {
        {"x86_64", Architecture::X64}, {"amd64", Architecture::X64},     {"i386", Architecture::X86},
        {"i686", Architecture::X86},   {"i786", Architecture::Other},    {"aarch64", Architecture::Arm},
        {"armv7l", Architecture::Arm}, {"ia64", Architecture::IA64},     {"riscv64", Architecture::Other},
        {"", Architecture::Other},     {"ppc64le", Architecture::Other},
    };
    for (const auto& [name, architecture] : cases)
        EXPECT_EQ(platform::machine::ArchitectureOfMachineName(name), architecture) << name;
#if defined(__x86_64__)
    EXPECT_EQ(platform::machine::GetNativeArchitecture(), Architecture::X64);
#endif
}

TEST(Machine, UsableProcessorsAreThoseTheProcessMayRunOn) {
    const int32_t usable = platform::machine::UsableProcessors();
    EXPECT_GE(usable, 1);
    // hardware_concurrency may return 0 when the count is unknown, and then there is no upper
    // bound to compare with.
    const auto online = static_cast<int32_t>(std::thread::hardware_concurrency());
    if (online > 0) {
        EXPECT_LE(usable, online);
    }
}

TEST(Machine, HeadlessDisplay) {
    // The backend is shared by the whole process, so the earlier one is put back for the tests
    // that follow.
    const platform::Backend previous = platform::CurrentBackend();
    platform::SetBackend(platform::Backend::Headless);
    platform::machine::SDisplayMode mode;
    ASSERT_TRUE(platform::machine::GetDesktopDisplayMode(mode));
    EXPECT_EQ(mode.width, 1920);
    EXPECT_EQ(mode.height, 1080);
    EXPECT_EQ(mode.bitsPerPixel, 32);
    platform::SetBackend(previous);
}

TEST(WallClock, FixedForTestsThenTheSystemsAgain) {
    // 5 March 2024 was a Tuesday, which is weekday 2 when Sunday counts as 0.
    const platform::SLocalDateTime fixed{2024, 3, 5, 2, 9, 7, 2};
    platform::SetLocalDateTimeForTests(fixed);
    platform::SLocalDateTime now;
    ASSERT_TRUE(platform::GetLocalDateTime(now));
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.weekday, 2);
    EXPECT_EQ(now.second, 2);
    // Passing nullopt drops the fixed time, so this and later reads come from the system clock and
    // only ranges can be checked.
    platform::SetLocalDateTimeForTests(std::nullopt);
    ASSERT_TRUE(platform::GetLocalDateTime(now));
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.weekday, 0);
    EXPECT_LE(now.weekday, 6);
    EXPECT_LE(now.hour, 23);
    // A second of 60 is allowed because a leap second can be reported that way.
    EXPECT_LE(now.second, 60);
}

}  // namespace
