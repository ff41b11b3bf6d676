/*
 * Checks the opcode table and the lookups built on it: by number, by name, to a handler index and
 * to an instruction size. The first test walks the whole table and demands that every lookup leads
 * back to the same entry. The others pin single numbers, names and operand counts, and what each
 * lookup returns for numbers or names that are not defined.
 */
#include "vm/opcodes.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace vormelvm;

TEST(Opcodes, TableIsCompleteSortedAndUnique) {
    const auto table = GetOpcodeTable();
    ASSERT_EQ(table.size(), static_cast<size_t>(kImplementedOpcodeCount));
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        // Handler indexes follow table order, so moving an entry moves its handler index too.
        EXPECT_EQ(GetOpcodeHandlerIndex(table[i].number), static_cast<int32_t>(i));
        EXPECT_EQ(FindOpcodeByName(table[i].name), &table[i]);
    }
    int32_t undefined = 0;
    for (int32_t n = 0; n < kOpcodeCount; ++n) undefined += IsOpcodeImplemented(n) ? 0 : 1;
    // Counts the gaps, so implementing another opcode below kOpcodeCount must lower this number.
    EXPECT_EQ(undefined, 163);
}

TEST(Opcodes, NumbersNamesAndOperands) {
    struct Case {
        int32_t number;
        const char* name;
        int32_t operands;
    } cases[] = {
        {op::Push, "Push", 1},
        {op::Pop, "Pop", 0},
        {op::F_DIVA, "F_DIVA", 0},
        {op::CallHll, "CallHll", 3},
        {op::NewStruct, "NewStruct", 2},
        {op::CallDelegate, "CallDelegate", 2},
        {op::Rotate, "Rotate", 2},
        {op::ToString, "ToString", 1},
        {op::StringSwitch, "StringSwitch", 1},
    };
    for (const Case& c : cases) {
        const SOpcodeInfo* info = FindOpcode(c.number);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_STREQ(info->name, c.name);
        EXPECT_EQ(info->operands, c.operands) << c.name;
        // Two bytes of opcode plus four per operand: CallHll with 3 operands takes 14.
        EXPECT_EQ(GetInstructionSize(c.number), 2 + 4 * c.operands);
    }
    EXPECT_EQ(op::ToString, 272);
    EXPECT_EQ(op::CallHll, 90);
}

TEST(Opcodes, UndefinedNumbers) {
    for (int32_t n : {-1, 2, 3, 25, 36, 64, 110, 151, 243, 263, 273, 65535}) {
        EXPECT_EQ(FindOpcode(n), nullptr) << n;
        EXPECT_EQ(GetOpcodeHandlerIndex(n), kUndefinedOpcodeHandler) << n;
        EXPECT_EQ(GetInstructionSize(n), 0) << n;
    }
    EXPECT_EQ(FindOpcodeByName("push"), nullptr);
    EXPECT_EQ(FindOpcodeByName(""), nullptr);
}
