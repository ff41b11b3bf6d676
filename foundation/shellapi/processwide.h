// Process-wide values of the runtime shell that the foundation and the engines read.
#pragma once

#include <string>

class IMainSystem;

namespace mainsystem {

// The main system, null before it exists and after shutdown. The component registry sets it.
IMainSystem* GetMainSystem();
void SetMainSystem(IMainSystem* mainSystem);

// The game folder, without a trailing backslash; set once at start-up before anything reads it.
std::string GameFolder();
void SetGameFolder(std::string folder);

// Console mode (switch C): notices and every trace line also go to standard output, and
// notices never wait for the player.
bool IsConsoleMode();
void SetConsoleMode(bool on);

}  // namespace mainsystem
