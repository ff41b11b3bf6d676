// Seeds for steplistex_fuzz: activity text of step lists, as the sprite writes it, with every
// command's sample step, and a few hand-written keys out of range.
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "fuzz/seeds/seedwriter.h"
#include "partsengine/construction/constructionprocess.h"
#include "tools/steplist/steplist.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::string> seeds;
    for (int32_t first = 0; first < 128; first += 16) {
        std::string text = "state\r\n*\t" + common::Cp932("手順リスト") + "\r\n";
        for (int32_t c = first; c < first + 16; ++c) {
            const std::vector<uint8_t> bytes = steplist::WriteStepList({steplist::SampleStep(c)}, 0, 0, 0, 0, 45);
            fileimage::CFileImageAnalyser in(bytes);
            partsengine::CConstructionProcessList list;
            if (!partsengine::ReadConstructionList(in, 45, list)) seedwriter::Fail("sample step did not load");
            text += "*\t*\tstep" + std::to_string(c) + "\r\n";
            list.steps[0].WriteText("*\t*\t*\t", text);
        }
        seeds.push_back(text);
    }
    seeds.push_back(
        common::Cp932("a\r\n*\t手順リスト\r\n*\t*\tx\r\n*\t*\t*\tコマンド = 18\r\n*\t*\t*\tフォント色 = [300, -5]\r\n"
                      "*\t*\t*\t座標一覧 = [1, 2, 3]\r\n*\t*\t*\t丸め = [1, 2]\r\n"));
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
