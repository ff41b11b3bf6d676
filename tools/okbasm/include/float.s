; The Float library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library Float
    .hllfunc string FloatFormatFixed(ref float value, int precision, int width)
    .hllfunc string FloatFormatFullWidth(ref float value, int precision, int width)
