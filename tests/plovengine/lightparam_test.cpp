// Light-parameter blocks and the binary value helpers of the 3-D files.
#include "plovengine/resource/lightparam.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::PlovTest;

using plovengine::CLightParamList;

// Fills the slots with i * -1.5 + 0.1, so 0.1, -1.4, -2.9 and on, then puts a NaN, a negative zero
// and the smallest denormal into slots 3 to 5. A comparison with == misjudges the first two, and a
// flush of denormals to zero would lose the third.
plovpack::LitpValues Odd() {
    plovpack::LitpValues v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * -1.5f + 0.1f;
    v[3] = std::numeric_limits<float>::quiet_NaN();
    v[4] = -0.0f;
    v[5] = std::numeric_limits<float>::denorm_min();
    return v;
}

// Compares bit patterns, since a NaN is unequal to itself and -0.0f equals 0.0f under ==. The loop
// runs over the size of a, so b must hold at least as many values.
bool SameBits(const CLightParamList::Values& a, const plovpack::LitpValues& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
    return true;
}

TEST(LightParams, BlocksRoundTripBitForBit) {
    const auto bytes = plovpack::BuildLitp(Odd());
    // A block is 8 bytes of header and 41 floats: 8 + 41 * 4 = 172.
    ASSERT_EQ(bytes.size(), 172u);
    CLightParamList list;
    fileimage::CFileImageAnalyser reader(bytes);
    ASSERT_TRUE(list.Read(reader));
    EXPECT_TRUE(SameBits(list.GetValues(), Odd()));
    fileimage::CFileImageMaker maker;
    list.Write(maker);
    EXPECT_EQ(maker.GetData(), bytes);
}

// Random values of every bit pattern (NaNs and infinities among them): written, read by a fresh
// list and written again, the same bits and bytes.
TEST(LightParams, RandomValuesRoundTripBitForBit) {
    std::mt19937 random(133);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        CLightParamList written;
        // The cast to uint32_t is needed because random() may return a wider type, and bit_cast
        // takes only types of equal size.
        for (float& v : written.GetValues()) v = std::bit_cast<float>(static_cast<uint32_t>(random()));
        fileimage::CFileImageMaker maker;
        written.Write(maker);
        ASSERT_EQ(maker.GetData().size(), static_cast<size_t>(plovengine::kLightParamBlockSize));
        CLightParamList read;
        fileimage::CFileImageAnalyser reader(maker.GetData());
        ASSERT_TRUE(read.Read(reader));
        for (size_t i = 0; i < read.GetValues().size(); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(read.GetValues()[i]), std::bit_cast<uint32_t>(written.GetValues()[i]));
        fileimage::CFileImageMaker again;
        read.Write(again);
        EXPECT_EQ(again.GetData(), maker.GetData());
    }
}

struct SBadBlock {
    const char* name;
    std::vector<uint8_t> bytes;
};

class BadLightBlocks : public ::testing::TestWithParam<SBadBlock> {};

TEST_P(BadLightBlocks, AreRejectedWithTheDefaultsKept) {
    CLightParamList list;
    // The list starts with 7.0f in each slot, so finding the defaults afterwards shows that the
    // failed Read put them there. A Read that merely left the list alone would fail the test.
    list.GetValues().fill(7.0f);
    fileimage::CFileImageAnalyser reader(GetParam().bytes);
    EXPECT_FALSE(list.Read(reader));
    EXPECT_EQ(list.GetValues(), CLightParamList::Defaults());
}

// Keeps the 8 header bytes and the given number of value bytes. Cut(100) ends after 25 whole
// floats; Cut(163) gives 171 bytes, one short of a whole block.
std::vector<uint8_t> Cut(size_t valueBytes) {
    auto bytes = plovpack::BuildLitp(Odd());
    bytes.resize(8 + valueBytes);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLightBlocks,
                         ::testing::Values(SBadBlock{"version_1", plovpack::BuildLitp(Odd(), 1)},
                                           SBadBlock{"cut_after_100_value_bytes", Cut(100)},
                                           SBadBlock{"one_value_byte_short", Cut(163)},
                                           SBadBlock{"other_magic",
                                                     [] {
                                                         // Just the first byte differs from a good block, so
                                                         // the refusal can come only from the magic, not from
                                                         // the version or the length.
                                                         auto b = plovpack::BuildLitp(Odd());
                                                         b[0] = 'l';
                                                         return b;
                                                     }()},
                                           SBadBlock{"empty", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LightParams, DefaultsFollowTheTable) {
    const CLightParamList list;
    const auto& v = list.GetValues();
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[2], 0.22f);
    EXPECT_EQ(v[8], -1.0f);
    EXPECT_EQ(v[11], 1.2f);
    EXPECT_EQ(v[22], 0.05f);
    EXPECT_EQ(v[23], 140.0f);
    EXPECT_EQ(v[26], 1.0f);
    EXPECT_EQ(v[32], 0.5f);
    EXPECT_EQ(v[33], 0.0f);
    EXPECT_EQ(v[40], 0.0f);
}

// A wrong version, an empty entry and a name that is not in the archive each give a null list and
// add no notice, so a caller learns of the failure from the pointer alone.
TEST_F(PlovTest, LightParamFilesLoadThroughTheManager) {
    auto archive = MakeArchive({plovtest::ZlbEntry("light\\day.litp", plovpack::BuildLitp(Odd())),
                                plovtest::ZlbEntry("light\\bad.litp", plovpack::BuildLitp(Odd(), 1)),
                                plovtest::ZlbEntry("light\\empty.litp", {})});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto list = m.LoadLightParamList("light\\day.litp");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(SameBits(list->GetValues(), Odd()));
    EXPECT_EQ(m.LoadLightParamList("light\\bad.litp"), nullptr);
    EXPECT_EQ(m.LoadLightParamList("light\\empty.litp"), nullptr);
    EXPECT_EQ(m.LoadLightParamList("light\\none.litp"), nullptr);
    EXPECT_TRUE(Notices().empty());
}

TEST(BinaryValues, IntVectorsAreCheckedBeforeSizing) {
    fileimage::CFileImageMaker maker;
    plovengine::WriteIntVector(maker, {5, -6, 7});
    std::vector<int32_t> out;
    {
        fileimage::CFileImageAnalyser reader(maker.GetData());
        ASSERT_TRUE(plovengine::ReadIntVector(reader, out));
        EXPECT_EQ(out, (std::vector<int32_t>{5, -6, 7}));
        EXPECT_TRUE(reader.IsEnd());
    }
    struct SCase {
        std::vector<int32_t> words;
    };
    // In turn: a count of 2 with one word behind it, a negative count, a count far beyond the
    // data, and no count at all. The third would ask for about 8 GB if the vector were sized
    // before the check. On failure the target keeps its old contents.
    for (const SCase& c : {SCase{{2, 9}}, SCase{{-1}}, SCase{{0x7FFFFFFF, 1, 2}}, SCase{{}}}) {
        fileimage::CFileImageMaker m;
        for (int32_t w : c.words) m.WriteInt32(w);
        fileimage::CFileImageAnalyser reader(m.GetData());
        std::vector<int32_t> kept = {42};
        EXPECT_FALSE(plovengine::ReadIntVector(reader, kept));
        EXPECT_EQ(kept, std::vector<int32_t>{42});
    }
}

// ReadVector3 takes 12 of the 16 bytes. The 4 left are too few for either read, and a refused read
// must not move the reader, so 4 bytes still remain at the end.
TEST(BinaryValues, VectorsNeedTheirBytes) {
    fileimage::CFileImageMaker maker;
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) maker.WriteFloat(f);
    fileimage::CFileImageAnalyser reader(maker.GetData());
    plovengine::SVector4 v4;
    ASSERT_TRUE(plovengine::ReadVector4(reader, v4));
    EXPECT_EQ(v4.w, 4.0f);
    fileimage::CFileImageAnalyser again(maker.GetData());
    math3d::S3D v3;
    ASSERT_TRUE(plovengine::ReadVector3(again, v3));
    EXPECT_EQ(v3.z, 3.0f);
    EXPECT_FALSE(plovengine::ReadVector3(again, v3));
    EXPECT_FALSE(plovengine::ReadVector4(again, v4));
    EXPECT_EQ(again.GetRemaining(), 4u);
}

// A quarter of the way from a to b: x is 0 + 0.25 * 4 = 1 and y is 10 + 0.25 * 10 = 12.5. These
// results are exact in binary, so EXPECT_EQ is enough.
TEST(BinaryValues, KeyInterpolationIsLinearForKindsOneAndTwo) {
    const plovengine::SVector4 a{0, 10, -2, 1}, b{4, 20, 2, 0};
    for (int32_t kind : {1, 2}) {
        plovengine::SVector4 out;
        plovengine::InterpolateKeyVector4(a, 0.25f, b, kind, out);
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 12.5f);
        EXPECT_EQ(out.z, -1.0f);
        EXPECT_EQ(out.w, 0.75f);
    }
    // Other kinds do not interpolate: y stays at the 10 of the first key, even at 0.25.
    for (int32_t kind : {0, 3, -1}) {
        plovengine::SVector4 out;
        plovengine::InterpolateKeyVector4(a, 0.25f, b, kind, out);
        EXPECT_EQ(out.y, 10.0f);
    }
}

}  // namespace
