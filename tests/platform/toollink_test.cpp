// The private link to the debugging tools: frames round-trip whole and in order, and a tool that
// misbehaves (silent, gone, oversized or cut frames) closes the link without a hang or a big
// allocation. The tool is a thread holding the other end, or a real program built from source.
#include "platform/toollink.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"

namespace {

using platform::CToolLink;
using platform::SToolFrame;
using namespace std::chrono_literals;

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return bytes;
}

// A well-behaved tool: answers every frame with a frame of its own carrying the same payload
// (message + 1), then acknowledges it; stops at message 0xFFFF.
void EchoTool(std::unique_ptr<CToolLink> tool) {
    SToolFrame frame;
    while (tool->Receive(frame, 10s)) {
        if (frame.message == 0xFFFF) return;
        tool->Post(frame.message + 1, frame.wParam, frame.lParam, frame.payload, 10s);
        tool->Post(platform::kToolAckMessage, 0, 0, {}, 10s);
    }
}

TEST(ToolLinkTest, PayloadsRoundTripWithTheirParameters) {
    std::unique_ptr<CToolLink> runner, tool;
    ASSERT_TRUE(CToolLink::MakePair(runner, tool));
    EXPECT_NE(runner->Id(), 0u);
    EXPECT_NE(runner->Id(), tool->Id());
    std::thread t(EchoTool, std::move(tool));
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4} << 20}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> payload = Pattern(size);
        // The answer is sent before the acknowledgement: it waits in the queue.
        ASSERT_TRUE(runner->Send(0x602, -2, INT64_MIN, payload));
        SToolFrame frame;
        ASSERT_TRUE(runner->Poll(frame));
        EXPECT_EQ(frame.message, 0x603u);
        EXPECT_EQ(frame.wParam, -2);
        EXPECT_EQ(frame.lParam, INT64_MIN);
        EXPECT_EQ(frame.payload, payload);
        EXPECT_FALSE(runner->Poll(frame));
    }
    runner->Post(0xFFFF, 0, 0, {});
    t.join();
}

// The hostile or broken tools, each on a raw socket end.
struct SBadTool {
    const char* name;
    std::function<void(int fd)> act;
};

TEST(ToolLinkTest, AMisbehavingToolClosesTheLinkWithoutAHang) {
    const auto header = [](uint32_t message, uint32_t length) {
        std::vector<uint8_t> h = platform::EncodeToolFrame(message, 0, 0, {});
        for (int i = 0; i < 4; ++i) h[20 + i] = static_cast<uint8_t>(length >> (8 * i));
        return h;
    };
    const std::vector<SBadTool> cases = {
        {"never acknowledges",
         [](int fd) {
             char b[64];
             while (read(fd, b, sizeof b) > 0) {
             }
         }},
        {"exits", [](int) {}},
        {"announces 300 MiB",
         [&](int fd) {
             const std::vector<uint8_t> h = header(1, 300u << 20);
             ASSERT_EQ(write(fd, h.data(), h.size()), static_cast<ssize_t>(h.size()));
             std::this_thread::sleep_for(2s);
         }},
        {"cuts a header",
         [&](int fd) {
             const std::vector<uint8_t> h = header(0, 0);
             ASSERT_EQ(write(fd, h.data(), 10), 10);
         }},
        {"cuts a payload it announced as 200 MiB",
         [&](int fd) {
             std::vector<uint8_t> h = header(7, 200u << 20);
             h.resize(h.size() + 1000, 0xAB);
             ASSERT_EQ(write(fd, h.data(), h.size()), static_cast<ssize_t>(h.size()));
         }},
    };
    for (const SBadTool& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        std::unique_ptr<CToolLink> runner = CToolLink::Adopt(fds[0]);
        ASSERT_TRUE(runner);
        std::thread t([&] {
            c.act(fds[1]);
            close(fds[1]);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(runner->Send(0x601, 0, 0, Pattern(100), 1500ms));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_FALSE(runner->IsOpen());
        SToolFrame frame;
        EXPECT_FALSE(runner->Poll(frame));
        t.join();
    }
}

TEST(ToolLinkTest, ReaderCutsAnyChunkingIntoTheSameFrames) {
    std::vector<uint8_t> stream;
    for (const auto& [message, size] :
         std::vector<std::pair<uint32_t, size_t>>{{0x500, 0}, {0x504, 3}, {0x602, 70000}}) {
        const std::vector<uint8_t> f = platform::EncodeToolFrame(message, 1, -1, Pattern(size));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{24}, stream.size()}) {
        SCOPED_TRACE(chunk);
        platform::CToolFrameReader reader;
        for (size_t at = 0; at < stream.size(); at += chunk)
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(chunk, stream.size() - at)));
        SToolFrame f;
        ASSERT_TRUE(reader.Next(f));
        EXPECT_EQ(f.message, 0x500u);
        ASSERT_TRUE(reader.Next(f));
        EXPECT_EQ(f.payload, Pattern(3));
        ASSERT_TRUE(reader.Next(f));
        EXPECT_EQ(f.lParam, -1);
        EXPECT_EQ(f.payload, Pattern(70000));
        EXPECT_FALSE(reader.Next(f));
        EXPECT_FALSE(reader.Partial());
    }
}

// One buffer serves a stream of large frames: storage handed back is filled by the next frame
// with a payload (not by an acknowledgement), a frame that outgrows it still arrives whole, and
// storage beyond the limit is not kept.
TEST(ToolLinkTest, ReaderReusesPayloadStorageHandedBack) {
    platform::CToolFrameReader reader;
    const std::vector<uint8_t> big = platform::EncodeToolFrame(0x602, 0, 0, Pattern(size_t{4} << 20));
    const std::vector<uint8_t> ack = platform::EncodeToolFrame(platform::kToolAckMessage, 0, 0, {});
    const std::vector<uint8_t> bigger = platform::EncodeToolFrame(0x602, 0, 0, Pattern(size_t{5} << 20));
    SToolFrame f;
    ASSERT_TRUE(reader.Feed(big.data(), big.size()));
    ASSERT_TRUE(reader.Next(f));
    const uint8_t* storage = f.payload.data();
    reader.Recycle(std::move(f.payload));
    for (const std::vector<uint8_t>* bytes : {&ack, &big}) ASSERT_TRUE(reader.Feed(bytes->data(), bytes->size()));
    ASSERT_TRUE(reader.Next(f));
    EXPECT_TRUE(f.payload.empty()) << "the acknowledgement";
    ASSERT_TRUE(reader.Next(f));
    EXPECT_EQ(f.payload.data(), storage) << "filled in place";
    EXPECT_EQ(f.payload, Pattern(size_t{4} << 20));
    // As the link reads its socket: the header, then the payload received straight into the room.
    reader.Recycle(std::move(f.payload));
    EXPECT_TRUE(reader.Room().empty()) << "no frame started";
    const std::vector<uint8_t> other = platform::EncodeToolFrame(0x603, 0, 0, Pattern(size_t{3} << 20));
    ASSERT_TRUE(reader.Feed(other.data(), platform::kToolFrameHeaderSize));
    const std::span<uint8_t> room = reader.Room();
    ASSERT_EQ(room.size(), size_t{3} << 20);
    EXPECT_EQ(room.data(), storage);
    std::memcpy(room.data(), other.data() + platform::kToolFrameHeaderSize, room.size());
    reader.Commit(room.size());
    ASSERT_TRUE(reader.Next(f));
    EXPECT_EQ(f.payload, Pattern(size_t{3} << 20)) << "nothing of the longer frame before shows";
    reader.Recycle(std::move(f.payload));
    ASSERT_TRUE(reader.Feed(bigger.data(), bigger.size()));
    ASSERT_TRUE(reader.Next(f));
    EXPECT_EQ(f.payload, Pattern(size_t{5} << 20));

    std::vector<uint8_t> huge;
    huge.reserve(platform::kToolFrameSpareLimit + 1);
    const uint8_t* hugeStorage = huge.data();
    reader.Recycle(std::move(huge));
    ASSERT_TRUE(reader.Feed(big.data(), big.size()));
    ASSERT_TRUE(reader.Next(f));
    EXPECT_NE(f.payload.data(), hugeStorage) << "storage above the limit is dropped";
    EXPECT_EQ(f.payload, Pattern(size_t{4} << 20));
}

// Kept links: frames reach the poll in order, a frame sent during a wait comes after the wait,
// and a link whose tool went away is forgotten.
TEST(ToolLinkTest, KeptLinksAreServedInOrderAndForgottenWhenClosed) {
    std::unique_ptr<CToolLink> runner, tool;
    ASSERT_TRUE(CToolLink::MakePair(runner, tool));
    const uint64_t id = platform::KeepToolLink(std::move(runner));
    ASSERT_TRUE(tool->Post(0x600, 0, 5, {}));
    ASSERT_TRUE(tool->Post(0x602, 0, 0, {}));
    std::vector<std::pair<uint64_t, uint32_t>> seen;
    const auto collect = [&](uint64_t from, const SToolFrame& f) { seen.emplace_back(from, f.message); };
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        platform::PollToolLinks(collect);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint32_t>>{{id, 0x600}, {id, 0x602}}));

    std::thread t([&] {
        SToolFrame f;
        ASSERT_TRUE(tool->Receive(f, 10s));
        tool->Post(0x603, 0, 1, {});
        tool->Post(platform::kToolAckMessage, 0, 0, {});
        tool->Close();
    });
    EXPECT_TRUE(platform::SendToToolLink(id, 0x602, 0, 0, Pattern(10)));
    t.join();
    seen.clear();
    platform::PollToolLinks(collect);
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint32_t>>{{id, 0x603}}));
    for (int i = 0; i < 100 && platform::IsToolLinkOpen(id); ++i) {
        platform::PollToolLinks(collect);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(platform::IsToolLinkOpen(id));
    EXPECT_FALSE(platform::SendToToolLink(id, 0x601, 0, 0, {}));
}

class ToolProgramTest : public testsupport::TempDirTest {
protected:
    ToolProgramTest() : TempDirTest("toollink") {}
};

// A real program gets its end as descriptor 3, talks over it and exits; a missing one starts
// nothing.
TEST_F(ToolProgramTest, AStartedProgramTalksOverItsDescriptor) {
    const std::filesystem::path out = N("answer.bin");
    const uint64_t id = platform::StartToolLink({TAMSEL_FAKE_TOOL, out.string(), "0x600", "0x602"});
    ASSERT_NE(id, 0u);
    std::vector<uint32_t> seen;
    const std::vector<uint8_t> payload = Pattern(300000);
    const auto deliver = [&](uint64_t, const SToolFrame& f) {
        seen.push_back(f.message);
        if (f.message == 0x602) {
            EXPECT_TRUE(platform::SendToToolLink(id, 0x602, 0, 0, payload));
        }
    };
    for (int i = 0; i < 1000 && platform::IsToolLinkOpen(id); ++i) {
        platform::PollToolLinks(deliver);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x600, 0x602, 0x601}));
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), payload);

    EXPECT_EQ(platform::StartToolLink({N("DP/missing").string()}), 0u);
}

}  // namespace
