;; Music into handle 1 as a stream (group 1), played for 100 ms, faded out over 100 ms (linear,
;; stopping at the end); after 150 ms a voice into handle 2 (group 3 from the archive's
;; SoundInfo), played for its 50 ms and 50 ms of silence; then the game ends.
.main main

.include "../../../tools/okbasm/include/system.s"

;; Functions are numbered by their place here, so every one up to the last used is declared.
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
    .hllfunc bool Stop(int handle)
    .hllfunc bool IsPlaying(int handle)
    .hllfunc bool SetLoopCount(int handle, int count)
    .hllfunc int GetLoopCount(int handle)
    .hllfunc bool Pause(int handle)
    .hllfunc bool Resume(int handle)
    .hllfunc bool IsPaused(int handle)
    .hllfunc bool Fade(int handle, int ms, float volume, bool stop, int type)

.function void main at=body
    FunctionStart main
body:
    Push 1                  ; LoadChannel(1, "bgm01", "", true)
    NewString "bgm01"
    NewString ""
    Push 1
    CallHll FennoSoundEngine, LoadChannel, 0
    Pop
    Push 1
    CallHll FennoSoundEngine, Play, 0
    Pop
    Push 100
    CallHll system, SleepMilliseconds, 0
    Push 1                  ; Fade(1, 100, 0.0, true, 0)
    Push 100
    Push f:0.0
    Push 1
    Push 0
    CallHll FennoSoundEngine, Fade, 0
    Pop
    Push 150
    CallHll system, SleepMilliseconds, 0
    Push 2                  ; LoadChannel(2, "voice01", "", false)
    NewString "voice01"
    NewString ""
    Push 0
    CallHll FennoSoundEngine, LoadChannel, 0
    Pop
    Push 2
    CallHll FennoSoundEngine, Play, 0
    Pop
    Push 100
    CallHll system, SleepMilliseconds, 0
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
