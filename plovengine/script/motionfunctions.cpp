// The motions of an instance: functions 49-66, 74, 75 and 79. Setters store their values
// unchecked (an end below its begin, a negative speed).
#include <string>

#include "foundation/common/sjis.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

void LoadInstanceMotion(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    const std::string motion = String(args, 2);
    // False covers a missing instance as well as a load the instance did not accept. The manager
    // comes from the layer named by the same arguments.
    result.InitBool(instance && instance->LoadMotion(motion, scene->GetResourceManager()));
}

void LoadNextMotion(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    const std::string motion = String(args, 2);
    result.InitBool(instance && instance->LoadNextMotion(motion, scene->GetResourceManager()));
}

// The model's folder + motion + ".mot", or its packed twin.
void ExistsInstanceMotion(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    CInstance* instance = Instance(args);
    const std::string motion = String(args, 2);
    CResourceManager* resources = scene ? scene->GetResourceManager() : nullptr;
    // The instance's name serves as the folder, so an empty name is refused before a path is built
    // from the motion alone. Name hero and motion walk ask for hero\walk.mot.
    result.InitBool(instance && resources && !instance->GetName().empty() &&
                    resources->FileExists(common::AddBackslash(instance->GetName()) + motion + ".mot"));
}

void GetMotionMode(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // While a play request waits for a particle effect this still gives the old mode, because
    // SetMotionMode then stores only the pending one. A missing instance reads as 0, the same as a
    // stored mode 0.
    result.InitInt(instance ? instance->MotionTime().mode : 0);
}

void GetMotionFrame(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    result.InitFloat(instance ? instance->MotionTime().frame : 0.0f);
}

// While a particle effect loads, a play request waits for it; stopping takes effect at once.
void SetMotionMode(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t mode = Int(args, 2);
    if (instance) {
        // Only modes 1 and 2 are held back. The running mode is not touched meanwhile, and a
        // second request replaces the first.
        if (instance->IsParticleLoading() && (mode == 1 || mode == 2)) {
            instance->SetPendingPlayMode(mode);
        } else {
            instance->MotionTime().mode = mode;
            // Clearing the pending mode keeps an older request from starting after a newer order.
            // Mode 1 during a load leaves 1 pending; mode 0 after it sets the mode to 0 and drops
            // the waiting 1.
            instance->SetPendingPlayMode(0);
        }
    }
    result.InitBool(instance != nullptr);
}

// Picks the current or the next motion at compile time, so one setter body serves both. It returns
// a reference, which means that the setters write straight into the instance.
template <bool Next>
SAnimationTime& Slot(CInstance& instance) {
    return Next ? instance.NextMotionTime() : instance.MotionTime();
}

// The table uses this for the next motion only. The current motion goes through SetMotionMode,
// which knows the waiting rule; here the mode is stored at once, even while a particle effect
// loads.
template <bool Next>
void SetSlotMode(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const int32_t mode = Int(args, 2);
    if (instance) Slot<Next>(*instance).mode = mode;
    result.InitBool(instance != nullptr);
}

template <bool Next>
void SetSlotFrame(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float frame = Float(args, 2);
    // Only the frame is stored. It is not brought into the slot's frame or loop range, and the
    // mode stays as it was.
    if (instance) Slot<Next>(*instance).frame = frame;
    result.InitBool(instance != nullptr);
}

template <bool Next>
void SetSlotFrameRange(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float begin = Float(args, 2);
    const float end = Float(args, 3);
    // Both ends are replaced together, but the current frame is not moved: a slot at frame 50 that
    // is given the range 0 to 30 still holds 50 after this call.
    if (instance) {
        Slot<Next>(*instance).startFrame = begin;
        Slot<Next>(*instance).endFrame = end;
    }
    result.InitBool(instance != nullptr);
}

template <bool Next>
void SetSlotLoopRange(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float begin = Float(args, 2);
    const float end = Float(args, 3);
    // The loop range is kept beside the frame range and not compared with it. With frames 0 to 30,
    // a loop of 10 to 40 is stored just so.
    if (instance) {
        Slot<Next>(*instance).loopStart = begin;
        Slot<Next>(*instance).loopEnd = end;
    }
    result.InitBool(instance != nullptr);
}

void SetMotionBlendRate(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float rate = Float(args, 2);
    // Hands over the rate alone; whether the motions are blended is switched separately through
    // SetMotionBlend.
    if (instance) instance->SetBlendRate(rate);
    result.InitBool(instance != nullptr);
}

void SetMotionBlend(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const bool on = Bool(args, 2);
    if (instance) instance->SetBlendMotions(on);
    result.InitBool(instance != nullptr);
}

void GetMotionBlend(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // False for blending switched off and for a missing instance alike.
    result.InitBool(instance && instance->GetBlendMotions());
}

void SwapNextMotion(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // True says only that the instance exists; whether a next motion had been loaded is not tested
    // here.
    if (instance) instance->SwapMotions();
    result.InitBool(instance != nullptr);
}

void ClearNextMotion(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->ResetNextMotionSlot();
    result.InitBool(instance != nullptr);
}

void GetMotionSpeed(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // In frames per second, the value SetMotionSpeed sets. A missing instance gives 0, which a
    // script can't tell from a speed set to 0.
    result.InitFloat(instance ? instance->GetFramesPerSecond() : 0.0f);
}

void SetMotionSpeed(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const float fps = Float(args, 2);
    if (instance) instance->SetFramesPerSecond(fps);
    result.InitBool(instance != nullptr);
}

void GetMotionBoneIndex(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    const std::string bone = String(args, 2);
    // A missing instance gives -1 because 0 could be the index of a bone; FailsWithMinusOne keeps
    // to the same value.
    result.InitInt(instance ? instance->GetMotionBoneIndex(bone) : -1);
}

// Frame, frame range and loop range appear twice, with false for the current motion and true for
// the next. Exchanging the flag would compile and silently change the wrong slot.
constexpr SBodyRow kRows[] = {
    {kLoadInstanceMotion, &LoadInstanceMotion},
    {kExistsInstanceMotion, &ExistsInstanceMotion},
    {kGetMotionMode, &GetMotionMode},
    {kGetMotionFrame, &GetMotionFrame},
    {kSetMotionMode, &SetMotionMode},
    {kSetMotionFrame, &SetSlotFrame<false>},
    {kSetMotionFrameRange, &SetSlotFrameRange<false>},
    {kSetMotionLoopRange, &SetSlotLoopRange<false>},
    {kLoadNextMotion, &LoadNextMotion},
    {kSetNextMotionMode, &SetSlotMode<true>},
    {kSetNextMotionFrame, &SetSlotFrame<true>},
    {kSetNextMotionFrameRange, &SetSlotFrameRange<true>},
    {kSetNextMotionLoopRange, &SetSlotLoopRange<true>},
    {kSetMotionBlendRate, &SetMotionBlendRate},
    {kSetMotionBlend, &SetMotionBlend},
    {kGetMotionBlend, &GetMotionBlend},
    {kSwapNextMotion, &SwapNextMotion},
    {kClearNextMotion, &ClearNextMotion},
    {kGetMotionSpeed, &GetMotionSpeed},
    {kSetMotionSpeed, &SetMotionSpeed},
    {kGetMotionBoneIndex, &GetMotionBoneIndex},
};

}  // namespace

std::span<const SBodyRow> MotionBodies() { return kRows; }

}  // namespace plovengine::script
