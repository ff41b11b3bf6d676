; The TextSurfaceManager library; its functions are called by their position in this list.
.library TextSurfaceManager
    .hllfunc bool MeasureText(string text, ref int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB)
