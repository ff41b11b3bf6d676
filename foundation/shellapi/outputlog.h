// The output-log sink: the log of the debugging tools, reached through the main system while
// its viewer is attached. The trace output writes every trace text to its default channel.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

class IOutputLog : public IInterface {
public:
    virtual int32_t AddChannel(const char* name) = 0;
    virtual void Write(int32_t channel, const char* text) = 0;
    virtual void Clear(int32_t channel) = 0;
    virtual bool SaveToFile(int32_t channel, const char* fileName) = 0;
    virtual bool AppendSaveName(int32_t channel, const char* text) = 0;
    virtual bool ClearSaveName(int32_t channel) = 0;
    virtual void WriteDefault(const char* text) = 0;

protected:
    ~IOutputLog() = default;
};

namespace outputlog {

// True when a sink is held. Otherwise, when the main system exists, asks it for the sink and
// holds what it answers; an absent sink is asked for again on the next call, so a viewer
// attached later is picked up.
bool ConnectOutputLog();

// For the trace output, which would otherwise ask the main system on every line while there is no
// sink (and the log viewer looks for its program in the game folder at each question): true when a
// sink is held; otherwise asks as ConnectOutputLog does, but after a miss asks the same main
// system again only once the sink has changed (SetOutputLog, ReleaseOutputLog) or
// AskForSinkAgain was called.
bool ConnectOutputLogForTrace();

// A provider may answer now where it did not (the debug plug-ins were loaded, the log viewer was
// opened): the trace output's next line asks again.
void AskForSinkAgain();

// Holds the sink with a reference of its own (the caller keeps its reference); replaces and
// releases a different one held before. Null releases.
void SetOutputLog(IOutputLog* sink);

// Releases and forgets the sink; always true.
bool ReleaseOutputLog();

// The held sink with a reference for the caller, so it stays alive while the caller uses it
// even if another thread releases the global one meanwhile. Empty when none is held.
common::CInterfacePtr<IOutputLog> GetOutputLog();

// The sink's operations for the script library: each connects first and, without a sink, does
// nothing and answers the neutral value (-1 or false). Channel numbers are the sink's own and
// pass through unchecked.
int32_t AddChannel(const char* name);
void Write(int32_t channel, const char* text);
void Clear(int32_t channel);
bool SaveToFile(int32_t channel, const char* fileName);
bool AppendSaveName(int32_t channel, const char* text);
bool ClearSaveName(int32_t channel);

}  // namespace outputlog
