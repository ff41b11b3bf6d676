;; The flat "snd" (snd.flatdesc) as in sound.s, its library sound "se" paired with the file
;; "pair" of the game's sound archive: the capture holds the sound effect at frame 0 and the
;; file's sound (not "se") at frame 10.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "PartsView_LoadFlat(10, \"snd\", 1) = "
    Push 10
    NewString "snd"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    NewString "se"
    NewString "pair"
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSoundPair, 0
    NewString "PartsView_GetFlatSoundPair(10, \"se\", 1) = "
    Push 10
    NewString "se"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundPair, 0
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 34
    CallHll system, SleepMilliseconds, 0
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
