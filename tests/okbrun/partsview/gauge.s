;; The parts view's gauge and numeral functions end to end: each line traced is "call = result"
;; (references after it); gauge.golden holds the expected output. CGs from cgpack: bar 100 x 10,
;; digits 116 x 16 (a strip of twelve glyphs).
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
    NewString "-- a new gauge reads 100 / 100; a rate, a CG, reverse, the surface area"
    TraceLine
    NewString "PartsView_GetHGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_GetHGaugeDenominator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeDenominator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetHGaugeRate(10, f:30.0, f:120.0, 1) = "
    Push 10
    Push f:30.0
    Push f:120.0
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeRate, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetHGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_GetHGaugeDenominator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeDenominator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetHGaugeCG(10, \"bar\", 1) = "
    Push 10
    NewString "bar"
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetHGaugeCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_SetHGaugeCG(10, \"nothing\", 1) = "
    Push 10
    NewString "nothing"
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetHGaugeCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_IsHGaugeReverse(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsHGaugeReverse, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetHGaugeReverse(10, true, 1)
    Push 10
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeReverse, 0
    NewString "PartsView_IsHGaugeReverse(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsHGaugeReverse, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetHGaugeSurfaceArea(10, -1, 2, 50, 10, 1) = "
    Push 10
    Push -1
    Push 2
    Push 50
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetHGaugeSurfaceArea(10, i0, i1, i2, i3, 1)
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
    CallHll PartsEngine, PartsView_GetHGaugeSurfaceArea, 0
    NewString "PartsView_GetHGaugeSurfaceArea(10, i0, i1, i2, i3, 1)"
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
    NewString "-- a vertical gauge on the same slot replaces the horizontal one"
    TraceLine
    NewString "PartsView_GetVGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_SetVGaugeRate(10, f:1.0, f:4.0, 1) = "
    Push 10
    Push f:1.0
    Push f:4.0
    Push 1
    CallHll PartsEngine, PartsView_SetVGaugeRate, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeDenominator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeDenominator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetVGaugeCG(10, \"bar\", 1) = "
    Push 10
    NewString "bar"
    Push 1
    CallHll PartsEngine, PartsView_SetVGaugeCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeCGName, 0
    StringPlus
    TraceLine
    ; PartsView_SetVGaugeReverse(10, true, 1)
    Push 10
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetVGaugeReverse, 0
    NewString "PartsView_IsVGaugeReverse(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_IsVGaugeReverse, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetVGaugeSurfaceArea(10, 1, 2, 3, 4, 1) = "
    Push 10
    Push 1
    Push 2
    Push 3
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SetVGaugeSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetVGaugeSurfaceArea(10, i0, i1, i2, i3, 1)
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
    CallHll PartsEngine, PartsView_GetVGaugeSurfaceArea, 0
    NewString "PartsView_GetVGaugeSurfaceArea(10, i0, i1, i2, i3, 1)"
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
    NewString "PartsView_GetHGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "-- gauges of part 0 and of a slot that does not exist"
    TraceLine
    NewString "PartsView_GetHGaugeNumerator(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetHGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetHGaugeRate(0, f:1.0, f:2.0, 1) = "
    Push 0
    Push f:1.0
    Push f:2.0
    Push 1
    CallHll PartsEngine, PartsView_SetHGaugeRate, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeDenominator(10, 4) = "
    Push 10
    Push 4
    CallHll PartsEngine, PartsView_GetVGaugeDenominator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "PartsView_SetVGaugeRate(10, f:9.0, f:9.0, -1) = "
    Push 10
    Push f:9.0
    Push f:9.0
    Push -1
    CallHll PartsEngine, PartsView_SetVGaugeRate, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetVGaugeNumerator(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetVGaugeNumerator, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "-- a numeral: a never-set width list reads twelve zeros"
    TraceLine
    ; PartsView_GetNumeralWidthList(20, i0, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, 1)
    Push 20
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
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralWidthList, 0
    NewString "PartsView_GetNumeralWidthList(20, i0, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, 1)"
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
    NewString "  i8 = "
    PushGlobal 8
    ToString 10
    StringPlus
    TraceLine
    NewString "  i9 = "
    PushGlobal 9
    ToString 10
    StringPlus
    TraceLine
    NewString "  i10 = "
    PushGlobal 10
    ToString 10
    StringPlus
    TraceLine
    NewString "  i11 = "
    PushGlobal 11
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsKind(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsNumeralZeroPadding(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsNumeralZeroPadding, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- glyphs from numbered CGs, then cut from a strip, then drawn with a font"
    TraceLine
    NewString "PartsView_SetNumeralCG(20, \"ef%02d\", 1) = "
    Push 20
    NewString "ef%02d"
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralCGName(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralCGWithWidths(20, \"digits\", 10, 10, 12, 10, 10, 10, 10, 10, 10, 10, 8, 6, 1) = "
    Push 20
    NewString "digits"
    Push 10
    Push 10
    Push 12
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 8
    Push 6
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralCGWithWidths, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralCGName(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_GetNumeralWidthList(20, i0, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, 1)
    Push 20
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
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralWidthList, 0
    NewString "PartsView_GetNumeralWidthList(20, i0, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, 1)"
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
    NewString "  i8 = "
    PushGlobal 8
    ToString 10
    StringPlus
    TraceLine
    NewString "  i9 = "
    PushGlobal 9
    ToString 10
    StringPlus
    TraceLine
    NewString "  i10 = "
    PushGlobal 10
    ToString 10
    StringPlus
    TraceLine
    NewString "  i11 = "
    PushGlobal 11
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralValue(20, 3, 1) = "
    Push 20
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralValue, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralValue(20, -1234, 1) = "
    Push 20
    Push -1234
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralValue, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralCommaDisplay(20, true, 1) = "
    Push 20
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralCommaDisplay, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsNumeralCommaDisplay(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsNumeralCommaDisplay, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralValue(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralValue, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_SetNumeralFont(20, 256, 16, 300, 20, 30, f:0.5, 1, 2, -3, f:1.0, 1)
    Push 20
    Push 256
    Push 16
    Push 300
    Push 20
    Push 30
    Push f:0.5
    Push 1
    Push 2
    Push -3
    Push f:1.0
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralFont, 0
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_GetNumeralFont(20, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)
    Push 20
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
    CallHll PartsEngine, PartsView_GetNumeralFont, 0
    NewString "PartsView_GetNumeralFont(20, i0, i1, i2, i3, i4, f0, i5, i6, i7, f1, 1)"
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
    NewString "PartsView_GetNumeralCGName(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralCGName, 0
    StringPlus
    TraceLine
    NewString "-- the display type: 3 and -1 are ignored"
    TraceLine
    ; PartsView_SetNumeralDisplayType(20, 3, 1)
    Push 20
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralDisplayType, 0
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_SetNumeralDisplayType(20, -1, 1)
    Push 20
    Push -1
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralDisplayType, 0
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_SetNumeralDisplayType(20, 1, 1)
    Push 20
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralDisplayType, 0
    NewString "PartsView_GetNumeralDisplayType(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDisplayType, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- spacing, digit count, full width, zero padding, surface area"
    TraceLine
    NewString "PartsView_SetNumeralCharSpace(20, 2, 1) = "
    Push 20
    Push 2
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralCharSpace, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralCharSpace(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralCharSpace, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralDigitCount(20, 7, 1) = "
    Push 20
    Push 7
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralDigitCount, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralDigitCount(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDigitCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralDigitCount(20, -5, 1) = "
    Push 20
    Push -5
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralDigitCount, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralDigitCount(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralDigitCount, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_SetNumeralFullWidth(20, true, 1)
    Push 20
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralFullWidth, 0
    NewString "PartsView_IsNumeralFullWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsNumeralFullWidth, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_SetNumeralZeroPadding(20, false, 1)
    Push 20
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralZeroPadding, 0
    NewString "PartsView_IsNumeralZeroPadding(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsNumeralZeroPadding, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralSurfaceArea(20, -2, 0, 30, 16, 1) = "
    Push 20
    Push -2
    Push 0
    Push 30
    Push 16
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetNumeralSurfaceArea(20, i0, i1, i2, i3, 1)
    Push 20
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralSurfaceArea, 0
    NewString "PartsView_GetNumeralSurfaceArea(20, i0, i1, i2, i3, 1)"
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
    NewString "-- numerals of part 0 and of a slot that does not exist"
    TraceLine
    NewString "PartsView_SetNumeralValue(0, 5, 1) = "
    Push 0
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_SetNumeralValue, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralValue(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetNumeralValue(20, 5, 4) = "
    Push 20
    Push 5
    Push 4
    CallHll PartsEngine, PartsView_SetNumeralValue, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetNumeralValue(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetNumeralValue, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
