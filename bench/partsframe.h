// The parts' per-frame work, shared by the parts-frame benchmark and the flat benchmark's
// yardstick: parents × children CG parts, each part's draw state made from its parent's (one part
// in four turned), applied to its CG sprite and queued for the frame; nothing is rendered. The
// caller makes the headless sprite engine first.
#pragma once

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/llparts.h"

namespace benchsupport {

inline void RunPartsFrame(benchmark::State& state, int32_t parents, int32_t children, int32_t width, int32_t height) {
    const bool hadFactory = surfacefactory::GetSurfaceFactory().IsValid();
    if (!hadFactory) surfacefactory::CreateSurfaceFactory();
    partsengine::CreateDefaultProjection(width, height);
    std::vector<common::CInterfacePtr<partsengine::CLLParts>> parts;
    for (int32_t i = 0; i < parents * children; ++i) {
        common::CInterfacePtr<partsengine::CLLParts> p(
            new partsengine::CLLParts(i, nullptr, nullptr, nullptr, nullptr));
        auto sprite = p->EnsureSpriteKindAndGet(partsengine::kKindCG, partsengine::kStateNormal);
        static_cast<partsengine::CCGSprite*>(sprite.Get())->Bridge().CreateSurface(32, 32, 200, 100, 50, 255);
        parts.push_back(p);
    }
    partsengine::SPartsDrawProperties parentProps, childProps, turnedProps;
    parentProps.alpha = 220;
    turnedProps.angleZ = 30.0f;
    turnedProps.originMode = 5;
    for (auto _ : state) {
        quabbit::ClearFrameList();
        const partsengine::CDrawState root;
        for (int32_t g = 0; g < parents; ++g) {
            partsengine::CDrawState parent = root;
            parent.ApplyComponentProperties(static_cast<float>(40 + g * 48), 100.0f, 1.0f, parentProps);
            for (int32_t c = 0; c < children; ++c) {
                partsengine::CDrawState s = parent;
                s.ApplyComponentProperties(0.0f, static_cast<float>(c * 28), 1.0f,
                                           c % 4 == 0 ? turnedProps : childProps);
                auto& part = parts[static_cast<size_t>(g * children + c)];
                part->Draw(nullptr, s, 0, 0);
                part->UpdateStates();
            }
        }
        benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    state.counters["queued"] =
        static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    parts.clear();
    partsengine::ReleaseDefaultProjection();
    if (!hadFactory) surfacefactory::ReleaseSurfaceFactory();
}

}  // namespace benchsupport
