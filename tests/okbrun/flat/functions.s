;; The parts view's flat functions end to end: each line traced is "call = result" (references
;; after it); functions.golden holds the expected output. The flat "a" (a.flatdesc, written by
;; flatpack with pictures from cgpack and a sound from wavgen) is the only entry of codeFlat.zpk.
.include "../../../tools/okbasm/include/macros.s"
.main main
.global int i0
.global int i1
.global int i2
.global int i3

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- no part: defaults; whether a flat exists needs no part"
    TraceLine
    NewString "PartsView_GetFlatSpeed(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSpeed, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlat(0, \"a\", 1) = "
    Push 0
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_ExistsFlat(\"a\") = "
    NewString "a"
    CallHll PartsEngine, PartsView_ExistsFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_ExistsFlat(\"a.flat\") = "
    NewString "a.flat"
    CallHll PartsEngine, PartsView_ExistsFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(10) = "
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- a flat sprite without a flat"
    TraceLine
    NewString "PartsView_FindFlatScriptKeyFrame(10, \"mark\", 1) = "
    Push 10
    NewString "mark"
    Push 1
    CallHll PartsEngine, PartsView_FindFlatScriptKeyFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatAtEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatAtEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatEndFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SeekFlat(10, 3, 1) = "
    Push 10
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SeekFlatToEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_SeekFlatToEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageCount(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatDebugText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatDebugText, 0
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- loading, the same name again, a missing flat"
    TraceLine
    NewString "PartsView_LoadFlat(10, \"a\", 1) = "
    Push 10
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlat(10, \"b\", 1) = "
    Push 10
    NewString "b"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    Push 334
    Push 334
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(334)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlat(10, \"a\", 1) = "
    Push 10
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- seeks: back at once, forward counted at once and walked at the next update"
    TraceLine
    NewString "PartsView_SeekFlat(10, 4, 1) = "
    Push 10
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SeekFlat(10, 20, 1) = "
    Push 10
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_FindFlatScriptKeyFrame(10, \"mark\", 1) = "
    Push 10
    NewString "mark"
    Push 1
    CallHll PartsEngine, PartsView_FindFlatScriptKeyFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_FindFlatScriptKeyFrame(10, \"nope\", 1) = "
    Push 10
    NewString "nope"
    Push 1
    CallHll PartsEngine, PartsView_FindFlatScriptKeyFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "nope"
    Push 1
    CallHll PartsEngine, PartsView_SeekFlatToScriptKey, 0
    NewString "PartsView_SeekFlatToScriptKey(10, \"nope\", 1)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "mark"
    Push 1
    CallHll PartsEngine, PartsView_SeekFlatToScriptKey, 0
    NewString "PartsView_SeekFlatToScriptKey(10, \"mark\", 1)"
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- pause, resume, start, the end"
    TraceLine
    NewString "PartsView_PauseFlat(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_PauseFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatPaused(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    Push 334
    Push 334
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(334)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_ResumeFlat(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_ResumeFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatPaused(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    Push 34
    Push 34
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(34)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_StartFlat(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_StartFlat, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatEndFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatAtEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatAtEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SeekFlatToEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_SeekFlatToEnd, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "PartsView_IsFlatAtEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatAtEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- start seek, surface area"
    TraceLine
    Push 10
    Push 7
    Push 1
    CallHll PartsEngine, PartsView_SetFlatStartSeek, 0
    NewString "PartsView_SetFlatStartSeek(10, 7, 1)"
    TraceLine
    NewString "PartsView_GetFlatStartSeek(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatStartSeek, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetFlatSurfaceArea(10, 0, 0, -1, 10, 1) = "
    Push 10
    Push 0
    Push 0
    Push -1
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSurfaceArea, 0
    NewString "PartsView_GetFlatSurfaceArea(10, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetFlatSurfaceArea(10, 1, 2, 3, 4, 1) = "
    Push 10
    Push 1
    Push 2
    Push 3
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSurfaceArea, 0
    NewString "PartsView_GetFlatSurfaceArea(10, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the flat's images and sounds"
    TraceLine
    NewString "PartsView_GetFlatImageCount(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageName(10, -1, 1) = "
    Push 10
    Push -1
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageName(10, 0, 1) = "
    Push 10
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageName(10, 1, 1) = "
    Push 10
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageName(10, 2, 1) = "
    Push 10
    Push 2
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatImageName(10, 3, 1) = "
    Push 10
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetFlatImageName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatSoundCount(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatSoundName(10, -1, 1) = "
    Push 10
    Push -1
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatSoundName(10, 0, 1) = "
    Push 10
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatSoundName(10, 1, 1) = "
    Push 10
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundName, 0
    StringPlus
    TraceLine
    NewString "-- pairs"
    TraceLine
    Push 10
    NewString "red"
    NewString "cgx"
    Push 1
    CallHll PartsEngine, PartsView_SetFlatCGPair, 0
    NewString "PartsView_SetFlatCGPair(10, \"red\", \"cgx\", 1)"
    TraceLine
    NewString "PartsView_GetFlatCGPair(10, \"red\", 1) = "
    Push 10
    NewString "red"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCGPair, 0
    StringPlus
    TraceLine
    Push 10
    NewString "red"
    Push 1
    CallHll PartsEngine, PartsView_RemoveFlatCGPair, 0
    NewString "PartsView_RemoveFlatCGPair(10, \"red\", 1)"
    TraceLine
    NewString "PartsView_GetFlatCGPair(10, \"red\", 1) = "
    Push 10
    NewString "red"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCGPair, 0
    StringPlus
    TraceLine
    Push 10
    NewString "none"
    NewString "cg2"
    Push 1
    CallHll PartsEngine, PartsView_SetFlatCGPair, 0
    NewString "PartsView_SetFlatCGPair(10, \"none\", \"cg2\", 1)"
    TraceLine
    NewString "PartsView_GetFlatCGPair(10, \"none\", 1) = "
    Push 10
    NewString "none"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCGPair, 0
    StringPlus
    TraceLine
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_ClearFlatCGPairs, 0
    NewString "PartsView_ClearFlatCGPairs(10, 1)"
    TraceLine
    NewString "PartsView_GetFlatCGPair(10, \"none\", 1) = "
    Push 10
    NewString "none"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCGPair, 0
    StringPlus
    TraceLine
    Push 10
    NewString "se"
    NewString "x.wav"
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSoundPair, 0
    NewString "PartsView_SetFlatSoundPair(10, \"se\", \"x.wav\", 1)"
    TraceLine
    NewString "PartsView_GetFlatSoundPair(10, \"se\", 1) = "
    Push 10
    NewString "se"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundPair, 0
    StringPlus
    TraceLine
    Push 10
    NewString "se"
    Push 1
    CallHll PartsEngine, PartsView_RemoveFlatSoundPair, 0
    NewString "PartsView_RemoveFlatSoundPair(10, \"se\", 1)"
    TraceLine
    NewString "PartsView_GetFlatSoundPair(10, \"se\", 1) = "
    Push 10
    NewString "se"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundPair, 0
    StringPlus
    TraceLine
    Push 10
    NewString "se"
    NewString "y.wav"
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSoundPair, 0
    NewString "PartsView_SetFlatSoundPair(10, \"se\", \"y.wav\", 1)"
    TraceLine
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_ClearFlatSoundPairs, 0
    NewString "PartsView_ClearFlatSoundPairs(10, 1)"
    TraceLine
    NewString "PartsView_GetFlatSoundPair(10, \"se\", 1) = "
    Push 10
    NewString "se"
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSoundPair, 0
    StringPlus
    TraceLine
    NewString "-- speed, header, layers, debug text"
    TraceLine
    Push 10
    Push f:2.0
    Push 1
    CallHll PartsEngine, PartsView_SetFlatSpeed, 0
    NewString "PartsView_SetFlatSpeed(10, f:2.0, 1)"
    TraceLine
    NewString "PartsView_GetFlatSpeed(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatSpeed, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatDataFPS(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatDataFPS, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatViewWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatViewWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatViewHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatViewHeight, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "pic"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetFlatLayerEnabled, 0
    NewString "PartsView_SetFlatLayerEnabled(10, \"pic\", false, 1)"
    TraceLine
    NewString "PartsView_IsFlatLayerEnabled(10, \"pic\", 1) = "
    Push 10
    NewString "pic"
    Push 1
    CallHll PartsEngine, PartsView_IsFlatLayerEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatLayerEnabled(10, \"nope\", 1) = "
    Push 10
    NewString "nope"
    Push 1
    CallHll PartsEngine, PartsView_IsFlatLayerEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    Push 10
    NewString "pic"
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetFlatLayerEnabled, 0
    NewString "PartsView_SetFlatLayerEnabled(10, \"pic\", true, 1)"
    TraceLine
    NewString "PartsView_IsFlatLayerEnabled(10, \"pic\", 1) = "
    Push 10
    NewString "pic"
    Push 1
    CallHll PartsEngine, PartsView_IsFlatLayerEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatDebugText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatDebugText, 0
    StringPlus
    TraceLine
    NewString "-- loaded paused; the empty name clears"
    TraceLine
    NewString "PartsView_LoadFlatPaused(11, \"a\", 1) = "
    Push 11
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatPaused(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlatPaused(12, \"zz\", 1) = "
    Push 12
    NewString "zz"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatPaused(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_IsFlatPaused, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlat(10, \"\", 1) = "
    Push 10
    NewString ""
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    StringPlus
    TraceLine
    NewString "PartsView_IsFlatAtEnd(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsFlatAtEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetFlatEndFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatEndFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a slot outside 0..3"
    TraceLine
    NewString "PartsView_GetFlatName(10, 4) = "
    Push 10
    Push 4
    CallHll PartsEngine, PartsView_GetFlatName, 0
    StringPlus
    TraceLine
    NewString "-- a message window's flat"
    TraceLine
    Push 20
    NewString "a"
    CallHll PartsEngine, MessageWindow_SetFlatName, 0
    NewString "MessageWindow_SetFlatName(20, \"a\")"
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    Push 20
    Push 5
    CallHll PartsEngine, MessageWindow_SetFlatCheckFrame, 0
    NewString "MessageWindow_SetFlatCheckFrame(20, 5)"
    TraceLine
    NewString "MessageWindow_IsFlatPastCheckFrame(20) = "
    Push 20
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 47
    StringPlus
    TraceLine
    Push 200
    Push 200
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(200)"
    TraceLine
    NewString "MessageWindow_IsFlatPastCheckFrame(20) = "
    Push 20
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "MessageWindow_StartFlat(20) = "
    Push 20
    CallHll PartsEngine, MessageWindow_StartFlat, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(0)"
    TraceLine
    NewString "MessageWindow_IsFlatPastCheckFrame(20) = "
    Push 20
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "MessageWindow_SeekFlatToEnd(20) = "
    Push 20
    CallHll PartsEngine, MessageWindow_SeekFlatToEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "MessageWindow_SeekFlatToEnd(21) = "
    Push 21
    CallHll PartsEngine, MessageWindow_SeekFlatToEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "MessageWindow_StartFlat(21) = "
    Push 21
    CallHll PartsEngine, MessageWindow_StartFlat, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- in the background: the flat lands within 100 frames"
    TraceLine
    NewString "PartsView_LoadFlatAsync(13, \"a\", 1) = "
    Push 13
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlatAsync, 0
    ToString 47
    StringPlus
    TraceLine
    ;; Each try waits 20 ms: on a loaded machine the loader thread can take longer than a
    ;; hundred bare frames.
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 20
    CallHll system, SleepMilliseconds, 0
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    NewString "a"
    StringEqualTo
    JumpIfNotZero landed
    NewString "never landed"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
landed:
    NewString "landed"
    TraceLine
    NewString "PartsView_GetFlatName(13, 1) = "
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetFlatName, 0
    StringPlus
    TraceLine
    NewString "PartsView_LoadFlatAsync(13, \"a\", 1) = "
    Push 13
    NewString "a"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlatAsync, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
