// The parts' per-frame work for 500 low-level parts on one core: each part's draw state made from
// its parent's (25 parents of 20 parts, one part in four turned), applied to its CG sprite (the
// bridge's quads projected into the engine sprite) and queued for the frame; nothing is rendered.
// glm doing the same matrix chains and quad projections is the yardstick.
// Target: 0.5 ms or less.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "bench/partsframe.h"
#include "cg/graph/surface.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/llparts.h"

#ifdef TAMSEL_HAVE_GLM
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kParents = 25, kChildren = 20;

void BM_PartsFrame500(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    benchsupport::RunPartsFrame(state, kParents, kChildren, kWidth, kHeight);
}
BENCHMARK(BM_PartsFrame500)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_GLM
// The same chains with glm: parent and child placement matrices, the product, four corners
// through the product and the perspective projection, per part.
void BM_GlmPartsFrame500(benchmark::State& state) {
    const float t = std::tan(15.0f * 3.14159265f / 180.0f);
    glm::mat4 projection(0.0f);
    projection[0][0] = 1.0f / t;
    projection[1][1] = static_cast<float>(kWidth) / (static_cast<float>(kHeight) * t);
    projection[2][2] = 1.5f;
    projection[2][3] = 1.0f;
    projection[3][2] = -15.0f;
    const float k = 20.0f * t / (kWidth * 0.5f);
    std::vector<glm::vec4> out(static_cast<size_t>(kParents * kChildren) * 4);
    for (auto _ : state) {
        size_t n = 0;
        for (int32_t g = 0; g < kParents; ++g) {
            const glm::mat4 parent = glm::translate(glm::mat4(1.0f), glm::vec3((40 + g * 48) * k, -100.0f * k, 0.0f));
            for (int32_t c = 0; c < kChildren; ++c) {
                glm::mat4 child = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -c * 28 * k, 0.0f));
                if (c % 4 == 0) child = glm::rotate(child, glm::radians(-30.0f), glm::vec3(0.0f, 0.0f, 1.0f));
                const glm::mat4 world = glm::translate(parent * child, glm::vec3(-640.0f * k, 360.0f * k, 20.0f));
                const glm::mat4 mvp = projection * world;
                for (int32_t i = 0; i < 4; ++i) {
                    const glm::vec4 corner((i & 1) * 32 * k, -(i >> 1) * 32 * k, 0.0f, 1.0f);
                    out[n++] = mvp * corner;
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmPartsFrame500)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
