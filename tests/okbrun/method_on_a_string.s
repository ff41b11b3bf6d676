;; A method called on a string page: the call fails while it builds the method's frame, and the
;; error's place is the call, in Use, called from main.
.main main

.function void S@m at=m_body
    FunctionStart S@m
m_body:
    Return
    FunctionEnd S@m

.function void Use at=use_body
    FunctionStart Use
use_body:
    NewString "no struct"
    Push 0
    CallMethod 0
    Return
    FunctionEnd Use

.function void main at=main_body
    FunctionStart main
main_body:
    CallFunc Use
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
