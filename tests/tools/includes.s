;; Every library declaration of tools/okbasm/include in one game: the runner binds each of them,
;; and a few calls go through String, Math and Int by their declared names.
.main main
.global int value

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/string.s"
.include "../../tools/okbasm/include/int.s"
.include "../../tools/okbasm/include/float.s"
.include "../../tools/okbasm/include/math.s"
.include "../../tools/okbasm/include/hashmap.s"
.include "../../tools/okbasm/include/textfile.s"
.include "../../tools/okbasm/include/vormelvm.s"
.include "../../tools/okbasm/include/commonsystemdata.s"
.include "../../tools/okbasm/include/passregister.s"
.include "../../tools/okbasm/include/vsfile.s"
.include "../../tools/okbasm/include/zpkfactory.s"
.include "../../tools/okbasm/include/cgmanager.s"
.include "../../tools/okbasm/include/mainexfile.s"
.include "../../tools/okbasm/include/systemservice.s"
.include "../../tools/okbasm/include/installinfo.s"
.include "../../tools/okbasm/include/dravinmodelengine.s"
.include "../../tools/okbasm/include/suvoinputengine.s"
.include "../../tools/okbasm/include/inputstring.s"
.include "../../tools/okbasm/include/quabbitspriteengine.s"
.include "../../tools/okbasm/include/msgskip.s"
.include "../../tools/okbasm/include/grenlowadvloglist.s"
.include "../../tools/okbasm/include/outputlog.s"
.include "../../tools/okbasm/include/advengine.s"
.include "../../tools/okbasm/include/partsengine.s"
.include "../../tools/okbasm/include/plovengine.s"

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage          ; value = Math.MaxInt(String.CountChars("abcdefgh"), 3)
    Push 0
    NewString "abcdefgh"
    CallHll String, CountChars, 0
    Push 3
    CallHll Math, MaxInt, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine("declared-" + IntFormatDecimal(value, 3))
    Push 0
    Push 3
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
