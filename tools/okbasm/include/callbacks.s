; The message callbacks every script must define, as most games want them: a message window
; types at its own speed (rate 1.0), text read before keeps its colour, and the Message
; instruction shows nothing. Include this with a message window or without one; a game that
; wants another speed, a read colour or Message's text defines its own three instead.
; Each enters after its FunctionStart: the runner calls them (a message window asks the rate
; and the read colour), and running into a FunctionStart stops the machine.
.function void message at=callbacks_message
    .param int number
    .param int count
    .param string text
    FunctionStart message
callbacks_message:
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate" at=callbacks_rate
    FunctionStart "message::detail::GetMessageSpeedRate"
callbacks_rate:
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor" at=callbacks_colour
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
callbacks_colour:
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
