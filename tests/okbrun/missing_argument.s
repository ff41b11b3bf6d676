;; A call with an argument missing: Picture gives Place two of its three arguments. Below
;; Picture's own words lies one of main's, which must not be taken for the third.
.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/macros.s"
.main main

.function void Place at=place_body
    .param int part
    .param int x
    .param int y
    FunctionStart Place
place_body:
    Return
    FunctionEnd Place

.function void Picture at=picture_body
    .param int part
    .param string name
    FunctionStart Picture
picture_body:
    PushLocal 0
    Push 120
    CallFunc Place
    Return
    FunctionEnd Picture

.function void main at=main_body
    FunctionStart main
main_body:
    Push 1
    Push 7
    NewString "bg"
    CallFunc Picture
    Pop
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
