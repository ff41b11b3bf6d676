;; The main function returns without ending the game: a fatal VM error.
.main main
.function void main at=body
    FunctionStart main
body:
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
