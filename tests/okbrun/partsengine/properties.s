;; The common properties of parts (PartsEngine functions 68-143) as one table: every getter on a
;; fresh part, on part 0 and on part -5, then each setter with the getters that read it back
;; (clamps, low bytes, the clip area that leaves a cleared flag alone, the state lock), the kinds of
;; a part's slots, a part's screen geometry after a frame, and the focus with its events. Each line
;; traced is "call = result"; properties.golden holds the expected output.
.main main
.global int w
.global int h
.global float x1
.global float y1
.global float x2
.global float y2
.global float x3
.global float y3
.global float x4
.global float y4

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- defaults: a fresh part, then part 0 and part -5"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocusable(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocus(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSaveFlag(10) = "
    Push 10
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsInputParts(10) = "
    Push 10
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAbsoluteZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMaxZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenLeft(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenTop(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsState(10) = "
    Push 10
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsStateLock(10) = "
    Push 10
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsOriginMode(10) = "
    Push 10
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsShow(10) = "
    Push 10
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsEditorShow(10) = "
    Push 10
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowShowLink(10) = "
    Push 10
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowEffectLink(10) = "
    Push 10
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAlpha(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorR(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorG(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorB(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSubColorMode(10) = "
    Push 10
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorR(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorG(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorB(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsDrawFilter(10) = "
    Push 10
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsClip(10) = "
    Push 10
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipVertical(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 2
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 5
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 6
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 7
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 8
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Push 7
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 7
    Assign 1
    Pop
    ; GetPartsScreenPos(10, x1, y1)
    Push 10
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsSize(10, w, h, 1)
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  h = "
    PushGlobalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocusable(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocus(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSaveFlag(0) = "
    Push 0
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsInputParts(0) = "
    Push 0
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAbsoluteZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMaxZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenLeft(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenTop(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsState(0) = "
    Push 0
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsStateLock(0) = "
    Push 0
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsOriginMode(0) = "
    Push 0
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsHeight(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsShow(0) = "
    Push 0
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsEditorShow(0) = "
    Push 0
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowShowLink(0) = "
    Push 0
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowEffectLink(0) = "
    Push 0
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAlpha(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorR(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorG(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorB(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSubColorMode(0) = "
    Push 0
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorR(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorG(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorB(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsDrawFilter(0) = "
    Push 0
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsClip(0) = "
    Push 0
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipVertical(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 2
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 5
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 6
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 7
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 8
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Push 7
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 7
    Assign 1
    Pop
    ; GetPartsScreenPos(0, x1, y1)
    Push 0
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsSize(0, w, h, 1)
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  h = "
    PushGlobalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocusable(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocus(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSaveFlag(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsInputParts(-5) = "
    Push -5
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAbsoluteZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMaxZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenLeft(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenTop(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsState(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsStateLock(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsOriginMode(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsHeight(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsShow(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsEditorShow(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowShowLink(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsMessageWindowEffectLink(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAlpha(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorR(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorG(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorB(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsSubColorMode(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorR(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorG(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorB(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsDrawFilter(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsClip(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipVertical(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 2
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 5
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 6
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 7
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 8
    Push 1065353216
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    Push 1073741824
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Push 7
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 7
    Assign 1
    Pop
    ; GetPartsScreenPos(-5, x1, y1)
    Push -5
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsSize(-5, w, h, 1)
    Push -5
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  h = "
    PushGlobalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "ExistsParts(0) = "
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "ExistsParts(-5) = "
    Push -5
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- setters and getters on part 20"
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsFocusable(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsFocusable, 0
    NewString "IsPartsFocusable(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsSaveFlag(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsSaveFlag, 0
    NewString "IsPartsSaveFlag(20) = "
    Push 20
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsPos(20, 12.5, -3.25)
    Push 20
    Push f:12.5
    Push f:-3.25
    CallHll PartsEngine, SetPartsPos, 0
    NewString "GetPartsX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsZ(20, -7)
    Push 20
    Push -7
    CallHll PartsEngine, SetPartsZ, 0
    NewString "GetPartsZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAbsoluteZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMaxZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsStateLock(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(20) = "
    Push 20
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsOriginMode(20, 5)
    Push 20
    Push 5
    CallHll PartsEngine, SetPartsOriginMode, 0
    NewString "GetPartsOriginMode(20) = "
    Push 20
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsOriginMode(20, 263)
    Push 20
    Push 263
    CallHll PartsEngine, SetPartsOriginMode, 0
    NewString "GetPartsOriginMode(20) = "
    Push 20
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsShow(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    NewString "IsPartsShow(20) = "
    Push 20
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsEditorShow(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsEditorShow, 0
    NewString "IsPartsEditorShow(20) = "
    Push 20
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsMessageWindowShowLink(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsMessageWindowShowLink, 0
    NewString "IsPartsMessageWindowShowLink(20) = "
    Push 20
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsMessageWindowEffectLink(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsMessageWindowEffectLink, 0
    NewString "IsPartsMessageWindowEffectLink(20) = "
    Push 20
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsAlpha(20, 300)
    Push 20
    Push 300
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsAlpha(20, -4)
    Push 20
    Push -4
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsAlpha(20, 128)
    Push 20
    Push 128
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsAddColor(20, -1, 128, 256)
    Push 20
    Push -1
    Push 128
    Push 256
    CallHll PartsEngine, SetPartsAddColor, 0
    NewString "GetPartsAddColorR(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsAddColor(20, 255, 0, 1000)
    Push 20
    Push 255
    Push 0
    Push 1000
    CallHll PartsEngine, SetPartsAddColor, 0
    NewString "GetPartsAddColorR(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsAddColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsSubColorMode(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsSubColorMode, 0
    NewString "IsPartsSubColorMode(20) = "
    Push 20
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsMultiplyColor(20, -300, 17, 999)
    Push 20
    Push -300
    Push 17
    Push 999
    CallHll PartsEngine, SetPartsMultiplyColor, 0
    NewString "GetPartsMultiplyColorR(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsMultiplyColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsDrawFilter(20, 258)
    Push 20
    Push 258
    CallHll PartsEngine, SetPartsDrawFilter, 0
    NewString "GetPartsDrawFilter(20) = "
    Push 20
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsScaleX(20, 2.5)
    Push 20
    Push f:2.5
    CallHll PartsEngine, SetPartsScaleX, 0
    NewString "GetPartsScaleX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsScaleY(20, -0.5)
    Push 20
    Push f:-0.5
    CallHll PartsEngine, SetPartsScaleY, 0
    NewString "GetPartsScaleX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScaleY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsRotateX(20, 30.0)
    Push 20
    Push f:30.0
    CallHll PartsEngine, SetPartsRotateX, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsRotateY(20, -45.0)
    Push 20
    Push f:-45.0
    CallHll PartsEngine, SetPartsRotateY, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsRotateZ(20, 90.0)
    Push 20
    Push f:90.0
    CallHll PartsEngine, SetPartsRotateZ, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsFlipVertical(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsFlipVertical, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsFlipHorizontal(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsFlipHorizontal, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsFlipVertical(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsFlipVertical, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- clip: the flag alone, the area, the same area again"
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClip(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClip(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClipArea(20, 4, 5, 60, 70)
    Push 20
    Push 4
    Push 5
    Push 60
    Push 70
    CallHll PartsEngine, SetPartsClipArea, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClip(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClipArea(20, 4, 5, 60, 70)
    Push 20
    Push 4
    Push 5
    Push 60
    Push 70
    CallHll PartsEngine, SetPartsClipArea, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsClipArea(20, 4, 5, 60, 71)
    Push 20
    Push 4
    Push 5
    Push 60
    Push 71
    CallHll PartsEngine, SetPartsClipArea, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- state: a slot with a picture is shown; the lock keeps the state"
    CallHll system, TraceTextLine, 0
    Pop
    ; PartsView_SetCG(21, "small", 0, 1)
    Push 21
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ; PartsView_SetCG(21, "wide", 0, 2)
    Push 21
    NewString "wide"
    Push 0
    Push 2
    CallHll PartsEngine, PartsView_SetCG, 0
    ; SetPartsState(21, 2)
    Push 21
    Push 2
    CallHll PartsEngine, SetPartsState, 0
    NewString "GetPartsState(21) = "
    Push 21
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsStateLock(21, true)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(21) = "
    Push 21
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsState(21, 1)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsState, 0
    NewString "GetPartsState(21) = "
    Push 21
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsStateLock(21, false)
    Push 21
    Push 0
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(21) = "
    Push 21
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsState(21, 1)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsState, 0
    NewString "GetPartsState(21) = "
    Push 21
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- kinds: 74 on slot 2 only, again nothing; a negative kind keeps the view"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "PartsView_SetCG(10, \"small\", 0, 1) = "
    Push 10
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsInputParts(10) = "
    Push 10
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsKind(10, 23, 2)
    Push 10
    Push 23
    Push 2
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsKind(10, 23, 2)
    Push 10
    Push 23
    Push 2
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsKind(10, 17, 1)
    Push 10
    Push 17
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    ; SetPartsKind(10, -1, 1)
    Push 10
    Push -1
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsKind(11, 23, 1)
    Push 11
    Push 23
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsInputParts(11) = "
    Push 11
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsKind(0, 19, 1)
    Push 0
    Push 19
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "ExistsParts(0) = "
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- geometry of a 40 x 30 CG at (100, 50), origin mode 5, after a frame"
    CallHll system, TraceTextLine, 0
    Pop
    ; PartsView_SetCG(30, "small", 0, 1)
    Push 30
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ; SetPartsPos(30, 100.0, 50.0)
    Push 30
    Push f:100.0
    Push f:50.0
    CallHll PartsEngine, SetPartsPos, 0
    ; SetPartsOriginMode(30, 5)
    Push 30
    Push 5
    CallHll PartsEngine, SetPartsOriginMode, 0
    ; SetPartsPosOffset(30, 3.0, 4.0)
    Push 30
    Push f:3.0
    Push f:4.0
    CallHll PartsEngine, SetPartsPosOffset, 0
    ; UpdateParts(0, 0, true, 1.0, 1.0)
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "GetPartsX(30) = "
    Push 30
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenX(30) = "
    Push 30
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenY(30) = "
    Push 30
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenLeft(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetPartsScreenTop(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsScreenPos(30, x1, y1)
    Push 30
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsScreenTopLeft(30, x1, y1, 1)
    Push 30
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, GetPartsScreenTopLeft, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsSize(30, w, h, 1)
    Push 30
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  h = "
    PushGlobalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; GetPartsScreenQuad(30, x1, y1, x2, y2, x3, y3, x4, y4, 1)
    Push 30
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    Push 1
    CallHll PartsEngine, GetPartsScreenQuad, 0
    NewString "  x1 = "
    PushGlobalPage
    Push 2
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y1 = "
    PushGlobalPage
    Push 3
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  x2 = "
    PushGlobalPage
    Push 4
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y2 = "
    PushGlobalPage
    Push 5
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  x3 = "
    PushGlobalPage
    Push 6
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y3 = "
    PushGlobalPage
    Push 7
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  x4 = "
    PushGlobalPage
    Push 8
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "  y4 = "
    PushGlobalPage
    Push 9
    Ref 1
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- focus: 68(false) on the focused part sends one lost-focus event, elsewhere none"
    CallHll system, TraceTextLine, 0
    Pop
    ; PartsView_SetCG(40, "small", 0, 1)
    Push 40
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ; PartsView_SetCG(41, "small", 0, 1)
    Push 41
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ; UpdateParts(0, 0, true, 1.0, 1.0)
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    ; ClearMessages()
    CallHll PartsEngine, ClearMessages, 0
    ; SetPartsFocus(40)
    Push 40
    CallHll PartsEngine, SetPartsFocus, 0
    NewString "IsPartsFocus(40) = "
    Push 40
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; UpdateParts(0, 0, true, 1.0, 1.0)
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "GetMessageParts() = "
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; ClearMessages()
    CallHll PartsEngine, ClearMessages, 0
    ; SetPartsFocusable(41, false)
    Push 41
    Push 0
    CallHll PartsEngine, SetPartsFocusable, 0
    ; UpdateParts(0, 0, true, 1.0, 1.0)
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "GetMessageParts() = "
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; SetPartsFocusable(40, false)
    Push 40
    Push 0
    CallHll PartsEngine, SetPartsFocusable, 0
    NewString "IsPartsFocus(40) = "
    Push 40
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "IsPartsFocusable(40) = "
    Push 40
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; UpdateParts(0, 0, true, 1.0, 1.0)
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "GetMessageParts() = "
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    ; PopMessage()
    CallHll PartsEngine, PopMessage, 0
    NewString "GetMessageParts() = "
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
