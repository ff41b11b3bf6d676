// The engine start that the script machine calls once the compiled script is loaded: each
// engine in a fixed order, each with its own failure message. An engine that is not built yet
// has no start function: the runner then stops with that engine's message (the headless runner
// skips it). Adding an engine is filling its entry's function.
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
};

struct SEngineStart {
    const char* name;
    // Shown (cp932 of this UTF-8 text) when the start fails; null: the step fails silently.
    const char* failureMessage;
    bool (*start)(SEngineContext& context);  // null: not built yet
};

const std::vector<SEngineStart>& DefaultEngineStarts();

// Runs the steps in order until one fails (after its message). With skipUnbuilt, steps without a
// function are passed over; without, such a step fails with its message and a trace line saying
// it is not built. `failed` names the failed step.
bool RunEngineStarts(const std::vector<SEngineStart>& steps, SEngineContext& context, bool skipUnbuilt,
                     std::string* failed = nullptr);

// The names of the steps that are not built yet, in order.
std::vector<std::string> UnbuiltEngineStarts(const std::vector<SEngineStart>& steps = DefaultEngineStarts());

}  // namespace mainsystem
