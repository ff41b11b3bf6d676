// Random scenes built through the PartsEngine library and carried across parts images: whole
// (packed and raw), selected and per part, loaded into a fresh engine and into an engine that holds
// another scene under the same numbers. Saved again, an image gives the same bytes, and every query
// the library answers about the scene (kinds, properties, groups, checks, links, positions, layers)
// gives the same answer; a radio group still keeps one box checked. Every kind of link one part
// holds to another is made in each scene with the linked part numbered above and below the part
// that holds it. The seeds are fixed: a failure names the seed and the image that show it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/radiobox.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/partsengine/guifixture.h"
#include "tests/partsengine/intarray.h"
#include "vm/pages/stringpage.h"

namespace {

using namespace partsengine;
using dispatchrun::Args;
using partstest::CIntArray;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Bytes = std::vector<uint8_t>;

// Numbers spread over three registry pages, so that a link crosses pages as often as not: three
// for each kind of link (the part holding it, one above and one below), and a few more.
constexpr int32_t kNumbers[] = {1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    11,    12,
                                13,    14,    15,    16,    17,    18,    19,    20,    21,    22,    23,    24,
                                9990,  9991,  9992,  9993,  9994,  9995,  9996,  9997,  9998,  9999,  10000, 10001,
                                10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 20000, 20001, 20002, 20003};
constexpr int32_t kNumberCount = static_cast<int32_t>(std::size(kNumbers));
constexpr int32_t kGlobalInts = 16;
constexpr int32_t kGlobalFloats = 16;
constexpr int32_t kSentinel = 0x5a5a5a5a;

// Where two images first differ; npos when equal.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return std::string::npos;
    return static_cast<size_t>(ia - a.begin());
}

// ---- The queries: every getter of the library's table whose arguments the test can give

enum class EParam { kPart, kState, kIndex, kOther, kRefInt, kRefFloat, kRefBool, kRefString, kKey, kActivity, kName };

struct SQuery {
    EFunction function;
    std::string_view name;
    std::vector<EParam> params;
    // -1: any part; 0..15 a widget kind; 17..28 a sprite kind of the state argument; -2 no part.
    int32_t kind = -1;
};

int32_t WidgetKindOf(std::string_view prefix) {
    static const std::map<std::string_view, int32_t> kinds = {
        {"Button", 0},    {"CheckBox", 1}, {"VScrollbar", 2},     {"HScrollbar", 3},
        {"TextBox", 4},   {"ListBox", 5},  {"ComboBox", 6},       {"MultiTextBox", 7},
        {"LayoutBox", 8}, {"RadioBox", 9}, {"MessageWindow", 10}, {"SpinBox", 11},
        {"Panel", 12},    {"Form", 13},    {"FormGroup", 14},     {"UserComponent", 15}};
    const auto it = kinds.find(prefix);
    return it == kinds.end() ? -3 : it->second;
}

// The sprite kind a parts-view getter forces on its slot.
int32_t SpriteKindOf(std::string_view name) {
    const struct {
        std::string_view word;
        int32_t kind;
    } words[] = {{"CGDetection", 25},  {"LoopCG", 18},  {"HGauge", 20},
                 {"VGauge", 21},       {"Numeral", 22}, {"RectangleDetection", 23},
                 {"Construction", 24}, {"Flat", 26},    {"3DLayer", 27},
                 {"Movie", 28},        {"Text", 19},    {"CG", 17}};
    for (const auto& w : words)
        if (name.find(w.word) != std::string_view::npos) return w.kind;
    return -3;
}

bool IsQueryName(std::string_view name) {
    const size_t underscore = name.find('_');
    const std::string_view verb = underscore == std::string_view::npos ? name : name.substr(underscore + 1);
    for (std::string_view v : {"Get", "Is", "Has", "Exists", "Contains"})
        if (verb.substr(0, v.size()) == v) return true;
    return false;
}

std::vector<SQuery> CollectQueries() {
    // Getters that answer about the world outside the scene: motion and activity files, the
    // number an activity's extension was registered under, a flat's debugging text, and input of
    // the moment that no image keeps (the part under the mouse, the row under the mouse or the keys
    // of a list box, an open drop-down list).
    const std::set<std::string_view> skipped = {
        "GetMotionBeginFrame",    "GetMotionEndFrame",          "ExistsActivityFile",
        "GetActivityExtensionId", "PartsView_GetFlatDebugText", "GetCursorParts",
        "ListBox_GetCursorIndex", "ListBox_GetCursorItemText",  "ComboBox_IsListOpen"};
    std::vector<SQuery> queries;
    for (uint32_t f = 0; f < kFunctionCount; ++f) {
        const auto& row = kFunctions[f];
        if (!IsQueryName(row.name) || skipped.count(row.name)) continue;
        SQuery q{static_cast<EFunction>(f), row.name, {}, -1};
        bool usable = true;
        std::string_view params = row.params;
        while (!params.empty() && usable) {
            const size_t comma = params.find(", ");
            const std::string_view param = params.substr(0, comma);
            params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 2);
            const size_t space = param.rfind(' ');
            const std::string_view type = param.substr(0, space), name = param.substr(space + 1);
            if (type == "int" && name == "part")
                q.params.push_back(EParam::kPart);
            else if (type == "int" && name == "state")
                q.params.push_back(EParam::kState);
            else if (type == "int" && (name == "index" || name == "table" || name == "list"))
                q.params.push_back(EParam::kIndex);
            else if (type == "int" && (name == "child" || name == "checkBoxPart"))
                q.params.push_back(EParam::kOther);
            else if (type == "ref int")
                q.params.push_back(EParam::kRefInt);
            else if (type == "ref float")
                q.params.push_back(EParam::kRefFloat);
            else if (type == "ref bool")
                q.params.push_back(EParam::kRefBool);
            else if (type == "ref string")
                q.params.push_back(EParam::kRefString);
            else if (type == "string" && name == "key")
                q.params.push_back(EParam::kKey);
            else if (type == "string" && name == "name")
                q.params.push_back(EParam::kActivity);
            else if (type == "string" && name == "partName")
                q.params.push_back(EParam::kName);
            else
                usable = false;
        }
        if (!usable) continue;
        const bool onPart = std::find(q.params.begin(), q.params.end(), EParam::kPart) != q.params.end();
        const size_t underscore = row.name.find('_');
        if (!onPart)
            q.kind = -2;
        else if (underscore == std::string_view::npos)
            q.kind = -1;
        else if (row.name.substr(0, underscore) == "PartsView")
            q.kind = SpriteKindOf(row.name.substr(underscore + 1));
        else
            q.kind = WidgetKindOf(row.name.substr(0, underscore));
        if (q.kind == -3) continue;
        queries.push_back(std::move(q));
    }
    return queries;
}

// ---- The fixture

class PartsImageRoundTrip : public guitest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        AddCG("tiny", partstest::Picture(3, 2));
        AddCG("wide", partstest::Picture(6, 4, 40));
        for (int32_t n = 0; n < 3; ++n)
            AddCG("anim" + std::to_string(n), partstest::Picture(4, 4, static_cast<uint8_t>(n)));
        for (const char* look : {"cb／通常", "cb／オン", "cb／ダウン", "cb／チェック／通常"})
            AddCG(common::Cp932(look), partstest::Picture(5, 5));
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
        std::string source = ".main main\n";
        for (int32_t i = 0; i < kGlobalInts; ++i) source += ".global int g" + std::to_string(i) + "\n";
        for (int32_t i = 0; i < kGlobalFloats; ++i) source += ".global float f" + std::to_string(i) + "\n";
        for (int32_t i = 0; i < 4; ++i) source += ".global bool b" + std::to_string(i) + "\n";
        source += ".function void main\n EndOfFile\n";
        ASSERT_TRUE(m_vm.Load(source));
        m_queries = CollectQueries();
    }
    void TearDown() override {
        DeletePartsEngine();
        WidgetFixture::TearDown();
    }

    CGUIEngine& E() { return *GetGUIEngine(); }
    CGUIScene& Main() { return E().GetMainScene(); }
    void Restart() {
        DeletePartsEngine();
        ASSERT_TRUE(StartPartsEngine());
    }

    // ---- Calls through the library

    CHLLValue Call(EFunction function, std::vector<CHLLArg> args) {
        CHLLValue result;
        DispatchPartsEngine(&result, function, args);
        return result;
    }
    CHLLArg I(int32_t v) { return m_vm.Int(v); }
    CHLLArg F(float v) {
        m_vm.Vm().Stack().PushBack(std::bit_cast<int32_t>(v));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeFloat), m_vm.Vm().Stack());
    }
    CHLLArg B(bool v) {
        m_vm.Vm().Stack().PushBack(v ? 1 : 0);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m_vm.Vm().Stack());
    }
    CHLLArg S(const std::string& utf8) { return m_vm.String(common::Cp932(utf8)); }
    template <class... A>
    void Do(EFunction function, A&&... args) {
        Call(function, Args(std::forward<A>(args)...));
    }

    // ---- A random scene

    int32_t Pick(std::mt19937& rng, std::initializer_list<int32_t> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
    }
    int32_t Between(std::mt19937& rng, int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(rng);
    }
    bool Coin(std::mt19937& rng) { return Between(rng, 0, 1) == 1; }
    // Every kind of part: a widget kind, or a parts view with a sprite kind in each state (a 3-D
    // layer never in state 1, so that a selected image keeps every part).
    void MakeKind(std::mt19937& rng, int32_t n) {
        const int32_t kind = Between(rng, 0, 28);
        if (kind <= 15) {
            Do(kSetPartsKind, I(n), I(kind), I(1));
            return;
        }
        for (int32_t state = 1; state <= 3; ++state) {
            int32_t sprite = state == 1 ? kind : Between(rng, 16, 28);
            if (state == 1 && sprite == 27) sprite = 17;
            if (sprite > 16) Do(kSetPartsKind, I(n), I(sprite), I(state));
            FillSprite(rng, n, sprite, state);
        }
    }

    void FillSprite(std::mt19937& rng, int32_t n, int32_t sprite, int32_t state) {
        switch (sprite) {
        case 17:
            Do(kPartsView_SetCG, I(n), S(Coin(rng) ? "tiny" : "wide"), I(Between(rng, 0, 2)), I(state));
            if (Coin(rng)) Do(kPartsView_SetCGSurfaceArea, I(n), I(1), I(0), I(2), I(2), I(state));
            break;
        case 18: Do(kPartsView_SetLoopCG, I(n), S("anim%d"), I(0), I(Between(rng, 1, 3)), I(50), I(state)); break;
        case 19: Do(kPartsView_SetText, I(n), S(Coin(rng) ? "abc" : "x\ny"), I(state)); break;
        case 20:
        case 21: {
            const bool vertical = sprite == 21;
            Do(vertical ? kPartsView_SetVGaugeCG : kPartsView_SetHGaugeCG, I(n), S("wide"), I(state));
            Do(vertical ? kPartsView_SetVGaugeRate : kPartsView_SetHGaugeRate, I(n), F(1.0f), F(3.0f), I(state));
            break;
        }
        case 22: {
            // Every glyph source, whichever display type ends up drawing.
            int32_t w[12];
            for (int32_t& width : w) width = Between(rng, 0, 3);
            Do(kPartsView_SetNumeralCGWithWidths, I(n), S("wide"), I(w[0]), I(w[1]), I(w[2]), I(w[3]), I(w[4]), I(w[5]),
               I(w[6]), I(w[7]), I(w[8]), I(w[9]), I(w[10]), I(w[11]), I(state));
            Do(kPartsView_SetNumeralFont, I(n), I(Between(rng, 1, 2)), I(Between(rng, 8, 40)), I(Between(rng, 0, 255)),
               I(Between(rng, 0, 255)), I(Between(rng, 0, 255)), F(static_cast<float>(Between(rng, 0, 3))),
               I(Between(rng, 0, 255)), I(Between(rng, 0, 255)), I(Between(rng, 0, 255)),
               F(static_cast<float>(Between(rng, 0, 2))), I(state));
            Do(kPartsView_SetNumeralFullWidth, I(n), B(Coin(rng)), I(state));
            if (Coin(rng)) Do(kPartsView_SetNumeralCG, I(n), S("anim%d"), I(state));
            Do(kPartsView_SetNumeralDisplayType, I(n), I(Between(rng, 0, 2)), I(state));
            Do(kPartsView_SetNumeralValue, I(n), I(Between(rng, 0, 999)), I(state));
            break;
        }
        case 23: Do(kPartsView_SetRectangleDetection, I(n), I(Between(rng, 1, 40)), I(8), I(state)); break;
        case 25: Do(kPartsView_SetCGDetection, I(n), S("wide"), I(state)); break;
        default: break;
        }
    }

    void FillWidget(std::mt19937& rng, int32_t n, int32_t kind) {
        switch (kind) {
        case 0: Do(kButton_SetText, I(n), S("ok")); break;
        case 1:
            Do(kCheckBox_SetCGName, I(n), S("cb"));
            Do(kCheckBox_SetChecked, I(n), B(Coin(rng)));
            break;
        case 2:
        case 3: {
            const bool vertical = kind == 2;
            Do(vertical ? kVScrollbar_SetTotalScrollAmount : kHScrollbar_SetTotalScrollAmount, I(n), I(100));
            Do(vertical ? kVScrollbar_SetDisplayAmount : kHScrollbar_SetDisplayAmount, I(n), I(20));
            Do(vertical ? kVScrollbar_SetScrollPosition : kHScrollbar_SetScrollPosition, I(n), I(Between(rng, 0, 80)));
            break;
        }
        case 4: Do(kTextBox_SetText, I(n), S("text")); break;
        case 5:
            for (const char* item : {"a", "b", "c"}) Do(kListBox_AddItem, I(n), S(item));
            Do(kListBox_SetSelectedIndex, I(n), I(Between(rng, -1, 2)));
            break;
        case 6:
            for (const char* item : {"a", "b"}) Do(kComboBox_AddItem, I(n), S(item));
            Do(kComboBox_SetSelectedIndex, I(n), I(Between(rng, 0, 1)));
            break;
        case 7: Do(kMultiTextBox_SetText, I(n), S("one\ntwo")); break;
        case 8: Do(kLayoutBox_SetLayoutType, I(n), I(Between(rng, 0, 2))); break;
        case 10: Do(kMessageWindow_SetTextArea, I(n), I(0), I(0), I(40), I(20)); break;
        case 11: Do(kSpinBox_SetValue, I(n), F(static_cast<float>(Between(rng, 0, 9)))); break;
        case 12: Do(kPanel_SetSize, I(n), I(Between(rng, 1, 30)), I(10)); break;
        case 13: Do(kForm_SetSize, I(n), I(120), I(Between(rng, 60, 90))); break;
        case 15: Do(kUserComponent_SetData, I(n), S("k0"), S("v")); break;
        default: break;
        }
    }

    // The links one part holds to another, each made with the linked part above and below.
    struct SLink {
        const char* name;
        std::function<void(std::mt19937&, int32_t holder, int32_t linked)> make;
    };
    std::vector<SLink> Links() {
        return {
            {"parent", [this](std::mt19937&, int32_t h, int32_t l) { Do(kSetPartsParent, I(h), I(l)); }},
            {"child at an index", [this](std::mt19937& rng, int32_t h,
                                         int32_t l) { Do(kInsertPartsChild, I(h), I(Between(rng, 0, 2)), I(l)); }},
            {"radio group",
             [this](std::mt19937& rng, int32_t h, int32_t l) {
                 Do(kCheckBox_SetChecked, I(l), B(Coin(rng)));
                 Do(kRadioBox_AddCheckBox, I(h), I(l));
             }},
            {"check-box show link",
             [this](std::mt19937& rng, int32_t h, int32_t l) {
                 Do(kCheckBox_SetChecked, I(l), B(Coin(rng)));
                 Do(kSetPartsCheckBoxShowLink, I(h), I(l));
             }},
            {"on-cursor show link",
             [this](std::mt19937&, int32_t h, int32_t l) { Do(kSetPartsOnCursorShowLink, I(h), I(l)); }},
            {"scroll X link",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kHScrollbar_SetScrollPosition, I(l), I(3));
                 Do(kSetPartsScrollXLink, I(h), I(l));
             }},
            {"scroll Y link",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kVScrollbar_SetScrollPosition, I(l), I(4));
                 Do(kSetPartsScrollYLink, I(h), I(l));
             }},
            {"scroll alpha link",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kVScrollbar_SetScrollRate, I(l), F(0.5f));
                 Do(kSetPartsScrollAlphaLink, I(h), I(l));
             }},
            {"alpha clipper",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kPartsView_SetCG, I(l), S("wide"), I(0), I(1));
                 Do(kSetPartsAlphaClipper, I(h), I(l));
             }},
            {"scroll bar's total-amount link",
             [this](std::mt19937&, int32_t h, int32_t l) { Do(kVScrollbar_SetTotalAmountLinkPart, I(h), I(l)); }},
            {"scroll bar's display-amount link",
             [this](std::mt19937&, int32_t h, int32_t l) { Do(kHScrollbar_SetDisplayAmountLinkPart, I(h), I(l)); }},
            {"form group member",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kForm_SetSize, I(l), I(100), I(80));
                 if (Call(kFormGroup_GetTableCount, Args(I(h))).value == 0) {
                     Do(kFormGroup_AddTable, I(h));
                     Do(kFormGroup_AddVerticalList, I(h), I(0));
                 }
                 Do(kFormGroup_AddPart, I(h), I(0), I(0), I(l));
             }},
            {"layout box child",
             [this](std::mt19937& rng, int32_t h, int32_t l) {
                 Do(kLayoutBox_SetLayoutType, I(h), I(Between(rng, 1, 2)));
                 Do(kPanel_SetSize, I(l), I(Between(rng, 5, 20)), I(6));
                 Do(kSetPartsMargin, I(l), I(1), I(2), I(3), I(4));
                 Do(kAddPartsChild, I(h), I(l));
             }},
            {"user component's first child",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kUserComponent_SetName, I(h), S("user"));
                 Do(kInsertPartsChild, I(h), I(0), I(l));
             }},
            {"message window show and effect links",
             [this](std::mt19937& rng, int32_t h, int32_t l) {
                 Do(kMessageWindow_SetActive, I(l), B(Coin(rng)));
                 Do(kSetPartsMessageWindowShowLink, I(h), B(true));
                 Do(kSetPartsMessageWindowEffectLink, I(h), B(Coin(rng)));
             }},
            {"activity name",
             [this](std::mt19937&, int32_t h, int32_t l) {
                 Do(kAddActivity, S("act"));
                 Do(kAddActivityParts, S("act"), S("p" + std::to_string(h)), I(l));
             }},
        };
    }

    void Build(uint32_t seed) {
        std::mt19937 rng(seed);
        for (int32_t n : kNumbers) {
            MakeKind(rng, n);
            FillWidget(rng, n, Call(kGetPartsKind, Args(I(n), I(1))).value);
            Do(kSetPartsPos, I(n), F(static_cast<float>(Between(rng, -20, 200))),
               F(static_cast<float>(Between(rng, 0, 90))));
            Do(kSetPartsZ, I(n), I(Between(rng, -3, 3)));
            if (Coin(rng)) Do(kSetPartsOriginMode, I(n), I(Between(rng, 1, 9)));
            if (Coin(rng)) Do(kSetPartsAlpha, I(n), I(Between(rng, 0, 255)));
            if (Coin(rng)) Do(kSetPartsScaleX, I(n), F(0.5f * static_cast<float>(Between(rng, 1, 4))));
            if (Coin(rng)) Do(kSetPartsShow, I(n), B(Coin(rng)));
            if (Coin(rng)) Do(kSetPartsClickAllowed, I(n), B(true));
            if (Coin(rng)) Do(kSetPartsAnchor, I(n), B(Coin(rng)), B(Coin(rng)), B(Coin(rng)), B(Coin(rng)));
        }
        // Every link with the linked part above and below the part that holds it, each kind on
        // three numbers of its own, so that one kind does not undo another.
        std::vector<int32_t> free(std::begin(kNumbers), std::end(kNumbers));
        std::shuffle(free.begin(), free.end(), rng);
        for (const SLink& link : Links()) {
            std::vector<int32_t> three(free.end() - 3, free.end());
            free.resize(free.size() - 3);
            std::sort(three.begin(), three.end());
            link.make(rng, three[1], three[2]);
            link.make(rng, three[1], three[0]);
        }
        // A second layer holding some parts, and a layer made current below it.
        const int32_t root = Call(kPushLayer, Args(I(0))).value;
        for (int32_t n : kNumbers)
            if (Between(rng, 0, 3) == 0) Do(kSetPartsParent, I(n), I(root));
        if (Coin(rng)) Do(kSetCurrentLayer, I(Call(kGetBaseLayer, {}).value));
        // Then the scene changes under its links: links made at random, kinds changed (a grouped
        // box may become something else and come back), a part deleted.
        const auto links = Links();
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t holder = kNumbers[Between(rng, 0, kNumberCount - 1)];
            const int32_t linked = kNumbers[Between(rng, 0, kNumberCount - 1)];
            if (holder != linked)
                links[Between(rng, 0, static_cast<int32_t>(links.size()) - 1)].make(rng, holder, linked);
        }
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t n = kNumbers[Between(rng, 0, kNumberCount - 1)];
            Do(kSetPartsKind, I(n), I(Pick(rng, {0, 1, 12, 17})), I(1));
            if (Coin(rng)) Do(kSetPartsKind, I(n), I(1), I(1));
        }
        if (Coin(rng)) Do(kDeleteParts, I(kNumbers[Between(rng, 0, kNumberCount - 1)]));
    }

    // ---- What the library answers about the main scene

    // The numbers of the main scene's parts.
    std::vector<int32_t> Numbers(CGUIScene& scene) {
        std::vector<int32_t> numbers;
        scene.ForEachComponent(
            [&](const std::shared_ptr<CGUIComponent>& c) { numbers.push_back(c->GetPartsNumber()); });
        return numbers;
    }

    // One query with one choice of its arguments, as a line; refs written as the values they got.
    std::string Ask(const SQuery& q, int32_t part, int32_t state, int32_t index, int32_t other) {
        std::vector<CHLLValue> strings;
        std::vector<CHLLArg> args;
        int32_t ints = 0, floats = 0, bools = 0;
        for (EParam p : q.params) {
            switch (p) {
            case EParam::kPart: args.push_back(I(part)); break;
            case EParam::kState: args.push_back(I(state)); break;
            case EParam::kIndex: args.push_back(I(index)); break;
            case EParam::kOther: args.push_back(I(other)); break;
            case EParam::kRefInt:
                m_vm.SetGlobal(ints, kSentinel);
                args.push_back(m_vm.RefGlobalInt(ints++));
                break;
            case EParam::kRefFloat:
                m_vm.SetGlobal(kGlobalInts + floats, kSentinel);
                args.push_back(m_vm.RefGlobalFloat(kGlobalInts + floats++));
                break;
            case EParam::kRefBool:
                m_vm.SetGlobal(kGlobalInts + kGlobalFloats + bools, kSentinel);
                args.push_back(m_vm.Ref(vormelvm::kTypeRefBool, m_vm.Globals(), kGlobalInts + kGlobalFloats + bools++));
                break;
            case EParam::kRefString: {
                strings.emplace_back();
                strings.back().InitString("?");
                m_vm.Vm().Stack().PushBack(strings.back().page);
                args.push_back(CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), m_vm.Vm().Stack()));
                break;
            }
            case EParam::kKey: args.push_back(S(index == 0 ? "k0" : "none")); break;
            case EParam::kActivity: args.push_back(S("act")); break;
            case EParam::kName: args.push_back(S("p" + std::to_string(other))); break;
            }
        }
        const CHLLValue result = Call(q.function, std::move(args));
        std::string line(q.name);
        line += "(" + std::to_string(part) + "," + std::to_string(state) + "," + std::to_string(index) + "," +
                std::to_string(other) + ")=";
        if (result.type == vormelvm::kTypeString)
            line += "\"" + m_vm.Text(result) + "\"";
        else if (result.type == vormelvm::kTypeFloat)
            line += std::to_string(std::bit_cast<float>(result.value));
        else if (result.type >= 0)
            line += std::to_string(result.value);
        for (int32_t i = 0; i < ints; ++i) line += " " + std::to_string(m_vm.Global(i));
        for (int32_t i = 0; i < floats; ++i)
            line += " " + std::to_string(std::bit_cast<float>(m_vm.Global(kGlobalInts + i)));
        for (int32_t i = 0; i < bools; ++i) line += " " + std::to_string(m_vm.Global(kGlobalInts + kGlobalFloats + i));
        for (const CHLLValue& s : strings) {
            vormelvm::CStringPage* page = m_vm.Vm().GetPageHeap().GetStringPage(s.page);
            line += std::string(" \"") + (page && page->GetText() ? page->GetText() : "") + "\"";
        }
        return line + "\n";
    }

    // The other parts a query about two parts is asked with: the part's children and grouped
    // boxes, and a few numbers from each page.
    std::vector<int32_t> Others(int32_t part) {
        std::set<int32_t> others = {kNumbers[0], kNumbers[11], kNumbers[30], kNumbers[40], kNumbers[kNumberCount - 1]};
        if (const auto c = Main().FindComponent(part)) {
            others.insert(c->GetModel().children.begin(), c->GetModel().children.end());
            if (c->GetSpriteType(1) == kViewKindRadioBox) {
                const auto& list = static_cast<CGUIRadioButtonBoxView*>(c->GetViewPointer())->GetModel().GetList();
                others.insert(list.begin(), list.end());
            }
        }
        return std::vector<int32_t>(others.begin(), others.end());
    }

    // Every query for every argument it takes here, gated by the kind the part shows, so that no
    // getter turns a part or a slot into another kind.
    std::string Answers() {
        m_asking = true;
        std::string out;
        const std::vector<int32_t> numbers = Numbers(Main());
        const auto ranges = [&](const SQuery& q, int32_t part) {
            const bool state = std::count(q.params.begin(), q.params.end(), EParam::kState) > 0;
            const bool index = std::count(q.params.begin(), q.params.end(), EParam::kIndex) > 0 ||
                               std::count(q.params.begin(), q.params.end(), EParam::kKey) > 0;
            const bool other = std::count(q.params.begin(), q.params.end(), EParam::kOther) > 0 ||
                               std::count(q.params.begin(), q.params.end(), EParam::kName) > 0;
            for (int32_t s = state ? 0 : -1; s <= (state ? 3 : -1); ++s) {
                if (q.kind > 16) {
                    const auto c = Main().FindComponent(part);
                    if (!c || !c->GetPartsViewIfAny() || c->GetSpriteType(s) != q.kind) continue;
                }
                for (int32_t i = index ? 0 : -1; i <= (index ? 2 : -1); ++i) {
                    if (!other) {
                        out += Ask(q, part, s, i, 0);
                        continue;
                    }
                    for (int32_t o : Others(part)) out += Ask(q, part, s, i, o);
                }
            }
        };
        for (const SQuery& q : m_queries) {
            if (q.kind == -2) {
                ranges(q, 0);
                continue;
            }
            for (int32_t part : numbers) {
                const auto c = Main().FindComponent(part);
                if (!c) continue;
                if (q.kind >= 0 && q.kind <= 15 && c->GetSpriteType(1) != q.kind) continue;
                ranges(q, part);
            }
        }
        for (int32_t i = -1; i <= static_cast<int32_t>(Main().GetControllerStack().GetLayerCount()); ++i)
            out += "layer " + std::to_string(i) + " " + std::to_string(Call(kGetLayerAt, Args(I(i))).value) + "\n";
        m_asking = false;
        return out;
    }

    // What a scene holds, read from its parts: kinds, the model's links and tree, positions, and
    // every radio group's boxes, checks and whether the radio box hears each of them. The second
    // scene has no library queries, so its loads are compared through this.
    std::string Structure(CGUIScene& scene) {
        std::string out;
        scene.ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
            const CGUIModel& m = c->GetModel();
            out += "part " + std::to_string(c->GetPartsNumber()) + " kinds";
            for (int32_t s = 0; s < 4; ++s) out += " " + std::to_string(c->GetSpriteType(s));
            out += " parent " + std::to_string(m.parent) + " children";
            for (int32_t child : m.children) out += " " + std::to_string(child);
            out += " links " + std::to_string(m.alphaClipperLink) + " " + std::to_string(m.onCursorShowLink) + " " +
                   std::to_string(m.scrollXLink) + " " + std::to_string(m.scrollYLink) + " " +
                   std::to_string(m.scrollAlphaLink) + " " + std::to_string(m.checkBoxShowLink);
            out += " at " + std::to_string(c->GetScreenX()) + "," + std::to_string(c->GetScreenY());
            out += " checked " + std::to_string(c->IsChecked()) + "\n";
            EXPECT_TRUE(c->WriteText("\t", out, nullptr));
            CGUIView* view = c->GetViewPointer();
            if (view && view->GetType() == kViewKindRadioBox) {
                auto* radio = static_cast<CGUIRadioButtonBoxView*>(view);
                out += "\tgroup";
                for (int32_t number : radio->GetModel().GetList()) {
                    const auto box = scene.FindComponent(number);
                    CGUIView* boxView = box ? box->GetViewPointer() : nullptr;
                    const bool heard = boxView && boxView->GetType() == kViewKindCheckBox &&
                                       static_cast<CGUICheckBoxView*>(boxView)->HasCheckObserver(radio->GetObserver());
                    out += " " + std::to_string(number) + (heard ? "+" : "-");
                }
                out += "\n";
            }
        });
        return out;
    }

    // The check boxes a radio box of the main scene lists but does not hear: a box whose view was
    // made anew without the group observing it again no longer unchecks the others.
    std::string UnheardBoxes() {
        std::string out;
        Main().ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
            CGUIView* view = c->GetViewPointer();
            if (!view || view->GetType() != kViewKindRadioBox) return;
            auto* radio = static_cast<CGUIRadioButtonBoxView*>(view);
            for (int32_t number : radio->GetModel().GetList()) {
                const auto box = Main().FindComponent(number);
                CGUIView* boxView = box ? box->GetViewPointer() : nullptr;
                if (boxView && boxView->GetType() == kViewKindCheckBox &&
                    !static_cast<CGUICheckBoxView*>(boxView)->HasCheckObserver(radio->GetObserver()))
                    out += " " + std::to_string(c->GetPartsNumber()) + ":" + std::to_string(number);
            }
        });
        return out;
    }

    // What each radio group does (this changes the checks): every box of a group whose listed
    // parts are all check boxes is checked in turn, and the checks of the group read back.
    std::string Probe() {
        std::string out;
        for (int32_t number : Numbers(Main())) {
            const auto c = Main().FindComponent(number);
            if (!c || c->GetSpriteType(1) != kViewKindRadioBox) continue;
            const int32_t count = Call(kRadioBox_GetCount, Args(I(number))).value;
            std::vector<int32_t> boxes;
            bool plain = true;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t box = Call(kRadioBox_GetCheckBoxAt, Args(I(number), I(i))).value;
                const auto part = Main().FindComponent(box);
                if (part && part->GetSpriteType(1) != kViewKindCheckBox) plain = false;
                if (part) boxes.push_back(box);
            }
            if (!plain) continue;
            for (int32_t box : boxes) {
                Do(kCheckBox_SetChecked, I(box), B(true));
                out += std::to_string(number) + " checks " + std::to_string(box) + ":";
                for (int32_t other : boxes)
                    out += " " + std::to_string(Call(kCheckBox_IsChecked, Args(I(other))).value);
                out += "\n";
            }
        }
        return out;
    }

    // Check boxes grouped by a radio box of the main scene, numbered above and below it.
    void CountGroupedBoxes(int32_t& above, int32_t& below) {
        Main().ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
            if (c->GetSpriteType(1) != kViewKindRadioBox) return;
            for (int32_t n : static_cast<CGUIRadioButtonBoxView*>(c->GetViewPointer())->GetModel().GetList()) {
                const auto box = Main().FindComponent(n);
                if (!box || box->GetSpriteType(1) != kViewKindCheckBox) continue;
                (n > c->GetPartsNumber() ? above : below) += 1;
            }
        });
    }

    // A frame without time, so that positions and layouts are those of the scene as it stands.
    void Settle() { Do(kUpdateParts, I(0), I(0), B(true), F(1.0f), F(1.0f)); }

    Bytes Whole() {
        Bytes image;
        EXPECT_TRUE(BuildPartsImage(E(), false, image));
        return image;
    }
    // The second scene's selected image, as the main scene's selected save writes it.
    Bytes SecondSceneImage() {
        CGUIScene& scene = E().GetSecondScene();
        fileimage::CFileImageMaker out;
        out.WriteInt32(kPartsDataVersion);
        EXPECT_TRUE(scene.GetControllerStack().SaveImage(out, true));
        scene.GetMessages().SaveImage(out);
        EXPECT_TRUE(scene.GetActivities().SaveImage(out));
        return out.TakeData();
    }

    dispatchrun::CInstalledMachine m_vm;
    std::vector<SQuery> m_queries;
    bool m_asking = false;
};

constexpr uint32_t kSeeds = 8;

// The whole image, packed and raw, into a fresh engine and into one holding another scene: the
// same bytes, the same answers, the same groups.
TEST_F(PartsImageRoundTrip, WholeImages) {
    int32_t above = 0, below = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Restart();
        Build(seed);
        Settle();
        CountGroupedBoxes(above, below);
        const Bytes image = Whole();
        CIntArray packed, raw;
        ASSERT_TRUE(SavePartsImage(E(), &packed, true));
        ASSERT_TRUE(SavePartsImage(E(), &raw, false));
        const std::string answers = Answers();
        const std::string structure = Structure(Main());
        EXPECT_EQ(FirstDifference(Whole(), image), std::string::npos) << "asking changed the scene";
        const std::string probed = Probe();
        // Packed into a fresh engine and raw into another scene, or the other way round.
        for (const bool fresh : {true, false}) {
            const bool packedImage = fresh == (seed % 2 == 1);
            SCOPED_TRACE(testing::Message() << (packedImage ? "packed" : "raw")
                                            << (fresh ? " into a fresh engine" : " into another scene"));
            Restart();
            if (!fresh) {
                Build(seed + 1000);
                Settle();
            }
            ASSERT_TRUE(LoadPartsImage(E(), packedImage ? &packed : &raw, nullptr));
            Settle();
            EXPECT_EQ(FirstDifference(Whole(), image), std::string::npos);
            EXPECT_EQ(Structure(Main()), structure);
            EXPECT_EQ(Answers(), answers);
            EXPECT_EQ(Probe(), probed);
        }
    }
    // The scenes did hold groups with boxes on both sides of their radio box.
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

// The selected image into the second scene of a fresh engine and of one whose second scene holds
// another scene's parts: the second scene saves the same image and holds the same parts, links and
// groups. Read into a main scene holding another scene, it answers every query as the scene it
// came from.
TEST_F(PartsImageRoundTrip, SelectedImages) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Restart();
        Build(seed);
        Settle();
        CIntArray array;
        ASSERT_TRUE(SaveSelectedPartsImage(E(), &array));
        Bytes image;
        ASSERT_TRUE(ReadImageFromScriptArray(&array, image));
        const std::string structure = Structure(Main());
        const std::string answers = Answers();
        for (const bool fresh : {true, false}) {
            SCOPED_TRACE(fresh ? "into a fresh engine" : "into another scene");
            Restart();
            if (!fresh) {
                Build(seed + 1000);
                CIntArray other;
                ASSERT_TRUE(SaveSelectedPartsImage(E(), &other));
                ASSERT_TRUE(LoadSelectedPartsImage(E(), &other, nullptr));
            }
            ASSERT_TRUE(LoadSelectedPartsImage(E(), &array, nullptr));
            Settle();
            EXPECT_EQ(FirstDifference(SecondSceneImage(), image), std::string::npos);
            EXPECT_EQ(Structure(E().GetSecondScene()), structure);
        }
        fileimage::CFileImageAnalyser in(image);
        int32_t version = 0;
        ASSERT_TRUE(in.ReadInt32(version));
        ASSERT_TRUE(LoadSceneImage(Main(), version, in));
        Settle();
        EXPECT_EQ(Answers(), answers);
    }
}

// Each part's own image loaded back into it leaves the scene as it was; loaded into the same
// number of a fresh engine and of an engine holding another scene, with its parent and children
// there, it saves the same part image again.
TEST_F(PartsImageRoundTrip, PartImages) {
    size_t images = 0, placed = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Restart();
        Build(seed);
        Settle();
        const Bytes whole = Whole();
        const std::string answers = Answers();
        std::map<int32_t, CIntArray> arrays;
        std::map<int32_t, CGUIModel> models;
        for (int32_t number : kNumbers) {
            if (!Main().Exists(number)) continue;
            ASSERT_TRUE(SavePartsTreeImage(E(), number, &arrays[number]));
            models[number] = Main().FindComponent(number)->GetModel();
        }
        images += arrays.size();
        for (auto& [number, array] : arrays) {
            SCOPED_TRACE(number);
            ASSERT_TRUE(LoadPartsTreeImage(E(), number, &array, nullptr));
            EXPECT_EQ(FirstDifference(Whole(), whole), std::string::npos);
        }
        Settle();
        EXPECT_EQ(FirstDifference(Whole(), whole), std::string::npos);
        EXPECT_EQ(Answers(), answers);
        EXPECT_EQ(UnheardBoxes(), "");
        for (const bool fresh : {true, false}) {
            SCOPED_TRACE(fresh ? "into a fresh engine" : "into another scene");
            Restart();
            if (!fresh) Build(seed + 1000);
            const int32_t home = Call(kGetLayerAt, Args(I(0))).value;
            for (auto& [number, array] : arrays) {
                SCOPED_TRACE(number);
                const CGUIModel& saved = models[number];
                // Its place as saved, where this engine can give it (the part keeps its own), and
                // its children there.
                const bool pool =
                    std::find(std::begin(kNumbers), std::end(kNumbers), saved.parent) != std::end(kNumbers);
                if (!pool && !Main().Exists(saved.parent)) continue;
                Main().GetOrCreateComponent(number);
                for (int32_t n : kNumbers)
                    if (Main().Exists(n)) Do(kSetPartsParent, I(n), I(home));
                Do(kSetPartsParent, I(number), I(saved.parent));
                for (int32_t child : saved.children) Main().GetOrCreateComponent(child);
                ASSERT_TRUE(LoadPartsTreeImage(E(), number, &array, nullptr));
                CIntArray again;
                ASSERT_TRUE(SavePartsTreeImage(E(), number, &again));
                Bytes a, b;
                ASSERT_TRUE(ReadImageFromScriptArray(&array, a));
                ASSERT_TRUE(ReadImageFromScriptArray(&again, b));
                EXPECT_EQ(FirstDifference(b, a), std::string::npos);
                ++placed;
            }
            // Read one by one in number order, every group hears its boxes, those read before
            // their radio box and those read after it.
            EXPECT_EQ(UnheardBoxes(), "");
        }
    }
    // Most parts could be given their saved place in the other engines.
    EXPECT_GT(placed, images);
}

}  // namespace
