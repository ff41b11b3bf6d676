#include "graphengine/quabbit/script/quabbitlib.h"

#include "graphengine/quabbit/spriteengine.h"

namespace quabbit {

namespace {

// Arguments each function reads; the machine pops what the script declares, which may be fewer.
constexpr size_t kArgCounts[19] = {0, 0, 1, 1, 0, 2, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};

uint8_t* Switch(CSpriteEngine& e, uint32_t function) {
    CFrameSkipper& s = e.m_frameSkipper;
    switch (function / 2) {
    case 5: return &s.m_sleepWhenInactive;
    case 6: return &s.m_skipRequest;
    case 7: return &s.m_skipAllowed;
    case 8: return &s.m_skipHold;
    default: return nullptr;
    }
}

}  // namespace

vormelvm::CHLLValue* HLLDispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    CSpriteEngine* e = GetSpriteEngine();
    if (function >= std::size(kArgCounts) || args.size() < kArgCounts[function] || !e) {
        result->InitInvalid();
        return result;
    }
    switch (function) {
    case 0: result->InitInt(UpdateFrame() ? 1 : 0); break;
    case 1: result->InitFloat(e->m_fps.m_fps); break;
    case 2: result->InitBool(BeginTransition(args[0].ToInt())); break;
    case 3: result->InitBool(DrawTransitionFrame(args[0].ToFloat())); break;
    case 4: result->InitBool(EndTransition()); break;
    case 5:
        e->m_viewOffset = {args[0].ToInt(), args[1].ToInt()};
        result->InitVoid();
        break;
    case 6: result->InitBool(SetSnapshotMode(args[0].ToBool())); break;
    case 7: result->InitBool(e->m_snapshotMode != 0); break;
    case 8:
        SetFrameWait(args[0].ToBool());
        result->InitVoid();
        break;
    case 9: result->InitBool(e->m_frameSkipper.m_frameWait != 0); break;
    case 18: result->InitInt(0); break;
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
