; The Int library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library Int
    .hllfunc string IntFormatDecimal(ref int value, int width)
    .hllfunc string IntFormatFullWidth(ref int value, int width)
    .hllfunc string IntFormatHexUpper(ref int value, int width)
    .hllfunc string IntFormatHexLower(ref int value, int width)
    .hllfunc string IntFormatCharacter(ref int value)
