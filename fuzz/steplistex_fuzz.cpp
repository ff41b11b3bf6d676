// Construction steps read from activity (EX) text: the bytes are parsed as EX text and every
// sub-tree of every top tree's "手順リスト" is read as a step at data versions 43 and 45, then
// dumped; a step read back from its own dump keeps the command, position and colours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionprocess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace partsengine;
    static const std::string kSteps = common::Cp932("手順リスト");
    // Text that does not parse is told to the player; here it is only not read.
    static const bool quiet = [] {
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    const auto ex = exfile::CreateEXReaderFromText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    if (!ex.IsValid()) return 0;
    const common::CEXTreeReader root(GetEXTreeFace(ex.Get()));
    for (int32_t t = 0, nt = root.CountTrees(); t < nt && t < 64; ++t) {
        const common::CEXTreeReader state(root.GetTree(root.GetTreeName(t)));
        const common::CEXTreeReader steps(state.GetTree(kSteps));
        for (int32_t i = 0, n = steps.CountTrees(); i < n && i < 256; ++i) {
            const common::CEXTreeReader tree(steps.GetTree(steps.GetTreeName(i)));
            for (int32_t version : {43, 45}) {
                CConstructionProcess step;
                step.ReadEX(version, tree);
                if (step.command == kStepDrawLine && version < 44) __builtin_trap();
                std::string text = "s\r\n";
                step.WriteText("*\t", text);
                const auto dumped = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
                IEXTreeReader* back = dumped.IsValid() ? GetEXTreeFace(dumped.Get()) : nullptr;
                if (!back) continue;
                CConstructionProcess again;
                again.ReadEX(45, common::CEXTreeReader(back->GetTree("s")));
                if (again.command != step.command || again.x != step.x || again.colour1 != step.colour1 ||
                    again.textProperty.colour != step.textProperty.colour)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
