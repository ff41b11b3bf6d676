// Seeds for partsengine_calls_fuzz (fuzz/partsenginecallsfuzz.h): message windows whose text
// build calls back while a frame, a refresh, a "show all", an image load or an activity load
// runs, each callback doing one of the things that change what the engine stands in; and radio
// boxes that list each other or themselves.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/partsenginecallsfuzz.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

using namespace partsengine;

class CSeed {
public:
    // A call with its argument bytes (see pecalls::PartNumber, kInts and Strings for their values).
    CSeed& Call(uint32_t function, const std::vector<uint8_t>& args) {
        pecalls::AppendCall(m_bytes, function, false);
        m_bytes.insert(m_bytes.end(), args.begin(), args.end());
        return *this;
    }
    // A callback's count byte, then its calls.
    CSeed& Inside(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& calls) {
        m_bytes.push_back(static_cast<uint8_t>(calls.size()));
        for (const auto& [function, args] : calls) {
            pecalls::AppendCall(m_bytes, function, true);
            m_bytes.insert(m_bytes.end(), args.begin(), args.end());
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Part 1 (byte 0) a message window with text "abc" (string 2), number 1.
CSeed Window() {
    CSeed seed;
    seed.Call(kMessageWindow_SetText, {0, 2, 1, 0, 0, 0});
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    using Inside = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;
    // What the callback does: delete the window, make it a button (kind byte 0), delete a later
    // part, load the image saved before, pop the layer, reset the second scene, ask for a frame.
    const std::vector<std::pair<std::string, Inside>> actions = {
        {"delete", {{kDeleteParts, {0}}}},
        {"kind", {{kSetPartsKind, {0, 0, 1}}}},
        {"later", {{kDeleteParts, {1}}, {kDeleteParts, {2}}}},
        {"load", {{kLoadPartsImage, {0}}}},
        {"pop", {{kPushLayer, {0}}, {kPopLayer, {1, 0xF6}}}},
        {"reset", {{kResetSubScene, {}}}},
        {"frame", {{kUpdateParts, {8, 8, 1, 1, 1}}, {kRefreshParts, {1, 1, 1}}}},
        {"showall", {{kMessageWindow_ShowAllText, {0}}}},
    };
    struct STrigger {
        const char* what;
        uint32_t function;
        std::vector<uint8_t> arguments;
    };
    const STrigger triggers[] = {
        {"frame", kUpdateParts, {8, 8, 1, 1, 1}},
        {"refresh", kRefreshParts, {1, 1, 1}},
        {"showall", kMessageWindow_ShowAllText, {0}},
    };
    for (const auto& [name, inside] : actions) {
        for (const STrigger& trigger : triggers) {
            CSeed seed = Window();
            // Part 2 beside the window, part 3 under it; an image of them all in array 0.
            seed.Call(kAddPartsChild, {0, 2}).Call(kSetPartsKind, {1, 0, 1});
            seed.Call(kSavePartsImage, {0, 1}).Call(kMessageWindow_SetText, {0, 3, 2, 0, 0, 0});
            seed.Call(trigger.function, trigger.arguments);
            seed.Inside(inside);
            seed.Call(kUpdateParts, {8, 8, 1, 1, 1});
            seedwriter::Write(dir, std::string(trigger.what) + "-" + name, seed.Bytes());
        }
        // The same from a load: the image's window builds its text while the image loads.
        CSeed seed = Window();
        seed.Call(kSavePartsImage, {0, 1}).Call(kLoadPartsImage, {0});
        seed.Inside(inside);
        seed.Call(kUpdateParts, {8, 8, 1, 1, 1});
        seedwriter::Write(dir, "load-" + name, seed.Bytes());
        // And from an activity (string 5: a message window).
        CSeed activity;
        activity.Call(kLoadActivityText, {1, 5, 0});
        activity.Inside(inside);
        activity.Call(kUpdateParts, {8, 8, 1, 1, 1});
        seedwriter::Write(dir, "activity-" + name, activity.Bytes());
    }
    // Radio boxes: 1 groups check boxes 2 and 3; 3 becomes a radio box grouping 2; checking 2
    // tells both. Then an activity whose radio box lists itself (string 6).
    CSeed radio;
    radio.Call(kCheckBox_SetChecked, {1, 0}).Call(kCheckBox_SetChecked, {2, 0});
    radio.Call(kRadioBox_AddCheckBox, {0, 1}).Call(kRadioBox_AddCheckBox, {0, 2});
    radio.Call(kRadioBox_AddCheckBox, {2, 1}).Call(kCheckBox_SetChecked, {1, 1});
    radio.Call(kLoadActivityText, {1, 6, 1}).Inside({{kDeleteParts, {0xF6}}});
    radio.Call(kUpdateParts, {8, 8, 1, 1, 1});
    seedwriter::Write(dir, "radio", radio.Bytes());
    return 0;
}
