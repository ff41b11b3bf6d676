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
        char pattern[] = "/tmp/tamsel-ide-XXXXXX";
        if (const char* made = mkdtemp(pattern)) shortRoot_ = made;
        platform::files::SetSpecialFolderRoot(shortRoot_.empty() ? root_.string() : shortRoot_);
        platform::ResetIDELinkForTests();
    }
    ~IDELink() override {
        platform::ResetIDELinkForTests();
        platform::SetIDEPeerUidForTests(std::nullopt);
        platform::files::SetSpecialFolderRoot(std::nullopt);
        std::error_code ec;
        if (!shortRoot_.empty()) std::filesystem::remove_all(shortRoot_, ec);
    }
    std::string shortRoot_;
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

}  // namespace
