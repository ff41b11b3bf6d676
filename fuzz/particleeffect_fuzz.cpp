// Particle effects from hostile EX text: the text is read as an effect's tree, the effect loads
// (or refuses) its emitters, and a view is built and run over a few frames, backward included,
// camera emitters moving a camera.
// Loads that would make too many particles for a fuzzing run are skipped after the count check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzconsole.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/resource/plovexreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Console().clear();
    plovengine::CPlovEXReader reader;
    if (!reader.AddFromText("fx", std::string(reinterpret_cast<const char*>(data), size))) return 0;
    plovengine::CParticleEffect effect("fx");
    const bool loaded = effect.Load(reader.GetTree("fx"));
    const std::array<int32_t, 2> range = effect.GetActiveFrameRange();
    fuzzsupport::Check(!loaded || effect.GetEmitterCount() == 0 || range[0] <= range[1] ||
                       effect.GetEmitter(0) != nullptr);
    for (int32_t i = 0; i < effect.GetEmitterCount(); ++i) (void)effect.IsEmitterShown(i);
    const int64_t particles = plovengine::CountEffectParticles(effect, plovengine::kMaxParticlesPerView);
    if (particles < 0 || particles > 20000) {
        plovengine::CParticleEffectView refused;
        fuzzsupport::Check(!refused.Load(effect, nullptr) || particles <= plovengine::kMaxParticlesPerView);
        return 0;
    }
    plovengine::CParticleEffectView view;
    if (!view.Load(effect, nullptr) || !view.PrepareDevice(nullptr)) return 0;
    plovengine::SParticleHost host;
    plovengine::SParticleCamera camera;
    host.angles[0] = 30.0f;
    for (float frame : {0.0f, 7.5f, 30.0f, 3.0f, -5.0f, 1.0e9f}) {
        // A camera emitter's pose: the camera stays put unless one leads it.
        plovengine::SCameraPose pose;
        bool moved = false;
        fuzzsupport::Check(view.CameraBuild(frame, &effect, host, pose, moved));
        fuzzsupport::Check(moved || (pose.position.x == 0.0f && pose.rotation.w == 1.0f));
        fuzzsupport::Check(view.EarlyBuild(frame, &effect, host));
        view.Build(frame, true, &effect, host, camera, nullptr);
    }
    return 0;
}
