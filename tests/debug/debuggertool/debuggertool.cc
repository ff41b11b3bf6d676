// A stand-in for the debugger tool, started by the runner as DP/DPAnalysis.exe with
// --link-fd=N. It plays one session: announces itself, reads the debug information to find the
// line marked "debugger stops here" and the local v, sets a breakpoint there, lets the held
// script run, polls until it stops, reads v (page contents and description), sets it to 42,
// lets the script run on, says it has closed and exits. It prints what it read on standard
// output ("debugger tool: ..."); any failure ends it with a status other than 0.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toollink.h"

namespace {

std::unique_ptr<platform::CToolLink> g_link;

[[noreturn]] void Fail(const char* what) {
    std::printf("debugger tool: failed: %s\n", what);
    std::fflush(stdout);
    std::exit(1);
}

// Sends a request and waits for the frame `reply` (0: none); frames are acknowledged as they come.
platform::SToolFrame Ask(uint32_t message, int64_t wParam, int64_t lParam, std::vector<uint8_t> payload,
                         uint32_t reply) {
    if (!g_link->Post(message, wParam, lParam, payload)) Fail("post");
    platform::SToolFrame kept;
    if (reply == 0) return kept;
    for (;;) {
        platform::SToolFrame frame;
        if (!g_link->Receive(frame, std::chrono::seconds(20))) Fail("no reply");
        if (!g_link->Post(platform::kToolAckMessage, 0, 0, {})) Fail("ack");
        if (frame.message == reply) return frame;
    }
}
platform::SToolFrame Ask(uint32_t message, int64_t wParam, int64_t lParam) {
    return Ask(message, wParam, lParam, {}, message);
}
void Tell(uint32_t message, int64_t wParam, int64_t lParam, std::vector<uint8_t> payload = {}) {
    Ask(message, wParam, lParam, std::move(payload), 0);
}

// Reads the mapping's form: u32 length, then the fields.
class CReader {
public:
    explicit CReader(const std::vector<uint8_t>& p) : m_p(p) {
        if (U32() != p.size() - 4) Fail("length word");
    }
    uint32_t U32() {
        if (m_at + 4 > m_p.size()) Fail("short payload");
        uint32_t v;
        std::memcpy(&v, m_p.data() + m_at, 4);
        m_at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string S() {
        const void* end = std::memchr(m_p.data() + m_at, 0, m_p.size() - m_at);
        if (!end) Fail("unended text");
        const auto* start = reinterpret_cast<const char*>(m_p.data() + m_at);
        std::string s(start, static_cast<const char*>(end) - start);
        m_at += s.size() + 1;
        return s;
    }

private:
    const std::vector<uint8_t>& m_p;
    size_t m_at = 0;
};

void Le(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "--link-fd=", 10) != 0) return 2;
    // Lines reach the runner's output in the order they happen.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_link = platform::CToolLink::Adopt(std::atoi(argv[1] + 10));
    if (!g_link) return 3;
    Tell(0x900, 0, 0);

    // The marked line and the local v, from the debug information.
    const platform::SToolFrame infoFrame = Ask(0x902, 0, 0);
    CReader info(infoFrame.payload);
    int32_t file = -1, line = -1, variable = -1;
    const int32_t files = info.I32();
    for (int32_t f = 0; f < files; ++f) {
        info.S();
        const std::string text = info.S();
        const size_t mark = text.find("debugger stops here");
        if (mark != std::string::npos && file < 0) {
            file = f;
            line = 0;
            for (size_t i = 0; i < mark; ++i) line += text[i] == '\n';
        }
        const int32_t vars = info.I32();
        for (int32_t v = 0; v < vars; ++v) {
            const int32_t kind = info.I32();
            info.I32();
            info.S();
            const std::string name = info.S();
            for (int i = 0; i < 8; ++i) info.I32();
            info.S();
            if (kind == 1 && name == "v" && file == f) variable = v;
        }
    }
    if (file < 0 || variable < 0) Fail("no marked line or no v");
    std::printf("debugger tool: breakpoint at line %d\n", line + 1);

    Tell(0x907, file, line);
    Ask(0x905, 1, 0, {}, 0x904);  // the held start runs (position first, then the running flag)
    int64_t running = 1;
    for (int polls = 0; running != 0; ++polls) {
        if (polls > 2000) Fail("the script never stopped");
        running = Ask(0x904, 0, 0).wParam;
    }
    const platform::SToolFrame position = Ask(0x906, 0, 0);
    std::printf("debugger tool: stopped at line %lld\n", static_cast<long long>(position.lParam + 1));

    const platform::SToolFrame pageFrame = Ask(0x90C, -1, 0);
    CReader page(pageFrame.payload);
    const int32_t count = page.I32();
    int32_t vPage = -1, vSlot = -1;
    for (int32_t i = 0; i < count; ++i) {
        page.I32();
        page.S();
        const std::string name = page.S();
        page.I32();
        const std::string text = page.S();
        page.I32();
        page.I32();
        const int32_t p = page.I32(), s = page.I32();
        if (name == "v") {
            vPage = p;
            vSlot = s;
            std::printf("debugger tool: v is %s\n", text.c_str());
        }
    }
    if (vPage < 0) Fail("v not in the frame");
    const platform::SToolFrame describedFrame = Ask(0x909, file, variable);
    CReader described(describedFrame.payload);
    std::printf("debugger tool: %s\n", described.S().c_str());

    std::vector<uint8_t> edit;
    Le(edit, 0);
    Le(edit, vPage);
    Le(edit, vSlot);
    for (char c : std::string("42")) edit.push_back(static_cast<uint8_t>(c));
    edit.push_back(0);
    std::vector<uint8_t> frame;
    Le(frame, static_cast<int32_t>(edit.size()));
    frame.insert(frame.end(), edit.begin(), edit.end());
    Tell(0x910, 0, 0, frame);
    Ask(0x905, 1, 0, {}, 0x904);
    Tell(0x901, 0, 0);
    std::printf("debugger tool: done\n");
    std::fflush(stdout);
    return 0;
}
