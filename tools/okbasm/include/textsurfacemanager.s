; The TextSurfaceManager library; its functions are called by their position in this list.
; MeasureText measures one character, the text's first (the parts engine lays text out a character
; at a time): with the system fonts a double-byte character is the size wide and any other character
; half of it (rounded up), with a glyph pack (fontType 256 and above) the glyph's own width; twice
; the larger of the bold weight and the edge (whole pixels) is added. "AAAA" at size 32 measures 16,
; as "A" does; measure a line character by character.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library TextSurfaceManager
    .hllfunc bool MeasureText(string text, ref int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB)
