; The Float library; its functions are called by their position in this list.
.library Float
    .hllfunc string FloatFormatFixed(ref float value, int precision, int width)
    .hllfunc string FloatFormatFullWidth(ref float value, int precision, int width)
