; The Int library; its functions are called by their position in this list.
.library Int
    .hllfunc string IntFormatDecimal(ref int value, int width)
    .hllfunc string IntFormatFullWidth(ref int value, int width)
    .hllfunc string IntFormatHexUpper(ref int value, int width)
    .hllfunc string IntFormatHexLower(ref int value, int width)
    .hllfunc string IntFormatCharacter(ref int value)
