// A part's margins, its links to other parts, texture sampling, its place in the parts tree, its
// input switches, anchors, sound names, update lock, parts motions, texture suspend and speed-up.
// Each function but the motion frame queries (which take the motion's name) takes the part number
// first and gets or makes the part; a number below 1 gives no part: setters do nothing, getters
// answer their row's default. Margins and anchors keep the argument order as
// top, bottom, left, right, the order the part's records use.
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guicontroller.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/gui/inputcontroller.h"
#include "partsengine/gui/partsmotion.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsrelation.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using Part = std::shared_ptr<CGUIComponent>;
using M = CGUIModel;

// Rows that work on one existing-or-new part get it here from args[0], so even a plain getter can
// bring a part into being. The pointer may be null and has to be tested before GetModel. Holding
// the shared_ptr in a local keeps the part alive until the row returns.
Part GetPart(const Args& args) { return GetOrCreatePart(args[0].ToInt()); }

// ---- Rows of one shape over a model field

template <bool M::*Field>
void SetBool(CHLLValue&, Args& args) {
    // The field is a template argument, so each instance is a plain function with the signature
    // kRows stores. The value goes straight into the model with no side effect; a field that needs
    // more work on a change has its own function.
    if (const Part part = GetPart(args)) part->GetModel().*Field = args[1].ToBool();
}

// A missing part gives false: the && stops before the model is touched.
template <bool M::*Field>
void GetBool(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitBool(part && part->GetModel().*Field);
}

// Stores the number as it comes, with no range check and no look at whether a linked part exists.
// It does not suit alphaClipperLink, whose changes must also move the use counts;
// SetPartsAlphaClipper does that.
template <int32_t M::*Field>
void SetInt(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) part->GetModel().*Field = args[1].ToInt();
}

// Missing is what the row answers when there is no part. It is 0 unless the table says otherwise;
// the alpha clipper row asks for -1.
template <int32_t M::*Field, int32_t Missing = 0>
void GetInt(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().*Field : Missing);
}

// Only the low byte of the mode is kept.
template <uint8_t M::*Field>
void SetByte(CHLLValue&, Args& args) {
    // The cast wraps instead of clamping: 257 is stored as 1 and -1 as 255.
    if (const Part part = GetPart(args)) part->GetModel().*Field = static_cast<uint8_t>(args[1].ToInt());
}

// The byte is widened without a sign, so a mode set as -1 reads back as 255. The texture filter
// row answers 1 for a missing part, the other byte rows 0.
template <uint8_t M::*Field, int32_t Missing = 0>
void GetByte(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().*Field : Missing);
}

// ---- Margins, anchors and links

void SetPartsMargin(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) {
        M& m = part->GetModel();
        // args[1] to args[4] are top, bottom, left, right. GetMargin lists the fields in the same
        // order, so a change here has to be made there too.
        m.marginTop = args[1].ToInt();
        m.marginBottom = args[2].ToInt();
        m.marginLeft = args[3].ToInt();
        m.marginRight = args[4].ToInt();
    }
}

// Same argument order as the margins, but each side is a switch. The four are written together,
// while reading goes through one GetBool row per side.
void SetPartsAnchor(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) {
        M& m = part->GetModel();
        m.anchorTop = args[1].ToBool();
        m.anchorBottom = args[2].ToBool();
        m.anchorLeft = args[3].ToBool();
        m.anchorRight = args[4].ToBool();
    }
}

// Changes the part's clip link and keeps the registry's use counts in step with it. With 5 stored
// and 8 given, the use of 5 falls by one, the use of 8 rises by one, and then 8 is stored.
void SetPartsAlphaClipper(CHLLValue&, Args& args) {
    const Part part = GetPart(args);
    if (!part) return;
    const int32_t clipper = args[1].ToInt();
    int32_t& stored = part->GetModel().alphaClipperLink;
    // Setting the same link again must leave the counts alone, and the fade of nothing else
    // depends on it, so the row ends here.
    if (clipper == stored) return;
    // A part without a registry still takes the new link; there are just no counts to move.
    if (CPartsRegistry* registry = part->GetRegistry()) {
        registry->DecrementAlphaClipperUse(stored);
        registry->IncrementAlphaClipperUse(clipper);
    }
    // Written last because stored refers to the model's own field: written earlier, the decrement
    // above would hit the new number and the old one would keep a use too many.
    stored = clipper;
}

void SetPartsOnCursorShowLink(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) {
        part->GetModel().onCursorShowLink = args[1].ToInt();
        // The fade goes back to 0 on each call, even when the link given is the one already
        // stored.
        part->GetModel().onCursorFade = 0.0f;
    }
}

// ---- The tree

void SetPartsParent(CHLLValue&, Args& args) {
    const int32_t number = args[0].ToInt();
    const int32_t parent = args[1].ToInt();
    // Attaching is done from the parent's side: the parent is got or made and takes the number
    // through AddChild, as in AddPartsChild. A parent of 0 or below means detach.
    if (parent > 0) {
        if (const Part p = GetOrCreatePart(parent)) p->GetRelation().AddChild(number);
        return;
    }
    // Detaching names no part below 1: nothing happens, as for every part function.
    if (number < 1 || MainStack().IsAccessBlocked(number)) return;
    // Reached only for a number that passed the check above, so a blocked part is neither made nor
    // changed by a detach.
    if (const Part part = GetOrCreatePart(number)) part->GetRelation().ClearParent();
}

// Relies on GetChildIndex answering below 0 for a number that is not a child; index 0 is a child
// like the others.
void HasPartsChild(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitBool(part && part->GetChildIndex(args[1].ToInt()) >= 0);
}

void RemovePartsChildren(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) part->GetRelation().MoveAllChildrenToLayerRoot();
}

void AddPartsChild(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) part->GetRelation().AddChild(args[1].ToInt());
}

void InsertPartsChild(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) part->GetRelation().InsertChildAt(args[1].ToInt(), args[2].ToInt());
}

void RemovePartsChild(CHLLValue&, Args& args) {
    if (const Part part = GetPart(args)) part->GetRelation().MoveChildToLayerRoot(args[1].ToInt());
}

// Counts the entries of the part's own children list; children of those children are not added.
void GetPartsChildCount(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? static_cast<int32_t>(part->GetModel().children.size()) : 0);
}

// Without a part the answer is 0, which GetPartsChildAt takes as the first position. HasPartsChild
// is the row to ask whether a number is a child at all.
void GetPartsChildIndex(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetChildIndex(args[1].ToInt()) : 0);
}

// Indices start at 0. With children 7 and 9, index 1 answers 9, while 2 and -1 answer 0, which is
// no part's number.
void GetPartsChildAt(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    const int32_t index = args[1].ToInt();
    int32_t child = 0;
    if (part && index >= 0 && static_cast<size_t>(index) < part->GetModel().children.size())
        child = part->GetModel().children[static_cast<size_t>(index)];
    result.InitInt(child);
}

// ---- Input, names, sounds

void SetPartsDebugName(CHLLValue&, Args& args) {
    // The model keeps it only while the engine runs in debug mode.
    if (const Part part = GetPart(args)) part->SetComment(args[1].ToString());
}

// Reads back the comment that SetPartsDebugName passes to the part, so the answer depends on
// whether the model kept it.
void GetPartsDebugName(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitString(part ? part->GetModel().GetComment() : std::string());
}

// Takes no part number: the swipe ended is that of the current layer, or of the top one as the
// name of the call has it. With no layer nothing happens.
void EndLayerSwipe(CHLLValue&, Args&) {
    if (CGUIController* layer = MainStack().GetCurrentOrTopController()) layer->GetInputController().EndSwipe();
}

// The index names one of the model's four sounds (2 on-cursor, 3 click); any other stores nothing.
void SetPartsSoundName(CHLLValue&, Args& args) {
    const Part part = GetPart(args);
    const int32_t index = args[2].ToInt();
    // The bound comes from the array itself, so it follows a change in its size. The null test has
    // to stand first, as the size is asked through the part.
    if (!part || index < 0 || index >= static_cast<int32_t>(std::size(part->GetModel().soundNames))) return;
    part->GetModel().soundNames[index] = args[1].ToString();
}

// The index is the second argument here, but the third in SetPartsSoundName, where the name comes
// before it.
void GetPartsSoundName(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitString(part ? part->GetSoundName(args[1].ToInt()) : std::string());
}

// ---- Update lock and textures

void SetPartsUpdateLock(CHLLValue&, Args& args) {
    // The lock is a flag and not a counter: two locks are undone by one unlock.
    if (const Part part = GetPart(args)) part->GetModel().updateLock = args[1].ToBool() ? 1 : 0;
}

void IsPartsUpdateLock(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitBool(part && part->GetModel().updateLock != 0);
}

// One body for both rows; Suspend is fixed at compile time, so each instance holds just its own
// view call.
template <bool Suspend>
void SetPartsTextureSuspend(CHLLValue&, Args& args) {
    const Part part = GetPart(args);
    if (!part) return;
    // The model's flag is set before the view is looked at, so a part with no view still records
    // the state.
    part->GetModel().textureSuspend = Suspend;
    if (const auto view = part->GetView(); view.IsValid()) {
        if constexpr (Suspend)
            view->SuspendTexture();
        else
            view->ResumeTexture();
    }
}

// ---- Parts motions

// The part is made first, as every part function makes it, whether or not the motion is known.
void ApplyPartsMotion(CHLLValue&, Args& args) {
    const Part part = GetPart(args);
    if (!part) return;
    if (const CPartsMotionData* motion = Engine().FindMotion(args[1].ToString()))
        motion->Apply(args[2].ToInt(), args[3].ToInt(), *part);
}

// args[0] is the motion's name, so no part is made. An unknown name answers 0, the same as a
// motion that begins at frame 0.
void GetMotionBeginFrame(CHLLValue& result, Args& args) {
    const CPartsMotionData* motion = Engine().FindMotion(args[0].ToString());
    result.InitInt(motion ? motion->GetBeginFrame() : 0);
}

void GetMotionEndFrame(CHLLValue& result, Args& args) {
    const CPartsMotionData* motion = Engine().FindMotion(args[0].ToString());
    result.InitInt(motion ? motion->GetEndFrame() : 0);
}

// Index counts from 0 while the row names count from 1: after margins 10, 20, 30, 40 are set,
// kGetPartsMargin3 runs GetMargin<2> and answers 30, the left one.
template <int Index>
void GetMargin(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    int32_t value = 0;
    if (part) {
        const M& m = part->GetModel();
        const int32_t values[4] = {m.marginTop, m.marginBottom, m.marginLeft, m.marginRight};
        value = values[Index];
    }
    result.InitInt(value);
}

// Pairs each script function with its body. Rows that only copy one field use the templates above;
// the others have a function of their own.
constexpr SBodyRow kRows[] = {
    {kSetPartsMargin, &SetPartsMargin},
    {kGetPartsMargin1, &GetMargin<0>},
    {kGetPartsMargin2, &GetMargin<1>},
    {kGetPartsMargin3, &GetMargin<2>},
    {kGetPartsMargin4, &GetMargin<3>},
    {kSetPartsAlphaClipper, &SetPartsAlphaClipper},
    {kGetPartsAlphaClipper, &GetInt<&M::alphaClipperLink, -1>},
    {kSetPartsOnCursorShowLink, &SetPartsOnCursorShowLink},
    {kGetPartsOnCursorShowLink, &GetInt<&M::onCursorShowLink>},
    {kSetPartsScrollXLink, &SetInt<&M::scrollXLink>},
    {kSetPartsScrollYLink, &SetInt<&M::scrollYLink>},
    {kGetPartsScrollXLink, &GetInt<&M::scrollXLink>},
    {kGetPartsScrollYLink, &GetInt<&M::scrollYLink>},
    {kSetPartsScrollAlphaLink, &SetInt<&M::scrollAlphaLink>},
    {kGetPartsScrollAlphaLink, &GetInt<&M::scrollAlphaLink>},
    {kSetPartsCheckBoxShowLink, &SetInt<&M::checkBoxShowLink>},
    {kGetPartsCheckBoxShowLink, &GetInt<&M::checkBoxShowLink>},
    {kSetPartsTextureFilter, &SetByte<&M::textureFiltering>},
    {kGetPartsTextureFilter, &GetByte<&M::textureFiltering, 1>},
    {kSetPartsTextureAddress, &SetByte<&M::textureAddressing>},
    {kGetPartsTextureAddress, &GetByte<&M::textureAddressing>},
    {kSetPartsMipmap, &SetBool<&M::mipmap>},
    {kIsPartsMipmap, &GetBool<&M::mipmap>},
    {kSetPartsParent, &SetPartsParent},
    {kGetPartsParent, &GetInt<&M::parent>},
    {kHasPartsChild, &HasPartsChild},
    {kRemovePartsChildren, &RemovePartsChildren},
    {kAddPartsChild, &AddPartsChild},
    {kInsertPartsChild, &InsertPartsChild},
    {kRemovePartsChild, &RemovePartsChild},
    {kGetPartsChildCount, &GetPartsChildCount},
    {kGetPartsChildIndex, &GetPartsChildIndex},
    {kGetPartsChildAt, &GetPartsChildAt},
    {kSetPartsOnCursorThrough, &SetBool<&M::onCursorTransparent>},
    {kIsPartsOnCursorThrough, &GetBool<&M::onCursorTransparent>},
    {kSetPartsClickAllowed, &SetBool<&M::clickAllowed>},
    {kIsPartsClickAllowed, &GetBool<&M::clickAllowed>},
    {kSetPartsDebugName, &SetPartsDebugName},
    {kGetPartsDebugName, &GetPartsDebugName},
    {kSetPartsDrag, &SetBool<&M::drag>},
    {kIsPartsDrag, &GetBool<&M::drag>},
    {kSetPartsSwipe, &SetByte<&M::swipe>},
    {kGetPartsSwipe, &GetByte<&M::swipe>},
    {kEndLayerSwipe, &EndLayerSwipe},
    {kSetPartsLookAtUpdate, &SetBool<&M::gazePointUpdate>},
    {kIsPartsLookAtUpdate, &GetBool<&M::gazePointUpdate>},
    {kSetPartsAnchor, &SetPartsAnchor},
    {kIsPartsAnchor1, &GetBool<&M::anchorTop>},
    {kIsPartsAnchor2, &GetBool<&M::anchorBottom>},
    {kIsPartsAnchor3, &GetBool<&M::anchorLeft>},
    {kIsPartsAnchor4, &GetBool<&M::anchorRight>},
    {kSetPartsSoundName, &SetPartsSoundName},
    {kGetPartsSoundName, &GetPartsSoundName},
    {kSetPartsPixelHitTest, &SetBool<&M::pixelTest>},
    {kIsPartsPixelHitTest, &GetBool<&M::pixelTest>},
    {kSetPartsPosRateMode, &SetBool<&M::coordinatesAsRate>},
    {kIsPartsPosRateMode, &GetBool<&M::coordinatesAsRate>},
    {kSetPartsUpdateLock, &SetPartsUpdateLock},
    {kIsPartsUpdateLock, &IsPartsUpdateLock},
    {kSetPartsWheel, &SetBool<&M::wheelEnabled>},
    {kApplyPartsMotion, &ApplyPartsMotion},
    {kGetMotionBeginFrame, &GetMotionBeginFrame},
    {kGetMotionEndFrame, &GetMotionEndFrame},
    {kSuspendPartsTexture, &SetPartsTextureSuspend<true>},
    {kResumePartsTexture, &SetPartsTextureSuspend<false>},
    {kSetPartsSpeedUp, &SetBool<&M::speedUpEnabled>},
    {kIsPartsSpeedUp, &GetBool<&M::speedUpEnabled>},
};

// 210 - 144 + 1 = 67. This catches a row left out or added, but not two rows with their bodies
// swapped.
static_assert(std::size(kRows) == 67, "functions 144-210");

}  // namespace

// The span refers to the constant table, which lives as long as the program, so nothing is copied.
std::span<const SBodyRow> TreeBodies() { return kRows; }

}  // namespace partsengine::script
