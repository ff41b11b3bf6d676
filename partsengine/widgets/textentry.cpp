#include "partsengine/widgets/textentry.h"

#include <utility>

#include "partsengine/sprites/displayinfo.h"
#include "partsengine/widgets/sjistext.h"
#include "shell/input/inputengine.h"

namespace partsengine::textentry {

bool ReadViewCursor(int32_t& x, int32_t& y) {
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    if (!engine || !engine->Initialize() || !engine->Device()) return false;
    int32_t px = 0, py = 0;
    if (!engine->Device()->GetCursorPos(&px, &py)) return false;
    x = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(px)));
    y = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(py)));
    return true;
}

int32_t KeyOf(const IEventArgs* args) {
    switch (args->GetType()) {
    case kEventKeyTrigger: return static_cast<const SKeyTriggerEventArgs*>(args)->key;
    case kEventKeyDown: return static_cast<const SKeyDownEventArgs*>(args)->key;
    case kEventKeyPress: return static_cast<const SKeyPressEventArgs*>(args)->key;
    case kEventKeyUp: return static_cast<const SKeyUpEventArgs*>(args)->key;
    default: return 0;
    }
}

std::string TakeFirst(std::string& text) {
    if (text.size() == 1) return std::exchange(text, std::string());
    return PopFirstSJISCharacter(text);
}

std::string TakeLast(std::string& text) {
    std::string last = PopLastSJISCharacter(text);
    if (last.empty() && !text.empty()) {
        last = text.substr(text.size() - 1);
        text.pop_back();
    }
    return last;
}

}  // namespace partsengine::textentry
