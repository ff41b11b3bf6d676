// The program generator of vm_forms_fuzz, shared with its seed generator: bytes become a valid
// script whose main function is a list of items, each one instruction or one of the sequences the
// executable form fuses (with indices and values that also make their fast cases fail), calls of
// script functions and of a library. Every jump goes forward, so every program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vmforms {

// Item kinds; the first byte of each pair picks one (modulo kItemCount), the second is its argument.
enum EItem : uint8_t {
    kLocalPage,
    kGlobalPage,
    kStructPage,
    kPushSmall,
    kPushAny,
    kRef1,
    kRefN,
    kAssign1,
    kPop,
    kInc,
    kDec,
    kCompare,
    kArithmetic,
    kCompoundAssign,
    kJumpIfZero,
    kJumpIfNotZero,
    kJump,
    kNewString,
    kLocalRef,
    kLocalIncJump,
    kLocalCompareJump,
    kLocalLocalCompareJump,
    kGlobalPlusLocal,
    kLocalAssignConst,
    kUndefined,
    kCallPlain,
    kCallNested,
    kCallWithString,
    kReturn,
    kStringJoin,
    kStringPlus,
    kStringAssign,
    kPageDec,
    kLocalConst,
    kStaleFrame,
    kLibraryCall,
    kItemCount
};

constexpr size_t kMaxItems = 200;

class CProgramText {
public:
    std::string Build(const uint8_t* data, size_t size) {
        m_body.clear();
        m_line = 0;
        size_t items = 0;
        for (size_t at = 0; at + 1 < size && items < kMaxItems; at += 2, ++items) Item(data[at], data[at + 1]);
        // f and g have plain frames (the loop makes them itself), h a string local (the handlers'
        // frames); main's local 4 is a string variable.
        // Library 1 is bound by the target: twice and sum take immediates, lacking fails, length
        // takes a string, none takes nothing (library 0 stands where the system library is).
        return ".main main\n.global int g0\n.global int g1\n.global int g2\n"
               ".library sys\n .hllfunc void idle()\n"
               ".library lib\n .hllfunc int twice(int a)\n .hllfunc int sum(int a, float b)\n"
               " .hllfunc int lacking(int a)\n .hllfunc int length(string s)\n .hllfunc void none()\n"
               ".function int f\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntPlus\n Return\n"
               ".function int g\n .param int x\n .local int y\n PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n"
               " CallFunc f\n Return\n"
               // p returns its own frame's number, which names no page once it has returned.
               ".function int p\n .param int x\n PushLocalPage\n Return\n"
               ".function int h\n .param int x\n .local string s\n PushLocalPage\n Push 1\n NewString \"h\"\n"
               " Assign 1\n Pop\n PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n Return\n"
               ".function void main\n .local int i\n .local int j\n .local int k\n .local int m\n"
               " .local string s\n PushLocalPage\n Push 4\n NewString \"\"\n Assign 1\n Pop\n" +
               m_body + "l" + std::to_string(m_line) + ":\n .op 2\n";
    }

private:
    std::string m_body;
    int32_t m_line = 0;

    void Line(const std::string& instruction) { m_body += "l" + std::to_string(m_line++) + ": " + instruction + "\n"; }
    // A label 1..12 instructions ahead; labels past the last instruction name the end.
    std::string Forward(uint8_t arg, int32_t instructionsLeftInItem) {
        // Labels are numbered by instruction; the end label is written after the last one, so a
        // target past it is clamped when the text is finished (see Finish).
        return "l" + std::to_string(m_line + instructionsLeftInItem + 1 + arg % 12);
    }
    static std::string Num(int32_t v) { return std::to_string(v); }
    static const char* Compare(uint8_t arg) {
        static const char* const names[] = {"IntLess",         "IntGreater",    "IntLessEqual",
                                            "IntGreaterEqual", "IntNotEqualTo", "IntEqualTo"};
        return names[arg % 6];
    }
    // Texts empty, short, of 16 bytes and longer (the blocks of recycled pages grow).
    static std::string Text(uint8_t arg) {
        static const char* const texts[] = {"", "a", "bc", "0123456789abcdef", "a longer text of thirty bytes."};
        return std::string("NewString \"") + texts[arg % 5] + "\"";
    }
    static const char* Conditional(uint8_t arg) { return (arg & 0x80) ? "JumpIfNotZero" : "JumpIfZero"; }
    // Indices 0..3 are the int locals or the globals; 4 is main's string local and lies outside
    // the globals, 5 (-1) outside both.
    static int32_t Slot(uint8_t arg) { return arg % 6 == 5 ? -1 : arg % 6; }

    void Item(uint8_t kind, uint8_t arg) {
        switch (static_cast<EItem>(kind % kItemCount)) {
        case kLocalPage: Line("PushLocalPage"); break;
        case kGlobalPage: Line("PushGlobalPage"); break;
        case kStructPage: Line("PushStructPage"); break;
        case kPushSmall: Line("Push " + Num(arg % 8 - 1)); break;
        case kPushAny: Line("Push " + Num(static_cast<int32_t>(static_cast<uint32_t>(arg) * 0x01010101u))); break;
        case kRef1: Line("Ref 1"); break;
        case kRefN: Line("Ref " + Num(arg % 3)); break;
        case kAssign1: Line("Assign 1"); break;
        case kPop: Line("Pop"); break;
        case kInc: Line("VariableInc"); break;
        case kDec: Line("VariableDec"); break;
        case kCompare: Line(Compare(arg)); break;
        case kArithmetic: Line(arg % 3 == 0 ? "IntPlus" : arg % 3 == 1 ? "IntMinus" : "IntBitAnd"); break;
        case kCompoundAssign: Line(arg & 1 ? "IntMinusAssign" : "IntPlusAssign"); break;
        case kJumpIfZero: Line("JumpIfZero " + Forward(arg, 0)); break;
        case kJumpIfNotZero: Line("JumpIfNotZero " + Forward(arg, 0)); break;
        case kJump: Line("Jump " + Forward(arg, 0)); break;
        case kNewString: Line("NewString \"s\""); break;
        case kLocalRef:
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line("Ref 1");
            break;
        case kLocalIncJump:
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line(arg & 0x40 ? "VariableDec" : "VariableInc");
            Line("Jump " + Forward(arg >> 3, 0));
            break;
        case kLocalCompareJump:
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line("Ref 1");
            Line("Push " + Num(arg % 5));
            Line(Compare(arg >> 2));
            Line(std::string(Conditional(arg)) + " " + Forward(arg >> 3, 0));
            break;
        case kLocalLocalCompareJump:
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line("Ref 1");
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg >> 3)));
            Line("Ref 1");
            Line(Compare(arg >> 1));
            Line(std::string(Conditional(arg)) + " " + Forward(arg >> 4, 0));
            break;
        case kGlobalPlusLocal:
            Line("PushGlobalPage");
            Line("Push " + Num(Slot(arg)));
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg >> 3)));
            Line("Ref 1");
            Line(arg & 0x80 ? "IntMinusAssign" : "IntPlusAssign");
            Line("Pop");
            break;
        case kLocalAssignConst:
            Line(arg & 0x80 ? "PushGlobalPage" : "PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line("Push " + Num(arg >> 3));
            Line("Assign 1");
            Line("Pop");
            break;
        case kUndefined: Line(arg & 1 ? ".op 300" : ".op 3"); break;
        case kCallPlain:
            // Without the argument pushed it takes whatever lies on the stack (or underflows).
            if (arg & 1) {
                Line("PushLocalPage");
                Line("Push " + Num(Slot(arg >> 1)));
                Line("Ref 1");
            }
            Line("CallFunc f");
            break;
        case kCallNested:
            Line("Push " + Num(arg));
            Line("CallFunc g");
            break;
        case kCallWithString:
            Line("Push " + Num(arg));
            Line("CallFunc h");
            break;
        case kReturn: Line("Return"); break;
        case kStringJoin:
            Line(Text(arg));
            if (arg & 0x40) {
                Line(Text(arg >> 2));
                Line("StringPlus");
            }
            break;
        case kStringPlus: Line("StringPlus"); break;
        case kStringAssign:
            // s (or another slot) = a text; the value left on the stack is dropped or kept.
            Line(arg & 0x80 ? "PushGlobalPage" : "PushLocalPage");
            Line("Push " + Num(arg & 0x40 ? 4 : Slot(arg)));
            Line(Text(arg >> 1));
            if (arg & 0x20) {
                Line(Text(arg >> 3));
                Line("StringPlus");
            }
            Line("StringAssign");
            if (arg & 0x10) Line("PageDec");
            break;
        case kPageDec: Line("PageDec"); break;
        case kLocalConst:
            Line("PushLocalPage");
            Line("Push " + Num(Slot(arg)));
            Line("Ref 1");
            Line("Push " + Num(static_cast<int8_t>(arg) >> 3));
            Line(arg & 0x80 ? "IntMinus" : "IntPlus");
            break;
        case kStaleFrame:
            // A dropped frame's number used as a page: read, changed, or left for later items.
            Line("Push " + Num(arg));
            Line("CallFunc p");
            if (arg % 3 == 0) return;
            Line("Push " + Num(arg & 1));
            Line(arg % 3 == 1 ? "Ref 1" : "VariableInc");
            break;
        case kLibraryCall: {
            // The arguments are whatever lies on the stack, a pushed value on top (or too few).
            static const char* const functions[] = {"twice", "sum", "lacking", "length", "none"};
            if (arg & 0x80) Line("Push " + Num(arg >> 3));
            Line(std::string("CallHll lib, ") + functions[arg % 5] + ", 0");
            break;
        }
        default: break;
        }
    }

public:
    // Jump labels past the end name the end label: the text defines labels l0 .. l<count>, so
    // every later name is rewritten to the end.
    std::string Finish(std::string text) const {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t found = text.find(" l", at);
            if (found == std::string::npos) {
                out += text.substr(at);
                break;
            }
            size_t digits = found + 2;
            while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
            out += text.substr(at, found + 2 - at);
            if (digits > found + 2 && (digits == text.size() || text[digits] == '\n')) {
                const int32_t label = std::stoi(text.substr(found + 2, digits - found - 2));
                out += std::to_string(label > m_line ? m_line : label);
            } else {
                out += text.substr(found + 2, digits - found - 2);
            }
            at = digits;
        }
        return out;
    }
};

// The whole text for the bytes.
inline std::string ProgramFor(const uint8_t* data, size_t size) {
    CProgramText text;
    const std::string raw = text.Build(data, size);
    return text.Finish(raw);
}

}  // namespace vmforms
