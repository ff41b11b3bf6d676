// Construction runs on the text fixture: a worker of the test's own, step records made in one
// line each, the pixels of a built surface, and the step traces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "partsengine/construction/constructionprocess.h"
#include "partsengine/construction/constructionworker.h"
#include "tests/partsengine/rastertestutil.h"
#include "tests/partsengine/textfixture.h"

namespace partstest {

using Rgba = std::array<int, 4>;

inline partsengine::CConstructionProcess Step(int32_t command) {
    partsengine::CConstructionProcess s;
    s.command = command;
    return s;
}
inline partsengine::CConstructionProcess Create(int32_t w, int32_t h, bool alpha = true) {
    auto s = Step(alpha ? partsengine::kStepCreateSurface : partsengine::kStepCreatePixelOnlySurface);
    s.w = w;
    s.h = h;
    return s;
}
inline partsengine::CConstructionProcess Fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                              int32_t b, bool whole = false) {
    partsengine::CConstructionProcess s;
    s.SetFill(x, y, w, h, r, g, b, whole);
    return s;
}

inline Rgba At(ISurface* s, int32_t x, int32_t y) {
    const auto p = rastertest::PixelAt(s, x, y);
    return {p.r, p.g, p.b, p.a};
}
// Every pixel's four bytes, row by row; nothing for no surface.
inline std::vector<uint8_t> Pixels(ISurface* s) { return s ? rastertest::BytesOf(s) : std::vector<uint8_t>(); }

class ConstructionFixture : public TextFixture {
protected:
    void TearDown() override {
        m_worker.reset();
        TextFixture::TearDown();
    }

    struct SRun {
        common::CInterfacePtr<ISurface> surface;
        bool failed = false;
    };
    SRun Run(const std::vector<partsengine::CConstructionProcess>& steps) {
        partsengine::CConstructionProcessList list;
        list.steps = steps;
        SRun run;
        run.surface = m_worker->Construct(list, run.failed);
        return run;
    }
    // The step traces (the ones that start "【構築手順】").
    std::vector<std::string> StepTraces() {
        std::vector<std::string> out;
        const std::string mark = common::Cp932("【構築手順】");
        for (const auto& line : Traces())
            if (line.rfind(mark, 0) == 0) out.push_back(line);
        return out;
    }

    std::unique_ptr<partsengine::CConstructionWorker> m_worker = std::make_unique<partsengine::CConstructionWorker>();
};

}  // namespace partstest
