/*
 * Carries out the options of a scripted run: fed input, screenshots, a sound capture, a frame
 * limit and a time limit. TakePlaybackOption fills SPlaybackOptions, then a CPlayback goes through
 * Prepare, Apply, Begin, Started and Finish; Prepare comes before Apply because it makes the
 * capture that Apply hooks to the engines. During the run, CountFrame on the window's pump and
 * CWatchdog on its own thread compete for g_limitReached, and whichever sets it first asks for the
 * close. Finish stops both, turns what happened into the exit status and writes the capture out or
 * drops it.
 */
#include "shell/mainsystem/playback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/thread/fatalend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/keynames.h"
#include "platform/window.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainsystem/soundcapture.h"
#include "shell/mainwindow/mainwindow.h"
#include "sound/output/directsound.h"

namespace mainsystem {

namespace {

// Bounds the listing only; the count printed ahead of it is the whole number.
constexpr size_t kListedMissingFiles = 20;

// The names behind the count, one a line (UTF-8), the first kListedMissingFiles of them.
std::string MissingNamesText(const std::vector<std::string>& names, size_t from) {
    // The list of names is process-wide and grows, so from, its length when the run began, skips
    // the older ones. With 28 names and from 3, entries 3 to 22 are listed and the last line says
    // 28 - 3 - 20 = 5 more.
    std::string text;
    for (size_t i = from; i < names.size() && i < from + kListedMissingFiles; ++i) {
        std::string utf8;
        // A name that is not valid Shift-JIS is shown with its bytes as they are, so that it still
        // counts in the list.
        if (!common::ConvertSjisToUtf8(utf8, names[i])) utf8 = names[i];
        text += "  " + utf8 + "\n";
    }
    // Compared by adding, since these are unsigned: size minus from minus 20 would wrap to a huge
    // number for a short list.
    if (names.size() > from + kListedMissingFiles)
        text += "  ... and " + std::to_string(names.size() - from - kListedMissingFiles) + " more\n";
    return text;
}

// Which limit ended the run (0 none, 1 frames, 2 time, 3 no frame asked for under --max-frames).
// The pump observer is a plain function.
std::atomic<int> g_limitReached{0};
// Zero means no frame limit. It needs no atomic: Begin sets it before it starts the watch thread,
// which only reads it.
uint64_t g_maxFrames = 0;
// Atomic because the pump counts it while the watch thread reads it to see whether frames still
// come.
std::atomic<uint64_t> g_frames{0};

// Under --max-frames, a script that asks for no frame this long would never reach its limit: it
// ends as one that did.
constexpr uint32_t kFramelessSeconds = 10;

// Pump observer. Under a limit of 3, calls 1 to 3 return at once and the 4th asks for the end, so
// the limit is the number of frames granted. The pump may run on after that, but the exchange from
// 0 succeeds only once, so the close is asked for once, and not at all when the watch thread was
// first.
void CountFrame() {
    if (g_maxFrames == 0 || ++g_frames <= g_maxFrames) return;
    int none = 0;
    if (g_limitReached.compare_exchange_strong(none, 1)) mainwindow::RequestEndAsClose();
}

// Takes the whole text or nothing: "10s" stops at the s and is refused. A minus sign is checked
// for because strtoull would negate the number into a large unsigned one. Overflow yields the
// largest value, which is above both callers' max. Zero is refused because in the options it
// stands for no limit. On failure out is left alone.
bool ParseCount(const char* text, uint64_t max, uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || text[0] == '-' || v == 0 || v > max) return false;
    out = v;
    return true;
}

// A native path made absolute against the current folder, "." and ".." taken out, no trailing '/'.
std::string Absolute(const std::string& native) {
    // An empty text gives the current folder itself. When the current folder cannot be had, the
    // path stays relative and is only collapsed.
    std::string path = native;
    if (path.empty() || path[0] != '/') {
        std::string engine, current;
        if (platform::files::GetCurrentFolder(engine) && platform::files::ToNativePath(engine, current))
            path = current + "/" + path;
    }
    return platform::files::CollapseNativePath(path);
}

}  // namespace

// Advances i only over a value it takes, so the caller's loop steps on as usual. On kNotOurs i,
// options and error are untouched and the caller can try the argument itself. An option given
// twice keeps the last value.
EOptionTaken TakePlaybackOption(int argc, char** argv, int& i, SPlaybackOptions& options, std::string& error) {
    const std::string_view a = argv[i];
    // Points at the field to fill for the options that take text, null for all others, so one
    // branch below stores them all.
    std::string* text = a == "--events"     ? &options.events
                        : a == "--shots"    ? &options.shots
                        : a == "--pcm-out"  ? &options.pcmOut
                        : a == "--save-dir" ? &options.saveDir
                                            : nullptr;
    const bool count = a == "--max-frames" || a == "--timeout";
    if (!text && !count) return EOptionTaken::kNotOurs;
    if (i + 1 >= argc) {
        error = "unknown or incomplete option " + std::string(a);
        return EOptionTaken::kBad;
    }
    const char* value = argv[++i];
    // Text is stored unchecked; Prepare finds out whether the path works. An empty value counts as
    // not given, since every later test is for empty.
    if (text) {
        *text = value;
        return EOptionTaken::kTaken;
    }
    uint64_t n = 0;
    // The time limit is at most 86400 s, one day, so the cast to 32 bits below loses nothing.
    if (!ParseCount(value, a == "--timeout" ? 86400 : UINT32_MAX, n)) {
        error = "bad value '" + std::string(value) + "' for " + std::string(a);
        return EOptionTaken::kBad;
    }
    if (a == "--timeout")
        options.timeoutSeconds = static_cast<uint32_t>(n);
    else
        options.maxFrames = n;
    return EOptionTaken::kTaken;
}

std::string PlaybackOptionsHelp(const std::string& saveDefault) {
    std::string text = "  --save-dir DIR  the save folder, created when missing (default: " + saveDefault +
                       ")\n"
                       "  --pcm-out FILE  writes what the sound engine played as a 44100 Hz 16-bit stereo WAV;\n"
                       "                  time is virtual and moves only while the script sleeps\n"
                       "                  (SleepMilliseconds), so the file is the same on every run. It is\n"
                       "                  written as the sound plays, a fixed buffer in memory (into a\n"
                       "                  temporary beside FILE, synced and renamed into place when the game\n"
                       "                  ends, whatever ends it); a game that does not start (refused or\n"
                       "                  failed) writes none; at 4 GiB (6 h 45 min), the most a WAV can\n"
                       "                  say, the capture stops with a line\n"
                       "  --events FILE   the player's input, fed to the window (headless or real): one event\n"
                       "                  a line (key-down K, key-up K, key K, text T, move X Y, click B X Y,\n"
                       "                  button-down B X Y, button-up B X Y, wheel D, composition [T], menu ID,\n"
                       "                  joysticks N, joystick N [x=V] [y=V] [z=V] [rz=V] [buttons=I,J], close,\n"
                       "                  activate, deactivate, minimise, restore, wait, screenshot NAME; '#'\n"
                       "                  starts a comment); \"wait\" holds the rest until the window's queue has\n"
                       "                  run empty once (one frame of a game); \"screenshot NAME\" waits so too,\n"
                       "                  then writes the frame shown last as NAME.png into the --shots folder\n"
                       "                  (NAME without a path separator or \"..\"). K is a virtual-key number\n"
                       "                  (1..255), a letter or digit (key a), or a key name (key enter):\n";
    // The key names come from the same module that Prepare resolves the event file's names with,
    // instead of being typed out here a second time.
    text += platform::keynames::NameList("                  ", 94);
    text +=
        "                  B is left, right or middle; X Y are view pixels (the game's 1280 x 720\n"
        "                  picture), wherever the window shows it: larger, or in full screen. Example:\n"
        "                    key enter\n"
        "                    wait\n"
        "                    click left 640 360\n"
        "                    screenshot title\n"
        "  --shots DIR     where screenshots are written (default: the current folder; created\n"
        "                  when missing)\n"
        "  --max-frames N  ends the run (exit status 6) when the script asks for frame N + 1,\n"
        "                  or asks for no frame for 10 s (a script busy in a loop)\n"
        "                  (pumps the window's messages for the N + 1st time)\n"
        "  --timeout S     ends the run (exit status 6) after S seconds of real time, also under\n"
        "                  --pcm-out (where a game that sleeps runs as fast as the machine)\n"
        "                  Both end the game as a close does, writing what a close writes, and keep\n"
        "                  a game waiting for input from running for ever.\n";
    return text;
}

// Ends the run after the time limit, or under --max-frames once no frame was asked for
// kFramelessSeconds: as a close without the question first, so that the run ends in order and
// writes what a close writes; a script that no longer pumps the window's messages gets ten more
// seconds, then the main thread is asked to end the game where the script next moves control
// (fatalend::RequestEnd), writing the same.
class CPlayback::CWatchdog {
public:
    // The thread starts in the body, when the lock, the condition and m_done already exist. The
    // arguments are captured by value, as the caller's references may be gone while the thread
    // runs.
    CWatchdog(const std::string& program, uint32_t seconds, bool frames) {
        m_thread = std::thread([this, program, seconds, frames] {
            fatalend::GuardVoid("the --timeout watch", [&] { Watch(program, seconds, frames); });
        });
    }
    // Ends the watch in whichever wait it is and joins it, so that nothing uses this object
    // afterwards. m_done is set under the lock: set without it, the change could fall between the
    // watcher's test and its sleep, and the wake-up would be lost.
    ~CWatchdog() {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    // Works in two stages: poll until some limit is reached, then give the game ten seconds to
    // close before asking for the harder end. The lock is held throughout except inside the waits,
    // where m_done can change.
    void Watch(const std::string& program, uint32_t seconds, bool frames) {
        std::unique_lock lock(m_lock);
        // The steady clock measures real time, also under --pcm-out, where the installed clock
        // moves only while the script sleeps.
        const auto start = std::chrono::steady_clock::now();
        auto lastFrameAt = start;
        uint64_t lastFrames = g_frames.load();
        int reached = 0;
        for (;;) {
            // Polls four times a second, so a limit may be noticed up to about 250 ms late; the
            // end of the run wakes it at once.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_done; })) return;
            const auto now = std::chrono::steady_clock::now();
            if (g_limitReached.load() != 0) break;  // the frame limit came: its close is on its way
            if (frames) {
                // Only a change of the count matters. As lastFrameAt begins at start, a script
                // that never asks for a frame is ended about 10 s after the watch began.
                const uint64_t n = g_frames.load();
                if (n != lastFrames) {
                    lastFrames = n;
                    lastFrameAt = now;
                } else if (now - lastFrameAt >= std::chrono::seconds(kFramelessSeconds)) {
                    reached = 3;
                    break;
                }
            }
            // Tested after the frameless case, so when both fall due in one poll the run is
            // reported as frameless.
            if (seconds != 0 && now - start >= std::chrono::seconds(seconds)) {
                reached = 2;
                break;
            }
        }
        // Otherwise the frame limit came, and its close is on its way: a script that stops pumping
        // on that way gets as long as this one's.
        int none = 0;
        // CountFrame may set the limit between the loop's test and this exchange. Then mine is
        // false, and neither a second message nor a second close follows.
        const bool mine = reached != 0 && g_limitReached.compare_exchange_strong(none, reached);
        if (mine && reached == 2) {
            platform::ConsoleWrite(program + ": the game was still running after " + std::to_string(seconds) +
                                   " s (--timeout); the run ends\n");
        } else if (mine) {
            platform::ConsoleWrite(program + ": the script asked for no frame for " +
                                   std::to_string(kFramelessSeconds) + " s (--max-frames " +
                                   std::to_string(g_maxFrames) + "); the run ends\n");
        }
        if (mine) mainwindow::RequestEndAsClose();
        if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) return;
        // Only what is asked is said here: the end tells what it wrote once it has.
        platform::ConsoleWrite(program +
                               ": the script does not stop; the main thread is asked to end the game where the "
                               "script next moves control\n");
        // The status goes with the request because the process then ends with the status of that
        // end.
        fatalend::RequestEnd(kExitLimitReached);
    }

    // Guards m_done, the one member both threads touch after the start.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

CPlayback::CPlayback(std::string program, SPlaybackOptions options)
    : m_program(std::move(program)), m_options(std::move(options)) {}

// Cleans up after a run that never got to Finish; after Finish the pointers are null and m_begun
// is false, so nothing is left to do. The clock is uninstalled here, before the member that owns
// it is destroyed.
CPlayback::~CPlayback() {
    m_watchdog.reset();
    m_capture.reset();
    if (m_begun) mainwindow::SetPumpObserver(nullptr);
    if (m_clock) platform::InstallClock(nullptr);
}

// Does all that can fail before the game starts. On false the reason has already been written to
// the console, so the caller only has to stop.
bool CPlayback::Prepare() {
    namespace hw = platform::window::headless;
    if (!m_options.events.empty()) {
        std::string engine;
        std::vector<uint8_t> bytes;
        if (!platform::files::ToEnginePath(Absolute(m_options.events), engine) ||
            !platform::files::ReadWholeFile(engine, bytes)) {
            platform::ConsoleWrite(m_program + ": cannot read " + m_options.events + "\n");
            return false;
        }
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Swapping with an empty vector gives the memory back, which clear would not, so a long
        // script is not held twice while it is resolved and queued.
        std::vector<uint8_t>().swap(bytes);
        text = platform::keynames::ResolveKeyNames(text);
        std::string error;
        int32_t joysticks = 0;
        // Checks the script as a whole before the run and reports the number of joysticks it
        // needs, which is set as the device count below before the game can ask for it.
        if (!hw::QueueEventScript(std::move(text), joysticks, error)) {
            platform::ConsoleWrite(m_program + ": " + m_options.events + ": " + error + "\n");
            return false;
        }
        platform::joystick::headless::SetDeviceCount(joysticks);
    }
    // Made absolute now, so that a later change of the current folder does not move the
    // screenshots. Only a folder that was named is created.
    const std::string shots = Absolute(m_options.shots.empty() ? "." : m_options.shots);
    std::string shotsEngine;
    if (!m_options.shots.empty() && platform::files::ToEnginePath(shots, shotsEngine))
        platform::files::CreateFolderTree(shotsEngine);
    hw::SetScreenshotFolder(shots);
    if (!m_options.saveDir.empty()) {
        m_save = Absolute(m_options.saveDir);
        // Every save of the run would fail while it still ended with 0.
        std::string engine;
        // Only an existing path that is no folder is refused; a missing one passes, as the save
        // folder is created when the game starts.
        if (platform::files::ToEnginePath(m_save, engine) && platform::files::Exists(engine) &&
            !platform::files::IsFolder(engine)) {
            platform::ConsoleWrite(m_program + ": --save-dir " + m_options.saveDir + " is a file, not a folder\n");
            return false;
        }
    }
    if (!m_options.pcmOut.empty()) {
        if (!platform::files::ToEnginePath(Absolute(m_options.pcmOut), m_pcmOut)) {
            platform::ConsoleWrite(m_program + ": cannot write " + m_options.pcmOut + "\n");
            return false;
        }
        m_capture = std::make_unique<CCaptureFile>(m_program, m_options.pcmOut, m_pcmOut);
        m_capture->Open();
        // InstallClock gets a bare pointer while m_clock keeps the ownership, so each place that
        // frees the clock first installs null.
        m_clock = std::make_unique<CSoundCaptureClock>();
        platform::InstallClock(m_clock.get());
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
    }
    return true;
}

// To be called after Prepare, or there is no capture to hook up. The hook borrows the capture's
// pointer: this object must outlive the engines' use of it, and no samples may arrive once Finish
// has freed the capture.
void CPlayback::Apply(SMainSystemOptions& run) {
    if (m_capture)
        AddSoundCapture(run.engines, [capture = m_capture.get()](const int16_t* samples, size_t count) {
            capture->Append(samples, count);
        });
    // A save folder alone is still a player's start; the rest asks for a run to check.
    run.scriptedRun = !m_options.events.empty() || !m_options.shots.empty() || !m_options.pcmOut.empty() ||
                      m_options.maxFrames != 0 || m_options.timeoutSeconds != 0;
}

// The missing-file count and names belong to the process, not the run, so their present values are
// kept and Finish looks only at what came after. The counters are reset before the observer and
// the watch thread exist, since either could otherwise act on an earlier run's values.
void CPlayback::Begin() {
    m_begun = true;
    mainwindow::ForgetEndAsClose();
    m_missingBefore = mainsystem::MissingGameFiles();
    m_missingNamesBefore = mainsystem::MissingGameFileNames().size();
    g_limitReached = 0;
    g_frames = 0;
    g_maxFrames = m_options.maxFrames;
    if (g_maxFrames) mainwindow::SetPumpObserver(&CountFrame);
    // Without a limit no thread is made. The last argument turns on the check for a script that
    // asks for no frame, which applies only under --max-frames.
    if (m_options.timeoutSeconds || g_maxFrames)
        m_watchdog = std::make_unique<CWatchdog>(m_program, m_options.timeoutSeconds, g_maxFrames != 0);
}

void CPlayback::Started() {
    if (m_capture) m_capture->MarkStarted();
}

// Takes the status the run gave and returns the one to exit with. The watch is stopped first: once
// its thread is joined and the observer is gone, g_limitReached can no longer change under the
// tests below.
int CPlayback::Finish(int status, bool started) {
    m_watchdog.reset();
    mainwindow::SetPumpObserver(nullptr);
    // Only the frame limit is told here, as CountFrame writes nothing; the watch thread has
    // already written its line for the other two.
    if (g_limitReached == 1)
        platform::ConsoleWrite(m_program + ": the game was still running after " + std::to_string(g_maxFrames) +
                               " frames (--max-frames); the run ended\n");
    // A start that failed (a notice the limit closed, say) keeps its own status.
    if (g_limitReached != 0 && started) status = kExitLimitReached;
    // This and the later checks turn only a normal end into 1. A run that reached its limit and
    // also failed a screenshot still ends with the limit's status.
    if (platform::window::headless::ScreenshotsFailed() != 0 && status == kExitEnded) status = 1;
    const uint64_t missing = MissingGameFiles() - m_missingBefore;
    if (m_options.missingFilesFailScriptedRun && !m_options.events.empty() && missing != 0 && status == kExitEnded) {
        platform::ConsoleWrite(m_program + ": " + std::to_string(missing) +
                               " file(s) the game asked for could not be had while the event script played it;"
                               " exit status 1\n" +
                               MissingNamesText(mainsystem::MissingGameFileNames(), m_missingNamesBefore));
        status = 1;
    }
    if (m_clock) {
        // Uninstalled before the clock is freed, so no caller can reach a clock that is gone.
        platform::InstallClock(nullptr);
        m_clock.reset();
    }
    if (m_capture) {
        if (!started) {
            m_capture->Discard();
            platform::ConsoleWrite(m_program + ": the game did not start; " + m_options.pcmOut + " not written\n");
        } else {
            // The started argument decides here, so the capture is marked even if Started was not
            // called before.
            m_capture->MarkStarted();
            if (!m_capture->Close()) {
                platform::ConsoleWrite(m_program + ": cannot write " + m_options.pcmOut + ": " +
                                       m_capture->LastError() + "\n");
                if (status == kExitEnded) status = 1;
            }
        }
        m_capture.reset();
    }
    // Tells the destructor that the observer has already been taken out.
    m_begun = false;
    return status;
}

}  // namespace mainsystem
