// GUI records of the parts save image from any bytes, at any data version the image reader
// accepts: the scene's two message queues and the GUI model. Byte 0 picks the record (0 the
// queues, 1 the model, by its value modulo kRecordKinds; bit 7 sets the GUI debug flag, which
// keeps comments), byte 1 the version (34 + byte % 12), the rest is the record. A record that
// loads writes back as bytes that load again to the same bytes; the queues then print their log
// and are read and reordered as a script would, the model writes its activity lines, which are
// read back as EX text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/sprites/sprite.h"

namespace {

using namespace partsengine;

constexpr uint8_t kRecordKinds = 2;

template <class T>
std::vector<uint8_t> SaveOf(const T& record) {
    fileimage::CFileImageMaker out;
    record.SaveImage(out);
    return out.TakeData();
}

// Every part is in the activity as "p<number>".
class CNumberNames : public IActivityContext {
public:
    std::string GetPartsName(int32_t partsNumber) const override { return common::FormatString("p%d", partsNumber); }
    int32_t GetPartsNumber(const std::string& name) const override {
        int number = 0;
        return name.size() > 1 && name[0] == 'p' && common::StringToInt(name.substr(1), number) ? number : 0;
    }
};

void Messages(int32_t version, fileimage::CFileImageAnalyser& in) {
    CGUIMessageList list;
    if (!list.LoadImage(version, in)) return;
    const std::vector<uint8_t> first = SaveOf(list);
    CGUIMessageList again;
    fileimage::CFileImageAnalyser back(first);
    if (!again.LoadImage(kPartsDataVersion, back) || !back.IsEnd() || SaveOf(again) != first) __builtin_trap();
    list.ToText(true);
    list.ToText(false);
    list.MovePartMessagesToFront(list.GetFrontPartsNumber());
    list.AppendDeferred();
    while (list.GetFront()) {
        for (int32_t i = -1; i < 3; ++i) {
            list.GetFrontIntVariable(i);
            list.GetFrontFloatVariable(i);
            list.GetFrontBoolVariable(i);
            list.GetFrontStringVariable(i);
        }
        list.PopFront();
    }
}

void Model(int32_t version, fileimage::CFileImageAnalyser& in) {
    CGUIModel model;
    if (!model.LoadImage(version, in)) return;
    const std::vector<uint8_t> first = SaveOf(model);
    CGUIModel again;
    fileimage::CFileImageAnalyser back(first);
    if (!again.LoadImage(kPartsDataVersion, back) || !back.IsEnd() || SaveOf(again) != first) __builtin_trap();
    const CNumberNames names;
    std::string text;
    if (!model.WriteText("", text, &names)) __builtin_trap();
    const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    if (!reader.IsValid()) return;
    CGUIModel read;
    read.ReadEX(common::CEXTreeReader(GetEXTreeFace(reader.Get())), &names);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Activity lines that do not parse (a NaN, a sound name with a quote) are told to the player;
    // here they are only not read.
    static const bool quiet = [] {
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    SetGUIDebugMode((data[0] & 0x80) != 0);
    const int32_t version = 34 + data[1] % 12;  // 34..45
    fileimage::CFileImageAnalyser in(data + 2, size - 2);
    switch ((data[0] & 0x7F) % kRecordKinds) {
    case 0: Messages(version, in); break;
    default: Model(version, in); break;
    }
    return 0;
}
