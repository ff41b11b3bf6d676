# cmake -DIN=<file> -DOUT=<file> -P crlf.cmake: copies IN to OUT with every line ended by CR LF.
file(READ "${IN}" _text)
string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE "${OUT}" "${_text}")
