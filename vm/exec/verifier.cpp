/*
 * Checks loaded script code for broken addresses, cut-off instructions and unmatched function
 * markers before it is allowed to run. The function table and the switch tables are tested first,
 * then the instructions are decoded one after another, each length coming from the opcode table.
 * The first failure ends the check through Fail, which writes the message and gives the false that
 * VerifyCode returns, so a caller hears of one problem at a time.
 */
#include "vm/exec/verifier.h"

#include <cstring>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/codemodel.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// Copied bytewise because an operand follows a two-byte opcode and need not lie on a four-byte
// boundary. The caller must have made sure that four bytes remain.
int32_t ReadWord(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// `where` names the two numbers, e.g. "位置 = %d, 値 = %d".
bool Fail(std::string& problem, std::string_view what, std::string_view where, int32_t first, int32_t second) {
    problem = common::Cp932("スクリプトのコードが壊れています\n") + common::Cp932(what) + "\n" +
              common::FormatString(common::Cp932(where), first, second);
    return false;
}

constexpr std::string_view kAtCode = "位置 = %d, 値 = %d";
constexpr std::string_view kAtFunction = "関数番号 = %d, 開始位置 = %d";
constexpr std::string_view kAtSwitch = "テーブル番号 = %d, ジャンプ先 = %d";

}  // namespace

bool VerifyCode(const CCodeModel& model, std::string& problem) {
    const uint8_t* code = model.GetCodeBase();
    const uint32_t size = model.GetCodeSize();
    // The cast turns a negative address into a very large one, so a single comparison refuses both
    // ends: -1 becomes 4294967295, which is below no uint32 size.
    auto inside = [size](int32_t address) { return static_cast<uint32_t>(address) < size; };

    for (const SFunctionInfo& f : model.GetFunctions())
        if (!inside(f.address))
            return Fail(problem, "関数の開始位置がコードの範囲外です", kAtFunction, f.number, f.address);
    const auto& switches = model.GetSwitchTables();
    for (size_t t = 0; t < switches.size(); ++t) {
        const SSwitchTable& table = switches[t];
        // -1 stands for a table without a default and is the one outside address let through.
        if (table.defaultAddress != -1 && !inside(table.defaultAddress))
            return Fail(problem, "switchテーブルのジャンプ先がコードの範囲外です", kAtSwitch, static_cast<int32_t>(t),
                        table.defaultAddress);
        for (const auto& [value, address] : table.caseOrder)
            if (!inside(address))
                return Fail(problem, "switchテーブルのジャンプ先がコードの範囲外です", kAtSwitch,
                            static_cast<int32_t>(t), address);
        for (const auto& [value, address] : table.intCases)
            if (!inside(address))
                return Fail(problem, "switchテーブルのジャンプ先がコードの範囲外です", kAtSwitch,
                            static_cast<int32_t>(t), address);
    }

    // Open function markers, innermost last.
    std::vector<int32_t> open;
    uint32_t at = 0;
    while (at < size) {
        const auto offset = static_cast<int32_t>(at);
        // Compared as a remainder, since at + 2 could wrap near the top of the uint32 range.
        if (size - at < 2) return Fail(problem, "命令コードが途中で切れています", kAtCode, offset, code[at]);
        // Low byte first: the bytes 0x2C 0x01 give 0x012C, that is 300.
        const int32_t opcode = code[at] | (code[at + 1] << 8);
        const SOpcodeInfo* info = FindOpcode(opcode);
        if (!info) return true;  // unknown size: the run-time checks take over from here
        // Two opcode bytes and four per operand, so an instruction with two operands takes 10
        // bytes.
        const uint32_t length = 2u + 4u * static_cast<uint32_t>(info->operands);
        if (size - at < length)
            return Fail(problem, "命令のオペランドがコードの終端を越えています", kAtCode, offset, opcode);
        const uint8_t* operands = code + at + 2;
        switch (opcode) {
        case op::Jump:
        case op::JumpIfZero:
        case op::JumpIfNotZero: {
            const int32_t target = ReadWord(operands);
            if (!inside(target)) return Fail(problem, "ジャンプ先がコードの範囲外です", kAtCode, offset, target);
            break;
        }
        // Markers may nest, and the innermost has to close first: starts 3, 5 need the ends 5, 3.
        case op::FunctionStart: open.push_back(ReadWord(operands)); break;
        case op::FunctionEnd: {
            const int32_t function = ReadWord(operands);
            if (open.empty() || open.back() != function)
                return Fail(problem, "関数の終端が関数の開始と対応していません", kAtCode, offset, function);
            open.pop_back();
            break;
        }
        default: break;
        }
        at += length;
    }
    if (!open.empty()) return Fail(problem, "関数の終端がありません", kAtCode, static_cast<int32_t>(size), open.back());
    return true;
}

}  // namespace vormelvm
