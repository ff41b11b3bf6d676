; The message callbacks every script must define, here doing nothing: for scripts that show
; no messages.
.function void message
    .param int number
    .param int count
    .param string text
    FunctionStart message
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate"
    FunctionStart "message::detail::GetMessageSpeedRate"
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor"
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
