;; Parts motions through the PartsEngine library, read from the game's EX data at the start:
;; a blended frame, the last frame held, values limited, a motion that starts past frame 0, and
;; the calls that change nothing. Each line traced is "call = result"; motion.golden holds the
;; expected output.
.include "../../../../tools/okbasm/include/macros.s"
.main main

.include "../../../../tools/okbasm/include/system.s"
.include "../../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- fade: frames 0-2, alpha 255, 255, 0"
    TraceLine
    NewString "GetMotionBeginFrame(fade) = "
    NewString "fade"
    CallHll PartsEngine, GetMotionBeginFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetMotionEndFrame(fade) = "
    NewString "fade"
    CallHll PartsEngine, GetMotionEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    ; ApplyPartsMotion(10, "fade", 50, 30)
    Push 10
    NewString "fade"
    Push 50
    Push 30
    CallHll PartsEngine, ApplyPartsMotion, 0
    NewString "GetPartsX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    ; ApplyPartsMotion(10, "fade", 0, 30)
    Push 10
    NewString "fade"
    Push 0
    Push 30
    CallHll PartsEngine, ApplyPartsMotion, 0
    NewString "GetPartsAddColorR(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    TraceLine
    ; ApplyPartsMotion(10, "fade", 100000, 30)
    Push 10
    NewString "fade"
    Push 100000
    Push 30
    CallHll PartsEngine, ApplyPartsMotion, 0
    NewString "GetPartsX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- late: frames 5-7, alpha 300 on the first"
    TraceLine
    NewString "GetMotionBeginFrame(late) = "
    NewString "late"
    CallHll PartsEngine, GetMotionBeginFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetMotionEndFrame(late) = "
    NewString "late"
    CallHll PartsEngine, GetMotionEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    ; ApplyPartsMotion(11, "late", 0, 30)
    Push 11
    NewString "late"
    Push 0
    Push 30
    CallHll PartsEngine, ApplyPartsMotion, 0
    NewString "GetPartsY(11) = "
    Push 11
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(11) = "
    Push 11
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScaleX(11) = "
    Push 11
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsOriginMode(11) = "
    Push 11
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- no rate and unknown names leave the part as it was"
    TraceLine
    ; SetPartsPos(11, 4.0, 4.0)
    Push 11
    Push f:4.0
    Push f:4.0
    CallHll PartsEngine, SetPartsPos, 0
    ; ApplyPartsMotion(11, "late", 0, 0)
    Push 11
    NewString "late"
    Push 0
    Push 0
    CallHll PartsEngine, ApplyPartsMotion, 0
    ; ApplyPartsMotion(11, "none", 0, 30)
    Push 11
    NewString "none"
    Push 0
    Push 30
    CallHll PartsEngine, ApplyPartsMotion, 0
    NewString "GetPartsY(11) = "
    Push 11
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetMotionBeginFrame(none) = "
    NewString "none"
    CallHll PartsEngine, GetMotionBeginFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetMotionEndFrame(none) = "
    NewString "none"
    CallHll PartsEngine, GetMotionEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../../tools/okbasm/include/callbacks.s"
