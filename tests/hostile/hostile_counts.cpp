// The test table `hostile_counts`: each row's crafted file goes through its reader in a child
// process (this program again, with --row), so that an abort, a stall or a swollen heap fails that
// row alone and is told as such. The child's own watch ends it once its resident memory passes the
// bound (the table's, or a row's own lower one); under AddressSanitizer a single allocation above
// the allocation bound ends it at once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "foundation/wembly/zlibcodec.h"
#include "tests/hostile/hostile.h"
#include "tests/support/buildpaths.h"
#include "tests/support/paramname.h"

namespace hostile {

namespace {

// Resident memory a row may reach, sanitizer shadow included; the crafted files are all far
// smaller than this, and the faults this table exists for went to gigabytes.
constexpr long kRssBoundMb = 640;
// One allocation a row may ask for.
constexpr long kAllocationBoundMb = 256;
// A hang guard, scaled on a busy machine; a row's reader takes well under a second when its work
// grows with the file, and hours when it is quadratic in the counts these files name.
constexpr int kRowSeconds = 120;
constexpr int kExitOverMemory = 87;
constexpr const char* kVerdict = "hostile_counts verdict: ";

int TimeoutScale() {
    const char* s = std::getenv("TAMSEL_TEST_TIMEOUT_SCALE");
    const int v = s ? std::atoi(s) : 1;
    return v > 0 ? v : 1;
}

long ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

long RowBoundMb(const Row& row) {
    return row.memoryBoundMb > 0 ? std::min(row.memoryBoundMb, kRssBoundMb) : kRssBoundMb;
}

const Row* FindRow(const std::string& name) {
    for (const Row& r : Rows())
        if (r.name == name) return &r;
    return nullptr;
}

int RunRowInThisProcess(const std::string& name, const std::string& scratch) {
    const Row* row = FindRow(name);
    if (!row) {
        std::fprintf(stderr, "hostile_counts: no row %s\n", name.c_str());
        return 2;
    }
    const long bound = RowBoundMb(*row);
    std::thread([bound] {
        for (;;) {
            const long mb = ResidentMb();
            if (mb > bound) {
                std::fprintf(stderr, "hostile_counts: resident memory %ld MB, above the bound of %ld MB\n", mb, bound);
                std::fflush(stderr);
                _exit(kExitOverMemory);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }).detach();
    const Bytes file = row->make();
    const Outcome outcome = row->load(file, scratch);
    // Its own line, found by its marker: a reader's notices may come before it on the console.
    std::printf("\n%s%s %zu\n", kVerdict, outcome == Outcome::kLoaded ? "loaded" : "refused", file.size());
    std::fflush(stdout);
    // The readers' own objects may hold threads (job thread, loaders): the row is over.
    _exit(0);
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string g_self;

class HostileCounts : public testing::TestWithParam<std::string> {};

TEST_P(HostileCounts, RefusedOrLoadedWithinBounds) {
    const Row* row = FindRow(GetParam());
    ASSERT_NE(row, nullptr);
    const std::filesystem::path scratch = std::filesystem::path(TAMSEL_TEST_TMP) / "hostile" /
                                          (testsupport::TestName(GetParam()) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // A single request above the bound ends the child under AddressSanitizer with the stack of
        // the allocation; a small quarantine keeps freed blocks from counting as resident.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        asan += std::string(asan.empty() ? "" : ":") + "max_allocation_size_mb=" + std::to_string(kAllocationBoundMb) +
                ":allocator_may_return_null=0:quarantine_size_mb=16";
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execl(g_self.c_str(), g_self.c_str(), "--row", GetParam().c_str(), "--scratch", scratch.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    std::thread reader([&] { printed = ReadAll(out[0]); });
    const int limit = kRowSeconds * TimeoutScale();
    int status = 0;
    struct rusage usage {};
    bool timedOut = false;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    close(out[0]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(scratch);

    ASSERT_FALSE(timedOut) << GetParam() << ": still reading after " << limit << " s";
    ASSERT_FALSE(WIFSIGNALED(status)) << GetParam() << ": ended by signal " << WTERMSIG(status) << " after " << seconds
                                      << " s";
    const long bound = RowBoundMb(*row);
    ASSERT_NE(WEXITSTATUS(status), kExitOverMemory) << GetParam() << ": resident memory above " << bound << " MB";
    ASSERT_EQ(WEXITSTATUS(status), 0) << GetParam() << ": exit status " << WEXITSTATUS(status);
    EXPECT_LE(usage.ru_maxrss / 1024, bound) << GetParam();
    // The row's figures as docs/costs.md gives them: processor time and peak resident memory.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("hostile_counts figures: %s %.2f %ld\n", GetParam().c_str(), cpu, usage.ru_maxrss / 1024);
    const size_t at = printed.rfind(kVerdict);
    const std::string verdict = at == std::string::npos ? "" : printed.substr(at + std::strlen(kVerdict));
    const bool loaded = verdict.rfind("loaded", 0) == 0;
    const bool refused = verdict.rfind("refused", 0) == 0;
    ASSERT_TRUE(loaded || refused) << GetParam() << ": printed " << printed;
    if (row->expect == Row::Expect::kRefused) {
        EXPECT_TRUE(refused) << GetParam() << " was loaded";
    }
    if (row->expect == Row::Expect::kLoaded) {
        EXPECT_TRUE(loaded) << GetParam() << " was refused";
    }
}

std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (const Row& r : Rows()) names.push_back(r.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileCounts, testing::ValuesIn(RowNames()),
                         [](const testing::TestParamInfo<std::string>& i) { return testsupport::TestName(i.param); });

}  // namespace

std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
}

Registrar::Registrar(std::vector<Row> rows) {
    for (Row& r : rows) Rows().push_back(std::move(r));
}

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutText(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

Bytes Deflate(const Bytes& plain) {
    auto c = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    IMemory* m = c->Compress(plain.data(), static_cast<uint32_t>(plain.size()));
    if (!m) return {};
    Bytes out(m->GetData(), m->GetData() + m->GetSize());
    m->Release();
    return out;
}

struct DeflateStream::State {
    z_stream z{};
};

DeflateStream::DeflateStream() : m_state(new State) { deflateInit(&m_state->z, 9); }

DeflateStream::~DeflateStream() {
    deflateEnd(&m_state->z);
    delete m_state;
}

void DeflateStream::Feed(const uint8_t* p, size_t n, bool finish) {
    z_stream& z = m_state->z;
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    uint8_t buf[1 << 16];
    for (;;) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        const int rc = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
        m_out.insert(m_out.end(), buf, buf + (sizeof buf - z.avail_out));
        if (finish ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    m_plain += n;
}

void DeflateStream::Add(const Bytes& piece) { Feed(piece.data(), piece.size(), false); }

void DeflateStream::AddRepeated(const Bytes& unit, uint64_t times) {
    if (unit.empty()) return;
    // Whole units at a time, in blocks of about a megabyte.
    const uint64_t perBlock = std::max<uint64_t>(1, (1u << 20) / unit.size());
    Bytes block;
    for (uint64_t i = 0; i < std::min(perBlock, times); ++i) block.insert(block.end(), unit.begin(), unit.end());
    while (times > 0) {
        const uint64_t n = std::min(perBlock, times);
        Feed(block.data(), static_cast<size_t>(n * unit.size()), false);
        times -= n;
    }
}

Bytes DeflateStream::Finish() {
    Feed(nullptr, 0, true);
    return std::move(m_out);
}

}  // namespace hostile

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--row") == 0 && std::strcmp(argv[3], "--scratch") == 0)
        return hostile::RunRowInThisProcess(argv[2], argv[4]);
    hostile::g_self = std::filesystem::canonical("/proc/self/exe").string();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
