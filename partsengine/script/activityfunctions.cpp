// Functions 24-54: the main scene's activities (load, save, release, their parts by name and the
// settings kept for the script). A missing activity gives false, 0, -1 or "" and changes nothing.
#include <iterator>
#include <string>
#include <vector>

#include "foundation/common/values.h"
#include "partsengine/gui/activityengine.h"
#include "partsengine/gui/activitytable.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/scriptcommon.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;

// Answers the script's activity calls by passing each one to the main scene's activity table or to
// a single activity in it. A body reads its arguments by position, looks the activity up by name,
// forwards the request and puts the answer in the result. Nothing is kept between calls: an
// activity pointer is used only inside the body that looked it up. Loading, saving, writing out
// and releasing also hand over the main controller stack. The row table at the end ties each body
// to its function number, and ActivityBodies gives those rows to the dispatcher.
CActivityTable& Table() { return MainScene().GetActivities(); }
// Null when the table has no activity of that name, so callers test the pointer before using it.
CActivityData* Find(const CHLLArg& name) { return Table().Find(name.ToString()); }

void ExistsActivity(CHLLValue& r, Args& a) { r.InitBool(Find(a[0]) != nullptr); }

void AddActivity(CHLLValue& r, Args& a) { r.InitBool(Table().AddEmpty(a[0].ToString())); }

// The user values of its parts go to the array (left as it was when there are none); the answer
// is whether they could be stored there.
void DeleteActivity(CHLLValue& r, Args& a) {
    std::vector<int32_t> values;
    const bool released = Table().Release(a[0].ToString(), &MainStack(), values);
    // The array is written only after a successful release. A false answer does not prove the
    // activity is still there: the release may have worked and only the storing failed, and it is
    // not undone.
    r.InitBool(released && StoreInts(a[1], values));
}

void GetActivityText(CHLLValue& r, Args& a) {
    // The output string comes first and the activity's name second. Without a string reference to
    // write to, the && below skips the writing altogether.
    IString* out = a[0].GetRefString();
    std::string text;
    const bool done = out && Table().WriteText(a[1].ToString(), &text, &MainStack());
    // Text is built in a local and copied out only on success, so a failed call leaves the
    // script's string as it was.
    if (done) out->SetString(text.c_str());
    r.InitBool(done);
}

void LoadActivityText(CHLLValue& r, Args& a) {
    r.InitBool(Table().LoadFromEXText(a[0].ToString(), a[1].ToString(), &MainStack(), a[2].ToBool()));
}

void LoadActivity(CHLLValue& r, Args& a) {
    r.InitBool(Table().LoadFromFile(a[0].ToString(), a[1].ToString(), &MainStack(), a[2].ToBool()));
}

void SaveActivity(CHLLValue& r, Args& a) { r.InitBool(Table().Save(a[0].ToString(), a[1].ToString(), &MainStack())); }

// Asks the activity engine instead of the scene's table, so the answer does not depend on whether
// an activity of that name is loaded.
void ExistsActivityFile(CHLLValue& r, Args& a) { r.InitBool(Engine().GetActivityEngine().Exists(a[0].ToString())); }

void AddActivityParts(CHLLValue& r, Args& a) {
    CActivityData* activity = Find(a[0]);
    // The && keeps a null activity from being used; false therefore means either no such activity
    // or a refusal by the activity itself.
    r.InitBool(activity && activity->AddPart(a[1].ToString(), a[2].ToInt()));
}

void RemoveActivityParts(CHLLValue& r, Args& a) {
    CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->DetachPart(a[1].ToString()));
}

void ClearActivityParts(CHLLValue& r, Args& a) {
    CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->DetachAll());
}

void GetActivityPartsCount(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitInt(activity ? activity->GetPartsCount() : 0);
}

// Here the index is argument 0 and the activity's name argument 1, the reverse of
// GetActivityEndKeyAt.
void GetActivityPartsAt(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[1]);
    IString* partName = a[2].GetRefString();
    // The number's reference is required: without it the call answers false. The name's reference
    // is optional, and a call without one still succeeds and delivers the number.
    int32_t* part = a[3].GetRefInt();
    std::string name;
    int32_t number = 0;
    // The index is not checked here; GetEntry's answer decides. It fills locals, so the script's
    // variables change only when the whole call succeeds.
    const bool done = activity && part && activity->GetEntry(a[0].ToInt(), name, number);
    if (done) {
        if (partName) partName->SetString(name.c_str());
        *part = number;
    }
    r.InitBool(done);
}

void ExistsActivityPartsName(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->HasName(a[1].ToString()));
}

void ExistsActivityPartsNumber(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->HasNumber(a[1].ToInt()));
}

void GetActivityPartsNumber(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitInt(activity ? activity->GetPartsNumber(a[1].ToString()) : 0);
}

void GetActivityPartsName(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitString(activity ? activity->GetPartsName(a[1].ToInt()) : std::string());
}

void GetActivityExtensionId(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    // A missing activity gives -1 here, not the 0 of the other integer getters in this group.
    r.InitInt(activity ? activity->GetExtensionReaderNumber() : -1);
}

// Setters without a result parameter leave the result void, as it arrived, so the script cannot
// tell from it whether the activity was found.
void SetActivityExtension(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->SetExtension(a[1].ToString());
}

void GetActivityExtension(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitString(activity ? activity->GetExtension() : std::string());
}

void SetActivityBackground(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->SetBackgroundPicture(a[1].ToString());
}

void GetActivityBackground(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitString(activity ? activity->GetBackgroundPicture() : std::string());
}

// Despite the Add in the name this marks the name through SetClosed; unlike end keys, closed and
// locked names have no removing function in this group.
void AddActivityClosedName(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->SetClosed(a[1].ToString());
}

void IsActivityClosedName(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->IsClosed(a[1].ToString()));
}

void AddActivityLockedName(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->SetLocked(a[1].ToString());
}

void IsActivityLockedName(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->IsLocked(a[1].ToString()));
}

void AddActivityEndKey(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->AddEndKey(a[1].ToInt());
}

void RemoveActivityEndKey(CHLLValue&, Args& a) {
    if (CActivityData* activity = Find(a[0])) activity->RemoveEndKey(a[1].ToInt());
}

void ExistsActivityEndKey(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitBool(activity && activity->HasEndKey(a[1].ToInt()));
}

void GetActivityEndKeyCount(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    r.InitInt(activity ? activity->GetEndKeyCount() : 0);
}

// Keys are kept ascending, so the index counts from the smallest.
void GetActivityEndKeyAt(CHLLValue& r, Args& a) {
    const CActivityData* activity = Find(a[0]);
    const int32_t index = a[1].ToInt();
    // The range must be checked before the iterator is advanced, since stepping past the end is
    // undefined. With keys 13, 27 and 32, index 1 gives 27, while index 3 equals the count and
    // gives 0.
    if (!activity || index < 0 || index >= activity->GetEndKeyCount()) {
        r.InitInt(0);
        return;
    }
    // std::next steps from the first key, which works for containers that have no indexing of
    // their own.
    r.InitInt(*std::next(activity->GetEndKeys().begin(), index));
}

// Rows carry their own function number, so a new body needs a row here to be reachable. The 31
// rows match functions 24 to 54 (54 - 24 + 1).
constexpr SBodyRow kBodies[] = {
    {kExistsActivity, &ExistsActivity},
    {kAddActivity, &AddActivity},
    {kDeleteActivity, &DeleteActivity},
    {kGetActivityText, &GetActivityText},
    {kLoadActivityText, &LoadActivityText},
    {kLoadActivity, &LoadActivity},
    {kSaveActivity, &SaveActivity},
    {kExistsActivityFile, &ExistsActivityFile},
    {kAddActivityParts, &AddActivityParts},
    {kRemoveActivityParts, &RemoveActivityParts},
    {kClearActivityParts, &ClearActivityParts},
    {kGetActivityPartsCount, &GetActivityPartsCount},
    {kGetActivityPartsAt, &GetActivityPartsAt},
    {kExistsActivityPartsName, &ExistsActivityPartsName},
    {kExistsActivityPartsNumber, &ExistsActivityPartsNumber},
    {kGetActivityPartsNumber, &GetActivityPartsNumber},
    {kGetActivityPartsName, &GetActivityPartsName},
    {kGetActivityExtensionId, &GetActivityExtensionId},
    {kSetActivityExtension, &SetActivityExtension},
    {kGetActivityExtension, &GetActivityExtension},
    {kSetActivityBackground, &SetActivityBackground},
    {kGetActivityBackground, &GetActivityBackground},
    {kAddActivityClosedName, &AddActivityClosedName},
    {kIsActivityClosedName, &IsActivityClosedName},
    {kAddActivityLockedName, &AddActivityLockedName},
    {kIsActivityLockedName, &IsActivityLockedName},
    {kAddActivityEndKey, &AddActivityEndKey},
    {kRemoveActivityEndKey, &RemoveActivityEndKey},
    {kExistsActivityEndKey, &ExistsActivityEndKey},
    {kGetActivityEndKeyCount, &GetActivityEndKeyCount},
    {kGetActivityEndKeyAt, &GetActivityEndKeyAt},
};

}  // namespace

// The span only points at kBodies, which has static storage, so it stays valid for the whole run.
std::span<const SBodyRow> ActivityBodies() { return kBodies; }

}  // namespace partsengine::script
