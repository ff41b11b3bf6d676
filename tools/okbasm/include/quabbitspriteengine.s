; The QuabbitSpriteEngine library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library QuabbitSpriteEngine
    .hllfunc int UpdateFrame()
    .hllfunc float GetFPS()
    .hllfunc bool BeginTransition(int kind)
    .hllfunc bool DrawTransitionFrame(float progress)
    .hllfunc bool EndTransition()
    .hllfunc void SetViewOffset(int x, int y)
    .hllfunc bool SetSnapshotMode(bool on)
    .hllfunc bool GetSnapshotMode()
    .hllfunc void SetFrameWait(bool on)
    .hllfunc bool GetFrameWait()
    .hllfunc void SetSleepWhenInactive(bool on)
    .hllfunc bool GetSleepWhenInactive()
    .hllfunc void SetSkipRequest(bool on)
    .hllfunc bool GetSkipRequest()
    .hllfunc void SetSkipAllowed(bool on)
    .hllfunc bool GetSkipAllowed()
    .hllfunc void SetSkipHold(bool on)
    .hllfunc bool GetSkipHold()
    .hllfunc int ReturnZero()
