;; Guessed declarations of two built-in libraries: FennoSoundEngine's first function is not
;; "Play" (a script calling it would silently call SetPlayInBackground), and TextSurfaceManager's
;; width is declared by value. okbasm warns about both, naming the first difference of each, and
;; refuses the file with --strict.
.main main

.library FennoSoundEngine
    .hllfunc bool Play(int handle)
.library TextSurfaceManager
    .hllfunc bool MeasureText(string text, int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB)

.function void main
    FunctionStart main
    Return
    FunctionEnd main
