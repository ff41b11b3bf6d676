// The QuabbitSpriteEngine library: every function number against the engine's fields.
#include "graphengine/quabbit/script/quabbitlib.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/graphengine/spritefixture.h"
#include "vm/pages/pageheap.h"

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

CHLLArg Int(int32_t v) {
    CHLLArg a;
    a.type = CObjType(vormelvm::kTypeInt);
    a.value = v;
    return a;
}
// The float travels as its bit pattern in the integer value field: 0.5f is stored as 0x3F000000. A
// plain assignment would convert the number instead and leave 0.
CHLLArg Float(float v) {
    CHLLArg a;
    a.type = CObjType(vormelvm::kTypeFloat);
    std::memcpy(&a.value, &v, 4);
    return a;
}
CHLLArg Bool(bool v) {
    CHLLArg a;
    a.type = CObjType(vormelvm::kTypeBool);
    a.value = v ? 1 : 0;
    return a;
}

class QuabbitLibTest : public spritetest::SpriteFixture {
protected:
    // Immediate arguments are read through the value heap, which a machine would provide.
    void SetUp() override {
        SpriteFixture::SetUp();
        vormelvm::SetValueHeap(&heap_);
    }
    // The heap pointer is cleared while heap_ still exists. The member is destroyed only after
    // TearDown, so a pointer left set would dangle into the next test.
    void TearDown() override {
        vormelvm::SetValueHeap(nullptr);
        SpriteFixture::TearDown();
    }
    // The dispatcher must hand back the very result pointer it was given, even for calls it
    // refuses. A refusal shows as type -1 in the returned value, so callers check the type.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue r;
        EXPECT_EQ(&r, quabbit::HLLDispatch(&r, function, args));
        return r;
    }
    vormelvm::CPageHeap heap_;
    // Builds the list with push_back because a braced initializer list would copy its element,
    // while this moves it in.
    static std::vector<CHLLArg> One(CHLLArg a) {
        std::vector<CHLLArg> v;
        v.push_back(std::move(a));
        return v;
    }
};

TEST_F(QuabbitLibTest, SwitchesAndTheirReaders) {
    struct Row {
        uint32_t setter;
        uint8_t quabbit::CFrameSkipper::*field;
        bool initial;
    };
    // Each setter number is followed by its reader, so setter 8 is read back through 9. The third
    // column is the state expected before any setter has run.
    const Row rows[] = {{8, &quabbit::CFrameSkipper::m_frameWait, true},
                        {10, &quabbit::CFrameSkipper::m_sleepWhenInactive, false},
                        {12, &quabbit::CFrameSkipper::m_skipRequest, false},
                        {14, &quabbit::CFrameSkipper::m_skipAllowed, true},
                        {16, &quabbit::CFrameSkipper::m_skipHold, false}};
    quabbit::CFrameSkipper& s = Engine()->m_frameSkipper;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setter);
        CHLLValue r = Call(row.setter + 1);
        EXPECT_EQ(vormelvm::kTypeBool, r.type);
        EXPECT_EQ(row.initial ? 1 : 0, r.value);
        EXPECT_EQ(vormelvm::kTypeVoid, Call(row.setter, One(Bool(!row.initial))).type);
        EXPECT_EQ(row.initial ? 0 : 1, s.*row.field);
        EXPECT_EQ(row.initial ? 0 : 1, Call(row.setter + 1).value);
        // Passing the initial value as an int also puts the switch back, so each row leaves its
        // field as it found it.
        Call(row.setter, One(Int(row.initial ? 1 : 0)));  // ints convert
        EXPECT_EQ(row.initial ? 1 : 0, s.*row.field);
    }
}

TEST_F(QuabbitLibTest, FrameWaitWithTheSameValueKeepsTheBudget) {
    quabbit::CFrameSkipper& s = Engine()->m_frameSkipper;
    s.m_carry = 3.0f;
    clock.Advance(7);
    Call(8, One(Bool(true)));
    EXPECT_EQ(3.0f, s.m_carry);
    // Only a real change from off to on restarts the budget: the carry drops from 3 to 0 and the
    // stamp takes the current time.
    Call(8, One(Bool(false)));
    Call(8, One(Bool(true)));
    EXPECT_EQ(0.0f, s.m_carry);
    EXPECT_EQ(static_cast<uint32_t>(timer.GetTime()), s.m_stamp);
}

TEST_F(QuabbitLibTest, FrameFpsOffsetSnapshotTransitionsAndTheEnd) {
    EXPECT_EQ(1, Call(0).value);
    CHLLValue fps = Call(1);
    EXPECT_EQ(vormelvm::kTypeFloat, fps.type);
    // The value is compared as raw bits, which works here because 0.0f is all zero bits.
    EXPECT_EQ(0, fps.value);  // 0.0 until a full second has passed
    std::vector<CHLLArg> xy;
    xy.push_back(Int(10));
    xy.push_back(Int(-4));
    EXPECT_EQ(vormelvm::kTypeVoid, Call(5, std::move(xy)).type);
    EXPECT_EQ(10, Engine()->m_viewOffset.x);
    EXPECT_EQ(-4, Engine()->m_viewOffset.y);
    EXPECT_EQ(1, Call(7).value);
    CHLLValue off = Call(6, One(Bool(false)));
    EXPECT_EQ(vormelvm::kTypeBool, off.type);
    // The 1 is not the new state, which function 7 reads as 0 just below.
    EXPECT_EQ(1, off.value);
    EXPECT_EQ(0, Call(7).value);
    EXPECT_EQ(0, Call(2, One(Int(53))).value);  // no such kind
    EXPECT_EQ(1, Call(2, One(Int(1))).value);
    EXPECT_EQ(1, Call(3, One(Float(0.5f))).value);
    EXPECT_EQ(1, Call(4).value);
    EXPECT_EQ(0, Call(4).value);  // not running any more
    CHLLValue last = Call(18);
    EXPECT_EQ(vormelvm::kTypeInt, last.type);
    EXPECT_EQ(0, last.value);
    EXPECT_EQ(-1, Call(19).type);
    EXPECT_EQ(-1, Call(5, One(Int(1))).type);  // too few arguments
    // This has to come last, since the calls above need the engine. Function 1, which returned a
    // float earlier, now gives type -1.
    quabbit::DeleteSpriteEngine();
    EXPECT_EQ(-1, Call(1).type);
}

}  // namespace
