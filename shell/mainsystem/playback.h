// Scripted, recorded runs (okbrun, and tamsel without a window): the player's input from an event
// script, screenshots, the sound as a WAV, a save folder of the caller's choosing and limits on
// frames and time. Both programs read these options and run them through here alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/mainsystem/mainsystem.h"

namespace mainsystem {
class CCaptureFile;
class CSoundCaptureClock;
}  // namespace mainsystem

namespace mainsystem {

struct SPlaybackOptions {
    std::string events;           // native; empty: no input
    std::string shots;            // native; empty: the current folder
    std::string pcmOut;           // native; empty: no capture kept
    std::string saveDir;          // native; empty: the program's default
    uint64_t maxFrames = 0;       // 0: no limit
    uint32_t timeoutSeconds = 0;  // 0: no limit
    // A run with an event script in which a file the game asked for could not be had (a picture
    // missing, an archive cut short) ends with status 1 even when the game itself ended.
    bool missingFilesFailScriptedRun = false;
};

enum class EOptionTaken { kNotOurs, kTaken, kBad };

// argv[i] as one of the playback options: taken with its value (i then stands on the value), not
// one of them, or bad (`error` says why: a missing or wrong value).
EOptionTaken TakePlaybackOption(int argc, char** argv, int& i, SPlaybackOptions& options, std::string& error);

// The options' lines for --help (saveDefault: what an empty --save-dir means for the program).
std::string PlaybackOptionsHelp(const std::string& saveDefault);

// One scripted run. Prepare before the working folder changes (paths are taken from where the
// program was started), Apply to the main system's options, Begin right before the run and
// Finish right after it.
class CPlayback {
public:
    CPlayback(std::string program, SPlaybackOptions options);
    ~CPlayback();
    CPlayback(const CPlayback&) = delete;
    CPlayback& operator=(const CPlayback&) = delete;

    // Queues the events (after the backend is chosen), makes the paths absolute, creates the
    // screenshot folder, starts the sound capture's clock and its file. False, told on the console,
    // when the event script cannot be read.
    bool Prepare();
    // The save folder (absolute native path); empty when --save-dir was not given.
    const std::string& SaveFolder() const { return m_save; }
    // The capture's engine starts, and whether the run is scripted (any option but --save-dir).
    void Apply(SMainSystemOptions& run);
    // The frame count and the time limit from now on.
    void Begin();
    // The game started (the main system's start succeeded): from now on every end of the process
    // leaves the WAV in place, also one that never comes back to Finish.
    void Started();
    // Ends the limits and completes the WAV; the exit status as it stands after the playback: 6 when a
    // limit ended the run, 1 for a game that ended but whose WAV or a screenshot was not written,
    // or that went on without its files while an event script played it (missingFilesFailScriptedRun).
    // A game that never started (refused, or its start failed) writes no WAV: an empty one would
    // read as a silent play, and a file an earlier run left there stays as it was.
    int Finish(int status, bool started);

private:
    class CWatchdog;
    const std::string m_program;
    SPlaybackOptions m_options;
    std::string m_save;    // native
    std::string m_pcmOut;  // engine path
    std::unique_ptr<CSoundCaptureClock> m_clock;
    std::unique_ptr<CWatchdog> m_watchdog;
    std::unique_ptr<CCaptureFile> m_capture;  // every run of the process (restarts append)
    bool m_begun = false;
    uint64_t m_missingBefore = 0;
    size_t m_missingNamesBefore = 0;
};

}  // namespace mainsystem
