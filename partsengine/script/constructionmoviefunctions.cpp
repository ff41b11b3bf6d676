// The parts view's construction and movie sprites, and the loading and state-sound questions of a
// part. Each sprite function takes the part number first and the state slot last and makes the
// slot's sprite its kind before it reads or writes; the loading and sound questions leave the
// sprites alone. A number below 1 gives no view and a slot outside 0..3 is refused by the
// low-level part with its trace line: either way the row's default answers and nothing changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "partsengine/construction/constructionprocess.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/movie.h"
#include "vm/api/vmarray.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMArray;
using Args = std::vector<CHLLArg>;
using V = CGUIPartsView;
using Step = CConstructionProcess;

// The parts view of argument 0 when the slot in the last argument exists; a refused slot reaches
// the low-level part, which writes its refusal line.
V* View(const Args& args, size_t stateArg, int32_t kind) {
    // The view is looked up without asking for a widget kind, unlike the widget functions that go
    // through GetWidgetView.
    V* view = MainStack().GetPartsView(args[0].ToInt());
    if (!view) return nullptr;
    const int32_t state = args[stateArg].ToInt();
    // A good slot returns at once without touching its sprite; the kind argument matters only for
    // the refused call below.
    if (state >= 0 && state < kStateCount) return view;
    // Slot 4 or -1, for example, comes here. The caller then gets null although the view exists,
    // so it takes the same default path as for a missing part.
    if (const auto part = view->GetLLParts(); part.IsValid()) part->EnsureSpriteKind(kind, state);
    return nullptr;
}

// The slot is returned unchecked. Callers use it only once View has returned a view, which proves
// the slot is in range.
int32_t StateOf(const Args& args, size_t stateArg) { return args[stateArg].ToInt(); }

// ---- The step-array layout: one table read by both directions

enum class EArray : uint8_t { kInts, kFloats, kStrings };

// Where one array element lives in a step record.
using FieldRef = std::variant<int32_t*, uint8_t*, bool*, float*, std::string*>;

// One entry says which script array an element is in, at what index, and how to find the matching
// member. The accessor gives an address rather than a value, so the same entry serves reading and
// writing. The array's enum value also serves as a position in the argument arrays and in
// kLayoutSizes.
struct SStepField {
    EArray array;
    int32_t index;
    FieldRef (*field)(Step& step);
};

// The lambda captures nothing, so it converts to the plain function pointer in SStepField and the
// table can be constexpr. The member's type picks the FieldRef alternative, and a type outside
// those five does not compile. MEMBER may be a path such as colour1.r.
#define TAMSEL_STEP_FIELD(ARRAY, INDEX, MEMBER)                             \
    SStepField {                                                            \
        EArray::ARRAY, INDEX, [](Step& s) -> FieldRef { return &s.MEMBER; } \
    }

// Indexes are counted separately for each array, which is why weight is float 0 although it stands
// between ints 26 and 27. The numbers are the layout scripts see: changing one moves that element
// for both StepFromArrays and StepToArrays. A new element needs an index not yet used in its
// array.
constexpr SStepField kStepLayout[] = {
    TAMSEL_STEP_FIELD(kInts, 0, command),
    TAMSEL_STEP_FIELD(kInts, 1, interpolation),
    TAMSEL_STEP_FIELD(kInts, 2, srcX),
    TAMSEL_STEP_FIELD(kInts, 3, srcY),
    TAMSEL_STEP_FIELD(kInts, 4, srcW),
    TAMSEL_STEP_FIELD(kInts, 5, srcH),
    TAMSEL_STEP_FIELD(kInts, 6, x),
    TAMSEL_STEP_FIELD(kInts, 7, y),
    TAMSEL_STEP_FIELD(kInts, 8, x2),
    TAMSEL_STEP_FIELD(kInts, 9, y2),
    TAMSEL_STEP_FIELD(kInts, 10, w),
    TAMSEL_STEP_FIELD(kInts, 11, h),
    TAMSEL_STEP_FIELD(kInts, 12, colour1.r),
    TAMSEL_STEP_FIELD(kInts, 13, colour1.g),
    TAMSEL_STEP_FIELD(kInts, 14, colour1.b),
    TAMSEL_STEP_FIELD(kInts, 15, colour1.a),
    TAMSEL_STEP_FIELD(kInts, 16, colour2.r),
    TAMSEL_STEP_FIELD(kInts, 17, colour2.g),
    TAMSEL_STEP_FIELD(kInts, 18, colour2.b),
    TAMSEL_STEP_FIELD(kInts, 19, colour2.a),
    TAMSEL_STEP_FIELD(kInts, 20, characterSpacing),
    TAMSEL_STEP_FIELD(kInts, 21, lineSpacing),
    TAMSEL_STEP_FIELD(kInts, 22, textProperty.fontType),
    TAMSEL_STEP_FIELD(kInts, 23, textProperty.size),
    TAMSEL_STEP_FIELD(kInts, 24, textProperty.colour.r),
    TAMSEL_STEP_FIELD(kInts, 25, textProperty.colour.g),
    TAMSEL_STEP_FIELD(kInts, 26, textProperty.colour.b),
    TAMSEL_STEP_FIELD(kFloats, 0, textProperty.weight),
    TAMSEL_STEP_FIELD(kInts, 27, textProperty.edgeColour.r),
    TAMSEL_STEP_FIELD(kInts, 28, textProperty.edgeColour.g),
    TAMSEL_STEP_FIELD(kInts, 29, textProperty.edgeColour.b),
    TAMSEL_STEP_FIELD(kFloats, 1, textProperty.edge),
    TAMSEL_STEP_FIELD(kStrings, 0, text),
    TAMSEL_STEP_FIELD(kStrings, 1, cgName),
    TAMSEL_STEP_FIELD(kInts, 30, whole),
    TAMSEL_STEP_FIELD(kInts, 31, blur),
    TAMSEL_STEP_FIELD(kInts, 32, radiusX),
    TAMSEL_STEP_FIELD(kInts, 33, radiusY),
    TAMSEL_STEP_FIELD(kInts, 34, lineWidth),
    TAMSEL_STEP_FIELD(kInts, 35, endRounding),
    TAMSEL_STEP_FIELD(kInts, 36, cornerRounding),
    TAMSEL_STEP_FIELD(kInts, 37, angle),
    TAMSEL_STEP_FIELD(kInts, 38, arcStart),
    TAMSEL_STEP_FIELD(kInts, 39, arcSweep),
};

#undef TAMSEL_STEP_FIELD

// The elements each array must hold: one past the highest index the layout names.
constexpr std::array<int32_t, 3> LayoutSizes() {
    std::array<int32_t, 3> sizes{};
    for (const SStepField& f : kStepLayout) {
        int32_t& n = sizes[static_cast<size_t>(f.array)];
        // Taking the maximum means the entries need not be in index order. With the present table
        // the result is 40 ints, 2 floats and 2 strings.
        if (f.index + 1 > n) n = f.index + 1;
    }
    return sizes;
}
// This is worked out at compile time, so a new layout entry raises the required length by itself
// and scripts with shorter arrays are then refused.
constexpr std::array<int32_t, 3> kLayoutSizes = LayoutSizes();

// The four array arguments from `first` (ints, floats, strings, vertices); false when one is not
// an array or one of the first three is shorter than the layout. A short array is left alone
// rather than read past its end: the call then does nothing at all.
bool StepArrays(const Args& args, size_t first, std::array<IVMArray*, 4>& out) {
    // The fourth array is fetched and tested for null like the others, so a call without vertices
    // still has to pass an array.
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = args[first + i].GetArray();
        if (!out[i]) return false;
    }
    // The loop covers three sizes only, so the vertex array may have any length, zero included. An
    // ints array of 39 elements fails, since index 39 holds arcSweep.
    for (size_t i = 0; i < kLayoutSizes.size(); ++i)
        if (out[i]->GetCount() < kLayoutSizes[i]) return false;
    return true;
}

// An element with no int address reads as 0 instead of being dereferenced.
int32_t ReadInt(IVMArray& a, int32_t i) {
    const int32_t* word = a.GetIntAddress(i);
    return word ? *word : 0;
}

float ReadFloat(IVMArray& a, int32_t i) {
    const float* word = a.GetFloatAddress(i);
    return word ? *word : 0.0f;
}

std::string ReadString(IVMArray& a, int32_t i) {
    IString* s = a.GetString(i);
    // Either the string object or its text can be null. Both are tested because building a
    // std::string from a null pointer is undefined; each case reads as an empty string.
    const char* text = s ? s->GetString() : nullptr;
    return text ? std::string(text) : std::string();
}

// StepArrays must have accepted the arrays first: the pointers are dereferenced here without a
// test, and the lengths are taken to cover the layout.
Step StepFromArrays(const std::array<IVMArray*, 4>& arrays) {
    Step step;
    for (const SStepField& f : kStepLayout) {
        IVMArray& a = *arrays[static_cast<size_t>(f.array)];
        // The visit hands over a typed pointer to the member, and its type chooses the conversion.
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                // The choice must be made with if constexpr, because every branch would otherwise
                // have to compile for each member type. The last branch takes int32_t and uint8_t:
                // an int32_t is kept whole, while a uint8_t keeps the low eight bits, so 300
                // becomes 44. For a bool, any value but 0 is true.
                if constexpr (std::is_same_v<T, std::string>)
                    *field = ReadString(a, f.index);
                else if constexpr (std::is_same_v<T, float>)
                    *field = ReadFloat(a, f.index);
                else if constexpr (std::is_same_v<T, bool>)
                    *field = ReadInt(a, f.index) != 0;
                else
                    *field = static_cast<T>(ReadInt(a, f.index));
            },
            f.field(step));
    }
    // The font's colours take the property's own limits and both alphas 255.
    auto& p = step.textProperty;
    // The loop wrote the text property's members raw, so they are passed once more through the
    // property's own construction. This has to follow the loop, since it needs both int and float
    // elements in place. The layout has no element for the text or edge alpha.
    p.ConstructFromValues(p.fontType, p.size, p.colour.r, p.colour.g, p.colour.b, p.weight, p.edge, p.edgeColour.r,
                          p.edgeColour.g, p.edgeColour.b);
    IVMArray& vertices = *arrays[3];
    // The vertices are not part of the layout table: the whole fourth array is copied in order,
    // and its length alone sets how many coordinates the step has.
    const int32_t count = vertices.GetCount();
    step.coordinates.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) step.coordinates.push_back(ReadInt(vertices, i));
    return step;
}

// The step is taken by value because the layout's accessors need a non-const Step; the caller
// moves its copy in. As in StepFromArrays, the arrays must have passed StepArrays.
void StepToArrays(Step step, const std::array<IVMArray*, 4>& arrays) {
    for (const SStepField& f : kStepLayout) {
        IVMArray& a = *arrays[static_cast<size_t>(f.array)];
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                // These are the reverse conversions, and the branches must match those of
                // StepFromArrays. A bool goes out as 1 or 0, so an element given as 5 comes back
                // as 1.
                if constexpr (std::is_same_v<T, std::string>)
                    a.SetString(f.index, field->c_str());
                else if constexpr (std::is_same_v<T, float>)
                    a.SetFloat(f.index, *field);
                else if constexpr (std::is_same_v<T, bool>)
                    a.SetInt(f.index, *field ? 1 : 0);
                else
                    a.SetInt(f.index, static_cast<int32_t>(*field));
            },
            f.field(step));
    }
    IVMArray& vertices = *arrays[3];
    const int32_t count = step.GetCoordinateCount();
    // The resize comes before the count test, so a step without coordinates also asks for the
    // script's array to be cut to 0. If the resize fails no vertex is written, but the three
    // layout arrays have already been filled.
    if (!vertices.Resize(count) || count < 1) return;
    for (int32_t i = 0; i < count; ++i) vertices.SetInt(i, step.coordinates[static_cast<size_t>(i)]);
}

// ---- Construction

void ClearConstructionProcess(CHLLValue& result, Args& args) {
    // The slot's position is passed to View and to StateOf alike; here it is argument 1. The two
    // numbers must agree, or the slot checked would not be the slot used.
    V* view = View(args, 1, kKindConstruction);
    result.InitBool(view && view->ClearConstructionProcess(StateOf(args, 1)));
}

void BuildConstruction(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindConstruction);
    result.InitBool(view && view->BuildConstruction(StateOf(args, 1)));
}

void BuildConstructionAsync(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindConstruction);
    result.InitBool(view && view->BuildConstructionAsync(StateOf(args, 1)));
}

void SetConstructionSurfaceArea(CHLLValue& result, Args& args) {
    // The four area numbers sit between part and slot, so the slot is argument 5.
    V* view = View(args, 5, kKindConstruction);
    result.InitBool(view && view->SetConstructionArea(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(),
                                                      args[4].ToInt(), StateOf(args, 5)));
}

void GetConstructionSurfaceArea(CHLLValue&, Args& args) {
    V* view = View(args, 5, kKindConstruction);
    // On a refused call the four references keep the values the script had in them.
    if (!view) return;
    const common::CRect r = view->GetConstructionArea(StateOf(args, 5));
    WriteInt(args[1], r.position.x);
    WriteInt(args[2], r.position.y);
    WriteInt(args[3], r.size.width);
    WriteInt(args[4], r.size.height);
}

void GetConstructionProcessCount(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindConstruction);
    result.InitInt(view ? view->GetConstructionProcessCount(StateOf(args, 1)) : 0);
}

void AddConstructionProcess(CHLLValue&, Args& args) {
    V* view = View(args, 5, kKindConstruction);
    // The sprite is made a construction sprite before the arrays are looked at. A call with a
    // short array therefore adds no step but has still changed the slot's kind.
    if (!view || !view->EnsureSpriteKind(kKindConstruction, StateOf(args, 5))) return;
    std::array<IVMArray*, 4> arrays{};
    // The arrays are arguments 1 to 4, in the order ints, floats, strings, vertices.
    if (!StepArrays(args, 1, arrays)) return;
    view->AddConstructionProcess(StepFromArrays(arrays), StateOf(args, 5));
}

// Argument 1 is the step's number, which moves the four arrays to arguments 2 to 5 and the slot to
// 6.
void GetConstructionProcess(CHLLValue&, Args& args) {
    V* view = View(args, 6, kKindConstruction);
    if (!view || !view->EnsureSpriteKind(kKindConstruction, StateOf(args, 6))) return;
    std::array<IVMArray*, 4> arrays{};
    if (!StepArrays(args, 2, arrays)) return;
    // The record starts with its defaults and is written out with no test after the lookup. If the
    // lookup leaves it alone, the script's arrays receive those defaults.
    Step step;
    view->GetConstructionProcess(args[1].ToInt(), step, StateOf(args, 6));
    StepToArrays(std::move(step), arrays);
}

// ---- Movie

void SetMovie(CHLLValue& result, Args& args) {
    // The name and five numbers come between part and slot, so the slot is argument 7.
    V* view = View(args, 7, kKindMovie);
    result.InitBool(view && view->LoadMovie(args[1].ToString(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt(),
                                            args[5].ToInt(), args[6].ToInt(), StateOf(args, 7)));
}

void ReleaseMovie(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindMovie);
    result.InitBool(view && view->ReleaseMovie(StateOf(args, 1)));
}

void PlayMovie(CHLLValue& result, Args& args) {
    V* view = View(args, 2, kKindMovie);
    result.InitBool(view && view->PlayMovie(args[1].ToInt(), StateOf(args, 2)));
}

// The parts view keeps no stop of its own: the slot's movie sprite is stopped directly.
void StopMovie(CHLLValue&, Args& args) {
    V* view = View(args, 2, kKindMovie);
    if (!view) return;
    const auto part = view->GetLLParts();
    if (!part.IsValid()) return;
    // The slot is made a movie sprite and fetched in one call. The cast below is unchecked and
    // depends on kKindMovie being the kind asked for here.
    const auto sprite = part->EnsureSpriteKindAndGet(kKindMovie, StateOf(args, 2));
    if (sprite.IsValid()) static_cast<CMovieSprite*>(sprite.Get())->Stop(args[1].ToInt());
}

// False is also the answer when the part or slot is refused, so a script waiting for the end
// cannot tell that case from a movie still running.
void IsMovieEnd(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindMovie);
    result.InitBool(view && view->IsMovieEnd(StateOf(args, 1)));
}

void GetMovieLength(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindMovie);
    // A length of 0 likewise stands for a refused part or slot.
    result.InitInt(view ? view->GetMovieLength(StateOf(args, 1)) : 0);
}

void GetMovieTime(CHLLValue& result, Args& args) {
    V* view = View(args, 1, kKindMovie);
    result.InitInt(view ? view->GetMovieTime(StateOf(args, 1)) : 0);
}

// ---- Loading and state sounds: no kind is forced

void IsStateLoading(CHLLValue& result, Args& args) {
    // The slot is tested here instead of through View, because View would send a bad slot to
    // EnsureSpriteKind. An out-of-range slot is simply answered with false.
    V* view = MainStack().GetPartsView(args[0].ToInt());
    const int32_t state = args[1].ToInt();
    result.InitBool(view && state >= 0 && state < kStateCount && view->IsStateLoading(state));
}

// No argument is read: the question is about the GUI as a whole, not one part.
void IsLoading(CHLLValue& result, Args&) { result.InitBool(IsGUILoading()); }

void PlayStateSound(CHLLValue&, Args& args) {
    V* view = MainStack().GetPartsView(args[0].ToInt());
    if (!view) return;
    // Only two states have a sound to play. Any other number, in range or not, falls to the
    // default and does nothing, so no separate slot check is needed.
    switch (args[1].ToInt()) {
    case kStateOnCursor: view->PlayOnCursorSound(); break;
    case kStateKeyDown: view->PlayClickSound(); break;
    default: break;
    }
}

// The View-based bodies carry their slot position as a number of their own, so a change to a
// function's argument list has to be made in its body as well as in the function table.
constexpr SBodyRow kRows[] = {
    {kPartsView_ClearConstructionProcess, &ClearConstructionProcess},
    {kPartsView_BuildConstruction, &BuildConstruction},
    {kPartsView_BuildConstructionAsync, &BuildConstructionAsync},
    {kPartsView_SetConstructionSurfaceArea, &SetConstructionSurfaceArea},
    {kPartsView_GetConstructionSurfaceArea, &GetConstructionSurfaceArea},
    {kPartsView_GetConstructionProcessCount, &GetConstructionProcessCount},
    {kPartsView_AddConstructionProcess, &AddConstructionProcess},
    {kPartsView_GetConstructionProcess, &GetConstructionProcess},
    {kPartsView_SetMovie, &SetMovie},
    {kPartsView_ReleaseMovie, &ReleaseMovie},
    {kPartsView_PlayMovie, &PlayMovie},
    {kPartsView_StopMovie, &StopMovie},
    {kPartsView_IsMovieEnd, &IsMovieEnd},
    {kPartsView_GetMovieLength, &GetMovieLength},
    {kPartsView_GetMovieTime, &GetMovieTime},
    {kPartsView_IsStateLoading, &IsStateLoading},
    {kPartsView_IsLoading, &IsLoading},
    {kPartsView_PlayStateSound, &PlayStateSound},
};

}  // namespace

std::span<const SBodyRow> ConstructionMovieBodies() { return kRows; }

}  // namespace partsengine::script
