// The script assembler: fixtures built at build time load through the code model with the tables
// their text declares; bad text gives errors with line numbers; disassembling and assembling
// again gives back the same bytes.
#include "tools/okbasm/okbasm.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/formatconstants.h"
#include "tests/support/buildpaths.h"
#include "vm/codemodel.h"
#include "vm/opcodes.h"

namespace {

using okbasm::SDiagnostic;
using vormelvm::CCodeModel;
using vormelvm::CObjType;

// A file that cannot be opened gives an empty vector and no error, so callers check for emptiness
// first. Binary mode keeps the platform from translating line ends inside the data.
std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TAMSEL_FIXTURE_DIR) + "/vm/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For text that is meant to assemble. A failure is reported together with the text, but the call
// still returns, so a caller that needs the bytes has to check them itself.
std::vector<uint8_t> Asm(std::string_view text, const okbasm::SAssembleOptions& options = {}) {
    std::string error;
    std::vector<uint8_t> bytes = okbasm::AssembleOrError(text, error, options);
    EXPECT_EQ(error, "") << text;
    return bytes;
}

bool Load(CCodeModel& model, const std::vector<uint8_t>& bytes) {
    return model.LoadFromMemory(bytes.data(), bytes.size(), "test.okb");
}

// One decoded instruction. The offset counts bytes from the start of the code, which is the unit
// jump operands and switch addresses use, so the two can be compared directly.
struct SIns {
    uint32_t offset;
    int32_t opcode;
    std::vector<uint32_t> operands;
};

// Operands start two bytes after an instruction's offset and need not be aligned, so the word is
// copied out instead of read through a cast pointer.
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Walks the code from offset 0 and lists the instructions in order. It stops at an unknown opcode
// or when fewer than two bytes are left, so the list can end early. Checking that the last entry
// is EndOfFile shows that the walk got through.
std::vector<SIns> Decode(const CCodeModel& m) {
    std::vector<SIns> out;
    const uint8_t* code = m.GetCodeBase();
    uint32_t pos = 0;
    while (pos + 2 <= m.GetCodeSize()) {
        // The opcode is two bytes, low byte first: 0x2c 0x01 gives 0x2c | 0x100 = 300.
        SIns ins{pos, code[pos] | code[pos + 1] << 8, {}};
        const vormelvm::SOpcodeInfo* info = vormelvm::FindOpcode(ins.opcode);
        if (!info) break;
        // Operand words follow the opcode, so they lie at pos + 2, pos + 6, pos + 10 and so on.
        for (int32_t k = 0; k < info->operands; ++k) ins.operands.push_back(Word(code + pos + 2 + 4 * k));
        pos += static_cast<uint32_t>(vormelvm::GetInstructionSize(ins.opcode));
        out.push_back(ins);
    }
    return out;
}

// Gives only the first match, or null. The pointer goes into the vector passed in, which must
// outlive it and not be changed meanwhile.
const SIns* Find(const std::vector<SIns>& code, int32_t opcode) {
    for (const SIns& i : code) {
        if (i.opcode == opcode) return &i;
    }
    return nullptr;
}

// A Push carries a float as its bit pattern, so floats are compared as words: 1.5f is 0x3fc00000.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

TEST(OkbasmFixtures, SumLoadsWithItsFunctionGlobalAndJumps) {
    const std::vector<uint8_t> bytes = ReadFixture("sum.okb");
    ASSERT_FALSE(bytes.empty()) << "fixture sum.okb was not built";
    CCodeModel m;
    ASSERT_TRUE(Load(m, bytes));

    ASSERT_EQ(m.GetFunctions().size(), 1u);
    const vormelvm::SFunctionInfo* main = m.FindFunction("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(m.GetMainFunction(), main->number);
    // The address is the offset of the FunctionStart itself, the first instruction decoded below,
    // and not of the instruction after it.
    EXPECT_EQ(main->address, 0);
    EXPECT_EQ(main->parameterWords, 0);
    ASSERT_EQ(main->variables.size(), 1u);
    EXPECT_EQ(main->variables[0].name, "i");
    EXPECT_EQ(main->variables[0].type.GetCode(), vormelvm::kTypeInt);
    EXPECT_EQ(main->returnType.GetCode(), vormelvm::kTypeVoid);
    EXPECT_EQ(m.GetGameVersion(), 100);  // no GVER chunk

    ASSERT_EQ(m.GetGlobals().size(), 1u);
    EXPECT_EQ(m.GetGlobals()[0].name, "total");
    // A global declared without a second name gets its own name there, and one without a group
    // gets -1.
    EXPECT_EQ(m.GetGlobals()[0].secondName, "total");
    EXPECT_EQ(m.GetGlobals()[0].group, -1);

    const std::vector<SIns> code = Decode(m);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(code.front().opcode, vormelvm::op::FunctionStart);
    EXPECT_EQ(code.front().operands[0], 0u);
    EXPECT_EQ(code.back().opcode, vormelvm::op::EndOfFile);
    // Both jumps land on instructions: the loop head and the Return after the loop.
    const SIns* loop = Find(code, vormelvm::op::Jump);
    const SIns* exit = Find(code, vormelvm::op::JumpIfZero);
    // Both pointers are dereferenced below, so a missing jump has to end the test here.
    ASSERT_TRUE(loop && exit);
    EXPECT_EQ(loop->operands[0], 28u);
    const SIns* ret = Find(code, vormelvm::op::Return);
    ASSERT_NE(ret, nullptr);
    // Find returns the first Return, which is the one behind the loop.
    EXPECT_EQ(exit->operands[0], ret->offset);
    // Offset 28 must be where an instruction starts. A target in the middle of an operand would
    // not appear among the decoded offsets, and the flag would stay false.
    bool headFound = false;
    for (const SIns& i : code) headFound = headFound || (i.offset == 28 && i.opcode == vormelvm::op::PushLocalPage);
    EXPECT_TRUE(headFound);
}

TEST(OkbasmFixtures, TablesLoadAsDeclared) {
    using namespace vormelvm;
    const std::vector<uint8_t> bytes = ReadFixture("tables.okb");
    ASSERT_FALSE(bytes.empty()) << "fixture tables.okb was not built";
    CCodeModel m;
    ASSERT_TRUE(Load(m, bytes));

    EXPECT_EQ(m.GetGameVersion(), 120);
    EXPECT_EQ(m.GetEnumNames(), std::vector<std::string>{"Colour"});
    EXPECT_EQ(m.GetObjectGroups(), (std::vector<std::string>{"System", "Scene"}));

    // Messages: UTF-8 source text becomes cp932, stored scrambled.
    ASSERT_EQ(m.GetMessages().size(), 2u);
    // Five characters of two bytes each in cp932, given as bytes so that the expectation does not
    // depend on the encoding of this source.
    EXPECT_EQ(m.GetMessage(0), "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd");
    EXPECT_EQ(m.GetMessage(1), "second message");
    // GetMessages() holds the stored bytes and GetMessage() the readable text. Byte i is stored as
    // the character plus i plus kMessageScramble, so 's' at position 0 gets only the constant and
    // 'e' at position 1 gets one more. The casts make the sum wrap as a byte does.
    EXPECT_EQ(static_cast<uint8_t>(m.GetMessages()[1][0]), static_cast<uint8_t>('s' + formatconst::kMessageScramble));
    EXPECT_EQ(static_cast<uint8_t>(m.GetMessages()[1][1]),
              static_cast<uint8_t>('e' + 1 + formatconst::kMessageScramble));

    ASSERT_EQ(m.GetStringCount(), 2);
    EXPECT_STREQ(m.GetString(0), "alpha");
    EXPECT_STREQ(m.GetString(1), "beta");

    const int32_t ctor = m.FindFunctionNumber("Point@0");
    ASSERT_GE(ctor, 0);
    const SStructInfo* point = m.FindStruct("Point");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    EXPECT_EQ(point->constructor, ctor);
    // No destructor was declared, and -1 says so; 0 would name a function.
    EXPECT_EQ(point->destructor, -1);
    ASSERT_EQ(point->members.size(), 4u);
    EXPECT_TRUE(point->members[0].hasDefault);
    EXPECT_EQ(point->members[0].defaultInt, 3);
    EXPECT_EQ(point->members[1].defaultFloat, 1.5f);
    EXPECT_EQ(point->members[2].defaultString, "origin");
    EXPECT_EQ(point->members[3].type, CObjType(kTypeEnum, 0));
    EXPECT_FALSE(point->members[3].hasDefault);

    ASSERT_EQ(m.GetDelegates().size(), 1u);
    const SFunctionInfo& cb = m.GetDelegates()[0];
    EXPECT_EQ(cb.name, "Callback");
    EXPECT_EQ(cb.parameterWords, 2);
    EXPECT_EQ(cb.variables[1].type, CObjType(kTypeRefString));

    ASSERT_EQ(m.GetGlobals().size(), 3u);
    // Groups are indexes into the object groups checked above, so 1 is Scene and 0 is System.
    EXPECT_EQ(m.GetGlobals()[0].group, 1);
    EXPECT_EQ(m.GetGlobals()[1].type, CObjType(kTypeArray, -1, {CObjType(kTypeStruct, 0)}));
    EXPECT_EQ(m.GetGlobals()[1].secondName, "savedPoints");
    EXPECT_EQ(m.GetGlobals()[1].group, 0);
    EXPECT_EQ(m.GetGlobals()[2].type, CObjType(kTypeDelegate, 0));

    ASSERT_EQ(m.GetHllLibraries().size(), 2u);
    // Library number first, then the function's number within that library. The CallHll operands
    // checked further down begin with the same pair, 0 and 1.
    const SHllFunctionInfo* pow = m.GetHllFunction(0, 1);
    ASSERT_NE(pow, nullptr);
    EXPECT_EQ(pow->name, "Pow");
    EXPECT_EQ(pow->returnType, CObjType(kTypeFloat));
    EXPECT_EQ(pow->argumentTypes, (std::vector<CObjType>{CObjType(kTypeFloat), CObjType(kTypeFloat)}));
    const SHllFunctionInfo* sort = m.GetHllFunction(1, 0);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->argumentTypes,
              (std::vector<CObjType>{CObjType(kTypeRefArray, -1, {CObjType(kTypeInt)}), CObjType(kTypeDelegate, 0)}));

    const SFunctionInfo* ctorInfo = m.GetFunction(ctor);
    EXPECT_TRUE(ctorInfo->flag);
    EXPECT_EQ(ctorInfo->crc, 0x1234abcdu);
    const SFunctionInfo* bump = m.FindFunction("bump");
    ASSERT_NE(bump, nullptr);
    // One parameter but two words, because a ref int takes two slots.
    EXPECT_EQ(bump->parameterWords, 2);
    EXPECT_EQ(bump->signature, "bump(ref int)");
    const SFunctionInfo* main = m.GetFunction(m.GetMainFunction());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->name, "main");
    EXPECT_EQ(main->returnType, CObjType(kTypeInt));
    EXPECT_EQ(main->variables[0].defaultInt, 1);  // bool true
    EXPECT_EQ(main->variables[2].type, CObjType(kTypeOptional, -1, {CObjType(kTypeInt)}));

    // Operands by name: switch tables, strings, messages, library functions, structs, labels.
    const std::vector<SIns> code = Decode(m);
    const SIns* one = Find(code, op::Push);  // Push 2
    ASSERT_NE(one, nullptr);
    // The decoded code no longer has label names, so each label is found by its neighbour: it
    // stands right behind the StringSwitch, the Jump or the NewStruct. Moving an instruction in
    // the fixture between one of these and its label breaks the checks below.
    uint32_t labelOne = 0, labelTwo = 0, labelOther = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode == op::StringSwitch) labelOne = code[i + 1].offset;
        if (code[i].opcode == op::Jump) labelTwo = code[i + 1].offset;
        if (code[i].opcode == op::NewStruct) labelOther = code[i + 1].offset;
    }
    EXPECT_EQ(Find(code, op::Switch)->operands[0], 0u);
    EXPECT_EQ(Find(code, op::StringSwitch)->operands[0], 1u);
    EXPECT_EQ(Find(code, op::NewString)->operands[0], 0u);
    EXPECT_EQ(Find(code, op::Message)->operands[0], 1u);
    EXPECT_EQ(Find(code, op::CallHll)->operands, (std::vector<uint32_t>{0, 1, 0}));
    // The struct's number, then the function number of its constructor.
    EXPECT_EQ(Find(code, op::NewStruct)->operands, (std::vector<uint32_t>{0, static_cast<uint32_t>(ctor)}));
    EXPECT_EQ(Find(code, op::Jump)->operands[0], labelOther);
    // Find would stop at the first Push, so the whole list is searched for the one that carries
    // the float.
    bool pushedFloat = false;
    for (const SIns& i : code) pushedFloat = pushedFloat || (i.opcode == op::Push && i.operands[0] == FloatBits(1.5f));
    EXPECT_TRUE(pushedFloat);

    const SSwitchTable* numbers = m.GetSwitchTable(0);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->caseType, 2);
    EXPECT_EQ(numbers->defaultAddress, static_cast<int32_t>(labelOther));
    // Receives the result of both lookups. Since -1 is no code offset, a lookup that succeeds
    // without setting it fails the comparison.
    int32_t address = -1;
    ASSERT_TRUE(numbers->FindInt(2, address));
    EXPECT_EQ(address, static_cast<int32_t>(labelTwo));
    const SSwitchTable* names = m.GetSwitchTable(1);
    // Looked up by the string's text, although a case in the file names a string constant by
    // number.
    ASSERT_TRUE(names->FindString("alpha", address));
    EXPECT_EQ(address, static_cast<int32_t>(labelOne));
    // A switch without a default stores -1, which no label can have as its offset.
    EXPECT_EQ(names->defaultAddress, -1);
}

// ---- errors

struct SErrorCase {
    const char* source;
    // Counted from 1, blank lines and labels included. 0 marks an error that belongs to no line,
    // such as a raw chunk left out of .order.
    int32_t line;
    // A part of the message, so wording around it may change without breaking the case.
    const char* message;
};

class OkbasmErrors : public ::testing::TestWithParam<SErrorCase> {};

TEST_P(OkbasmErrors, ReportLineAndReason) {
    const SErrorCase& c = GetParam();
    std::vector<uint8_t> bytes;
    std::vector<SDiagnostic> errors;
    EXPECT_FALSE(okbasm::Assemble(c.source, bytes, errors));
    // Exactly one error is required, so each source may hold one mistake only, and an error that
    // sets off others fails here. It also guards the access to errors[0].
    ASSERT_EQ(errors.size(), 1u) << okbasm::FormatDiagnostics(errors, "t.s");
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
}

// In the NUL cases the source spells the escape as backslash and zero, which the assembler turns
// into the byte; a real NUL here would end the C string early. The limit cases sit just past the
// bound: 27 arguments where 26 are allowed, and string constant 1 in a file that holds one
// constant, numbered 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OkbasmErrors,
    ::testing::Values(
        SErrorCase{"Push 1\nPussh 2\n", 2, "unknown mnemonic 'Pussh'"},
        SErrorCase{"Return\n\nPush\n", 3, "'Push' takes 1 operand, 0 given"},
        SErrorCase{"CallHll 0, 1\n", 1, "'CallHll' takes 3 operands, 2 given"},
        SErrorCase{"Pop 1\n", 1, "'Pop' takes 0 operands, 1 given"},
        SErrorCase{"start:\n  Return\n  Jump nowhere\nend:\n", 3, "undefined label 'nowhere'"},
        SErrorCase{"a:\nReturn\na:\n", 3, "label 'a' already defined on line 1"},
        SErrorCase{".switch s int default=missing\n", 1, "undefined label 'missing'"},
        SErrorCase{"CallFunc nofunc\n", 1, "unknown function"}, SErrorCase{"NewString notAString\n", 1, "does not fit"},
        SErrorCase{"Push 4294967296\n", 1, "not a 32-bit integer"}, SErrorCase{"\n.global Foo g\n", 2, "unknown type"},
        SErrorCase{".global ref array<int>& g\n", 1, "'ref' does not apply"},
        SErrorCase{".local int i\n", 1, "outside a .function"},
        SErrorCase{".function void f\n.local int a\n.param int b\n", 3, "'.param' after '.local'"},
        SErrorCase{".struct S\n.member S inner = 1\n", 2, "stores no default"},
        SErrorCase{".frobnicate 1\n", 1, "unknown directive"}, SErrorCase{"Push \"open\n", 1, "unterminated string"},
        SErrorCase{".order CODE bogus\n", 1, "unknown chunk"},
        SErrorCase{".raw r \"XXXX\" 1\n.order CODE\n", 0, "not in .order"},
        // What the runner would refuse in the file is refused here, on its line.
        SErrorCase{".global ref ref int g\n", 1, "'ref' does not apply"},
        SErrorCase{"\n.string \"a\\0b\"\n", 2, "a NUL (\\0) inside a string constant \"a\\x00b\""},
        SErrorCase{".function void \"f\\x00g\"\n", 1, "a NUL (\\0) inside a function name"},
        SErrorCase{"Push 1\nNewString \"x\\0\"\n", 2, "inside a string constant"},
        SErrorCase{".global int g second=\"s\\0\"\n", 1, "inside a second name"},
        SErrorCase{".function void f\n.param string s = \"\\0\"\n", 2, "inside a default value"},
        SErrorCase{".library L\n.hllfunc void f(int \"a\\0\")\n", 2, "inside an argument name"},
        SErrorCase{".library L\n.hllfunc void many(int, int, int, int, int, int, int, int, int, int, int, int, int, "
                   "int, int, int, int, int, int, int, int, int, int, int, int, int, int)\n",
                   2, "at most 26 arguments in the runner (27 given)"},
        SErrorCase{".string \"a\"\n.switch s string\n.case 0 x\n.case 1 x\nx:\n", 4,
                   "names string constant 1 of a string table, and the file holds 1"},
        SErrorCase{".string \"a\"\n.switch s string\n.case 0 x\nx:\n.order SWI0\n", 3,
                   "names string constant 0 of a string table, and the file holds 0"},
        SErrorCase{".string \"a\"\nNewString 0\nNewString 1\n", 3,
                   "NewString names string constant 1, and the file holds 1 (numbered from 0)"},
        SErrorCase{"NewString 0\n", 1, "NewString names string constant 0, and the file holds 0"}));

// A string number may name a constant the text adds further down; `.op` still writes any number,
// for tests of the runner's stop.
TEST(OkbasmErrors, NewStringNumbersCountEveryConstantOfTheFile) {
    // Constant 1 is "b", which appears two lines below its use, so the number can be judged only
    // after the whole text is read.
    EXPECT_FALSE(Asm("NewString 1\nNewString \"a\"\nNewString \"b\"\n").empty());
    // The file holds no string constant at all, and the operand 7 is still accepted.
    EXPECT_FALSE(Asm(".op 65 7\n").empty());
}

// Type records nest at most kMaxTypeNesting deep in a file: so many load, one more is refused on
// its line, and far deeper text is refused without recursing through it.
TEST(OkbasmErrors, TypesNestNoDeeperThanTheRunnerReads) {
    const auto arrays = [](int levels, const std::string& suffix = "") {
        std::string text = "\n.global ";
        for (int i = 0; i < levels; ++i) text += "array<";
        return text + "int" + std::string(static_cast<size_t>(levels), '>') + suffix + " g\n";
    };
    CCodeModel model;
    // 63 arrays and the int inside them make 64 records, the deepest that loads.
    ASSERT_TRUE(Load(model, Asm(arrays(vormelvm::kMaxTypeNesting - 1))));
    // 63 arrays have depth 62, since the outermost counts as 0.
    EXPECT_EQ(model.GetGlobals()[0].type.ArrayDepth(), vormelvm::kMaxTypeNesting - 2);
    // The "?" and "&" cases start from the 63 arrays that load. The suffix wraps one more record
    // around them, which shows that optionals and references count towards the limit too.
    for (const std::string& text : {arrays(vormelvm::kMaxTypeNesting), arrays(vormelvm::kMaxTypeNesting - 1, "?"),
                                    arrays(vormelvm::kMaxTypeNesting - 1, "&"), arrays(30'000)}) {
        std::vector<uint8_t> bytes;
        std::vector<SDiagnostic> errors;
        EXPECT_FALSE(okbasm::Assemble(text, bytes, errors));
        // One error for the whole type, not one for each level beyond the limit.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, 2);
        EXPECT_NE(errors[0].message.find("nests deeper than 64 levels"), std::string::npos) << errors[0].message;
    }
}

// A file the loader refuses for a bound no line shows (here a signature past the runner's
// length) is found by reading it back; one that asks for damage on purpose is let through.
TEST(OkbasmErrors, WhatTheRunnerRefusesIsFoundByReadingItBack) {
    okbasm::SProgram program;
    // The long name is repeated in the signature for each of the 250 parameters, which makes at
    // least 5000 * 250 = 1,250,000 characters.
    program.structs.push_back({std::string(5000, 'S'), {}, -1, -1, {}});
    okbasm::SFunction f;
    f.name = "wide";
    for (int i = 0; i < 250; ++i)
        f.variables.push_back({"p" + std::to_string(i), "", CObjType(vormelvm::kTypeStruct, 0), 0, 0, 0, ""});
    // One word for each struct parameter, so the count agrees with the variables and the length of
    // the signature is what gets refused.
    f.parameterWords = 250;
    program.functions.push_back(f);
    std::vector<uint8_t> bytes;
    std::string why;
    // Writing succeeds, because the writer does not look at the signature. Only loading the result
    // shows the problem.
    ASSERT_TRUE(okbasm::WriteProgram(program, bytes, why));
    EXPECT_FALSE(okbasm::RunnerLoads(bytes, why));
    EXPECT_NE(why.find("the runner refuses"), std::string::npos) << why;
    EXPECT_FALSE(okbasm::AsksForDamagedFile(program));

    okbasm::SProgram plain;
    // The counterpart: a single function with default fields loads, so the refusal above comes
    // from the wide function and not from building a program in code.
    plain.functions.push_back({});
    ASSERT_TRUE(okbasm::WriteProgram(plain, bytes, why));
    EXPECT_TRUE(okbasm::RunnerLoads(bytes, why));
    EXPECT_FALSE(okbasm::AsksForDamagedFile(plain));
    // Each directive is tried alone, so each has to mark the program as damaged on purpose by
    // itself.
    for (const char* damage : {".magic \"OK3\"\n", ".word4 1\n", ".unpacked 9\n", ".packed 9\n", ".vers 13\n",
                               ".compress none\n", ".raw r \"ABCD\"\n"}) {
        okbasm::SProgram p;
        std::vector<SDiagnostic> errors;
        ASSERT_TRUE(okbasm::ParseProgram(damage, p, errors)) << damage;
        EXPECT_TRUE(okbasm::AsksForDamagedFile(p)) << damage;
    }
}

TEST(OkbasmErrorsTogether, EveryBadLineIsReported) {
    std::vector<uint8_t> bytes;
    std::vector<SDiagnostic> errors;
    EXPECT_FALSE(okbasm::Assemble("Pussh\nReturn\nJump away\nPush 1 2\n", bytes, errors));
    EXPECT_EQ(okbasm::FormatDiagnostics(errors, "bad.s"),
              "bad.s:1: unknown mnemonic 'Pussh'\n"
              "bad.s:3: undefined label 'away'\n"
              "bad.s:4: 'Push' takes 1 operand, 2 given\n");
}

// ---- round trip

struct SRoundTrip {
    // Labels the case and, when source is null, is also the fixture's file name without ".okb".
    const char* name;
    const char* source;     // nullptr: the fixture of that name
    bool needsRaw = false;  // holds chunks the code model cannot reproduce
};

class OkbasmRoundTrip : public ::testing::TestWithParam<SRoundTrip> {};

TEST_P(OkbasmRoundTrip, DisassembleThenAssembleGivesTheSameBytes) {
    const SRoundTrip& c = GetParam();
    // Only a null source means a fixture. The "empty" case passes an empty string, which is
    // assembled like any other text.
    const std::vector<uint8_t> bytes = c.source ? Asm(c.source) : ReadFixture(std::string(c.name) + ".okb");
    ASSERT_FALSE(bytes.empty());
    std::string text, error;
    ASSERT_TRUE(okbasm::Disassemble(bytes.data(), bytes.size(), text, error)) << error;
    EXPECT_EQ(text.find("; note"), std::string::npos) << text;
    // Checked in both directions: a raw chunk where none is needed means the disassembler gave up
    // on something it could have printed properly.
    EXPECT_EQ(text.find(".raw") != std::string::npos, c.needsRaw) << text;
    EXPECT_EQ(Asm(text), bytes) << text;
}

// Several cases hold values that a plain printout by name would lose. With two functions called f
// a call must keep its number, a struct named "int" must not print as the built-in type, and
// w:0x7fc00001 keeps the exact bits of a NaN. In .main, 4294967295 is the word 0xffffffff, which
// is -1 when read as signed.
INSTANTIATE_TEST_SUITE_P(
    Cases, OkbasmRoundTrip,
    ::testing::Values(
        SRoundTrip{"sum", nullptr}, SRoundTrip{"tables", nullptr}, SRoundTrip{"empty", ""},
        SRoundTrip{"envelope", ".compress best\n.trailing x:0102030405\n.gver 100\n.vers 14\n"},
        SRoundTrip{"stored", ".compress stored\n.string \"x\"\nNewString \"x\"\n"},
        SRoundTrip{"no_vers", ".vers none\n.enum E\n"},
        // A second chunk with count 0 keeps the first one's table: it must stay a chunk of its own.
        SRoundTrip{"repeated_chunks",
                   ".string \"a\"\n.message \"m\"\n.raw again \"STR0\" 0\n.raw again2 \"MSG1\" 0 0\n"
                   ".order MSG1 STR0 again VERS again2 STR0\n",
                   true},
        SRoundTrip{"empty_tables", ".order FUNC STRT GLOB HLL0 SWI0 DELG CODE OBJG ENUM STR0 MSG1\n"},
        SRoundTrip{"duplicate_names", ".function void f\nReturn\n.function int f\nCallFunc 1\nCallFunc f\n.main 1\n"},
        SRoundTrip{"odd_code",
                   ".function void late at=tail\n.function void early at=0\n"
                   "Push 1\nJump 3\n.op 2\nmid:\nReturn\ntail:\n.data h:0x2c 1\n"},
        SRoundTrip{"function_at_end", "Return\n.function void f\n"},
        SRoundTrip{"odd_values",
                   ".struct S\n.struct \"int\"\n.enum Hue\n"
                   ".function void f flag params=7 crc=0xffffffff\n"
                   ".local S s hasdefault=1\n"
                   ".local float nan = w:0x7fc00001\n.local float negzero = -0.0\n.local float third = 0.333333343\n"
                   ".local bool seven = 7\n.local int x = -5\n.local Hue h = 2\n"
                   ".local string s2 = \"\" second=\"other name\"\n"
                   ".global type(13, 1) quoted\n.global type(13, 9) beyond\n"
                   ".main 4294967295\n"},
        // The code model keeps the flag and has-default words as bools: other values stay raw,
        // and the text then names functions by number.
        SRoundTrip{"raw_fallback",
                   ".function void f flag=5\n.local int x = 1 hasdefault=3\n.function void g\n"
                   "CallFunc 1\n.main 0\n",
                   true},
        SRoundTrip{"types",
                   ".struct S\n.delegate void D\n.enum E\n"
                   ".global array<array<ref int>> a\n.global ref array<string> b\n.global string& c\n"
                   ".global int? d\n.global ref int? e\n.global int?? f\n.global S& g\n.global ref S h\n"
                   ".global ref D i\n.global ref E j\n.global type(82, -1, [type(100, 0)]) k\n"
                   ".global type(79) l\n.global type(74) m\n.global type(86, -1, [ref int]) n\n"
                   ".global type(12, 3, [int, S]) o\n.global void p\n"},
        SRoundTrip{"library",
                   ".delegate void D\n.library Lib\n.hllfunc void none_()\n"
                   ".hllfunc int f(int a, float, D cb, ref array<int> out)\n"
                   ".library Lib\n.hllfunc void g(int)\nCallHll 1, g, 7\nCallHll Lib, f, 0\n"},
        SRoundTrip{"switches",
                   ".string \"b\"\n.switch s string default=x\n.case \"a\" x\n.case 0 y\n.case \"a\" y\n"
                   ".switch t 7\n.case -1 5\nx:\nStringSwitch s\ny:\nSwitch t\nSwitch 9\n"},
        SRoundTrip{"cp932",
                   ".string \"日本語\"\n.string \"\\x82\"\n.string \"tab\\there \\\"quoted\\\"\"\n"
                   ".message \"nul\\0inside\"\n.objgroup \"グループ\"\n.global int 変数 group=\"グループ\"\n"}));

// ---- function checksums

// The checksum of each function as the file holds it.
std::vector<uint32_t> Checksums(std::string_view text) {
    CCodeModel model;
    std::vector<uint32_t> sums;
    // A load failure gives an empty list, so callers check the size before they index it.
    if (!Load(model, Asm(text))) return sums;
    for (const auto& f : model.GetFunctions()) sums.push_back(f.crc);
    return sums;
}

// Without crc= a function's checksum is what the function is: an unchanged text gives the same
// checksums, a function that only moved keeps its own, and a change to a function changes its.
TEST(OkbasmChecksums, EachFunctionsChecksumFollowsWhatTheFunctionIs) {
    // The replaceable pieces of the test program, with the base version as defaults. Changing one
    // field gives a text that differs from the base in that respect alone.
    struct SParts {
        std::string a = "    Push 1\n";
        std::string aCase = "a_end";
        std::string bDecl = "    .param int n\n    .local string t\n";
        std::string b = "    Push 2\n";
        std::string aOption;
    };
    // Function a comes first and uses the switch table, and b loops back to its own label. Thus a
    // longer a shifts the address in b's Jump, and the table belongs to a only through its Switch
    // instruction.
    const auto text = [](const SParts& p) {
        return ".switch s int default=a_end\n.case 1 " + p.aCase + "\n.function void a" + p.aOption + "\n" + p.a +
               "    Switch s\na_other:\n    Pop\na_end:\n    Return\n.function void b\n" + p.bDecl + "b_loop:\n" + p.b +
               "    Pop\n    Jump b_loop\n";
    };
    const std::vector<uint32_t> base = Checksums(text({}));
    ASSERT_EQ(base.size(), 2u);
    // A checksum of 0 would look like one never computed, and equal sums would hide a mix-up of
    // the two functions below.
    EXPECT_NE(base[0], 0u);
    EXPECT_NE(base[0], base[1]);
    EXPECT_EQ(Checksums(text({})), base) << "a rebuild of the same text";

    struct SCase {
        const char* what;
        SParts parts;
        bool aChanges;
        bool bChanges;
    };
    std::vector<SCase> cases;
    SParts p;
    // The extra Push (6 bytes) and Pop (2 bytes) move b by 8, so the address in its Jump changes
    // as well. Its checksum still has to stay, so jump targets cannot count as absolute addresses.
    p.a = "    Push 1\n    Push 3\n    Pop\n";
    cases.push_back({"an instruction added to a: b moves", p, true, false});
    // Back to the base text, so that changes do not pile up from one case to the next.
    p = {};
    // The changed line stands in the switch table ahead of both functions, but a runs that switch,
    // so the change counts as one to a.
    p.aCase = "a_other";
    cases.push_back({"a switch case of a goes elsewhere", p, true, false});
    p = {};
    p.b = "    Push 3\n";
    cases.push_back({"an operand of b", p, false, true});
    p = {};
    // No instruction differs, only the name of a local, so names have to be part of the checksum.
    p.bDecl = "    .param int n\n    .local string text\n";
    cases.push_back({"a local of b renamed", p, false, true});
    p = {};
    p.bDecl = "    .param float n\n    .local string t\n";
    cases.push_back({"a parameter of b retyped", p, false, true});
    p = {};
    p.bDecl = "    .param int n = 4\n    .local string t\n";
    cases.push_back({"a default of b", p, false, true});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> sums = Checksums(text(c.parts));
        ASSERT_EQ(sums.size(), 2u);
        // Tests both directions: a sum that should change must differ, and one that should not
        // must equal the base.
        EXPECT_EQ(sums[0] != base[0], c.aChanges);
        EXPECT_EQ(sums[1] != base[1], c.bChanges);
    }

    // crc= is written as given and leaves the other function's alone.
    SParts given;
    given.aOption = " crc=0x1234";
    // The sum of b is the one from the base text, so the override reaches neither b's code nor its
    // checksum.
    EXPECT_EQ(Checksums(text(given)), (std::vector<uint32_t>{0x1234u, base[1]}));
}

// The disassembly writes crc= only where the file's checksum is not okbasm's own, so that a file
// okbasm made prints without one and a file of checksums 0 keeps them.
TEST(OkbasmChecksums, TheDisassemblyWritesOnlyChecksumsOfItsOwn) {
    // f gets a computed checksum and g a forced 0, so one file covers both sides of the rule.
    const std::string computed = ".function void f\nReturn\n.function void g crc=0\nReturn\n";
    const std::vector<uint8_t> bytes = Asm(computed);
    std::string text, error;
    ASSERT_TRUE(okbasm::Disassemble(bytes.data(), bytes.size(), text, error)) << error;
    // The line end right after the name is the point: with a crc= printed, this text would not be
    // found.
    EXPECT_NE(text.find(".function void f\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".function void g crc=0x00000000\n"), std::string::npos) << text;
    EXPECT_EQ(Asm(text), bytes);
}

// ---- envelope and overrides

TEST(OkbasmEnvelope, HeaderFieldsAndTrailingBytesAreWrittenAsAsked) {
    const std::vector<uint8_t> normal = Asm(".gver 1\n");
    // The header is four words: the magic, a second word, the unpacked size and the packed size.
    // The reads below need it to be there in full.
    ASSERT_GE(normal.size(), 16u);
    EXPECT_EQ(std::string(normal.begin(), normal.begin() + 4), std::string("OK2\0", 4));
    EXPECT_EQ(Word(&normal[4]), 0u);
    EXPECT_EQ(Word(&normal[8]), 16u);  // VERS and GVER: tag and word each
    // The packed size counts what follows the 16-byte header.
    EXPECT_EQ(Word(&normal[12]), normal.size() - 16);

    const std::vector<uint8_t> odd =
        Asm(".gver 1\n.magic \"OK3\"\n.word4 7\n.unpacked 99\n.packed 5\n.trailing x:aabb\n.compress none\n");
    // 16 bytes of header, 16 of unpacked VERS and GVER, and 2 trailing bytes. The trailing bytes
    // therefore begin at offset 32.
    ASSERT_EQ(odd.size(), 16u + 16u + 2u);
    EXPECT_EQ(std::string(odd.begin(), odd.begin() + 4), std::string("OK3\0", 4));
    EXPECT_EQ(Word(&odd[4]), 7u);
    // Neither 99 nor 5 matches the 16 bytes of the body: sizes given by directive are written as
    // they stand, not corrected.
    EXPECT_EQ(Word(&odd[8]), 99u);
    EXPECT_EQ(Word(&odd[12]), 5u);
    EXPECT_EQ(std::string(odd.begin() + 16, odd.begin() + 20), "VERS");  // not packed
    EXPECT_EQ(odd[32], 0xaa);
    EXPECT_EQ(odd[33], 0xbb);

    // Options override the directives.
    okbasm::SAssembleOptions options;
    // The magic and the compression replace a text that could not load as written, so a successful
    // load shows that they took effect.
    options.magic = std::array<uint8_t, 4>{{'O', 'K', '2', 0}};
    options.compression = okbasm::ECompression::Default;
    options.version = std::optional<uint32_t>(13);
    const std::vector<uint8_t> fixed = Asm(".magic \"BAD\"\n.compress none\n", options);
    CCodeModel m;
    EXPECT_FALSE(Load(m, fixed));  // it unpacks, and then VERS 13 is refused
    options.version = std::optional<uint32_t>();
    // The same text and the same other options load once the version 13 is gone, so the refusal
    // above was about the version alone. The model is used again after the failed load.
    EXPECT_TRUE(Load(m, Asm(".magic \"BAD\"\n.compress none\n", options)));
}

TEST(OkbasmEnvelope, ChunkOrderAndRawChunksAreWrittenAsListed) {
    const std::vector<uint8_t> bytes =
        Asm(".vers none\n.gver 5\n.raw tail \"\" x:010203\n.raw junk \"ZZZZ\" 1 b:2 h:3 \"s\" t:\"t\"\n"
            ".order GVER junk GVER tail\n.compress none\n");
    // Skips the header. With .compress none the rest is the chunks themselves.
    const std::vector<uint8_t> body(bytes.begin() + 16, bytes.end());
    // GVER is listed twice and so written twice. In junk, 1 is a full word, b:2 one byte and h:3
    // two bytes; "s" gets a closing zero, while t:"t" does not. The raw chunk with the empty tag
    // adds only its own bytes 1, 2, 3.
    const std::vector<uint8_t> expected = {'G', 'V', 'E', 'R', 5, 0, 0, 0,                        //
                                           'Z', 'Z', 'Z', 'Z', 1, 0, 0, 0, 2, 3, 0, 's', 0, 't',  //
                                           'G', 'V', 'E', 'R', 5, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(body, expected);
}

// A program made in code (not through the loader) prints to text that writes the same bytes,
// including values the loader would refuse or fold.
TEST(OkbasmPrint, ProgramsMadeInCodePrintBackExactly) {
    using namespace okbasm;
    SProgram p;
    // Seven bytes cannot be split into whole instructions, which are two bytes plus four for each
    // operand, so a rest has to be printed as data.
    p.code = {0, 0, 5, 0, 0, 0, 0xff};
    p.functions.push_back({3, "f", CObjType(vormelvm::kTypeInt), -2, 0, 9, {}});
    // Shares its name with the function above, so the text has to tell the two apart by number
    // where it refers to one, as for the main function set below.
    p.functions.push_back({1, "f", CObjType(vormelvm::kTypeVoid), 0, 1, 0, {}});
    SVariable v;
    v.name = "v";
    v.type = CObjType(vormelvm::kTypeFloat);
    // The code model would fold 2 to true. In the program it stays a word, and the text must carry
    // the exact value.
    v.hasDefault = 2;
    v.defaultFloatBits = 0xff800000;  // -inf
    p.functions[0].variables.push_back(v);
    p.delegateReserved = 0;
    p.structs.push_back({"S", {{0xffffffffu, 7}}, -7, 1, {}});
    p.switches.push_back({4, 1, {{0, 99}, {-3, 1}}});
    // Two equal constants: merging them would change the count and the bytes of the table.
    p.strings = {"s", "s"};
    p.messages = {"m"};
    p.mainFunction = 1;
    p.rawChunks.push_back({"", {}, {1, 2}});
    // A raw chunk with the tag of a real one and only two bytes of content. Both it and the proper
    // code chunk are in the order below and must stay apart.
    p.rawChunks.push_back({"CODE", {'C', 'O'}, {}});
    p.explicitOrder = true;
    // For a raw chunk the second value is its index in rawChunks, so the one tagged CODE comes
    // first and the untagged one later. The other kinds have one chunk each and pass -1.
    p.order = {{EChunk::Raw, 1},     {EChunk::Function, -1}, {EChunk::Code, -1}, {EChunk::Raw, 0},
               {EChunk::Struct, -1}, {EChunk::Switch, -1},   {EChunk::Main, -1}, {EChunk::String, -1}};
    // A zero in the middle and an unprintable byte, so the magic cannot be printed as simple
    // quoted text that ends at the first zero.
    p.magic = {{'x', 0, 'y', 1}};
    // Part of the comparison: the text has to name this setting, since another compression could
    // pack the same body into different bytes.
    p.compression = ECompression::Fast;

    std::vector<uint8_t> direct;
    std::string error;
    ASSERT_TRUE(WriteProgram(p, direct, error));
    const std::string text = PrintProgram(p);
    // Compares the bytes written straight from the program with those that come from its printed
    // text, so nothing may be lost in printing or in parsing.
    EXPECT_EQ(Asm(text), direct) << text;
}

}  // namespace
