// Process-wide values of the runtime shell that the foundation and the engines read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IMainSystem;

namespace mainsystem {

// The main system, null before it exists and after shutdown. The component registry sets it.
IMainSystem* GetMainSystem();
void SetMainSystem(IMainSystem* mainSystem);

// The game folder, without a trailing backslash; set once at start-up before anything reads it.
std::string GameFolder();
void SetGameFolder(std::string folder);

// The game's name (the start-up ini's GameName): the caption of every message box; empty until
// the main system has read the ini.
std::string GameName();
void SetGameName(std::string name);

// The start-up token the entry stores before anything else runs (the run-patch module receives
// it, scripts can read it); empty before.
std::string StartupToken();
void SetStartupToken(std::string token);

// The main window's native handle, the owner of message boxes; 0 before the window exists.
std::uintptr_t MainWindowHandle();
void SetMainWindowHandle(std::uintptr_t handle);

// Console mode (switch C): notices and every trace line also go to standard output, and
// notices never wait for the player.
bool IsConsoleMode();
void SetConsoleMode(bool on);

// The main system runs the game in debug mode (false without one).
bool IsDebugMode();
// A mistake of the game's author that the game goes on with (a misspelt name, a missing font):
// the text goes to the trace and, in debug mode, to the console too (console mode has it there
// already). Callers tell each name once.
void TellAuthor(const std::string& text);

// Files the game asked for that could not be had: a picture missing from its archive, an archive
// entry past the end of a cut file. Each is told where it happens; a scripted run counts them to
// tell a clean playthrough from one that went on without its files, and names them (cp932).
void CountMissingGameFile(const std::string& name);
uint64_t MissingGameFiles();
// The names counted so far, each once, in the order they were first counted.
std::vector<std::string> MissingGameFileNames();

}  // namespace mainsystem
