;; A library call with its argument missing inside a function: below Count's own words lies
;; main's string, which must not be taken for the text to count (and released with the call).
.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/string.s"
.include "../../tools/okbasm/include/macros.s"
.main main

.function int Count at=count_body
    FunctionStart Count
count_body:
    CallHll String, CountBytes, 0
    Return
    FunctionEnd Count

.function void main at=main_body
    FunctionStart main
main_body:
    NewString "kept"
    CallFunc Count
    Pop
    PageDec
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
