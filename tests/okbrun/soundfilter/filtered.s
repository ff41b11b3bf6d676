;; An impulse (a click) into handle 1 through the filter set "combLowPass" (a comb, then a
;; low-pass), played for 300 ms; then the game ends. The capture holds the click's echoes,
;; softened.
.main main

.include "../../../tools/okbasm/include/system.s"

.library FennoSoundEngine
    .hllfunc void SetPlayInBackground(bool on)
    .hllfunc int FindFreeSetNumber(int first, int end)
    .hllfunc bool SetExists(int set)
    .hllfunc bool ConfigureSet(int set, int guard, bool duplicates)
    .hllfunc bool PlayByNameInSet(int set, string name, string filter)
    .hllfunc bool ReleaseSet(int set)
    .hllfunc bool IsSetPlaying(int set)
    .hllfunc int FindFreeHandle(int first, int end)
    .hllfunc bool HasChannel(int handle)
    .hllfunc bool LoadChannel(int handle, string name, string filter, bool streaming)
    .hllfunc bool ReleaseChannel(int handle)
    .hllfunc bool Play(int handle)

.function void main at=body
    FunctionStart main
body:
    Push 1                  ; LoadChannel(1, "click", "combLowPass", false)
    NewString "click"
    NewString "combLowPass"
    Push 0
    CallHll FennoSoundEngine, LoadChannel, 0
    Pop
    Push 1
    CallHll FennoSoundEngine, Play, 0
    Pop
    Push 300
    CallHll system, SleepMilliseconds, 0
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
