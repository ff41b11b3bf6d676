// The parts motion table from hostile EX text: the input is the body of the motion tree (its
// header line is put in front), read through the main EX reader list as the GUI engine's start
// reads it. Whatever loads keeps a first frame of 0 or above and frames that blend.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "fuzz/fuzzconsole.h"
#include "partsengine/gui/partsmotion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        (void)fuzzsupport::Console();
        return mainexfile::CreateMainEXFile();
    }();
    fuzzsupport::Check(started);
    const std::string text =
        common::Cp932("Ｅ＿パーツモーション\n") + std::string(reinterpret_cast<const char*>(data), size);
    const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    if (reader.IsNull()) return 0;
    const auto list = mainexfile::GetEXReaderList();
    fuzzsupport::Check(list->AddBack(reader.Get()));
    partsengine::PartsMotionMap motions;
    (void)partsengine::LoadPartsMotions(motions);
    for (const auto& [name, motion] : motions) {
        fuzzsupport::Check(motion.GetBeginFrame() >= 0);
        const auto& frames = motion.GetFrames();
        for (size_t i = 1; i < frames.size(); ++i)
            (void)partsengine::InterpolateMotionFrame(frames[i - 1], frames[i], 0.5f);
    }
    list->Remove(reader.Get());
    fuzzsupport::Console().clear();
    return 0;
}
