/*
 * Routes numbered script calls to the sprite engine and writes each answer into the caller's
 * result value. HLLDispatch checks the number, the argument count and the engine once, so the
 * cases can read their arguments directly. Simple on/off settings have no case of their own and go
 * through Switch.
 */
#include "graphengine/quabbit/script/quabbitlib.h"

#include "graphengine/quabbit/spriteengine.h"

namespace quabbit {

namespace {

// Arguments each function reads; the machine pops what the script declares, which may be fewer.
constexpr size_t kArgCounts[19] = {0, 0, 1, 1, 0, 2, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};

// Halving the number maps a setter and its getter to one case: setters are even, and the getter is
// the next odd number. Numbers outside the four pairs give null.
uint8_t* Switch(CSpriteEngine& e, uint32_t function) {
    CFrameSkipper& s = e.m_frameSkipper;
    switch (function / 2) {
    case kSetSleepWhenInactive / 2: return &s.m_sleepWhenInactive;
    case kSetSkipRequest / 2: return &s.m_skipRequest;
    case kSetSkipAllowed / 2: return &s.m_skipAllowed;
    case kSetSkipHold / 2: return &s.m_skipHold;
    default: return nullptr;
    }
}

}  // namespace

vormelvm::CHLLValue* HLLDispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    CSpriteEngine* e = GetSpriteEngine();
    // The range test must come first, since the number then indexes kArgCounts. Extra arguments
    // are accepted.
    if (function >= std::size(kArgCounts) || args.size() < kArgCounts[function] || !e) {
        result->InitInvalid();
        return result;
    }
    switch (function) {
    case kUpdateFrame: result->InitInt(UpdateFrame() ? 1 : 0); break;
    case kGetFPS: result->InitFloat(e->m_fps.m_fps); break;
    case kBeginTransition: result->InitBool(BeginTransition(args[0].ToInt())); break;
    case kDrawTransitionFrame: result->InitBool(DrawTransitionFrame(args[0].ToFloat())); break;
    case kEndTransition: result->InitBool(EndTransition()); break;
    case kSetViewOffset:
        e->m_viewOffset = {args[0].ToInt(), args[1].ToInt()};
        result->InitVoid();
        break;
    case kSetSnapshotMode: result->InitBool(SetSnapshotMode(args[0].ToBool())); break;
    case kGetSnapshotMode: result->InitBool(e->m_snapshotMode != 0); break;
    case kSetFrameWait:
        SetFrameWait(args[0].ToBool());
        result->InitVoid();
        break;
    case kGetFrameWait: result->InitBool(e->m_frameSkipper.m_frameWait != 0); break;
    case kReturnZero: result->InitInt(0); break;
    // Switch's pointer is used unchecked, so a new function needs its own case above or a pair in
    // Switch.
    default:
        if (function % 2 == 0) {
            *Switch(*e, function) = args[0].ToBool() ? 1 : 0;
            result->InitVoid();
        } else {
            result->InitBool(*Switch(*e, function) != 0);
        }
        break;
    }
    return result;
}

}  // namespace quabbit
