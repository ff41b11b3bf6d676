// The scripts' message queue: stamping by sender, the deferred MouseEnter and DropEnter, moving a
// part's messages to the front, front reads with their defaults, the log text and the records of
// the parts save image at old and current data versions, cut or lying about their counts.
#include "partsengine/gui/guimessage.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/guirecords.h"

namespace {

using namespace partsengine;
using V = CGUIMessageVariable;

// Stands in for a component: answers its part number and tags.
struct SPartSender : IEventSender {
    // The order of the arguments is part number, first tag, second tag, so part(12, 3, 4) stamps
    // its messages with tagA 3 and tagB 4.
    SPartSender(int32_t n, int32_t a, int32_t b) : source{n, a, b} {}
    SEventSource GetEventSource() override { return source; }
    SEventSource source;
};

// Any other sender (a view, an input controller) keeps the interface's answer.
struct SPlainSender : IEventSender {};

// Builds an expected message. The tags come last and default to -1, the value a message also
// carries when its sender is no part.
CGUIMessage Message(int32_t part, int32_t type, std::vector<V> variables = {}, int32_t tagA = -1, int32_t tagB = -1) {
    CGUIMessage m;
    m.partsNumber = part;
    m.tagA = tagA;
    m.tagB = tagB;
    m.type = type;
    m.variables = std::move(variables);
    return m;
}

// Reduces a queue to its part numbers in queue order, so that a reordering can be compared with a
// plain list.
std::vector<int32_t> Parts(const GUIMessageQueue& q) {
    std::vector<int32_t> out;
    for (const auto& m : q) out.push_back(m.partsNumber);
    return out;
}

// Does the same with the types, for the cases where several messages share a part number and would
// otherwise look alike.
std::vector<int32_t> Types(const GUIMessageQueue& q) {
    std::vector<int32_t> out;
    for (const auto& m : q) out.push_back(m.type);
    return out;
}

// The stamp comes from GetEventSource() of the sender. A sender without an answer of its own and a
// null sender end up the same: part 0 and both tags -1.
TEST(GUIMessageList, StampsTheSendingPart) {
    CGUIMessageList list;
    SPartSender part(12, 3, 4);
    SPlainSender view;
    // The event arguments die at the end of this statement, while the queue is checked further
    // down. The list therefore has to take the type and values out of them during Notify and must
    // not keep the pointer.
    list.Notify(&part, std::make_unique<SMouseClickEventArgs>(5, 6, 1).get());
    list.Notify(&view, std::make_unique<SChangedEventArgs>().get());
    list.Notify(nullptr, std::make_unique<SKeyDownEventArgs>(13).get());
    // Null arguments add no message: four calls so far, three messages in the queue.
    list.Notify(&part, nullptr);
    ASSERT_EQ(list.GetMainQueue().size(), 3u);
    EXPECT_EQ(list.GetMainQueue()[0], Message(12, 4, {V::Int(5), V::Int(6), V::Int(1)}, 3, 4));
    EXPECT_EQ(list.GetMainQueue()[1], Message(0, 22));
    EXPECT_EQ(list.GetMainQueue()[2], Message(0, 16, {V::Int(13)}));
    // Through a subject the observer sees the default sender.
    CEventSubject subject(&part);
    // The subject is declared after the list and so is destroyed before it, which keeps the
    // registered observer alive for as long as the subject exists.
    subject.AddObserver(&list);
    subject.Notify(std::make_unique<SSelectedEventArgs>(2).get());
    EXPECT_EQ(list.GetMainQueue().back(), Message(12, 25, {V::Int(2)}, 3, 4));
}

// Runs the same frame twice, with the MouseEnter notified before and after the MouseLeave of
// another part. Both orders have to give the same final queue.
TEST(GUIMessageList, EnterMessagesComeAfterTheFramesOthers) {
    for (bool enterFirst : {true, false}) {
        CGUIMessageList list;
        SPartSender a(1, -1, -1), b(2, -1, -1);
        const SMouseEnterEventArgs enter(1, 1);
        const SMouseLeaveEventArgs leave(1, 1);
        if (enterFirst) list.Notify(&b, &enter);
        list.Notify(&a, &leave);
        if (!enterFirst) list.Notify(&b, &enter);
        list.Notify(&b, std::make_unique<SDropEnterEventArgs>(1).get());
        // Holds for both orders: even an enter message notified first is not in the main queue
        // yet, so the leave message is the front.
        EXPECT_EQ(list.GetFrontType(), kEventMouseLeave);
        EXPECT_EQ(list.GetDeferredQueue().size(), 2u);
        list.AppendDeferred();
        EXPECT_TRUE(list.GetDeferredQueue().empty());
        // MouseLeave (2) was queued directly. MouseEnter (0) and DropEnter (11) follow in the
        // order they were deferred, since AppendDeferred puts them behind what is already there.
        EXPECT_EQ(Types(list.GetMainQueue()), (std::vector<int32_t>{2, 0, 11})) << enterFirst;
    }
}

// Moving is a stable partition over both queues: the part's main messages, then its deferred ones,
// then the other main messages. Deferred messages of other parts stay deferred.
TEST(GUIMessageList, MovePartMessagesToFront) {
    struct Case {
        std::vector<int32_t> main, deferred;
        int32_t part;
        std::vector<int32_t> mainAfter, deferredAfter;
    };
    // In the first row part 7 has two messages in each queue. All four go to the front, 1, 2, 3
    // follow in their old order, and 4 stays behind in the deferred queue.
    const Case cases[] = {
        {{1, 7, 2, 7, 3}, {7, 4, 7}, 7, {7, 7, 7, 7, 1, 2, 3}, {4}},
        {{1, 2}, {3}, 9, {1, 2}, {3}},
        {{5, 1}, {}, 1, {1, 5}, {}},
        // An empty main queue: nothing moves, not even the deferred messages of the part.
        {{}, {7, 4}, 7, {}, {7, 4}},
    };
    for (const Case& c : cases) {
        CGUIMessageList list;
        // Types tell the messages apart: main ones count from 100, deferred ones from 200.
        int32_t n = 100;
        for (int32_t p : c.main) list.GetMainQueue().push_back(Message(p, n++));
        n = 200;
        for (int32_t p : c.deferred) list.GetDeferredQueue().push_back(Message(p, n++));
        list.MovePartMessagesToFront(c.part);
        EXPECT_EQ(Parts(list.GetMainQueue()), c.mainAfter);
        EXPECT_EQ(Parts(list.GetDeferredQueue()), c.deferredAfter);
        // The expected types fit the first row alone. The last row also asks for part 7, and its
        // empty main queue keeps it out of this check.
        if (c.part == 7 && !c.main.empty()) {
            // The part's main messages 101 and 103 come first, then its deferred 200 and 202, then
            // the others 100, 102 and 104. Part numbers alone could not show that order within the
            // part.
            EXPECT_EQ(Types(list.GetMainQueue()), (std::vector<int32_t>{101, 103, 200, 202, 100, 102, 104}));
        }
    }
}

// The getters look at the first message of the main queue. On an empty queue the type and tags
// read -1, and the part number and an int variable read 0.
TEST(GUIMessageList, FrontReadsAndTheirDefaults) {
    CGUIMessageList list;
    EXPECT_EQ(list.GetFront(), nullptr);
    EXPECT_EQ(list.GetFrontType(), -1);
    EXPECT_EQ(list.GetFrontPartsNumber(), 0);
    EXPECT_EQ(list.GetFrontTagA(), -1);
    EXPECT_EQ(list.GetFrontTagB(), -1);
    EXPECT_EQ(list.GetFrontIntVariable(0), 0);
    list.PopFront();  // nothing to pop

    // One variable of each of three types, at indexes 0 to 2, so that a read with the wrong type
    // or past the end can be told from a good one.
    list.GetMainQueue().push_back(Message(8, 3, {V::Int(-7), V::Float(2.5f), V::String(common::Cp932("ソ"))}, 20, 21));
    list.GetMainQueue().push_back(Message(9, 23, {V::Bool(true)}));
    EXPECT_EQ(list.GetFrontPartsNumber(), 8);
    EXPECT_EQ(list.GetFrontTagA(), 20);
    EXPECT_EQ(list.GetFrontTagB(), 21);
    EXPECT_EQ(list.GetFrontType(), 3);
    EXPECT_EQ(list.GetFrontIntVariable(0), -7);
    EXPECT_EQ(list.GetFrontFloatVariable(1), 2.5f);
    EXPECT_EQ(list.GetFrontStringVariable(2), common::Cp932("ソ"));
    // No conversion: the float slot of an int variable is 0.
    EXPECT_EQ(list.GetFrontFloatVariable(0), 0.0f);
    // Variable 3 of three, and a negative index.
    for (int32_t i : {3, -1}) {
        EXPECT_EQ(list.GetFrontIntVariable(i), 0);
        EXPECT_EQ(list.GetFrontFloatVariable(i), 0.0f);
        EXPECT_FALSE(list.GetFrontBoolVariable(i));
        EXPECT_EQ(list.GetFrontStringVariable(i), "");
    }
    // Drops the message of part 8, so the next read sees the bool variable of the message of part
    // 9.
    list.PopFront();
    EXPECT_TRUE(list.GetFrontBoolVariable(0));
    // The main queue still holds the message of part 9, so with this one Clear() has something to
    // empty in both queues.
    list.GetDeferredQueue().push_back(Message(1, 0));
    list.Clear();
    EXPECT_TRUE(list.GetMainQueue().empty());
    EXPECT_TRUE(list.GetDeferredQueue().empty());
}

// The log has one line per message, the main queue before the deferred one. Part number and tag
// are right-aligned to ten characters, floats have six decimals, bools print as 1 or 0 and strings
// without quotes.
TEST(GUIMessageList, LogText) {
    CGUIMessageList list;
    list.GetMainQueue().push_back(
        Message(12, 4, {V::Int(5), V::Float(0.25f), V::Bool(true), V::Bool(false), V::String("s")}, 7));
    // Type 40 has no name, so the text for an unknown event takes its place; with no variables the
    // parentheses stay empty.
    list.GetMainQueue().push_back(Message(0, 40, {}, -1));
    // The tag 1234567890 has ten digits and fills its column exactly, so no space is left after
    // the parenthesis.
    list.GetDeferredQueue().push_back(Message(123456, 0, {V::Int(-1)}, 1234567890));
    // A variable of a type without a text form prints as nothing but keeps its place: the comma
    // after it remains, as in "Focus(, 2)".
    CGUIMessageVariable odd;
    odd.type = 9;
    list.GetDeferredQueue().push_back(Message(1, 19, {odd, V::Int(2)}, 3));
    const std::string unknown = common::Cp932("不明なイベント");
    EXPECT_EQ(list.ToText(true),
              "        12(         7) : MouseClick(5, 0.250000, 1, 0, s)\r\n"
              "         0(        -1) : " +
                  unknown +
                  "()\r\n"
                  "    123456(1234567890) : MouseEnter(-1)\r\n"
                  "         1(         3) : Focus(, 2)\r\n");
    // Without the flag the parenthesised tag is left out and the rest of each line is unchanged.
    EXPECT_EQ(list.ToText(false),
              "        12 : MouseClick(5, 0.250000, 1, 0, s)\r\n"
              "         0 : " +
                  unknown +
                  "()\r\n"
                  "    123456 : MouseEnter(-1)\r\n"
                  "         1 : Focus(, 2)\r\n");
    // A long string value is not cut.
    const std::string longText(20000, 'x');
    // A single message's text has no line ending; the CR LF seen above comes with the text of the
    // list.
    EXPECT_EQ(Message(1, 1, {V::String(longText)}).ToText(false), "         1 : MouseMove(" + longText + ")");
}

// Together the samples hold int, bool, float and string variables, an empty string, a message
// without variables, and tags both set and left at -1.
std::vector<CGUIMessage> SampleMain() {
    return {Message(12, 4, {V::Int(5), V::Int(6), V::Int(1)}, 7, 8), Message(0, 3, {V::Int(-120), V::Int(0)}),
            Message(3, 23, {V::Bool(true), V::Float(1.5f), V::String(common::Cp932("表示")), V::String("")}, 1, 2),
            Message(4, 22)};
}

std::vector<CGUIMessage> SampleDeferred() { return {Message(9, 0, {V::Int(1), V::Int(2)}, 5, 6)}; }

// The record is the main queue followed by the deferred one, each with its own count in front,
// laid out for the given data version.
guirecords::CFieldList ListFields(const std::vector<CGUIMessage>& main, const std::vector<CGUIMessage>& deferred,
                                  int32_t version) {
    guirecords::CFieldList f;
    guirecords::QueueFields(f, main, version);
    guirecords::QueueFields(f, deferred, version);
    return f;
}

std::vector<uint8_t> SaveOf(const CGUIMessageList& list) {
    fileimage::CFileImageMaker out;
    list.SaveImage(out);
    return out.TakeData();
}

// The second tag is in the record from version 41 on. Versions 40 and older lack it, and the
// loaded messages then hold -1 there.
TEST(GUIMessageRecord, VersionsTable) {
    struct Case {
        int32_t version;
        bool tagBRead;
    };
    for (const Case& c : {Case{45, true}, Case{41, true}, Case{40, false}, Case{38, false}, Case{34, false}}) {
        const std::vector<uint8_t> image = ListFields(SampleMain(), SampleDeferred(), c.version).Join();
        fileimage::CFileImageAnalyser in(image);
        CGUIMessageList list;
        ASSERT_TRUE(list.LoadImage(c.version, in)) << c.version;
        // Reaching the end shows that the reader took exactly the fields of this version, not one
        // too few.
        EXPECT_TRUE(in.IsEnd());
        auto main = SampleMain();
        auto deferred = SampleDeferred();
        if (!c.tagBRead)
            for (auto* q : {&main, &deferred})
                for (auto& m : *q) m.tagB = -1;
        EXPECT_EQ(std::vector<CGUIMessage>(list.GetMainQueue().begin(), list.GetMainQueue().end()), main);
        EXPECT_EQ(std::vector<CGUIMessage>(list.GetDeferredQueue().begin(), list.GetDeferredQueue().end()), deferred);
        // Written back at the current version, byte for byte as built by hand.
        EXPECT_EQ(SaveOf(list), ListFields(main, deferred, 45).Join()) << c.version;
    }
}

TEST(GUIMessageRecord, OddVariablesAndCounts) {
    guirecords::CFieldList f;
    f.Int(2);
    // Both messages have the same layout: part, tagA, tagB, type, variable count, then a type byte
    // and a value for each variable.
    for (int32_t part : {1, 2}) {
        f.Int(part);
        f.Int(-1);
        f.Int(-1);
        f.Int(4);
        f.Int(2);
        f.Byte(3);
        f.Byte(2);  // a bool byte of 2 reads false
        // No value bytes follow, so the next message starts right here. A reader that skipped some
        // for the unknown type would misread the second message.
        f.Byte(7);  // a type without a value
    }
    f.Int(-5);  // a negative count reads nothing
    const auto image = f.Join();
    fileimage::CFileImageAnalyser in(image);
    CGUIMessageList list;
    ASSERT_TRUE(list.LoadImage(45, in));
    ASSERT_EQ(list.GetMainQueue().size(), 2u);
    EXPECT_TRUE(list.GetDeferredQueue().empty());
    // Looks at the second message, which is right only if the first was read to its exact end.
    EXPECT_FALSE(list.GetMainQueue()[1].variables[0].boolValue);
    EXPECT_EQ(list.GetMainQueue()[1].variables[1].type, 7);

    // Before version 39 the type is an int32 whose low byte counts: 0x101 is an int.
    guirecords::CFieldList old;
    old.Int(1);
    // Part 5, tagA -1, type 4, one variable, its type and its value 42. There is no tagB, as the
    // record is older than version 41.
    for (int32_t v : {5, -1, 4, 1, 0x101, 42}) old.Int(v);
    old.Int(0);
    const auto oldImage = old.Join();
    fileimage::CFileImageAnalyser oldIn(oldImage);
    CGUIMessageList oldList;
    ASSERT_TRUE(oldList.LoadImage(38, oldIn));
    EXPECT_EQ(oldList.GetMainQueue()[0], Message(5, 4, {V::Int(42)}));
}

TEST(GUIMessageRecord, HugeCountKeepsWhatIsThere) {
    // Count 0x7FFFFFFF followed by three messages: three kept, false, nothing reserved for the
    // count (a reservation that size would end the run under the sanitizers).
    guirecords::CFieldList f;
    f.Int(0x7FFFFFFF);
    const auto main = SampleMain();
    for (size_t i = 0; i < 3; ++i) guirecords::MessageFields(f, main[i], 45);
    const auto image = f.Join();
    fileimage::CFileImageAnalyser in(image);
    GUIMessageQueue queue;
    EXPECT_FALSE(LoadGUIMessages(45, in, queue));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[2], main[2]);

    // The same for the variable count of one message.
    guirecords::CFieldList g;
    // One message with part 1, both tags -1, type 1 and the huge variable count; a single int
    // variable follows.
    for (int32_t v : {1, 1, -1, -1, 1, 0x7FFFFFFF}) g.Int(v);
    g.Byte(1);
    g.Int(9);
    const auto gImage = g.Join();
    fileimage::CFileImageAnalyser gIn(gImage);
    GUIMessageQueue none;
    EXPECT_FALSE(LoadGUIMessages(45, gIn, none));
    // A message whose variables run out is dropped whole, while the complete messages before a
    // broken one are kept.
    EXPECT_TRUE(none.empty());
}

// Cuts the record after each possible number of fields. Loading has to fail, yet the messages that
// are complete by then stay in their queues.
TEST(GUIMessageRecord, CutAtEveryFieldKeepsTheMessagesBefore) {
    const auto main = SampleMain();
    const auto deferred = SampleDeferred();
    // Where each message ends, in fields.
    std::vector<size_t> mainEnds, deferredEnds;
    guirecords::CFieldList f;
    f.Int(static_cast<int32_t>(main.size()));
    for (const auto& m : main) {
        guirecords::MessageFields(f, m, 45);
        mainEnds.push_back(f.Count());
    }
    f.Int(static_cast<int32_t>(deferred.size()));
    for (const auto& m : deferred) {
        guirecords::MessageFields(f, m, 45);
        deferredEnds.push_back(f.Count());
    }
    // The cut stays below the full count, so at least the last field is missing and a true result
    // would be wrong.
    for (size_t cut = 0; cut < f.Count(); ++cut) {
        const auto image = f.Join(cut);
        fileimage::CFileImageAnalyser in(image);
        CGUIMessageList list;
        EXPECT_FALSE(list.LoadImage(45, in)) << cut;
        size_t mainKept = 0, deferredKept = 0;
        // Adds 1 for each message that ends at or before the cut: one ending at field 12 counts
        // for a cut of 12 but not for 11.
        for (size_t end : mainEnds) mainKept += end <= cut;
        for (size_t end : deferredEnds) deferredKept += end <= cut;
        EXPECT_EQ(std::vector<CGUIMessage>(list.GetMainQueue().begin(), list.GetMainQueue().end()),
                  std::vector<CGUIMessage>(main.begin(), main.begin() + static_cast<ptrdiff_t>(mainKept)))
            << cut;
        EXPECT_EQ(list.GetDeferredQueue().size(), deferredKept) << cut;
    }
}

}  // namespace
