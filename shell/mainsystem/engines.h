// The engine start that the script machine calls once the compiled script is loaded: each
// engine in a fixed order, each with its own failure message. Adding an engine is adding its entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IMainSystem;

namespace vormelvm {
class IVM;
}

namespace mainsystem {

struct SEngineContext {
    IMainSystem* mainSystem = nullptr;
    vormelvm::IVM* vm = nullptr;
    bool debugMode = false;    // step 1 sets it
    int32_t messageCount = 0;  // the script's message count, read before message skip starts
    std::string failedFile;    // the file a failed step could not read (cp932), shown with its message
};

struct SEngineStart {
    const char* name;
    // Shown (cp932 of this UTF-8 text) when the start fails; null: the step fails silently.
    const char* failureMessage;
    bool (*start)(SEngineContext& context);
};

const std::vector<SEngineStart>& DefaultEngineStarts();

// Runs the steps in order until one fails (after its message). `failed` names the failed step.
bool RunEngineStarts(const std::vector<SEngineStart>& steps, SEngineContext& context, std::string* failed = nullptr);

}  // namespace mainsystem
