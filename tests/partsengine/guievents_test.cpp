// Event subjects (blocking, the Created latch, registration order, observers changing the list
// while they are called, default senders), the event-name table and each record's values.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/events.h"

namespace {

using namespace partsengine;

// SLogObserver casts senders to this type without a check, so a subject whose observers have
// withSender set must be given no other sender type.
struct SNamedSender : IEventSender {
    explicit SNamedSender(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Appends "<name><type>" (and "@<sender>" when asked) to a shared log on each call, then runs
// its action once.
struct SLogObserver : IEventObserver {
    // The log is held by pointer, not copied. Observers that share one string record the order of
    // calls across them, and the string must outlive them.
    SLogObserver(std::string n, std::string& l) : name(std::move(n)), log(&l) {}
    void Notify(IEventSender* sender, const IEventArgs* args) override {
        // The entry is written before the action runs, so what a nested event logs comes after the
        // entry of the call that sent it.
        if (!log->empty()) *log += ' ';
        *log += name + std::to_string(args->GetType());
        if (withSender) *log += "@" + (sender ? static_cast<SNamedSender*>(sender)->name : std::string("null"));
        if (action) {
            // The action is moved out and the member cleared before the call, because it may send
            // an event that reaches this same observer again. Were it still set, the nested call
            // would run it again without end. The local copy also keeps the callable alive while
            // it runs.
            auto run = std::move(action);
            action = nullptr;
            run();
        }
    }
    std::string name;
    std::string* log;
    bool withSender = false;
    std::function<void()> action;
};

struct SHarness {
    // Members are built in this order and destroyed in reverse: the owner and the log exist before
    // the subject and observers that point to them, and go after them.
    SNamedSender owner{"owner"};
    CEventSubject subject{&owner};
    std::string log;
    SLogObserver a{"A", log}, b{"B", log}, c{"C", log}, d{"D", log};
};

TEST(EventSubject, DeliveryTable) {
    struct Case {
        const char* what;
        std::function<void(SHarness&)> run;
        const char* log;
    };
    // The case lambdas capture these two records by reference, so they are declared before the
    // table and live as long as it does. They log as 24 and 2.
    const SCreatedEventArgs created;
    const SMouseLeaveEventArgs leave(1, 2);
    const Case cases[] = {
        {"a blocked type reaches nobody and leaves the Created latch alone",
         [&](SHarness& h) {
             h.subject.AddObserver(&h.a);
             h.subject.Block(kEventCreated);
             h.subject.Block(kEventMouseLeave);
             h.subject.Notify(&created);
             h.subject.Notify(&leave);
             // The block is tested before the latch is set: a Created that was stopped does not
             // count as sent.
             EXPECT_FALSE(h.subject.IsCreatedLatched());
         },
         ""},
        {"a second Created reaches nobody",
         [&](SHarness& h) {
             h.subject.AddObserver(&h.a);
             h.subject.AddObserver(&h.b);
             h.subject.Notify(&created);
             h.subject.Notify(&created);
             // The latch holds back the second Created but no other type, so this event still adds
             // "A2 B2".
             h.subject.Notify(&leave);
         },
         "A24 B24 A2 B2"},
        {"a latched subject (restored view) never sends Created",
         [&](SHarness& h) {
             h.subject.AddObserver(&h.a);
             h.subject.SetCreatedLatch();
             h.subject.Notify(&created);
         },
         ""},
        {"an observer registered twice is called once",
         [&](SHarness& h) {
             h.subject.AddObserver(&h.a);
             h.subject.AddObserver(&h.a);
             // A null observer is ignored, as the repeat above is, which leaves the count at 1.
             h.subject.AddObserver(nullptr);
             h.subject.Notify(&leave);
             EXPECT_EQ(h.subject.GetObserverCount(), 1u);
         },
         "A2"},
        {"re-registered after removal it comes last",
         [&](SHarness& h) {
             h.subject.AddObserver(&h.a);
             h.subject.AddObserver(&h.b);
             h.subject.RemoveObserver(&h.a);
             h.subject.RemoveObserver(&h.c);  // absent: nothing
             h.subject.AddObserver(&h.a);
             h.subject.Notify(&leave);
         },
         "B2 A2"},
        {"an observer removing itself leaves the others called once",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b, &h.c}) h.subject.AddObserver(o);
             h.b.action = [&h] { h.subject.RemoveObserver(&h.b); };
             // B logs before its action removes it, so the first event gives "A2 B2 C2" and the
             // second "A2 C2".
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 B2 C2 A2 C2"},
        {"the first observer removing itself skips nobody",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b, &h.c}) h.subject.AddObserver(o);
             // This guards against a loop by index over the live list: with A erased, B would
             // slide into A's place and be passed over.
             h.a.action = [&h] { h.subject.RemoveObserver(&h.a); };
             h.subject.Notify(&leave);
         },
         "A2 B2 C2"},
        {"an observer adding another: the new one is called from the next event on",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b}) h.subject.AddObserver(o);
             // Two additions are made during the call, so the list may have to grow while it is
             // being walked; the running event must not depend on its old storage.
             h.a.action = [&h] {
                 h.subject.AddObserver(&h.c);
                 h.subject.AddObserver(&h.d);
             };
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 B2 A2 B2 C2 D2"},
        {"an observer removing a later one: it still has this event, not the next",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b, &h.c}) h.subject.AddObserver(o);
             h.a.action = [&h] { h.subject.RemoveObserver(&h.c); };
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 B2 C2 A2 B2"},
        {"an observer removing every observer: this event still reaches all",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b, &h.c}) h.subject.AddObserver(o);
             // The first event still gives "A2 B2 C2" from the list it began with. D, added after
             // the clearing, is alone in the list for the second event, which gives "D2".
             h.a.action = [&h] {
                 h.subject.RemoveAllObservers();
                 h.subject.AddObserver(&h.d);
             };
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 B2 C2 D2"},
        {"a change inside a nested event: each event keeps the observers it started with",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b}) h.subject.AddObserver(o);
             // The temporary record lives until the end of the full expression, so it is valid for
             // the whole nested Notify. Trace: A2 sends the focus event, giving A19 and B19;
             // during B19 the action adds C and removes A. The outer event goes on with its own
             // list and gives B2, and the next event gives "B2 C2".
             h.a.action = [&h] { h.subject.Notify(std::make_unique<SFocusEventArgs>().get()); };
             h.b.action = [&h] {
                 h.subject.AddObserver(&h.c);
                 h.subject.RemoveObserver(&h.a);
             };
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 A19 B19 B2 B2 C2"},
        {"a change after a nested event, while the outer one goes on",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b, &h.c}) h.subject.AddObserver(o);
             h.a.action = [&h] {
                 h.subject.Notify(std::make_unique<SFocusEventArgs>().get());
                 // The nested event has finished here, but the outer one has not yet reached B.
                 // Its list must still be the one it began with, so B2 and C2 follow; B is missing
                 // from the second event.
                 h.subject.RemoveObserver(&h.b);
             };
             h.subject.Notify(&leave);
             h.subject.Notify(&leave);
         },
         "A2 A19 B19 C19 B2 C2 A2 C2"},
        {"events nest depth-first",
         [&](SHarness& h) {
             for (auto* o : {&h.a, &h.b}) h.subject.AddObserver(o);
             h.a.action = [&h] { h.subject.Notify(std::make_unique<SFocusEventArgs>().get()); };
             h.subject.Notify(&leave);
         },
         "A2 A19 B19 B2"},
        {"a null sender becomes the default sender, a named one stays",
         [&](SHarness& h) {
             h.a.withSender = true;
             h.subject.AddObserver(&h.a);
             // A local sender is enough, since the name is copied into the log during the call and
             // the pointer is not kept by the observer.
             SNamedSender other("other");
             h.subject.Notify(&leave);
             h.subject.Notify(&leave, &other);
         },
         "A2@owner A2@other"},
        {"without observers nothing happens, without args neither",
         [&](SHarness& h) {
             h.subject.Notify(&leave);
             h.subject.AddObserver(&h.a);
             // SLogObserver reads the record without a null check, so the subject has to stop a
             // null before it calls anyone.
             h.subject.Notify(nullptr);
         },
         ""},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps latches, blocks, registrations and unused actions from
        // leaking into the next one.
        SHarness h;
        c.run(h);
        EXPECT_EQ(h.log, c.log) << c.what;
    }

    // An input controller's subject has no default sender: observers get null.
    std::string log;
    SLogObserver a("A", log);
    a.withSender = true;
    CEventSubject background;
    background.AddObserver(&a);
    background.Notify(&leave);
    EXPECT_EQ(log, "A2@null");
    EXPECT_EQ(background.GetDefaultSender(), nullptr);
}

// An observer may end the subject (its part closes): the observers registered at the start are
// still each called once, also from a nested event or after a change.
TEST(EventSubject, SubjectEndedWhileNotifying) {
    struct Case {
        const char* what;
        bool nested;
        // When set, B removes the third observer just before it destroys the subject, so the list
        // has been changed and then lost while it is still being walked.
        bool changeFirst;
        const char* log;
    };
    const Case cases[] = {
        {"ended by an observer", false, false, "A2 B2 C2"},
        {"ended after removing a later observer", false, true, "A2 B2 C2"},
        {"ended from a nested event", true, false, "A2 A19 B19 C19 B2 C2"},
        {"ended from a nested event after a change", true, true, "A2 A19 B19 C19 B2 C2"},
    };
    const SMouseLeaveEventArgs leave(1, 2);
    for (const Case& c : cases) {
        std::string log;
        SLogObserver a("A", log), b("B", log), cc("C", log);
        // The observers are declared before the subject and so outlive it. The lambdas below
        // capture the pointer by reference, which lets B's action empty it while Notify is
        // running.
        auto subject = std::make_unique<CEventSubject>();
        for (auto* o : {&a, &b, &cc}) subject->AddObserver(o);
        // In the nested cases B's action runs during B19, so two Notify calls are in progress when
        // the subject goes. The inner one must still deliver C19 and the outer one B2 and C2,
        // without touching the destroyed object.
        if (c.nested) a.action = [&] { subject->Notify(std::make_unique<SFocusEventArgs>().get()); };
        // This relies on actions running once: in the nested cases B is called again for the outer
        // event, when the pointer is already null, and a second run with changeFirst would call
        // through it.
        b.action = [&] {
            if (c.changeFirst) subject->RemoveObserver(&cc);
            subject.reset();
        };
        subject->Notify(&leave);
        // Shows that B's action did run; the log alone would look the same had the subject
        // survived.
        EXPECT_EQ(subject, nullptr) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
    }
}

TEST(EventSubject, BlockIgnoresTypesOutsideTheTable) {
    CEventSubject s;
    // Valid types run from 0 to 30, so -1 and 31 lie just outside at either end. The loop checks
    // that neither call marked a neighbour such as 0 or 30, and that asking about the outside
    // values gives false.
    s.Block(-1);
    s.Block(31);
    for (int32_t t = -1; t <= 31; ++t) EXPECT_FALSE(s.IsBlocked(t)) << t;
}

TEST(EventNames, TableAndUnknown) {
    // A name is found by its type number, so the table's size and order matter. The spellings
    // checked below, "Draging" included, are the exact strings expected.
    ASSERT_EQ(GetEventNames().size(), 31u);
    EXPECT_EQ(GetEventName(0), "MouseEnter");
    EXPECT_EQ(GetEventName(8), "Draging");
    EXPECT_EQ(GetEventName(23), "ChangedFlg");
    EXPECT_EQ(GetEventName(30), "Closing");
    EXPECT_EQ(GetEventName(SClosingEventArgs().GetType()), "Closing");
    // Types past the end and negative ones give the same fallback name rather than an index
    // outside the table.
    for (int32_t t : {31, 40, -1}) EXPECT_EQ(GetEventName(t), common::Cp932("不明なイベント")) << t;
}

TEST(EventArgs, EachRecordGivesItsValues) {
    using V = CGUIMessageVariable;
    const auto I = V::Int;
    const auto B = V::Bool;
    struct Case {
        // Records of different classes share one column through the base pointer; a shared_ptr
        // made from the concrete type also destroys it as that type.
        std::shared_ptr<IEventArgs> args;
        int32_t type;
        // The expected values in order; a missing, extra or swapped one fails the comparison. They
        // need not match the constructor's arguments: the double click takes (10, 11) and gives
        // 10, 11, 1, while the dragging record takes seven arguments and gives five values.
        std::vector<V> values;
    };
    const Case cases[] = {
        {std::make_shared<SMouseEnterEventArgs>(1, 2), 0, {I(1), I(2)}},
        {std::make_shared<SMouseMoveEventArgs>(3, 4), 1, {I(3), I(4)}},
        {std::make_shared<SMouseLeaveEventArgs>(5, 6), 2, {I(5), I(6)}},
        {std::make_shared<SMouseWheelEventArgs>(-120, 7), 3, {I(-120), I(7)}},
        {std::make_shared<SMouseClickEventArgs>(8, 9, 2), 4, {I(8), I(9), I(2)}},
        {std::make_shared<SMouseDoubleClickEventArgs>(10, 11), 5, {I(10), I(11), I(1)}},
        {std::make_shared<SMouseOnCursorEventArgs>(12, 13, 500), 6, {I(12), I(13), I(500)}},
        {std::make_shared<SDragBeginEventArgs>(4), 7, {I(4)}},
        {std::make_shared<SDragingEventArgs>(1, 2, 3, 4, 1, true, 1), 8, {I(1), I(2), I(3), I(4), I(1)}},
        {std::make_shared<SDraggedEventArgs>(77, 5, 6), 9, {I(77), I(5), I(6)}},
        {std::make_shared<SDragEndEventArgs>(1, true, 1), 10, {I(1), B(true)}},
        {std::make_shared<SDropEnterEventArgs>(55), 11, {I(55)}},
        {std::make_shared<SDropOnEventArgs>(55, 1, 2), 12, {I(55), I(1), I(2)}},
        {std::make_shared<SDroppedEventArgs>(55, 3, 4), 13, {I(55), I(3), I(4)}},
        {std::make_shared<SDropLeaveEventArgs>(55), 14, {I(55)}},
        {std::make_shared<SKeyTriggerEventArgs>(13), 15, {I(13)}},
        {std::make_shared<SKeyDownEventArgs>(27), 16, {I(27)}},
        {std::make_shared<SKeyPressEventArgs>(32), 17, {I(32)}},
        {std::make_shared<SKeyUpEventArgs>(1), 18, {I(1)}},
        {std::make_shared<SFocusEventArgs>(), 19, {}},
        {std::make_shared<SLostFocusEventArgs>(), 20, {}},
        {std::make_shared<SScrollEventArgs>(3, -4), 21, {I(3), I(-4)}},
        {std::make_shared<SChangedEventArgs>(), 22, {}},
        {std::make_shared<SChangedFlgEventArgs>(false), 23, {B(false)}},
        {std::make_shared<SCreatedEventArgs>(), 24, {}},
        {std::make_shared<SSelectedEventArgs>(6), 25, {I(6)}},
        {std::make_shared<SFixedEventArgs>(), 26, {}},
        {std::make_shared<SSwipeBeginEventArgs>(), 27, {}},
        {std::make_shared<SSwipingEventArgs>(1, 2, 3, 4, true), 28, {I(1), I(2), I(3), I(4), B(true)}},
        {std::make_shared<SSwipeEndEventArgs>(), 29, {}},
        {std::make_shared<SClosingEventArgs>(), 30, {}},
    };
    for (const Case& c : cases) {
        // The expected types are written as plain numbers, so a renumbered event fails here even
        // if its record and constant were changed together.
        EXPECT_EQ(c.args->GetType(), c.type);
        EXPECT_EQ(c.args->GetVariables(), c.values) << "type " << c.type;
    }
}

}  // namespace
