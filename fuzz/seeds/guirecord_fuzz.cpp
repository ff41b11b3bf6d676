// Seeds for guirecord_fuzz: message queues and GUI models at the current and old data versions,
// laid out field by field as the tests do, one queue claiming more messages than it holds; and
// components: a model, a view type and a low-level part's states written by the part itself, a
// button and a message window; layer stacks without parts, without layers, with two layers and
// with a negative layer count.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/rectdetection.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonmodel.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/comboboxmodel.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/listboxmodel.h"
#include "partsengine/widgets/messagewindowmodel.h"
#include "partsengine/widgets/multitextboxmodel.h"
#include "partsengine/widgets/scrollbarmodel.h"
#include "partsengine/widgets/spinboxmodel.h"
#include "partsengine/widgets/textboxmodel.h"
#include "tests/partsengine/guirecords.h"

namespace {

using namespace partsengine;
using V = CGUIMessageVariable;

std::vector<uint8_t> With(uint8_t which, int32_t version, const guirecords::CFieldList& record) {
    std::vector<uint8_t> out{which, static_cast<uint8_t>(version - 34)};
    const auto bytes = record.Join();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

CGUIMessage Message(int32_t part, int32_t type, std::vector<V> variables) {
    CGUIMessage m;
    m.partsNumber = part;
    m.tagA = part + 1;
    m.tagB = part + 2;
    m.type = type;
    m.variables = std::move(variables);
    return m;
}

CGUIModel Model() {
    CGUIModel m;
    m.tagA = 3;
    m.x = 0.5f;
    m.originMode = 5;
    m.SetAddColor(10, 20, 30);
    m.subtractMode = true;
    m.scaleX = 2.0f;
    m.clip = true;
    m.clipRect = common::CRect(1, 2, 30, 40);
    m.alphaClipperLink = 12;
    m.onCursorShowLink = 13;
    m.children = {4, 5, 6};
    m.anchorRight = true;
    m.updateLock = 1;
    m.soundNames[2] = "on";
    m.SetComment("note\\n\"q\"");
    m.speedUpEnabled = false;
    return m;
}

// A low-level part's states record: a rectangle in state 1, a text in state 2 (version 45).
std::vector<uint8_t> States() {
    RegisterTextSpriteKind();
    common::CInterfacePtr<CLLParts> part(new CLLParts(1, nullptr, nullptr, nullptr, nullptr));
    auto rect = part->EnsureSpriteKindAndGet(kKindRectangleDetection, 1);
    static_cast<CRectangleDetectionSprite*>(rect.Get())->SetCorner(CRectangleDetectionSprite::kBottomRight, 9, 9);
    auto text = part->EnsureSpriteKindAndGet(kKindText, 2);
    static_cast<CTextSprite*>(text.Get())->SetText("ab");
    fileimage::CFileImageMaker out;
    part->SaveStates(out);
    return out.TakeData();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;

    const std::vector<CGUIMessage> main = {
        Message(10, kEventMouseClick, {V::Int(5), V::Int(6), V::Int(1)}),
        Message(0, kEventKeyDown, {V::Int(13)}),
        Message(11, kEventChangedFlg, {V::Bool(true), V::Float(1.5f), V::String("s")}),
    };
    const std::vector<CGUIMessage> deferred = {Message(12, kEventMouseEnter, {V::Int(1), V::Int(2)})};
    for (int32_t version : {45, 40, 38}) {
        guirecords::CFieldList queues;
        guirecords::QueueFields(queues, main, version);
        guirecords::QueueFields(queues, deferred, version);
        seeds.push_back(With(0, version, queues));
    }
    guirecords::CFieldList huge;
    huge.Int(0x7FFFFFFF);
    guirecords::MessageFields(huge, main[0], 45);
    seeds.push_back(With(0, 45, huge));

    SetGUIDebugMode(true);
    for (int32_t version : {45, 42, 38, 35, 34})
        seeds.push_back(With(0x81, version, guirecords::ModelFields(Model(), version, version < 39 ? 0x100 : 0)));
    seeds.push_back(With(1, 45, guirecords::ModelFields(CGUIModel(), 45)));

    for (int32_t type : {16, 0, 99}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(type);
        component.Raw(States());
        seeds.push_back(With(0x82, 45, component));
    }
    // A button: its record is its model's.
    for (int32_t version : {45, 38}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), version, version < 39 ? 0x100 : 0);
        component.Int(0);
        CGUIButtonModel button;
        button.SetText("ok");
        button.SetCGName("face");
        fileimage::CFileImageMaker out;
        button.SaveImage(out);
        auto bytes = out.TakeData();
        if (version < 39) bytes.insert(bytes.end() - 8, 3, uint8_t{0});  // the four-byte text position
        component.Raw(bytes);
        seeds.push_back(With(0x82, version, component));
    }
    // Scroll bars of both directions, and a huge total with a negative display.
    for (int32_t type : {2, 3}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(type);
        CGUIScrollbarModel bar;
        bar.SetCGName("bar");
        bar.SetTotalScrollAmount(type == 2 ? 500 : 0x7FFFFFFF);
        bar.SetDisplayAmount(type == 2 ? 50 : -5);
        bar.SetScrollRate(0.5f);
        fileimage::CFileImageMaker out;
        bar.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    // A list box with two items, and one whose item count is far past its data.
    for (bool huge : {false, true}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(5);
        CGUIListBoxModel list;
        list.AddItem("a");
        list.AddItem("b");
        list.SetSelectedIndex(1);
        fileimage::CFileImageMaker out;
        list.SaveImage(out);
        auto bytes = out.TakeData();
        // The count follows the five sizes, the empty CG name, the position and ten font values.
        if (huge) bytes[5 * 4 + 1 + 4 + 10 * 4 + 3] = 0x7F;
        component.Raw(bytes);
        seeds.push_back(With(0x82, 45, component));
    }
    // A combo box with two items.
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(6);
        CGUIComboBoxModel combo;
        combo.AddItem("a");
        combo.AddItem("b");
        combo.SetSelectedIndex(0);
        combo.SetText("a");
        fileimage::CFileImageMaker out;
        combo.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    // A text box holding a double-byte text, and a spin box with a two-decimal value.
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(4);
        CGUITextBoxModel box;
        box.SetMaxCharacters(5);
        box.SetText(
            "a\x82\xa0"
            "b");
        fileimage::CFileImageMaker out;
        box.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(11);
        CGUISpinBoxModel spin;
        spin.SetMinimum(-1.0f);
        spin.SetMaximum(9.5f);
        spin.SetValue(2.25f);
        spin.SetDecimalDigits(2);
        fileimage::CFileImageMaker out;
        spin.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    // A multi-line text box past its maximum with a CG name.
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(7);
        CGUIMultiTextBoxModel box;
        box.SetText("one\ntwo\nthree");
        box.SetCGName("memo");
        box.SetPadding({1, 2, 3, 4});
        fileimage::CFileImageMaker out;
        box.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }

    // A message window: its record is its model's; the text position sits before the property
    // (40 bytes), three int32, the read byte and the message number.
    for (int32_t version : {45, 38}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), version, version < 39 ? 0x100 : 0);
        component.Int(10);
        CGUIMessageWindowModel window;
        window.SetMessage("hello", 3, "", 0, 0);
        window.SetKeyWaitMarkLoopCG("mark", 3, 0, 100);
        window.SetTextPosition(5);
        fileimage::CFileImageMaker out;
        window.SaveImage(out);
        auto bytes = out.TakeData();
        if (version < 39) bytes.insert(bytes.end() - (40 + 12 + 1 + 4), 3, uint8_t{0});
        component.Raw(bytes);
        seeds.push_back(With(0x82, version, component));
    }
    // A check box (with and without the override names) and a radio box with a huge count.
    for (int32_t version : {45, 36}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), version, version < 39 ? 0x100 : 0);
        component.Int(1);
        CGUICheckBoxModel box;
        box.SetText("tick");
        box.SetCGName("box");
        box.SetCheckedValue(true);
        fileimage::CFileImageMaker out;
        box.SaveImage(out);
        auto bytes = out.TakeData();
        if (version < 39) bytes.insert(bytes.end() - 9, 3, uint8_t{0});  // the four-byte text position
        if (version < 37) {  // no override names: the two after the flat name, the two after the CG name
            bytes.erase(bytes.end() - 20, bytes.end() - 18);
            bytes.erase(bytes.end() - 21, bytes.end() - 19);
        }
        component.Raw(bytes);
        seeds.push_back(With(0x82, version, component));
    }
    for (int32_t count : {2, 0x7FFFFFFF}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(9);
        component.Int(count);
        component.Int(11);
        component.Int(12);
        seeds.push_back(With(0x82, 45, component));
    }

    // Layout boxes: the type and the alignment as bytes, and as int32 before version 39.
    for (int32_t version : {45, 38}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), version, version < 39 ? 0x100 : 0);
        component.Int(8);
        const auto small = [&](uint8_t v) { version < 39 ? component.Int(v) : component.Byte(v); };
        small(2);
        component.Byte(1);
        component.Float(0.5f);
        component.Byte(1);
        small(9);
        for (int32_t padding : {1, 2, 3, 4}) component.Int(padding);
        seeds.push_back(With(0x82, version, component));
    }

    // User components: a name and two pairs, and a pair count far past the data.
    for (int32_t count : {2, 0x7FFFFFFF}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(15);
        component.String("menu");
        component.Int(count);
        for (const char* text : {"a", "1", "b", "2"}) component.String(text);
        seeds.push_back(With(0x82, 45, component));
    }

    // A panel: size, colour and the four band widths (one wider than the panel).
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(12);
        for (int32_t v : {30, 20, 255, 0, 0, 128, 5, 0, 40, 2}) component.Int(v);
        seeds.push_back(With(0x82, 45, component));
    }

    // A form (folded, with an icon and a title), and form groups: two tables, one with an empty
    // column, and table, column and form counts far past the data.
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(13);
        CGUIFormModel form;
        form.SetSize(300, 200);
        form.SetResizable(true);
        form.SetIcon("icon");
        form.SetTitle("title");
        form.SetFolded(true);
        fileimage::CFileImageMaker out;
        form.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(14);
        CGUIFormGroupModel group;
        group.DockLeft(3, 4);
        group.AddTable();
        group.AddColumn(1);
        group.SetTableSnap(0, false, true, false, true);
        fileimage::CFileImageMaker out;
        group.SaveImage(out);
        component.Raw(out.TakeData());
        seeds.push_back(With(0x82, 45, component));
    }
    for (int32_t at : {0, 1, 2}) {
        guirecords::CFieldList component = guirecords::ModelFields(Model(), 45);
        component.Int(14);
        component.Int(at == 0 ? 0x7FFFFFFF : 1);
        if (at > 0) {
            for (int i = 0; i < 4; ++i) component.Byte(0);
            component.Int(at == 1 ? 0x7FFFFFFF : 1);
            if (at == 2) component.Int(0x7FFFFFFF);
        }
        component.Int(5);
        seeds.push_back(With(0x82, 45, component));
    }

    // Layer stacks: depth, enabled, click sound, an empty registry (no alpha clips, no parts), the
    // current root, the base layer (auxiliary, root, input record) and the stacked layers.
    const auto input = [](guirecords::CFieldList& f) {
        f.Byte(1);
        f.Byte(1);
        f.Int(20);
        f.Int(30);
    };
    for (int32_t layers : {0, 2, -1}) {
        guirecords::CFieldList stack;
        stack.Int(1);
        stack.Byte(1);
        stack.String("click");
        stack.Int(0);
        stack.Int(0);
        stack.Int(layers == 2 ? 1000010002 : 0);
        stack.Int(1000010001);
        stack.Int(1000010000);
        input(stack);
        stack.Int(layers);
        for (int32_t i = 0; i < layers; ++i) {
            stack.Int(1000010003 + 2 * i);
            stack.Int(1000010002 + 2 * i);
            input(stack);
        }
        seeds.push_back(With(3, 45, stack));
    }

    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
