// What every tool's main runs under: whatever its body throws ends it with one line and status 1.
#include "tools/common/toolcli.h"

#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ToolGuard, AnExceptionEndsTheToolWithItsNameAndStatus1) {
    const struct {
        const char* what;
        void (*body)();
        const char* line;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); },
         "sometool: out of memory: the input asks for more than this machine can hold\n"},
        {"a library's error", [] { throw std::out_of_range("stoi"); },
         "sometool: stopped by an unexpected error: stoi\n"},
        {"anything else", [] { throw 7; }, "sometool: stopped by an unexpected error\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = toolcli::RunGuarded("sometool", [&] {
            c.body();
            return 0;
        });
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
    }
    // A body that returns gives its own status.
    EXPECT_EQ(toolcli::RunGuarded("sometool", [] { return 2; }), 2);
}

}  // namespace
