// The container readers and the pure composition steps, on files built field by field.
#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "cg/cgmanager/cgcontainer.h"
#include "foundation/wembly/zlibcodec.h"
#include "tests/cgmanager/cgtestutil.h"
#include "tests/support/paramname.h"
#include "tools/cgcontainer/cgcontainer.h"

namespace {

using cgcontainer::BuildChunks;
using cgcontainer::PutInt32;
using cgcontainer::PutStoredName;
using cgcontainer::SChunk;

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) PutInt32(out, v);
    return out;
}

std::vector<uint8_t> Append(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Name(const std::string& name) {
    std::vector<uint8_t> out;
    PutStoredName(out, name);
    return out;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data) {
    common::CInterfacePtr<ICompressor> z = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> m(z->Compress(data.data(), static_cast<uint32_t>(data.size())));
    return std::vector<uint8_t>(m->GetData(), m->GetData() + m->GetSize());
}

// "dfdl" payload: the inflated size as given, then a zlib stream of the bytes.
std::vector<uint8_t> MaskPayload(int32_t inflatedSize, const std::vector<uint8_t>& inflated) {
    return Append(Ints({inflatedSize}), Zlib(inflated));
}

const std::vector<uint8_t> kImage = {'n', 'o', 't', ' ', 'd', 'e', 'c', 'o', 'd', 'e', 'd'};
// A cp932 name whose second character ends in 0x5C, the byte of a backslash.
const std::string kName =
    "ev\\\x95\x5C"
    "01";

SChunk DcfHeader(int32_t version = 1, const std::vector<uint8_t>& name = Name(kName)) {
    return {"dcf ", Append(Ints({version, 64, 32, 32}), name)};
}
SChunk DcfMask(const std::vector<uint8_t>& mask = {1, 0, 1, 1, 0, 0, 1, 0}) {
    std::vector<uint8_t> inflated = Append(Ints({static_cast<int32_t>(mask.size())}), mask);
    return {"dfdl", MaskPayload(static_cast<int32_t>(inflated.size()), inflated)};
}
SChunk DcfImage() { return {"dcgd", kImage}; }

SChunk PcfHeader(int32_t version = 1) { return {"pcf ", Append(Ints({version, 640, 480, 24}), Name(kName))}; }
SChunk PcfMargins() { return {"ptdl", Ints({10, 20, 30, 40})}; }

SChunk CcrHeader(int32_t version = 1) { return {"ccr ", Ints({version, 77})}; }
SChunk CcrCut(int32_t w = 200, int32_t h = 100, int32_t depth = 32, int32_t sx = 50, int32_t sy = 25,
              const std::vector<uint8_t>& name = Name(kName)) {
    return {"cuti", Append(Ints({-5, 7, w, h, depth, sx, sy}), name)};
}

TEST(CGContainer, WellFormedFilesReadBackEveryField) {
    cgmanager::SDCFFile dcf;
    const auto dcfBytes = BuildChunks({DcfHeader(), DcfMask(), DcfImage()});
    ASSERT_TRUE(cgmanager::ParseDCF(dcfBytes.data(), dcfBytes.size(), dcf));
    EXPECT_EQ(dcf.width, 64);
    EXPECT_EQ(dcf.height, 32);
    EXPECT_EQ(dcf.baseName, kName);
    EXPECT_EQ(dcf.mask, (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(dcf.image, dcf.image + dcf.imageSize), kImage);

    cgmanager::SPCFFile pcf;
    const auto pcfBytes = BuildChunks({PcfHeader(), PcfMargins(), {"pcgd", kImage}});
    ASSERT_TRUE(cgmanager::ParsePCF(pcfBytes.data(), pcfBytes.size(), pcf));
    EXPECT_EQ(pcf.name, kName);
    EXPECT_EQ(pcf.left + pcf.top * 10 + pcf.right * 100 + pcf.bottom * 1000, 10 + 200 + 3000 + 40000);
    EXPECT_EQ(std::vector<uint8_t>(pcf.image, pcf.image + pcf.imageSize), kImage);

    cgmanager::SCCRCut cut;
    const auto ccrBytes = BuildChunks({CcrHeader(), CcrCut()});
    ASSERT_TRUE(cgmanager::ParseCCR(ccrBytes.data(), ccrBytes.size(), cut));
    EXPECT_EQ(cut.x, -5);
    EXPECT_EQ(cut.y, 7);
    EXPECT_EQ(cut.width, 200);
    EXPECT_EQ(cut.scaleY, 25);
    EXPECT_EQ(cut.baseName, kName);

    // The tool's own builders write the same layout.
    cgcontainer::SCCRParts parts;
    parts.x = -5, parts.y = 7, parts.width = 200, parts.height = 100, parts.scaleX = 50, parts.scaleY = 25;
    parts.baseName = kName;
    EXPECT_EQ(cgcontainer::BuildCCR(parts), BuildChunks({{"ccr ", Ints({1})}, CcrCut()}));
}

struct SBadCase {
    std::string name;
    int32_t kind;
    std::vector<uint8_t> bytes;
};

std::vector<SBadCase> BadCases() {
    const auto dcf = BuildChunks({DcfHeader(), DcfMask(), DcfImage()});
    std::vector<uint8_t> inflated = Append(Ints({4}), {1, 2, 3, 4});
    std::vector<uint8_t> sizeTooBig = dcf;
    sizeTooBig[4] = 0xFF;  // header chunk size far past the end
    return {
        {"dcf_wrong_tag", 1, BuildChunks({{"dcx ", DcfHeader().payload}, DcfMask(), DcfImage()})},
        {"dcf_truncated", 1, std::vector<uint8_t>(dcf.begin(), dcf.end() - 1)},
        {"dcf_chunk_size_past_end", 1, sizeTooBig},
        {"dcf_empty_chunk", 1, BuildChunks({{"dcf ", {}}, DcfMask(), DcfImage()})},
        {"dcf_version_2", 1, BuildChunks({DcfHeader(2), DcfMask(), DcfImage()})},
        {"dcf_name_length_0", 1, BuildChunks({DcfHeader(1, Ints({0})), DcfMask(), DcfImage()})},
        {"dcf_name_negative", 1, BuildChunks({DcfHeader(1, Ints({-3})), DcfMask(), DcfImage()})},
        {"dcf_name_past_chunk", 1, BuildChunks({DcfHeader(1, Append(Ints({9}), {'a', 'b'})), DcfMask(), DcfImage()})},
        {"dcf_no_mask", 1, BuildChunks({DcfHeader()})},
        {"dcf_chunks_out_of_order", 1, BuildChunks({DcfHeader(), DcfImage(), DcfMask()})},
        {"dcf_inflated_size_0", 1, BuildChunks({DcfHeader(), {"dfdl", MaskPayload(0, inflated)}, DcfImage()})},
        {"dcf_inflated_size_huge", 1,
         BuildChunks({DcfHeader(), {"dfdl", MaskPayload(INT32_MAX, inflated)}, DcfImage()})},
        {"dcf_inflated_size_wrong", 1, BuildChunks({DcfHeader(), {"dfdl", MaskPayload(9, inflated)}, DcfImage()})},
        {"dcf_mask_not_zlib", 1, BuildChunks({DcfHeader(), {"dfdl", Append(Ints({8}), {1, 2, 3, 4, 5})}, DcfImage()})},
        {"dcf_mask_no_stream", 1, BuildChunks({DcfHeader(), {"dfdl", Ints({8})}, DcfImage()})},
        {"dcf_mask_length_0", 1,
         BuildChunks({DcfHeader(), {"dfdl", MaskPayload(8, Append(Ints({0}), {1, 2, 3, 4}))}, DcfImage()})},
        {"dcf_mask_longer_than_inflated", 1,
         BuildChunks({DcfHeader(), {"dfdl", MaskPayload(8, Append(Ints({5}), {1, 2, 3, 4}))}, DcfImage()})},
        {"dcf_no_image", 1, BuildChunks({DcfHeader(), DcfMask()})},
        {"pcf_version_0", 2, BuildChunks({PcfHeader(0), PcfMargins(), {"pcgd", kImage}})},
        {"pcf_short_margins", 2, BuildChunks({PcfHeader(), {"ptdl", Ints({1, 2, 3})}, {"pcgd", kImage}})},
        {"pcf_no_image", 2, BuildChunks({PcfHeader(), PcfMargins()})},
        {"pcf_margins_missing", 2, BuildChunks({PcfHeader(), {"pcgd", kImage}})},
        {"ccr_version_2", 3, BuildChunks({CcrHeader(2), CcrCut()})},
        {"ccr_width_0", 3, BuildChunks({CcrHeader(), CcrCut(0)})},
        {"ccr_height_negative", 3, BuildChunks({CcrHeader(), CcrCut(200, -1)})},
        {"ccr_depth_0", 3, BuildChunks({CcrHeader(), CcrCut(200, 100, 0)})},
        {"ccr_scale_x_0", 3, BuildChunks({CcrHeader(), CcrCut(200, 100, 32, 0)})},
        {"ccr_scale_y_negative", 3, BuildChunks({CcrHeader(), CcrCut(200, 100, 32, 50, -5)})},
        {"ccr_no_name", 3, BuildChunks({CcrHeader(), {"cuti", Ints({0, 0, 1, 1, 32, 100, 100})}})},
        {"ccr_wrong_cut_tag", 3, BuildChunks({CcrHeader(), {"cut ", CcrCut().payload}})},
        {"ccr_header_only", 3, BuildChunks({CcrHeader()})},
    };
}

class CGContainerBad : public ::testing::TestWithParam<SBadCase> {};

TEST_P(CGContainerBad, IsRefused) {
    const SBadCase& c = GetParam();
    const uint8_t* data = c.bytes.data();
    const auto size = static_cast<int64_t>(c.bytes.size());
    cgmanager::SDCFFile dcf;
    cgmanager::SPCFFile pcf;
    cgmanager::SCCRCut cut;
    switch (c.kind) {
    case 1: EXPECT_FALSE(cgmanager::ParseDCF(data, size, dcf)); break;
    case 2: EXPECT_FALSE(cgmanager::ParsePCF(data, size, pcf)); break;
    default: EXPECT_FALSE(cgmanager::ParseCCR(data, size, cut)); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CGContainerBad, ::testing::ValuesIn(BadCases()), testsupport::ByName());

TEST(CGContainer, DetectsByTheFirstFourBytes) {
    const uint8_t dcf[] = {'d', 'c', 'f', ' ', 0};
    const uint8_t pcf[] = {'p', 'c', 'f', ' '};
    const uint8_t ccr[] = {'c', 'c', 'r', ' '};
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(cgmanager::DetectContainer(dcf, 5), cgmanager::kCGKindDCF);
    EXPECT_EQ(cgmanager::DetectContainer(pcf, 4), cgmanager::kCGKindPCF);
    EXPECT_EQ(cgmanager::DetectContainer(ccr, 4), cgmanager::kCGKindCCR);
    EXPECT_EQ(cgmanager::DetectContainer(ccr, 3), cgmanager::kCGKindPlain);
    EXPECT_EQ(cgmanager::DetectContainer(png, 4), cgmanager::kCGKindPlain);
}

TEST(CGContainer, SizesFromTheHead) {
    int32_t w = -1, h = -1;
    const auto dcf = BuildChunks({DcfHeader(), DcfMask(), DcfImage()});
    ASSERT_TRUE(cgmanager::ReadDCFSize(dcf.data(), 20, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    w = h = -1;
    EXPECT_FALSE(cgmanager::ReadDCFSize(dcf.data(), 19, &w, &h));
    EXPECT_EQ(w, -1);  // written only on success

    const auto pcf = BuildChunks({PcfHeader(), PcfMargins(), {"pcgd", kImage}});
    ASSERT_TRUE(cgmanager::ReadPCFSize(pcf.data(), static_cast<int64_t>(pcf.size()), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    w = h = -1;
    EXPECT_FALSE(cgmanager::ReadPCFSize(pcf.data(), 8 + 10, &w, &h));  // header payload cut short
    EXPECT_EQ(h, -1);
}

struct SScaleCase {
    std::string name;
    int32_t cutW, cutH, scaleX, scaleY;
    int32_t width, height;
};

class CGContainerScale : public ::testing::TestWithParam<SScaleCase> {};

TEST_P(CGContainerScale, CutSizeTimesPercent) {
    const SScaleCase& c = GetParam();
    // Built raw: the size reader takes values the full reader would refuse.
    const auto bytes =
        BuildChunks({CcrHeader(), {"cuti", Append(Ints({0, 0, c.cutW, c.cutH, 32, c.scaleX, c.scaleY}), Name("b"))}});
    int32_t w = -1, h = -1;
    ASSERT_TRUE(cgmanager::ReadCCRSize(bytes.data(), static_cast<int64_t>(bytes.size()), &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, CGContainerScale,
                         ::testing::Values(SScaleCase{"half", 200, 100, 50, 50, 100, 50},
                                           SScaleCase{"height_only", 200, 100, 100, 50, 200, 50},
                                           SScaleCase{"rounds_toward_zero", 3, 3, 33, 50, 0, 1},
                                           SScaleCase{"zero_scale", 200, 100, 0, 100, 0, 100},
                                           SScaleCase{"negative_cut", -200, 100, 50, -1, 0, 0},
                                           SScaleCase{"no_overflow", INT32_MAX, 1 << 30, 1000, 150, INT32_MAX,
                                                      (1 << 30) + (1 << 29)}),
                         testsupport::ByName());

TEST(CGContainer, InformationFromTheHead) {
    const auto dcf = BuildChunks({DcfHeader(), DcfMask(), DcfImage()});
    auto info = cgmanager::ReadDCFInfo(dcf.data(), static_cast<int64_t>(dcf.size()));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetKind(), cgmanager::kCGKindDCF);
    EXPECT_EQ(info->GetWidth(), 64);
    EXPECT_EQ(info->GetDepth(), 32);
    EXPECT_EQ(std::string(info->GetBaseName()), kName);
    EXPECT_EQ(info->GetScaleX(), 100);
    EXPECT_EQ(info->GetMarginLeft(), 0);

    const auto pcf = BuildChunks({PcfHeader(), PcfMargins(), {"pcgd", kImage}});
    info = cgmanager::ReadPCFInfo(pcf.data(), static_cast<int64_t>(pcf.size()));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetKind(), cgmanager::kCGKindPCF);
    EXPECT_EQ(info->GetHeight(), 480);
    EXPECT_EQ(info->GetDepth(), 24);
    EXPECT_EQ(info->GetMarginLeft(), 10);
    EXPECT_EQ(info->GetMarginTop(), 20);
    EXPECT_EQ(info->GetMarginRight(), 30);
    EXPECT_EQ(info->GetMarginBottom(), 40);
    EXPECT_EQ(info->GetScaleY(), 100);

    const auto ccr = BuildChunks({CcrHeader(), CcrCut()});
    info = cgmanager::ReadCCRInfo(ccr.data(), static_cast<int64_t>(ccr.size()));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetKind(), cgmanager::kCGKindCCR);
    EXPECT_EQ(info->GetWidth(), 200);  // before scaling
    EXPECT_EQ(info->GetHeight(), 100);
    EXPECT_EQ(info->GetScaleX(), 50);
    EXPECT_EQ(info->GetScaleY(), 25);
    EXPECT_EQ(info->GetMarginTop(), 0);

    const auto badCut = BuildChunks({CcrHeader(), CcrCut(200, 100, 32, 0)});
    EXPECT_TRUE(cgmanager::ReadCCRInfo(badCut.data(), static_cast<int64_t>(badCut.size())).IsNull());
}

// ---- Difference merge

common::CInterfacePtr<ICGInfo> PlainInfo(int32_t w, int32_t h) {
    auto* info = new cgmanager::CCGInfo();
    info->SetSize(w, h, 32);
    return common::CInterfacePtr<ICGInfo>(info);
}

common::CInterfacePtr<ICGInfo> CroppedInfo(int32_t w, int32_t h, int32_t l, int32_t t, int32_t r, int32_t b) {
    auto* info = new cgmanager::CPCFInfo();
    info->SetSize(w, h, 32);
    info->SetMargins(l, t, r, b);
    return common::CInterfacePtr<ICGInfo>(info);
}

TEST(CGContainerMerge, MarkedWholeBlocksComeFromTheBase) {
    // 100 x 40: 6 x 2 whole blocks; columns 96-99 and rows 32-39 are no block's.
    const cgpack::Image diff = cgtest::Picture(100, 40, 1), base = cgtest::Picture(100, 40, 2);
    auto result = cgtest::Surface(diff);
    auto baseSurface = cgtest::Surface(base);
    std::vector<uint8_t> mask(12, 1);
    mask[7] = 0;  // block (1, 1) keeps the difference image
    ASSERT_TRUE(cgmanager::MergeDCF(result.Get(), baseSurface.Get(), PlainInfo(100, 40).Get(), mask));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const bool inKeptBlock = x >= 16 && x < 32 && y >= 16 && y < 32;
            const bool fromBase = x < 96 && y < 32 && !inKeptBlock;
            ASSERT_EQ(cgtest::At(result.Get(), x, y), cgtest::At(fromBase ? base : diff, x, y)) << x << "," << y;
        }
}

TEST(CGContainerMerge, CroppedBaseIsShiftedByItsMarginsAndNeverOverread) {
    const cgpack::Image diff = cgtest::Picture(64, 32, 1);
    // The base promises 54 x 32 inside its margins (left 10) but its picture holds only 20 x 16.
    for (const auto& [w, h] : {std::pair{54, 32}, std::pair{20, 16}}) {
        const cgpack::Image base = cgtest::Picture(w, h, 2);
        auto result = cgtest::Surface(diff);
        auto baseSurface = cgtest::Surface(base);
        ASSERT_TRUE(cgmanager::MergeDCF(result.Get(), baseSurface.Get(), CroppedInfo(64, 32, 10, 0, 0, 0).Get(),
                                        std::vector<uint8_t>(8, 1)));
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const bool fromBase = x >= 10 && x - 10 < w && y < h;
                ASSERT_EQ(cgtest::At(result.Get(), x, y),
                          fromBase ? cgtest::At(base, x - 10, y) : cgtest::At(diff, x, y))
                    << w << ": " << x << "," << y;
            }
    }
}

TEST(CGContainerMerge, MismatchesLeaveTheResultAlone) {
    struct SCase {
        const char* name;
        cgpack::Image diff, base;
        int32_t infoW, infoH;
        size_t maskBytes;
    };
    const SCase cases[] = {
        {"under_one_block", cgtest::Picture(15, 40, 1), cgtest::Picture(15, 40, 2), 15, 40, 0},
        {"base_of_other_size", cgtest::Picture(64, 32, 1), cgtest::Picture(64, 48, 2), 64, 48, 8},
        {"base_without_alpha", cgtest::Picture(64, 32, 1), cgtest::Picture(64, 32, 2, true, false), 64, 32, 8},
        {"alpha_only_base", cgtest::Picture(64, 32, 1), cgtest::Picture(64, 32, 2, false, true), 64, 32, 8},
        {"mask_too_short", cgtest::Picture(64, 32, 1), cgtest::Picture(64, 32, 2), 64, 32, 7},
        {"mask_too_long", cgtest::Picture(64, 32, 1), cgtest::Picture(64, 32, 2), 64, 32, 9},
    };
    for (const SCase& c : cases) {
        auto result = cgtest::Surface(c.diff);
        auto base = cgtest::Surface(c.base);
        EXPECT_FALSE(cgmanager::MergeDCF(result.Get(), base.Get(), PlainInfo(c.infoW, c.infoH).Get(),
                                         std::vector<uint8_t>(c.maskBytes, 1)))
            << c.name;
        EXPECT_TRUE(cgtest::SameAs(result.Get(), c.diff)) << c.name;
    }
}

// ---- Cut planning

struct SPlanCase {
    std::string name;
    int32_t x, y, w, h;
    bool cropped;  // base is a PCF 100 x 60 with margins left 10, top 5, right 20, bottom 15
    int32_t baseW, baseH;
    cgmanager::SCopyRect expected;
};

class CGContainerPlan : public ::testing::TestWithParam<SPlanCase> {};

TEST_P(CGContainerPlan, CopyStaysInsideBoth) {
    const SPlanCase& c = GetParam();
    cgmanager::SCCRCut cut;
    cut.x = c.x, cut.y = c.y, cut.width = c.w, cut.height = c.h;
    auto info = c.cropped ? CroppedInfo(100, 60, 10, 5, 20, 15) : PlainInfo(c.baseW, c.baseH);
    const cgmanager::SCopyRect r = cgmanager::PlanCCRCopy(cut, info.Get(), c.baseW, c.baseH);
    if (c.expected.width == 0) {
        EXPECT_TRUE(r.width <= 0 || r.height <= 0);
        return;
    }
    EXPECT_EQ(r.sx, c.expected.sx);
    EXPECT_EQ(r.sy, c.expected.sy);
    EXPECT_EQ(r.dx, c.expected.dx);
    EXPECT_EQ(r.dy, c.expected.dy);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, CGContainerPlan,
                         ::testing::Values(
                             // Stored picture of the cropped base: 70 x 40.
                             SPlanCase{"cropped_left_of_margin", -5, 5, 30, 30, true, 70, 40, {0, 0, 15, 0, 15, 30}},
                             SPlanCase{"cropped_inside", 20, 10, 30, 20, true, 70, 40, {10, 5, 0, 0, 30, 20}},
                             SPlanCase{"cropped_past_right", 60, 5, 40, 10, true, 70, 40, {50, 0, 0, 0, 20, 10}},
                             SPlanCase{"cropped_in_right_margin", 85, 5, 10, 10, true, 70, 40, {}},
                             SPlanCase{"cropped_picture_smaller", 10, 5, 70, 40, true, 30, 20, {0, 0, 0, 0, 30, 20}},
                             SPlanCase{"plain_negative_corner", -3, -4, 10, 10, false, 50, 50, {0, 0, 3, 4, 7, 6}},
                             SPlanCase{"plain_past_both_edges", 45, 48, 10, 10, false, 50, 50, {45, 48, 0, 0, 5, 2}},
                             SPlanCase{"plain_far_outside", INT32_MAX, INT32_MIN, 10, 10, false, 50, 50, {}},
                             SPlanCase{"plain_huge_negative", INT32_MIN, 0, INT32_MAX, 10, false, 50, 50, {}}),
                         testsupport::ByName());

// ---- The tool's picture-level writers

TEST(CGContainerTool, DiffMaskMarksEqualBlocksAndClearsWhatTheBaseFills) {
    cgpack::Image base = cgtest::Picture(40, 32, 3);
    cgpack::Image picture = base;
    picture.Pixel(20, 3)[0] ^= 0xFF;  // block (1, 0) differs; (0, 0), (0, 1), (1, 1) do not
    cgpack::Image diff;
    const auto mask = cgcontainer::DiffMask(picture, base, {}, &diff);
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 0, 1, 1}));
    EXPECT_EQ(cgtest::At(diff, 0, 0), 0u);
    EXPECT_EQ(cgtest::At(diff, 20, 3), cgtest::At(picture, 20, 3));
    EXPECT_EQ(cgtest::At(diff, 35, 0), cgtest::At(picture, 35, 0));  // beyond the last whole block

    // With a cropped base the pixels outside its margins stay in the difference image.
    const auto cropped = cgcontainer::DiffMask(picture, base, {4, 0, 0, 0}, &diff);
    EXPECT_EQ(cropped, mask);
    EXPECT_EQ(cgtest::At(diff, 3, 0), cgtest::At(picture, 3, 0));
    EXPECT_EQ(cgtest::At(diff, 4, 0), 0u);

    EXPECT_TRUE(cgcontainer::DiffMask(picture, cgtest::Picture(40, 16, 3), {}, nullptr).empty());
}

TEST(CGContainerTool, TransparentMarginsFindThePicture) {
    cgpack::Image picture(30, 20, true, true);
    EXPECT_EQ(cgcontainer::TransparentMargins(picture).right, 29);  // nothing visible: one pixel kept
    picture.Pixel(5, 3)[3] = 1;
    picture.Pixel(24, 11)[3] = 255;
    const cgcontainer::SMargins m = cgcontainer::TransparentMargins(picture);
    EXPECT_EQ(m.left, 5);
    EXPECT_EQ(m.top, 3);
    EXPECT_EQ(m.right, 5);
    EXPECT_EQ(m.bottom, 8);
}

}  // namespace
