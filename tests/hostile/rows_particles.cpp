// Particle effects: an effect's EX text read as the 3-D engine reads an effect's tree.
#include <string>

#include "foundation/common/codepage.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/plovexreader.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// An effect of `emitters` emitters, each a sub-tree of one key (a life span) under its id.
Bytes Emitters(int32_t emitters) {
    std::string text = common::Cp932("エミッタリスト\n");
    const std::string key = common::Cp932("*\t*\t寿命 = [50, 10]\n");
    for (int32_t i = 1; i <= emitters; ++i) text += "*\t\"" + std::to_string(i) + "\"\n" + key;
    return Bytes(text.begin(), text.end());
}

Outcome LoadEffect(const Bytes& file, const std::string&) {
    plovengine::CPlovEXReader reader;
    if (!reader.AddFromText("fx", std::string(file.begin(), file.end()))) return Outcome::kRefused;
    plovengine::CParticleEffect effect("fx");
    return effect.Load(reader.GetTree("fx")) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"particle-effect/emitters-past-the-bound",
                 [] { return Emitters(plovengine::CParticleEffect::kMaxEmitters + 1); }, LoadEffect,
                 Row::Expect::kRefused},
             Row{"particle-effect/emitters-at-the-bound",
                 [] { return Emitters(plovengine::CParticleEffect::kMaxEmitters); }, LoadEffect, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
