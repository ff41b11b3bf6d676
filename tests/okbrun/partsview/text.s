;; The parts view's text functions end to end: each line traced is "call = result" (references
;; after it); text.golden holds the expected output. The text is drawn with font 256 of the glyph
;; pack codeFont.fnl (fnlpack demo), so no layout depends on installed fonts.
.include "../../../tools/okbasm/include/macros.s"
.main main
.global int i0
.global int i1
.global int i2
.global int i3
.global int i4
.global int i5
.global int i6
.global int i7
.global int i8
.global int i9
.global int i10
.global int i11
.global float f0
.global float f1

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- appending, replacing, the first line"
    TraceLine
    NewString "PartsView_SetTextFontType(10, 256, 1) = "
    Push 10
    Push 256
    Push 1
    CallHll PartsEngine, PartsView_SetTextFontType, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_AddText(10, \"A\", 1) = "
    Push 10
    NewString "A"
    Push 1
    CallHll PartsEngine, PartsView_AddText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_AddText(10, \"B\", 1) = "
    Push 10
    NewString "B"
    Push 1
    CallHll PartsEngine, PartsView_AddText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetText(10, \"A\\nAA\\nAAA\", 1) = "
    Push 10
    NewString "A\nAA\nAAA"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_DeleteFirstTextLine(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_DeleteFirstTextLine, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "PartsView_DeleteFirstTextLine(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_DeleteFirstTextLine, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_DeleteFirstTextLine(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_DeleteFirstTextLine, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "PartsView_DeleteFirstTextLine(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_DeleteFirstTextLine, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "-- the typewriter: 50 ms a character, each fading in over 200 ms: the fourth is whole after 350 ms"
    TraceLine
    NewString "PartsView_SetTextFontType(11, 256, 1) = "
    Push 11
    Push 256
    Push 1
    CallHll PartsEngine, PartsView_SetTextFontType, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetTextCharTime(11, 50, 1)
    Push 11
    Push 50
    Push 1
    CallHll PartsEngine, PartsView_SetTextCharTime, 0
    NewString "PartsView_GetTextCharTime(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_GetTextCharTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetText(11, \"AAAA\", 1) = "
    Push 11
    NewString "AAAA"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsTextShownCompletely(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    ; UpdateParts(100, 100, true, f:1.0, f:1.0)
    Push 100
    Push 100
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "PartsView_IsTextShownCompletely(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- the same text again lays nothing out and does not restart the typewriter"
    TraceLine
    NewString "PartsView_SetText(11, \"AAAA\", 1) = "
    Push 11
    NewString "AAAA"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    ; UpdateParts(300, 300, true, f:1.0, f:1.0)
    Push 300
    Push 300
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "PartsView_IsTextShownCompletely(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- a new text starts again; ShowAllText shows it at once"
    TraceLine
    NewString "PartsView_SetText(11, \"AAAAAA\", 1) = "
    Push 11
    NewString "AAAAAA"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsTextShownCompletely(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_ShowAllText(11, 1)
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_ShowAllText, 0
    NewString "PartsView_IsTextShownCompletely(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- options: a byte for the position, line breaks, tags"
    TraceLine
    ; PartsView_SetTextPosition(12, 257, 1)
    Push 12
    Push 257
    Push 1
    CallHll PartsEngine, PartsView_SetTextPosition, 0
    NewString "PartsView_GetTextPosition(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetTextShowLineBreaks(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextShowLineBreaks, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetTextShowLineBreaks(12, true, 1)
    Push 12
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetTextShowLineBreaks, 0
    NewString "PartsView_GetTextShowLineBreaks(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextShowLineBreaks, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetTextTagEnabled(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextTagEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetTextTagEnabled(12, true, 1)
    Push 12
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetTextTagEnabled, 0
    NewString "PartsView_GetTextTagEnabled(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextTagEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetTextTagEnabled(12, false, 1)
    Push 12
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetTextTagEnabled, 0
    NewString "PartsView_GetTextTagEnabled(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, PartsView_GetTextTagEnabled, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- the text property: colours clamped, both alphas 255"
    TraceLine
    NewString "PartsView_SetTextProperty(13, 256, 20, 300, -20, 10, f:1.5, 1, 2, 3, f:0.5, 1) = "
    Push 13
    Push 256
    Push 20
    Push 300
    Push -20
    Push 10
    Push f:1.5
    Push 1
    Push 2
    Push 3
    Push f:0.5
    Push 1
    CallHll PartsEngine, PartsView_SetTextProperty, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetTextProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)
    Push 13
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextProperty, 0
    NewString "PartsView_GetTextProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)"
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
    NewString "  i4 = "
    PushGlobal 4
    ToString 10
    StringPlus
    TraceLine
    NewString "  f0 = "
    PushGlobal 12
    ToString 11
    StringPlus
    TraceLine
    NewString "  i5 = "
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "  i6 = "
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "  i7 = "
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "  f1 = "
    PushGlobal 13
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetTextFontSize(13, 40, 1) = "
    Push 13
    Push 40
    Push 1
    CallHll PartsEngine, PartsView_SetTextFontSize, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextFontColour(13, 1, 2, 300, 1) = "
    Push 13
    Push 1
    Push 2
    Push 300
    Push 1
    CallHll PartsEngine, PartsView_SetTextFontColour, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextBoldWeight(13, f:2.0, 1) = "
    Push 13
    Push f:2.0
    Push 1
    CallHll PartsEngine, PartsView_SetTextBoldWeight, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextEdgeColour(13, -1, 128, 256, 1) = "
    Push 13
    Push -1
    Push 128
    Push 256
    Push 1
    CallHll PartsEngine, PartsView_SetTextEdgeColour, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextEdgeWeight(13, f:3.0, 1) = "
    Push 13
    Push f:3.0
    Push 1
    CallHll PartsEngine, PartsView_SetTextEdgeWeight, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetTextProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)
    Push 13
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextProperty, 0
    NewString "PartsView_GetTextProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)"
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
    NewString "  i4 = "
    PushGlobal 4
    ToString 10
    StringPlus
    TraceLine
    NewString "  f0 = "
    PushGlobal 12
    ToString 11
    StringPlus
    TraceLine
    NewString "  i5 = "
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "  i6 = "
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "  i7 = "
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "  f1 = "
    PushGlobal 13
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetTextCharSpace(13, 3, 1) = "
    Push 13
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_SetTextCharSpace, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextLineSpace(13, -2, 1) = "
    Push 13
    Push -2
    Push 1
    CallHll PartsEngine, PartsView_SetTextLineSpace, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetTextCharSpace(13, 1) = "
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextCharSpace, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetTextLineSpace(13, 1) = "
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextLineSpace, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the ruby decoration"
    TraceLine
    ; PartsView_SetTextRubyProperty(13, 256, 10, 9, 8, 7, f:0.0, 400, 5, 4, f:1.0, 1)
    Push 13
    Push 256
    Push 10
    Push 9
    Push 8
    Push 7
    Push f:0.0
    Push 400
    Push 5
    Push 4
    Push f:1.0
    Push 1
    CallHll PartsEngine, PartsView_SetTextRubyProperty, 0
    ; PartsView_GetTextRubyProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)
    Push 13
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextRubyProperty, 0
    NewString "PartsView_GetTextRubyProperty(13, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)"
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
    NewString "  i4 = "
    PushGlobal 4
    ToString 10
    StringPlus
    TraceLine
    NewString "  f0 = "
    PushGlobal 12
    ToString 11
    StringPlus
    TraceLine
    NewString "  i5 = "
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "  i6 = "
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "  i7 = "
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "  f1 = "
    PushGlobal 13
    ToString 11
    StringPlus
    TraceLine
    ; PartsView_SetTextRubyCharSpace(13, 4, 1)
    Push 13
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SetTextRubyCharSpace, 0
    NewString "PartsView_GetTextRubyCharSpace(13, 1) = "
    Push 13
    Push 1
    CallHll PartsEngine, PartsView_GetTextRubyCharSpace, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the surface area: a negative value leaves it"
    TraceLine
    NewString "PartsView_SetTextSurfaceArea(13, 1, 2, 30, 40, 1) = "
    Push 13
    Push 1
    Push 2
    Push 30
    Push 40
    Push 1
    CallHll PartsEngine, PartsView_SetTextSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetTextSurfaceArea(13, 5, -1, 6, 7, 1) = "
    Push 13
    Push 5
    Push -1
    Push 6
    Push 7
    Push 1
    CallHll PartsEngine, PartsView_SetTextSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetTextSurfaceArea(13, i0, i1, i2, i3, 1)
    Push 13
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetTextSurfaceArea, 0
    NewString "PartsView_GetTextSurfaceArea(13, i0, i1, i2, i3, 1)"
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
    NewString "-- highlights on a slot that does not exist, and part 0"
    TraceLine
    ; PartsView_SetTextHighlight(13, 2, 3, 255, 0, 0, 5)
    Push 13
    Push 2
    Push 3
    Push 255
    Push 0
    Push 0
    Push 5
    CallHll PartsEngine, PartsView_SetTextHighlight, 0
    NewString "PartsView_SetText(0, \"A\", 1) = "
    Push 0
    NewString "A"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "PartsView_IsTextShownCompletely(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_IsTextShownCompletely, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
