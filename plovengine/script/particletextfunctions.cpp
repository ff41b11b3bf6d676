// Editing and timing: a particle effect, a model or a motion given new EX text (folder mode
// only), an emitter's path position, frame range, list switches and gizmo switches, and the
// cubic Bezier timing curve.
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/resource/extextreload.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

CResourceManager* Resources() {
    CApp* app = App();
    return app ? app->GetResourceManager() : nullptr;
}

// The emitter named by arguments 0-2, read only.
const CParticleEmitter* Emitter(const Args& args) {
    CInstance* instance = Instance(args);
    const CParticleEffect* effect = instance ? instance->GetParticleEffect().get() : nullptr;
    return effect ? effect->GetEmitter(Int(args, 2)) : nullptr;
}

// For writing: the effect's change counter is raised whenever the instance holds an effect, also
// when the index then finds no emitter.
CParticleEmitter* EmitterForEdit(const Args& args) {
    CInstance* instance = Instance(args);
    CParticleEffect* effect = instance ? instance->GetParticleEffect().get() : nullptr;
    return effect ? effect->GetEmitterForEdit(Int(args, 2)) : nullptr;
}

// Registers the text under the instance's name, then loads the effect from it. Without an effect
// nothing is registered; text that does not parse leaves registration and effect as they were.
void LoadParticleEffectText(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    CParticleEffect* effect = instance ? instance->GetParticleEffect().get() : nullptr;
    CResourceManager* resources = Resources();
    CArchiveEXInstaller* installer = resources ? resources->GetEXInstaller() : nullptr;
    IEXTreeReader* tree = effect && installer ? installer->InstallText(instance->GetName(), String(args, 2)) : nullptr;
    result.InitBool(tree && effect->Load(tree));
}

// At the instance's current motion frame, the frame its effect view runs at.
void GetEmitterPosition(CHLLValue& result, Args& args) {
    const CParticleEmitter* emitter = Emitter(args);
    CInstance* instance = Instance(args);
    if (!emitter) {
        result.InitBool(false);
        return;
    }
    const SEmitterPathValue p = emitter->EvaluatePosition(instance->MotionTime().frame);
    result.InitBool(WriteRefFloats(args, 3, {p[0], p[1], p[2]}));
}

void GetEmitterFrameRange(CHLLValue& result, Args& args) {
    const CParticleEmitter* emitter = Emitter(args);
    int32_t* first = ArgAt(args, 3).GetRefInt();
    int32_t* last = ArgAt(args, 4).GetRefInt();
    const bool ok = emitter && first && last;
    if (ok) {
        const std::array<int32_t, 2> range = emitter->GetActiveFrameRange();
        *first = range[0];
        *last = range[1];
    }
    result.InitBool(ok);
}

// A list index outside 0-10 changes nothing and is still true.
void SetEmitterListSwitch(CHLLValue& result, Args& args) {
    CParticleEmitter* emitter = EmitterForEdit(args);
    const int32_t list = Int(args, 3);
    if (emitter && list >= 0 && list < kListCount) emitter->listEnabled[static_cast<size_t>(list)] = Bool(args, 4);
    result.InitBool(emitter != nullptr);
}

template <bool CParticleEmitter::*Member>
void SetEmitterFlag(CHLLValue& result, Args& args) {
    CParticleEmitter* emitter = EmitterForEdit(args);
    if (emitter) emitter->*Member = Bool(args, 3);
    result.InitBool(emitter != nullptr);
}

void EvaluateCubicBezier(CHLLValue& result, Args& args) {
    result.InitFloat(CubicBezierEase(Float(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4)));
}

// Before the first layer has opened the resources there is no manager: false.
void ApplyModelEXText(CHLLValue& result, Args& args) {
    CResourceManager* resources = Resources();
    result.InitBool(resources && plovengine::ApplyModelEXText(*resources, String(args, 0), String(args, 1)));
}

void ApplyMotionEXText(CHLLValue& result, Args& args) {
    CResourceManager* resources = Resources();
    result.InitBool(resources &&
                    plovengine::ApplyMotionEXText(*resources, String(args, 0), String(args, 1), String(args, 2)));
}

constexpr SBodyRow kRows[] = {
    {kLoadParticleEffectText, LoadParticleEffectText},
    {kGetEmitterPosition, GetEmitterPosition},
    {kGetEmitterFrameRange, GetEmitterFrameRange},
    {kSetEmitterListSwitch, SetEmitterListSwitch},
    {kSetEmitterGizmo, SetEmitterFlag<&CParticleEmitter::showGizmo>},
    {kSetEmitterParticleGizmo, SetEmitterFlag<&CParticleEmitter::showParticleGizmo>},
    {kEvaluateCubicBezier, EvaluateCubicBezier},
    {kApplyModelEXText, ApplyModelEXText},
    {kApplyMotionEXText, ApplyMotionEXText},
};

}  // namespace

std::span<const SBodyRow> ParticleTextBodies() { return kRows; }

}  // namespace plovengine::script
