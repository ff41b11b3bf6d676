;; The common properties of parts (PartsEngine functions 68-143) as one table: every getter on a
;; fresh part, on part 0 and on part -5, then each setter with the getters that read it back
;; (clamps, low bytes, the clip area that leaves a cleared flag alone, the state lock), the kinds of
;; a part's slots, a part's screen geometry after a frame, and the focus with its events. Each line
;; traced is "call = result"; properties.golden holds the expected output.
.include "../../../tools/okbasm/include/macros.s"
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
    TraceLine
    NewString "IsPartsFocusable(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFocus(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsSaveFlag(10) = "
    Push 10
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsInputParts(10) = "
    Push 10
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAbsoluteZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMaxZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenLeft(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenTop(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsState(10) = "
    Push 10
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsStateLock(10) = "
    Push 10
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsOriginMode(10) = "
    Push 10
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsShow(10) = "
    Push 10
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsEditorShow(10) = "
    Push 10
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowShowLink(10) = "
    Push 10
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowEffectLink(10) = "
    Push 10
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorR(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorG(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorB(10) = "
    Push 10
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsSubColorMode(10) = "
    Push 10
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorR(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorG(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorB(10) = "
    Push 10
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsDrawFilter(10) = "
    Push 10
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScaleX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsScaleY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(10) = "
    Push 10
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "IsPartsClip(10) = "
    Push 10
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaX(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(10) = "
    Push 10
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsFlipVertical(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(10) = "
    Push 10
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    SetGlobal 2, 1065353216
    SetGlobal 3, 1073741824
    SetGlobal 4, 1065353216
    SetGlobal 5, 1073741824
    SetGlobal 6, 1065353216
    SetGlobal 7, 1073741824
    SetGlobal 8, 1065353216
    SetGlobal 9, 1073741824
    SetGlobal 0, 7
    SetGlobal 1, 7
    ; GetPartsScreenPos(10, x1, y1)
    Push 10
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsSize(10, w, h, 1)
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  h = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsFocusable(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFocus(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsSaveFlag(0) = "
    Push 0
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsInputParts(0) = "
    Push 0
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAbsoluteZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMaxZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenLeft(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenTop(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsState(0) = "
    Push 0
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsStateLock(0) = "
    Push 0
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsOriginMode(0) = "
    Push 0
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsShow(0) = "
    Push 0
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsEditorShow(0) = "
    Push 0
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowShowLink(0) = "
    Push 0
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowEffectLink(0) = "
    Push 0
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorR(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorG(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorB(0) = "
    Push 0
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsSubColorMode(0) = "
    Push 0
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorR(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorG(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorB(0) = "
    Push 0
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsDrawFilter(0) = "
    Push 0
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScaleX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsScaleY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(0) = "
    Push 0
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "IsPartsClip(0) = "
    Push 0
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaX(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(0) = "
    Push 0
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsFlipVertical(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(0) = "
    Push 0
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    SetGlobal 2, 1065353216
    SetGlobal 3, 1073741824
    SetGlobal 4, 1065353216
    SetGlobal 5, 1073741824
    SetGlobal 6, 1065353216
    SetGlobal 7, 1073741824
    SetGlobal 8, 1065353216
    SetGlobal 9, 1073741824
    SetGlobal 0, 7
    SetGlobal 1, 7
    ; GetPartsScreenPos(0, x1, y1)
    Push 0
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsSize(0, w, h, 1)
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  h = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsFocusable(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFocus(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsSaveFlag(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsInputParts(-5) = "
    Push -5
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAbsoluteZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMaxZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenLeft(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenTop(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsState(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsStateLock(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsOriginMode(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(-5, 1) = "
    Push -5
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsShow(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsEditorShow(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowShowLink(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsMessageWindowEffectLink(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsAlpha(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorR(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorG(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorB(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsSubColorMode(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorR(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorG(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorB(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsDrawFilter(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScaleX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsScaleY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "IsPartsClip(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaX(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(-5) = "
    Push -5
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsPartsFlipVertical(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(-5) = "
    Push -5
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    SetGlobal 2, 1065353216
    SetGlobal 3, 1073741824
    SetGlobal 4, 1065353216
    SetGlobal 5, 1073741824
    SetGlobal 6, 1065353216
    SetGlobal 7, 1073741824
    SetGlobal 8, 1065353216
    SetGlobal 9, 1073741824
    SetGlobal 0, 7
    SetGlobal 1, 7
    ; GetPartsScreenPos(-5, x1, y1)
    Push -5
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsSize(-5, w, h, 1)
    Push -5
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  h = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "ExistsParts(0) = "
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(-5) = "
    Push -5
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- setters and getters on part 20"
    TraceLine
    ; SetPartsFocusable(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsFocusable, 0
    NewString "IsPartsFocusable(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsSaveFlag(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsSaveFlag, 0
    NewString "IsPartsSaveFlag(20) = "
    Push 20
    CallHll PartsEngine, IsPartsSaveFlag, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsY, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsZ(20, -7)
    Push 20
    Push -7
    CallHll PartsEngine, SetPartsZ, 0
    NewString "GetPartsZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAbsoluteZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAbsoluteZ, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMaxZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMaxZ, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsStateLock(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(20) = "
    Push 20
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsOriginMode(20, 5)
    Push 20
    Push 5
    CallHll PartsEngine, SetPartsOriginMode, 0
    NewString "GetPartsOriginMode(20) = "
    Push 20
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsOriginMode(20, 263)
    Push 20
    Push 263
    CallHll PartsEngine, SetPartsOriginMode, 0
    NewString "GetPartsOriginMode(20) = "
    Push 20
    CallHll PartsEngine, GetPartsOriginMode, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsShow(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    NewString "IsPartsShow(20) = "
    Push 20
    CallHll PartsEngine, IsPartsShow, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsEditorShow(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsEditorShow, 0
    NewString "IsPartsEditorShow(20) = "
    Push 20
    CallHll PartsEngine, IsPartsEditorShow, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsMessageWindowShowLink(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsMessageWindowShowLink, 0
    NewString "IsPartsMessageWindowShowLink(20) = "
    Push 20
    CallHll PartsEngine, IsPartsMessageWindowShowLink, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsMessageWindowEffectLink(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsMessageWindowEffectLink, 0
    NewString "IsPartsMessageWindowEffectLink(20) = "
    Push 20
    CallHll PartsEngine, IsPartsMessageWindowEffectLink, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsAlpha(20, 300)
    Push 20
    Push 300
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsAlpha(20, -4)
    Push 20
    Push -4
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsAlpha(20, 128)
    Push 20
    Push 128
    CallHll PartsEngine, SetPartsAlpha, 0
    NewString "GetPartsAlpha(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAlpha, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsAddColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsAddColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsAddColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsAddColorB, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsSubColorMode(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsSubColorMode, 0
    NewString "IsPartsSubColorMode(20) = "
    Push 20
    CallHll PartsEngine, IsPartsSubColorMode, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsMultiplyColorG(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMultiplyColorG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsMultiplyColorB(20) = "
    Push 20
    CallHll PartsEngine, GetPartsMultiplyColorB, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsDrawFilter(20, 258)
    Push 20
    Push 258
    CallHll PartsEngine, SetPartsDrawFilter, 0
    NewString "GetPartsDrawFilter(20) = "
    Push 20
    CallHll PartsEngine, GetPartsDrawFilter, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsScaleX(20, 2.5)
    Push 20
    Push f:2.5
    CallHll PartsEngine, SetPartsScaleX, 0
    NewString "GetPartsScaleX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsScaleY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsScaleY(20, -0.5)
    Push 20
    Push f:-0.5
    CallHll PartsEngine, SetPartsScaleY, 0
    NewString "GetPartsScaleX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsScaleY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsScaleY, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsRotateX(20, 30.0)
    Push 20
    Push f:30.0
    CallHll PartsEngine, SetPartsRotateX, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsRotateY(20, -45.0)
    Push 20
    Push f:-45.0
    CallHll PartsEngine, SetPartsRotateY, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsRotateZ(20, 90.0)
    Push 20
    Push f:90.0
    CallHll PartsEngine, SetPartsRotateZ, 0
    NewString "GetPartsRotateX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateY, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsRotateZ(20) = "
    Push 20
    CallHll PartsEngine, GetPartsRotateZ, 0
    ToString 11
    StringPlus
    TraceLine
    ; SetPartsFlipVertical(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsFlipVertical, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsFlipHorizontal(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsFlipHorizontal, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsFlipVertical(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsFlipVertical, 0
    NewString "IsPartsFlipVertical(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipVertical, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFlipHorizontal(20) = "
    Push 20
    CallHll PartsEngine, IsPartsFlipHorizontal, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- clip: the flag alone, the area, the same area again"
    TraceLine
    ; SetPartsClip(20, true)
    Push 20
    Push 1
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsClip(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsClip(20, false)
    Push 20
    Push 0
    CallHll PartsEngine, SetPartsClip, 0
    NewString "IsPartsClip(20) = "
    Push 20
    CallHll PartsEngine, IsPartsClip, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsClipAreaX(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaY(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaY, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaWidth(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsClipAreaHeight(20) = "
    Push 20
    CallHll PartsEngine, GetPartsClipAreaHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- state: a slot with a picture is shown; the lock keeps the state"
    TraceLine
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
    TraceLine
    ; SetPartsStateLock(21, true)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(21) = "
    Push 21
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsState(21, 1)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsState, 0
    NewString "GetPartsState(21) = "
    Push 21
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsStateLock(21, false)
    Push 21
    Push 0
    CallHll PartsEngine, SetPartsStateLock, 0
    NewString "IsPartsStateLock(21) = "
    Push 21
    CallHll PartsEngine, IsPartsStateLock, 0
    ToString 47
    StringPlus
    TraceLine
    ; SetPartsState(21, 1)
    Push 21
    Push 1
    CallHll PartsEngine, SetPartsState, 0
    NewString "GetPartsState(21) = "
    Push 21
    CallHll PartsEngine, GetPartsState, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- kinds: 74 on slot 2 only, again nothing; a negative kind keeps the view"
    TraceLine
    NewString "PartsView_SetCG(10, \"small\", 0, 1) = "
    Push 10
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "IsInputParts(10) = "
    Push 10
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "IsInputParts(11) = "
    Push 11
    CallHll PartsEngine, IsInputParts, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "-- geometry of a 40 x 30 CG at (100, 50), origin mode 5, after a frame"
    TraceLine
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
    TraceLine
    NewString "GetPartsScreenX(30) = "
    Push 30
    CallHll PartsEngine, GetPartsScreenX, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenY(30) = "
    Push 30
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenLeft(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsScreenLeft, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsScreenTop(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsScreenTop, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsScreenPos(30, x1, y1)
    Push 30
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetPartsScreenPos, 0
    NewString "  x1 = "
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsScreenTopLeft(30, x1, y1, 1)
    Push 30
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, GetPartsScreenTopLeft, 0
    NewString "  x1 = "
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    ; GetPartsSize(30, w, h, 1)
    Push 30
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "  w = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  h = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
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
    PushGlobal 2
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y1 = "
    PushGlobal 3
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  x2 = "
    PushGlobal 4
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y2 = "
    PushGlobal 5
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  x3 = "
    PushGlobal 6
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y3 = "
    PushGlobal 7
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  x4 = "
    PushGlobal 8
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "  y4 = "
    PushGlobal 9
    Push f:0.5
    FloatPlus
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "-- focus: 68(false) on the focused part sends one lost-focus event, elsewhere none"
    TraceLine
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
    TraceLine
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
    TraceLine
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsFocusable(40, false)
    Push 40
    Push 0
    CallHll PartsEngine, SetPartsFocusable, 0
    NewString "IsPartsFocus(40) = "
    Push 40
    CallHll PartsEngine, IsPartsFocus, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "IsPartsFocusable(40) = "
    Push 40
    CallHll PartsEngine, IsPartsFocusable, 0
    ToString 47
    StringPlus
    TraceLine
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
    TraceLine
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    ; PopMessage()
    CallHll PartsEngine, PopMessage, 0
    NewString "GetMessageParts() = "
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetMessageType() = "
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
