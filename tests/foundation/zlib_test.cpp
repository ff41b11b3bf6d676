/*
 * Checks zlib compression and decompression, the inflate functions behind them and the CRC-32.
 * Pack turns generated data into streams, which are unpacked again whole, damaged, cut short or
 * with a wrong declared size. Two tables become parameterised tests: every mode with every input,
 * and every inflater with every stream, so that all inflaters must agree row by row. The later
 * tests share one decompressor between threads and drive the growing inflater, which takes a
 * declared size and fills a vector instead of a fixed buffer.
 */
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/wembly/inflate.h"
#include "foundation/wembly/zlibcodec.h"
#include "tests/support/paramname.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failure can be repeated.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Steps through the 44 characters seven at a time and slips by one more every 13 bytes: i = 13
// gives (91 + 1) % 44 = 4, the 'q'. The result compresses well without being a plain repeat. The -
// 1 leaves out the terminating zero.
Bytes Text(size_t n) {
    static const char kWords[] = "the quick brown fox jumps over the lazy dog ";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(kWords[(i * 7 + i / 13) % (sizeof kWords - 1)]);
    return b;
}

// Returns the compressed bytes as a plain vector, so callers own no reference. ASSERT macros need
// a void function, hence EXPECT and an empty result when Compress gives null.
Bytes Pack(uint32_t mode, const Bytes& data) {
    auto c = wembly::CreateZlibCompressor(mode);
    EXPECT_TRUE(c.IsValid());
    IMemory* m = c->Compress(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    // The caller gets the only reference, so the Release below ends the buffer's life. The bytes
    // must be copied out before it.
    EXPECT_EQ(static_cast<common::CIMemory*>(m)->RefCount(), 1);
    Bytes out(m->GetData(), m->GetData() + m->GetSize());
    m->Release();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Compression modes

struct Input {
    const char* name;
    Bytes data;
};

// A stored deflate block holds at most 65535 bytes, so the inputs of 70000, 100000 and 300000
// bytes need several blocks in stored mode.
const Input kInputs[] = {
    {"empty", {}},
    {"one byte", {0x42}},
    {"text", Text(10000)},
    {"incompressible", Random(100000, 7)},
    {"one long run", Bytes(300000, 0xAB)},
    {"more than one stored block", Random(70000, 9)},
};

struct ModeCase {
    uint32_t mode;
    const Input* input;
};

// The cases point into kInputs, which lives as long as the program, so copying a case does not
// copy its data.
std::vector<ModeCase> AllModeCases() {
    std::vector<ModeCase> v;
    for (uint32_t mode = 0; mode <= 3; ++mode)
        for (const Input& in : kInputs) v.push_back({mode, &in});
    return v;
}

class ZlibRoundTrip : public testing::TestWithParam<ModeCase> {};

TEST_P(ZlibRoundTrip, UnpacksToTheSameBytes) {
    const Bytes& data = GetParam().input->data;
    const Bytes packed = Pack(GetParam().mode, data);
    // A zlib stream has at least a 2-byte header and a 4-byte Adler-32. This has to stop the test
    // on failure, because the next lines index the header.
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(packed[0] & 0x0F, 8) << "deflate method in a zlib header";
    // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x7801 is
    // 30721 = 31 * 991.
    EXPECT_EQ(((packed[0] << 8) | packed[1]) % 31, 0) << "header check bits";
    // Stored blocks save nothing, and header, block headers and checksum come on top, so even
    // empty data grows.
    if (GetParam().mode == wembly::kZlibModeStored) {
        EXPECT_GT(packed.size(), data.size());
    }

    // The filler makes bytes the decompressor did not write stand out in the comparison.
    Bytes out(data.size(), 0xCD);
    auto d = wembly::CreateZlibDecompressor();
    ASSERT_TRUE(d.IsValid());
    // For empty data the destination is explicitly null, which must be accepted together with size
    // 0.
    ASSERT_TRUE(d->Decompress(out.empty() ? nullptr : out.data(), static_cast<uint32_t>(out.size()), packed.data(),
                              static_cast<uint32_t>(packed.size())));
    EXPECT_TRUE(out == data);
}

INSTANTIATE_TEST_SUITE_P(Modes, ZlibRoundTrip, testing::ValuesIn(AllModeCases()),
                         [](const testing::TestParamInfo<ModeCase>& i) {
                             return testsupport::TestName("mode" + std::to_string(i.param.mode) + "_" +
                                                          i.param.input->name);
                         });

TEST(ZlibCompressor, ModesMapToLevelsAndOthersGiveNothing) {
    // Indexed by mode. In zlib's terms -1 is the default level, 1 the fastest, 9 the smallest
    // output and 0 no compression.
    const int32_t levels[] = {-1, 1, 9, 0};
    for (uint32_t mode = 0; mode < 4; ++mode) {
        auto c = wembly::CreateZlibCompressor(mode);
        ASSERT_TRUE(c.IsValid()) << mode;
        EXPECT_EQ(static_cast<wembly::CZlibCompressor*>(c.Get())->GetLevel(), levels[mode]);
    }
    EXPECT_TRUE(wembly::CreateZlibCompressor(4).IsNull());
    // Read as a signed number this would be -1, so it shows that the range check holds for
    // unsigned values.
    EXPECT_TRUE(wembly::CreateZlibCompressor(UINT32_MAX).IsNull());
    // Better levels really do compress better on compressible data.
    const Bytes data = Text(50000);
    EXPECT_LT(Pack(2, data).size(), Pack(3, data).size());
    // Less or equal, as a higher level is not bound to gain anything over level 1 on a given text.
    EXPECT_LE(Pack(2, data).size(), Pack(1, data).size());
}

TEST(ZlibCompressor, NullDataWithASizeFails) {
    // Null is refused because of the size 10. The empty round trip passes the data pointer of an
    // empty vector, which may be null, and must succeed.
    auto c = wembly::CreateZlibCompressor(0);
    EXPECT_EQ(c->Compress(nullptr, 10), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Decompression failures, for the object and for each inflater behind it

using InflateFn = bool (*)(uint8_t*, uint32_t, const uint8_t*, uint32_t);

// Gives the object the signature of the free functions, so that it can stand in the same table.
// The temporary decompressor lives until the call has returned.
bool ThroughObject(uint8_t* d, uint32_t ds, const uint8_t* s, uint32_t ss) {
    return wembly::CreateZlibDecompressor()->Decompress(d, ds, s, ss);
}

struct Inflater {
    const char* name;
    InflateFn fn;
};

const Inflater kInflaters[] = {
    {"object", &ThroughObject},
    {"zlib", &wembly::InflateExactWithZlib},
#if defined(TAMSEL_HAVE_LIBDEFLATE)
    {"libdeflate", &wembly::InflateExactWithLibdeflate},
#endif
};

const Bytes kPlain = Text(5000);

// A hand-made stream (one stored block of "hello"), so that the inflaters are checked against
// the format and not only against our own compressor.
const Bytes kHello = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o', 0x06, 0x2C, 0x02, 0x15};

struct StreamCase {
    const char* name;
    Bytes stream;
    int64_t destSize;  // -1: the plain size
    bool nullDest;
    bool ok;
    Bytes expected;  // checked on success
};

// Each row is one stream with the answer expected from every inflater. A declared size that is off
// by one either way must fail, while surplus bytes behind the checksum do not matter.
std::vector<StreamCase> StreamCases() {
    const Bytes good = Pack(0, kPlain);
    const uint32_t n = static_cast<uint32_t>(kPlain.size());
    // Edits a fresh copy of the good stream, so the damage in one row does not reach the next.
    auto with = [&](auto edit) {
        Bytes b = good;
        edit(b);
        return b;
    };
    return {
        {"exact size", good, n, false, true, kPlain},
        {"hand-made stored block", kHello, 5, false, true, {'h', 'e', 'l', 'l', 'o'}},
        {"destination one byte short", good, n - 1, false, false, {}},
        {"stream ends before the declared size", good, n + 1, false, false, {}},
        {"hand-made block into a larger buffer", kHello, 6, false, false, {}},
        {"corrupt Adler-32", with([](Bytes& b) { b.back() ^= 0x01; }), n, false, false, {}},
        {"bad header check", with([](Bytes& b) { b[1] ^= 0x01; }), n, false, false, {}},
        {"not deflate", with([](Bytes& b) { b[0] = 0x77; }), n, false, false, {}},
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00}, 0, true, false, {}},
        {"corrupt deflate data", with([](Bytes& b) { b[b.size() / 2] ^= 0x55; }), n, false, false, {}},
        {"checksum cut off", Bytes(good.begin(), good.end() - 1), n, false, false, {}},
        {"stream cut in half", Bytes(good.begin(), good.begin() + good.size() / 2), n, false, false, {}},
        {"bytes after the stream are ignored", with([](Bytes& b) {
             b.insert(b.end(), {0, 0, 0, 0xFF});
         }),
         n, false, true, kPlain},
        {"empty stream into nothing", Pack(0, {}), 0, true, true, {}},
        {"empty stream into one byte", Pack(0, {}), 1, false, false, {}},
        {"no source", {}, n, false, false, {}},
        {"null destination with a size", good, n, true, false, {}},
    };
}

struct InflateCase {
    const Inflater* inflater;
    StreamCase stream;
};

// A case owns a copy of its stream but only points to its inflater, which is sound because
// kInflaters outlives the tests.
std::vector<InflateCase> AllInflateCases() {
    std::vector<InflateCase> v;
    for (const Inflater& i : kInflaters)
        for (const StreamCase& s : StreamCases()) v.push_back({&i, s});
    return v;
}

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const InflateCase& c, std::ostream* os) { *os << c.inflater->name << ": " << c.stream.name; }

class ZlibDecompress : public testing::TestWithParam<InflateCase> {};

TEST_P(ZlibDecompress, SucceedsOnlyForAnIntactStreamOfTheExactSize) {
    const StreamCase& c = GetParam().stream;
    Bytes dest(static_cast<size_t>(c.destSize), 0xCD);
    // A null destination still goes with the declared size, so the inflater has to look at the
    // pointer and the size together.
    const bool ok =
        GetParam().inflater->fn(c.nullDest ? nullptr : dest.data(), static_cast<uint32_t>(c.destSize),
                                c.stream.empty() ? nullptr : c.stream.data(), static_cast<uint32_t>(c.stream.size()));
    EXPECT_EQ(ok, c.ok);
    // After a failure the destination is not compared, since part of the output may already have
    // been written.
    if (ok) {
        EXPECT_TRUE(dest == c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZlibDecompress, testing::ValuesIn(AllInflateCases()),
                         [](const testing::TestParamInfo<InflateCase>& i) {
                             // Both names go in because test names within a suite must differ, and
                             // each stream name comes up once per inflater.
                             return testsupport::TestName(std::string(i.param.inflater->name) + "_" +
                                                          i.param.stream.name);
                         });

TEST(ZlibDecompressor, OneObjectServesSeveralThreadsAtOnce) {
    auto d = wembly::CreateZlibDecompressor();
    std::vector<Bytes> plain, packed;
    // Each thread gets its own size, content and compression mode: text for 0 and 2, random bytes
    // for 1 and 3. State shared inside the object would then show as wrong output. All packing is
    // done before the threads start.
    for (uint32_t t = 0; t < 4; ++t) {
        plain.push_back(t % 2 ? Random(40000 + t, t) : Text(60000 + t));
        packed.push_back(Pack(t, plain.back()));
    }
    // One slot per thread, so counting needs no lock. The slots are read only after the joins.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is
        // captured by reference and stays valid, as the threads are joined before these locals go.
        threads.emplace_back([&, t] {
            Bytes out(plain[t].size());
            for (int k = 0; k < 30; ++k) {
                // Wipes the previous round's output, which would otherwise pass for a correct
                // result if a call wrote nothing.
                std::fill(out.begin(), out.end(), 0);
                if (!d->Decompress(out.data(), static_cast<uint32_t>(out.size()), packed[t].data(),
                                   static_cast<uint32_t>(packed[t].size())) ||
                    out != plain[t])
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// The growing inflater gives the exact-size answers of the table above, on both of its paths: the
// small one (one call into a buffer of the declared size) and the streaming one.
TEST(InflateGrowing, AnswersAsTheExactInflaterOnBothPaths) {
    // More than three times the up-front size, so the output must grow on the way, and the extra
    // 12345 bytes add a remainder to the last stretch.
    const Bytes big = Text(static_cast<size_t>(wembly::kInflateUpFrontBytes) * 3 + 12345);
    const Bytes bigPacked = Pack(0, big);
    struct Case {
        const char* name;
        const Bytes* plain;
        Bytes stream;
        int64_t delta;  // declared size minus the real one
        bool ok;
    };
    const Bytes small = Text(5000);
    auto cut = [](const Bytes& b, size_t keep) { return Bytes(b.begin(), b.begin() + static_cast<long>(keep)); };
    // Takes its argument by value, so bigPacked stays whole for the other rows.
    auto flip = [](Bytes b, size_t at) {
        b[at] ^= 0x55;
        return b;
    };
    const Case cases[] = {
        {"small exact", &small, Pack(0, small), 0, true},
        {"small declared one more", &small, Pack(0, small), 1, false},
        {"small declared one less", &small, Pack(0, small), -1, false},
        {"large exact", &big, bigPacked, 0, true},
        {"large declared one more", &big, bigPacked, 1, false},
        {"large declared one less", &big, bigPacked, -1, false},
        {"large cut short", &big, cut(bigPacked, bigPacked.size() / 2), 0, false},
        {"large checksum damaged", &big, flip(bigPacked, bigPacked.size() - 1), 0, false},
        {"large with bytes after the stream", &big,
         [&] {
             Bytes b = bigPacked;
             b.insert(b.end(), {1, 2, 3});
             return b;
         }(),
         0, true},
    };
    for (const Case& c : cases) {
        // Starts with two stale bytes: success must replace them rather than append, and failure
        // must leave the vector empty.
        Bytes out = {9, 9};
        // The sum is made in signed arithmetic because delta can be -1: 5000 bytes are then
        // declared as 4999.
        const uint64_t declared = static_cast<uint64_t>(static_cast<int64_t>(c.plain->size()) + c.delta);
        EXPECT_EQ(wembly::InflateGrowing(out, declared, c.stream.data(), c.stream.size()), c.ok) << c.name;
        if (c.ok) {
            EXPECT_TRUE(out == *c.plain) << c.name;
        } else {
            EXPECT_TRUE(out.empty()) << c.name;
        }
    }
}

// A few hundred bytes that declare a terabyte fail once their stream runs dry: the buffer only
// ever grew to what came out (a buffer of the declared size would not even be allocatable).
TEST(InflateGrowing, ASmallStreamDeclaringHugeSizesFailsWithoutAllocatingThem) {
    // The stream really holds 20 MiB of zeros, so output does come before it ends short of each
    // declared size.
    const Bytes packed = Pack(2, Bytes(20u << 20, 0));
    // The last two are the largest 32-bit and 64-bit values, where adding even 1 in that width
    // would wrap to 0.
    for (const uint64_t declared : {uint64_t{1} << 40, uint64_t{0xFFFFFFFF}, UINT64_MAX}) {
        Bytes out;
        EXPECT_FALSE(wembly::InflateGrowing(out, declared, packed.data(), packed.size())) << declared;
        EXPECT_TRUE(out.empty());
    }
    Bytes out;
    // With no source at all, a declared size of 5 cannot be met.
    EXPECT_FALSE(wembly::InflateGrowing(out, 5, nullptr, 0));
}

TEST(Crc32, IsTheStandardChecksum) {
    // The nine digits are the customary check input for CRC-32, and this is its published result.
    EXPECT_EQ(wembly::Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(wembly::Crc32("", 0), 0u);
    // A null pointer gives the checksum of empty data, whatever length comes with it.
    EXPECT_EQ(wembly::Crc32(nullptr, 5), 0u);
}

}  // namespace
