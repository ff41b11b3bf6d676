// Seeds for steplist_fuzz: lists of every command written by the step-list writer at the current
// version and at the versions of each gate, and one with a command outside the table.
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/steplist/steplist.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t version : {38, 41, 43, 44, 45}) {
        for (int32_t first = 0; first < 128; first += 32) {
            std::vector<steplist::SStep> steps;
            for (int32_t c = first; c < first + 32; ++c) steps.push_back(steplist::SampleStep(c));
            std::vector<uint8_t> seed{static_cast<uint8_t>(version - 34)};
            const auto list = steplist::WriteStepList(steps, 1, 2, 3, 4, version);
            seed.insert(seed.end(), list.begin(), list.end());
            seeds.push_back(seed);
        }
    }
    steplist::SStep odd;
    odd.command = 300;
    std::vector<uint8_t> seed{11};
    const auto list = steplist::WriteStepList({odd, steplist::SampleStep(34)}, 0, 0, 0, 0, 45);
    seed.insert(seed.end(), list.begin(), list.end());
    seeds.push_back(seed);
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
