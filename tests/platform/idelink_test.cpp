// The IDE link: a stand-in IDE listening on the socket named by its number receives the traces
// and source names as acknowledged frames; a peer running as another user gets nothing.
#include "platform/idelink.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/idelistener.h"
#include "tests/support/tempdir.h"

namespace {

class IDELink : public testsupport::TempDirTest {
protected:
    // The runtime folder lives under a short root of its own: a socket path holds at most 107
    // bytes, and build folders can be deep.
    IDELink() : TempDirTest("idelink") {
        EXPECT_TRUE(shortRoot_.Ok());
        platform::files::SetSpecialFolderRoot(shortRoot_.Ok() ? shortRoot_.Path() : root_.string());
        platform::ResetIDELinkForTests();
    }
    ~IDELink() override {
        platform::ResetIDELinkForTests();
        platform::SetIDEPeerUidForTests(std::nullopt);
        platform::files::SetSpecialFolderRoot(std::nullopt);
    }
    testsupport::CShortTempFolder shortRoot_;
    static std::vector<uint8_t> Bytes(const std::string& s) {
        std::vector<uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }
};

TEST_F(IDELink, TracesAndSourceNamesReachTheIDEOfThisUser) {
    EXPECT_EQ(platform::IDESocketName(0x1a2b), "ide-1a2b");
    testsupport::CIDEListener ide(0x1a2b);
    ASSERT_TRUE(ide.Ok());
    EXPECT_FALSE(platform::SendToIDEWindow(0, "no switch"));  // without H nothing is sent
    ASSERT_TRUE(platform::SendToIDEWindow(0x1a2b, "a trace\n"));
    ASSERT_TRUE(platform::OpenSourceInIDE(0x1a2b, 12, "main.s"));
    const std::vector<platform::SToolFrame> frames = ide.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].message, 0x400u);
    EXPECT_EQ(frames[0].payload, Bytes("a trace\n"));
    EXPECT_EQ(frames[1].message, 0x401u);
    EXPECT_EQ(frames[1].wParam, 12);
    EXPECT_EQ(frames[1].payload, Bytes("main.s"));
    EXPECT_EQ(ide.Accepted(), 1);  // one connection for both
}

TEST_F(IDELink, NothingForAnotherUserOrAMissingIDE) {
    EXPECT_FALSE(platform::SendToIDEWindow(0x77, "nobody listens"));
    testsupport::CIDEListener ide(0x1a2b);
    ASSERT_TRUE(ide.Ok());
    platform::SetIDEPeerUidForTests(12345u + static_cast<uint32_t>(getuid()));
    EXPECT_FALSE(platform::SendToIDEWindow(0x1a2b, "secret"));
    EXPECT_FALSE(platform::SendToIDEWindow(0x1a2b, "secret again"));  // not retried
    EXPECT_TRUE(ide.Frames().empty());
}

// A runtime folder too deep for a socket name (a long $TAMSEL_HOME) is told on standard error
// with the path, its length and the limit, and nothing is sent.
TEST_F(IDELink, ASocketPathPastTheLimitIsTold) {
    const std::string home = shortRoot_.Path() + "/" + std::string(100, 'h');
    platform::files::SetSpecialFolderRoot(home);
    platform::ResetIDELinkForTests();
    const std::string socket = home + "/Runtime/" + platform::IDESocketName(0x1a2b);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::SendToIDEWindow(0x1a2b, "a trace\n"));
    EXPECT_FALSE(platform::SendToIDEWindow(0x1a2b, "again"));  // told once: not tried again
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "tamsel: the IDE link is not available: its socket path " + socket + " has " +
                        std::to_string(socket.size()) +
                        " bytes, more than the 107 a Unix socket name may have (the runtime folder comes from "
                        "$TAMSEL_HOME, else $XDG_RUNTIME_DIR)\n");
}

}  // namespace
