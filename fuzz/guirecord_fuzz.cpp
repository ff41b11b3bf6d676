// GUI records of the parts save image from any bytes, at any data version the image reader
// accepts: the scene's two message queues, the GUI model and a component (model, view type and
// the view's record: a low-level part's states). Byte 0 picks the record (0 the queues, 1 the
// model, 2 the component, 3 a scene's layer stack, by its value modulo kRecordKinds; bit 7 sets the
// GUI debug flag, which keeps comments), byte 1 the version (34 + byte % 12), the rest is the
// record. A record that loads writes back as bytes that load again to the same bytes; the queues
// then print their log and are read and reordered as a script would, the model and the component
// write their activity lines, which are read back as EX text. A component whose record fails
// still has a view. A stack, loaded or not, then takes a new part, has its layers pushed, moved and
// popped and its draw states refreshed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/sprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"

namespace {

using namespace partsengine;

constexpr uint8_t kRecordKinds = 4;

template <class T>
std::vector<uint8_t> SaveOf(const T& record) {
    fileimage::CFileImageMaker out;
    record.SaveImage(out);
    return out.TakeData();
}

std::vector<uint8_t> SaveOf(CGUIComponent& component) {
    fileimage::CFileImageMaker out;
    if (!component.SaveImage(out)) __builtin_trap();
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

void Component(int32_t version, fileimage::CFileImageAnalyser& in) {
    static CConstructionWorker worker;
    SPartsServices services;
    services.constructionWorker = &worker;
    CPartsRegistry registry(nullptr, &services);
    const auto part = registry.GetOrCreateComponent(1);
    const bool loaded = part->LoadImage(version, in);
    if (!part->GetView().IsValid()) __builtin_trap();
    if (!loaded) return;
    const std::vector<uint8_t> first = SaveOf(*part);
    const auto again = registry.GetOrCreateComponent(2);
    fileimage::CFileImageAnalyser back(first);
    if (!again->LoadImage(kPartsDataVersion, back) || !back.IsEnd() || SaveOf(*again) != first) __builtin_trap();
    float quad[8];
    part->GetScreenQuad(quad, 1);
    part->HitTest(3, 3, part->GetView()->GetState());
    CDrawState state;
    part->GetView()->Update(16, &state, 2, 3);
    const CNumberNames names;
    std::string text;
    if (!part->WriteText("", text, &names)) __builtin_trap();
    const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    if (!reader.IsValid()) return;
    const auto read = registry.GetOrCreateComponent(3);
    read->ReadEX(kPartsDataVersion, 6, common::CEXTreeReader(GetEXTreeFace(reader.Get())), &names);
    if (!read->GetView().IsValid()) __builtin_trap();
}

void Stack(int32_t version, fileimage::CFileImageAnalyser& in) {
    static CConstructionWorker worker;
    SPartsServices services;
    services.constructionWorker = &worker;
    CGUIMessageList messages;
    CGUIControllerStack stack(&messages, &services);
    if (stack.LoadImage(version, in)) {
        fileimage::CFileImageMaker out;
        if (!stack.SaveImage(out, false)) __builtin_trap();
        const std::vector<uint8_t> first = out.TakeData();
        CGUIControllerStack again(&messages, &services);
        fileimage::CFileImageAnalyser back(first);
        fileimage::CFileImageMaker second;
        if (!again.LoadImage(kPartsDataVersion, back) || !back.IsEnd() || !again.SaveImage(second, false) ||
            second.TakeData() != first)
            __builtin_trap();
    }
    // Whatever was loaded, the stack goes on working: a new part hangs under a layer's root.
    int32_t fresh = 10;
    while (stack.FindComponent(fresh)) ++fresh;
    const auto part = stack.GetOrCreateComponent(fresh);
    if (!part || part->GetModel().parent == 0) __builtin_trap();
    const int32_t root = stack.GetRegistry().AllocateSystemNumber();
    const int32_t auxiliary = stack.GetRegistry().AllocateSystemNumber();
    if (root > 0 && auxiliary > 0 && stack.PushController(auxiliary, root, -1)) stack.MoveController(root, 0);
    stack.RefreshDrawStates(false, 1.0f, 1.0f);
    std::vector<int32_t> tags;
    stack.PopController(tags, -1);
    stack.SetInputEnabled(false);
    stack.SetInputEnabled(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Activity lines that do not parse (a NaN, a sound name with a quote) are told to the player;
    // here they are only not read.
    static const bool quiet = [] {
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        RegisterWidgetViewKinds();
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    SetGUIDebugMode((data[0] & 0x80) != 0);
    const int32_t version = 34 + data[1] % 12;  // 34..45
    fileimage::CFileImageAnalyser in(data + 2, size - 2);
    switch ((data[0] & 0x7F) % kRecordKinds) {
    case 0: Messages(version, in); break;
    case 1: Model(version, in); break;
    case 2: Component(version, in); break;
    default: Stack(version, in); break;
    }
    return 0;
}
