// Vertex fetch on the software device: each format reads as four floats, and the planned fetch
// (one bounds check per vertex) gives exactly the bytes of the fetch that checks input by input,
// for vertices inside, across and past the end of the buffer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softimpl.h"

namespace {

using graphdevice::soft::CInputLayout;
using graphdevice::soft::kMaxInputs;
using graphdevice::soft::VertexFetch;
using graphdevice::soft::VertexIn;

// Every input holds a NaN before the fetch: what the fetch does not write shows.
void Stale(VertexIn& vin) {
    for (auto& attr : vin.attr)
        for (float& f : attr) f = std::numeric_limits<float>::quiet_NaN();
}

struct FormatCase {
    DXGI_FORMAT format;
    std::vector<uint8_t> bytes;
    float expected[4];
};

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(VertexFetch, EveryVertexFormatReadsAsFourFloats) {
    const int32_t minus5 = -5;
    const uint32_t big = 3000000000u;
    std::vector<uint8_t> sint(4), uint(4);
    std::memcpy(sint.data(), &minus5, 4);
    std::memcpy(uint.data(), &big, 4);
    const FormatCase cases[] = {
        {DXGI_FORMAT_R32G32B32A32_FLOAT, FloatBytes({1.5f, -2.0f, 3.0f, 4.0f}), {1.5f, -2.0f, 3.0f, 4.0f}},
        {DXGI_FORMAT_R32G32B32_FLOAT, FloatBytes({1.5f, -2.0f, 3.0f}), {1.5f, -2.0f, 3.0f, 1.0f}},
        {DXGI_FORMAT_R32G32_FLOAT, FloatBytes({1.5f, -2.0f}), {1.5f, -2.0f, 0.0f, 1.0f}},
        {DXGI_FORMAT_R32_FLOAT, FloatBytes({-0.25f}), {-0.25f, 0.0f, 0.0f, 1.0f}},
        {DXGI_FORMAT_R8G8B8A8_UNORM, {0, 51, 255, 128}, {0.0f, 0.2f, 1.0f, 128.0f / 255.0f}},
        {DXGI_FORMAT_R8G8B8A8_UINT, {0, 7, 255, 1}, {0.0f, 7.0f, 255.0f, 1.0f}},
        {DXGI_FORMAT_R32_SINT, sint, {-5.0f, 0.0f, 0.0f, 1.0f}},
        {DXGI_FORMAT_R32_UINT, uint, {3000000000.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        CInputLayout layout;
        layout.m_inputs[0] = {3, c.format};  // at an odd offset
        std::vector<uint8_t> buffer(3 + c.bytes.size());
        std::memcpy(buffer.data() + 3, c.bytes.data(), c.bytes.size());
        VertexFetch fetch;
        fetch.Plan(layout, 1, 1u);
        VertexIn vin;
        Stale(vin);
        fetch.Fetch(buffer.data(), buffer.size(), 0, vin);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(c.expected[k], vin.attr[0][k]) << k;
        // One byte short: the input reads zeros.
        Stale(vin);
        fetch.Fetch(buffer.data(), buffer.size() - 1, 0, vin);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(0.0f, vin.attr[0][k]) << k;
    }
}

struct LayoutCase {
    const char* name;
    std::vector<std::pair<uint32_t, DXGI_FORMAT>> inputs;  // offset and format of input i
    uint32_t stride, offset;
    uint32_t inputMask;  // the inputs a program reads
    size_t bufferBytes;
    std::vector<uint32_t> indices;
    bool pastEnd = false;  // every vertex lies past the buffer's end
};

TEST(VertexFetch, APlannedFetchGivesTheBytesOfTheInputByInputFetch) {
    constexpr DXGI_FORMAT F4 = DXGI_FORMAT_R32G32B32A32_FLOAT, F3 = DXGI_FORMAT_R32G32B32_FLOAT,
                          F2 = DXGI_FORMAT_R32G32_FLOAT, F1 = DXGI_FORMAT_R32_FLOAT, UN = DXGI_FORMAT_R8G8B8A8_UNORM,
                          UI = DXGI_FORMAT_R8G8B8A8_UINT, SI = DXGI_FORMAT_R32_SINT, U1 = DXGI_FORMAT_R32_UINT;
    const std::vector<std::pair<uint32_t, DXGI_FORMAT>> mesh = {{0, F3},  {12, F3}, {24, F3}, {36, UN}, {40, UN},
                                                                {44, F2}, {52, F2}, {60, F2}, {68, UI}, {72, F4}};
    const uint32_t all = (1u << kMaxInputs) - 1;
    const LayoutCase cases[] = {
        // The model mesh's vertex; the last vertex cut at each of its inputs.
        {"mesh", mesh, 88, 0, all, 88 * 4 - 10, {0, 1, 2, 3, 4, 100}},
        {"mesh, the model program's inputs", mesh, 88, 0, 0x06B, 88 * 3 - 40, {0, 1, 2, 3}},
        {"mesh, the caster's inputs", mesh, 88, 0, 0x021, 88 * 3 - 40, {0, 1, 2, 3}},
        {"mesh at a buffer offset", mesh, 88, 13, all, 88 * 3, {0, 1, 2, 3}},
        // Every format, at odd offsets, out of order and overlapping, with an odd stride.
        {"odd",
         {{1, F4}, {17, F3}, {3, F2}, {29, F1}, {33, UN}, {0, UI}, {37, SI}, {40, U1}, {2, F2}, {41, UN}},
         45,
         7,
         all,
         45 * 5 + 20,
         {0, 1, 2, 3, 4, 5, 6}},
        // A stride shorter than the vertex: vertices share bytes.
        {"overlapping vertices", {{0, F4}, {16, F4}}, 5, 0, 0x3, 64, {0, 1, 5, 6, 7, 8, 9}},
        // A stride of 0: every vertex reads the same bytes.
        {"no stride", {{0, F3}, {12, UN}}, 0, 4, 0x3, 20, {0, 1, 7}},
        {"empty buffer", mesh, 88, 0, all, 0, {0, 1}},
        // Offsets far out: the sums must not wrap around into the buffer.
        {"far", {{0xFFFFFFF0u, F4}, {0, F4}}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x3, 64, {0, 1, 0xFFFFFFFFu}, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInputLayout layout;
        for (size_t i = 0; i < c.inputs.size(); ++i) layout.m_inputs[i] = {c.inputs[i].first, c.inputs[i].second};
        std::vector<uint8_t> buffer(c.bufferBytes);
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 37 + 11);
        VertexFetch fetch;
        fetch.Plan(layout, static_cast<int32_t>(c.inputs.size()), c.inputMask);
        for (uint32_t index : c.indices) {
            SCOPED_TRACE(index);
            const uint64_t at = uint64_t{c.offset} + uint64_t{index} * c.stride;
            VertexIn planned, each;
            Stale(planned);
            Stale(each);
            fetch.Fetch(buffer.data(), buffer.size(), at, planned);
            fetch.FetchEach(buffer.data(), buffer.size(), at, each);
            for (size_t i = 0; i < c.inputs.size(); ++i) {
                SCOPED_TRACE(i);
                // Unread inputs are left alone (the NaNs); read ones match bit for bit.
                if (!(c.inputMask >> i & 1u)) {
                    EXPECT_TRUE(std::isnan(planned.attr[i][0]));
                    continue;
                }
                EXPECT_EQ(0, std::memcmp(planned.attr[i], each.attr[i], sizeof(planned.attr[i])));
                if (c.pastEnd) {
                    for (float f : planned.attr[i]) EXPECT_EQ(0.0f, f);
                }
            }
        }
    }
}

}  // namespace
