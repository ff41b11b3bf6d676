/*
 * Turns a numbered script call into a call on the sound engine and writes the answer into the
 * caller's result object. The first switch serves channels, sets, sound files and a few
 * engine-wide functions, and its cases return directly. Numbers it does not know fall through to a
 * second part, which checks the volume group once for its cases and then reads or writes that
 * group's settings. Getters there answer through a reference argument and use the result for
 * success or failure.
 */
#include "sound/script/fennosoundlib.h"

#include <string>

#include "sound/engine/soundengine.h"

namespace fenno {
namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

}  // namespace

CHLLValue* DispatchFennoSoundEngine(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    // An unknown function number gets an invalid result, which the caller can tell apart from a
    // known function that answers false.
    if (function >= kFunctionCount) {
        result->InitInvalid();
        return result;
    }
    // A missing argument is null here, so the converters below turn it into 0, false, 0.0 or an
    // empty string instead of reading past the vector.
    auto arg = [&](size_t i) -> const CHLLArg* { return i < args.size() ? &args[i] : nullptr; };
    auto toInt = [&](size_t i) { return arg(i) ? arg(i)->ToInt() : 0; };
    auto toBool = [&](size_t i) { return arg(i) ? arg(i)->ToBool() : false; };
    auto toFloat = [&](size_t i) { return arg(i) ? arg(i)->ToFloat() : 0.0f; };
    auto toString = [&](size_t i) { return arg(i) ? arg(i)->ToString() : std::string(); };

    CFennoSoundEngine* engine = GetSoundEngine();
    // Stays null without an engine, so the cases test it first and answer false or 0.
    CSoundChannelManager* m = engine ? engine->GetChannelManager() : nullptr;
    // Read before the function is known. It serves as channel handle, set number or volume group;
    // cases whose first argument is a bool or a string convert it again themselves.
    const int32_t handle = toInt(0);

    switch (function) {
    case kSetPlayInBackground:
        if (engine) engine->SetPlayInBackground(toBool(0));
        result->InitVoid();
        return result;
    case kFindFreeSetNumber: result->InitInt(m ? m->Sets().FindFreeNumber(toInt(0), toInt(1)) : 0); return result;
    case kSetExists: result->InitBool(m && m->Sets().HasSet(handle)); return result;
    case kConfigureSet: result->InitBool(m && m->Sets().ConfigureSet(handle, toInt(1), toBool(2))); return result;
    case kPlayByNameInSet: result->InitBool(m && m->PlayByNameInSet(handle, toString(1), toString(2))); return result;
    case kReleaseSet: result->InitBool(m && m->Sets().ReleaseSet(handle)); return result;
    case kIsSetPlaying: result->InitBool(m && m->Sets().IsSetPlaying(handle)); return result;
    case kFindFreeHandle: result->InitInt(m ? m->Table().FindFreeNumber(toInt(0), toInt(1)) : 0); return result;
    case kHasChannel: result->InitBool(m && m->HasChannel(handle)); return result;
    case kLoadChannel:
        result->InitBool(m && m->LoadChannel(handle, toString(1), toString(2), toBool(3)));
        return result;
    case kReleaseChannel: result->InitBool(m && m->Table().ReleaseChannel(handle)); return result;
    case kPlay: result->InitBool(m && m->Play(handle)); return result;
    case kStop: result->InitBool(m && m->Stop(handle)); return result;
    case kIsPlaying: result->InitBool(m && m->IsPlaying(handle)); return result;
    // Setting goes through the engine, while the getter below asks the channel manager.
    case kSetLoopCount: result->InitBool(engine && engine->SetLoopCount(handle, toInt(1))); return result;
    case kGetLoopCount: result->InitInt(m ? m->GetLoopCount(handle) : 0); return result;
    case kPause: result->InitBool(m && m->Pause(handle)); return result;
    case kResume: result->InitBool(m && m->Resume(handle)); return result;
    case kIsPaused: result->InitBool(m && m->IsPaused(handle)); return result;
    case kFade: result->InitBool(m && m->Fade(handle, toInt(1), toFloat(2), toBool(3), toInt(4))); return result;
    case kStopFade: result->InitBool(m && m->StopFade(handle)); return result;
    case kIsFading: result->InitBool(m && m->IsFading(handle)); return result;
    case kSeek: result->InitBool(m && m->Seek(handle, toInt(1))); return result;
    case kGetPosition: result->InitInt(m ? m->GetPosition(handle) : 0); return result;
    case kGetLength: result->InitInt(m ? m->GetLength(handle) : 0); return result;
    case kGetGroup: result->InitInt(m ? m->GetGroup(handle) : 0); return result;
    case kSoundExists: result->InitBool(m && m->Files().SoundExists(toString(0))); return result;
    case kGetSoundLength: result->InitInt(m ? m->Files().GetSoundLength(toString(0)) : 0); return result;
    case kGetSoundGroup: {
        int32_t group = 0;
        if (m) {
            group = m->Files().GetSoundGroup(toString(0));
            // -1 from the file lookup is replaced by the default group of a whole channel. Without
            // a manager the answer stays 0.
            if (group == -1) group = CSoundChannel::DefaultGroup(kChannelWhole);
        }
        result->InitInt(group);
        return result;
    }
    case kGetGroupVolume: {
        CVolumeChanger* changer = engine ? engine->GetVolumeChanger() : nullptr;
        float v = 1.0f;
        // The product up the group tree, with mutes applied but without internal levels: root at
        // 80 and group 1 at 50 give 0.4. Without a changer the answer is 1.
        if (changer) v = changer->IsAudible() ? changer->GetGroupVolume().GetVolume(handle) : 0.0f;
        result->InitFloat(v);
        return result;
    }
    case kMulDiv1000: {
        // Multiplied in 64 bits because the product may exceed an int: 100000 * 50000 / 1000 gives
        // 5000000. The division truncates toward zero.
        const int64_t product = static_cast<int64_t>(toInt(0)) * static_cast<int64_t>(toInt(1));
        // A quotient past 32 bits keeps its low 32 bits: 3000000 * 1000000 / 1000 is 3000000000
        // and comes out as -1294967296.
        result->InitInt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product / 1000))));
        return result;
    }
    case kGetGroupCount: result->InitInt(engine ? engine->GetVolumeManager()->GetGroupCount() : 0); return result;
    default: break;
    }

    // 32..38: groups of the volume manager, 0 <= group < the group count.
    IVolumeValancer* volumes = engine ? engine->GetVolumeManager() : nullptr;
    const int32_t group = handle;
    // Getters and setters alike stop here with false, so a reference argument keeps its old value.
    if (!volumes || group < 0 || group >= volumes->GetGroupCount()) {
        result->InitBool(false);
        return result;
    }
    // A reference for the getters; the setters read the same argument by value through the
    // converters.
    const CHLLArg* out = arg(1);
    bool ok = true;
    switch (function) {
    case kGetGroupName:
        if (IString* s = out ? out->GetRefString() : nullptr) {
            const char* name = volumes->GetGroupName(group);
            s->SetString(name ? name : "");
        } else {
            ok = false;
        }
        break;
    case kGetVolume:
    case kGetDefaultVolume:
        if (int32_t* v = out ? out->GetRefInt() : nullptr)
            *v = function == kGetVolume ? volumes->GetVolume(group) : volumes->GetDefaultVolume(group);
        else
            ok = false;
        break;
    case kGetMute:
        // The script's bool is written through an int pointer, hence the explicit 1 or 0.
        if (int32_t* v = out ? out->GetRefBool() : nullptr)
            *v = volumes->GetMute(group) ? 1 : 0;
        else
            ok = false;
        break;
    // The temporary string lives until the call ends, which is enough because CSoundVolumeManager
    // copies the name.
    case kSetGroupName: volumes->SetGroupName(group, toString(1).c_str()); break;
    // A volume outside the range still answers true: 150 is stored as 100.
    case kSetVolume: volumes->SetVolume(group, toInt(1)); break;
    case kSetMute: volumes->SetMute(group, toBool(1)); break;
    default: ok = false; break;
    }
    result->InitBool(ok);
    return result;
}

}  // namespace fenno
