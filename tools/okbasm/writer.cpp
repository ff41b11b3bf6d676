/*
 * Serialises an SProgram into file bytes and computes the checksums of its functions. BuildBody
 * joins the chunks that SerializeChunk makes, CompressBody packs the result, and WriteProgram puts
 * the header in front and the trailing bytes behind. The checksums run over a separate byte stream
 * built with the same type and variable writers, so a change to those writers alters both the file
 * layout and the sums. Nothing here stores the computed sums in the program: the FUNC chunk writes
 * the crc fields as they stand, so a caller that wants fresh sums must fill them in before
 * building the body.
 */
#include <algorithm>
#include <cstring>

#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/okbasm/operands.h"
#include "tools/okbasm/program.h"
#include "vm/opcodes.h"

namespace okbasm {

namespace {

// Indexed by the value of EChunk, so the entries must stay in the order of the enumerators, and a
// new standard chunk needs its tag at the matching place.
constexpr const char* kTags[kStandardChunkCount] = {
    "CODE", "MSG1", "FUNC", "STRT", "MAIN", "GLOB", "HLL0", "SWI0", "STR0", "GVER", "VERS", "DELG", "OBJG", "ENUM",
};

// Writes a type depth first: code, number and subtype count, then each subtype in the same form. A
// type without subtypes takes three words with a count of 0, and one with a single plain subtype
// takes six.
void WriteType(fileimage::CFileImageMaker& out, const CObjType& type) {
    out.WriteInt32(type.GetCode());
    out.WriteInt32(type.GetNumber());
    out.WriteInt32(static_cast<int32_t>(type.GetSubTypes().size()));
    for (const CObjType& sub : type.GetSubTypes()) WriteType(out, sub);
}

void WriteVariable(fileimage::CFileImageMaker& out, const SVariable& v) {
    out.WriteString(v.name);
    out.WriteString(v.secondName);
    WriteType(out, v.type);
    out.WriteInt32(static_cast<int32_t>(v.hasDefault));
    // The flag is written as it stands, so a 7 survives, and any nonzero value calls for a
    // default. Types outside the switch below get the flag but no value after it; the cases must
    // agree with TypeCodeHasDefault.
    if (v.hasDefault == 0) return;
    switch (v.type.GetCode()) {
    case vormelvm::kTypeInt:
    case vormelvm::kTypeBool:
    case vormelvm::kTypeEnum: out.WriteInt32(v.defaultInt); break;
    // The float travels as its bit pattern, so no conversion can alter a NaN or a negative zero.
    case vormelvm::kTypeFloat: out.WriteInt32(static_cast<int32_t>(v.defaultFloatBits)); break;
    case vormelvm::kTypeString: out.WriteString(v.defaultString); break;
    default: break;
    }
}

void WriteVariables(fileimage::CFileImageMaker& out, const std::vector<SVariable>& vars) {
    for (const SVariable& v : vars) WriteVariable(out, v);
}

void WriteStringList(fileimage::CFileImageMaker& out, const std::vector<std::string>& list) {
    out.WriteInt32(static_cast<int32_t>(list.size()));
    for (const std::string& s : list) out.WriteString(s);
}

// Reads a little-endian word at any alignment. The caller must make sure that four bytes exist
// from this offset.
uint32_t CodeWord(const std::vector<uint8_t>& code, size_t at) {
    return static_cast<uint32_t>(code[at]) | static_cast<uint32_t>(code[at + 1]) << 8 |
           static_cast<uint32_t>(code[at + 2]) << 16 | static_cast<uint32_t>(code[at + 3]) << 24;
}

// The code from `start` to `end` as the checksum sees it: code offsets (jump targets, switch
// cases) taken from the function's start, so a function that only moved keeps its checksum (a
// resume image names the place by function and offset inside it); every other operand as it is.
void WriteFunctionCode(fileimage::CFileImageMaker& out, const SProgram& p, size_t start, size_t end) {
    const std::vector<uint8_t>& code = p.code;
    // The subtraction wraps, so a target in front of the function becomes a negative offset: with
    // start 100, address 130 gives 30 and address 90 gives -10.
    const auto relative = [start](uint32_t address) { return static_cast<int32_t>(address - start); };
    size_t at = start;
    while (at < end) {
        // An opcode takes two bytes, low byte first. A single byte left over gives -1, which leads
        // to the raw branch below.
        const int32_t opcode = end - at >= 2 ? (code[at] | code[at + 1] << 8) : -1;
        const int32_t size = opcode < 0 ? 0 : vormelvm::GetInstructionSize(opcode);
        if (size <= 0 || end - at < static_cast<size_t>(size)) {
            // Bytes that are no whole instruction (.data, an undefined opcode): as they are.
            out.WriteInt32(-1);
            // Once an instruction cannot be sized, the next boundary is unknown, so the whole rest
            // is taken raw. The -1 in front cannot be mistaken for an opcode, as those read from
            // code lie in 0 to 65535. Addresses inside this rest are not made relative.
            out.WriteBytes(code.data() + at, static_cast<int32_t>(end - at));
            return;
        }
        out.WriteInt32(opcode);
        // The size includes the two opcode bytes, and each operand is a four-byte word: a size of
        // 10 gives operands at offsets 2 and 6, a size of 2 gives none.
        for (int32_t k = 0; 2 + 4 * k < size; ++k) {
            const uint32_t value = CodeWord(code, at + 2 + 4 * static_cast<size_t>(k));
            switch (OperandKind(opcode, k)) {
            case EOperand::Address: out.WriteInt32(relative(value)); break;
            case EOperand::Switch:
                // The table index itself is part of the sum, so renumbering the switches changes
                // the checksum even when their cases stay the same. An index past the table adds
                // nothing more.
                out.WriteInt32(static_cast<int32_t>(value));
                // The cases are where the instruction goes: part of the function's code.
                if (value < p.switches.size()) {
                    const SSwitch& table = p.switches[value];
                    out.WriteInt32(table.caseType);
                    // A negative default is a marker, not an address. Made relative, -1 would
                    // become -101 for a function at 100 and would change whenever the function
                    // moved.
                    out.WriteInt32(table.defaultAddress < 0 ? table.defaultAddress
                                                            : relative(static_cast<uint32_t>(table.defaultAddress)));
                    out.WriteInt32(static_cast<int32_t>(table.cases.size()));
                    for (const auto& [caseValue, address] : table.cases) {
                        out.WriteInt32(caseValue);
                        out.WriteInt32(relative(static_cast<uint32_t>(address)));
                    }
                }
                break;
            default: out.WriteInt32(static_cast<int32_t>(value)); break;
            }
        }
        // The size is greater than zero here and fits before the end, so the loop advances each
        // time and stops exactly at the end.
        at += static_cast<size_t>(size);
    }
}

}  // namespace

// Raw has the value 14, equal to the number of tags, and so falls outside the range and gives
// nullptr.
const char* ChunkTag(EChunk kind) {
    const auto i = static_cast<int32_t>(kind);
    return i >= 0 && i < kStandardChunkCount ? kTags[i] : nullptr;
}

// The match is exact, including case and length; the index found is the enumerator's value.
std::optional<EChunk> FindChunkByTag(std::string_view tag) {
    for (int32_t i = 0; i < kStandardChunkCount; ++i) {
        if (tag == kTags[i]) return static_cast<EChunk>(i);
    }
    return std::nullopt;
}

const char* CompressionName(ECompression mode) {
    switch (mode) {
    case ECompression::Default: return "default";
    case ECompression::Fast: return "fast";
    case ECompression::Best: return "best";
    case ECompression::Stored: return "stored";
    case ECompression::None: return "none";
    }
    return "default";
}

// Compares against the names from CompressionName, so both directions share one spelling. A new
// mode must also be added to this list, or its name will not be found.
std::optional<ECompression> FindCompression(std::string_view name) {
    for (ECompression m :
         {ECompression::Default, ECompression::Fast, ECompression::Best, ECompression::Stored, ECompression::None}) {
        if (name == CompressionName(m)) return m;
    }
    return std::nullopt;
}

// Must name the same type codes as the switch in WriteVariable; if the two differ, callers of this
// test expect a default where none is written, or the reverse.
bool TypeCodeHasDefault(int32_t code) {
    return code == vormelvm::kTypeInt || code == vormelvm::kTypeFloat || code == vormelvm::kTypeString ||
           code == vormelvm::kTypeBool || code == vormelvm::kTypeEnum;
}

// Adds the byte's position and a fixed constant to each byte, modulo 256, so the length stays the
// same. Two equal bytes side by side come out one apart, and the position part repeats every 256
// bytes.
std::string ScrambleMessage(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] =
            static_cast<char>(static_cast<uint8_t>(out[i]) + static_cast<uint8_t>(i) + formatconst::kMessageScramble);
    }
    return out;
}

// Subtracts what ScrambleMessage added at the same position. Both must use the same constant and
// count from the start of the message, so a text can't be restored from a piece cut out of its
// middle.
std::string RestoreMessage(std::string_view stored) {
    std::string out(stored);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] =
            static_cast<char>(static_cast<uint8_t>(out[i]) - static_cast<uint8_t>(i) - formatconst::kMessageScramble);
    }
    return out;
}

std::vector<SChunkItem> CanonicalOrder(const SProgram& p) {
    std::vector<SChunkItem> order;
    // Standard chunks carry -1 as their raw index. The optional fields are tested for being set,
    // not for their value, so a main function of 0 still gets its chunk.
    auto add = [&](EChunk kind, bool present) {
        if (present) order.push_back({kind, -1});
    };
    add(EChunk::Version, p.version.has_value());
    add(EChunk::GameVersion, p.gameVersion.has_value());
    add(EChunk::String, !p.strings.empty());
    add(EChunk::Message, !p.messages.empty());
    add(EChunk::Enum, !p.enums.empty());
    add(EChunk::ObjectGroup, !p.objectGroups.empty());
    add(EChunk::Struct, !p.structs.empty());
    add(EChunk::Delegate, !p.delegates.empty());
    add(EChunk::Global, !p.globals.empty());
    add(EChunk::Library, !p.libraries.empty());
    add(EChunk::Function, !p.functions.empty());
    add(EChunk::Switch, !p.switches.empty());
    add(EChunk::Code, !p.code.empty());
    add(EChunk::Main, p.mainFunction.has_value());
    for (size_t i = 0; i < p.rawChunks.size(); ++i) order.push_back({EChunk::Raw, static_cast<int32_t>(i)});
    return order;
}

// Serialises whatever the item names, even when its table is empty: an explicit order can thus
// produce a chunk with a count of 0, which the canonical order leaves out.
std::vector<uint8_t> SerializeChunk(const SProgram& p, const SChunkItem& item) {
    fileimage::CFileImageMaker out;
    if (item.kind == EChunk::Raw) {
        // Raw chunks get no length field or count: tag and data follow each other directly. An
        // index outside the table yields no bytes. Returning early also keeps the null tag of Raw
        // away from WriteText below.
        if (item.raw >= 0 && static_cast<size_t>(item.raw) < p.rawChunks.size()) {
            const SRawChunk& raw = p.rawChunks[static_cast<size_t>(item.raw)];
            out.WriteBytes(raw.tag.data(), static_cast<int32_t>(raw.tag.size()));
            out.WriteBytes(raw.data.data(), static_cast<int32_t>(raw.data.size()));
        }
        return out.TakeData();
    }
    out.WriteText(ChunkTag(item.kind));
    switch (item.kind) {
    case EChunk::Code:
        out.WriteInt32(static_cast<int32_t>(p.code.size()));
        out.WriteBytes(p.code.data(), static_cast<int32_t>(p.code.size()));
        break;
    case EChunk::Message:
        out.WriteInt32(static_cast<int32_t>(p.messages.size()));
        out.WriteInt32(0);
        for (const std::string& m : p.messages) {
            // Scrambling keeps the length, so the size of the plain text is also the size of the
            // stored bytes.
            out.WriteInt32(static_cast<int32_t>(m.size()));
            out.WriteText(ScrambleMessage(m));
        }
        break;
    case EChunk::Function:
        out.WriteInt32(static_cast<int32_t>(p.functions.size()));
        for (const SFunction& f : p.functions) {
            out.WriteInt32(static_cast<int32_t>(f.address));
            out.WriteString(f.name);
            WriteType(out, f.returnType);
            out.WriteInt32(f.parameterWords);
            // The variable count comes before the flag and the checksum, while the variables
            // themselves follow both. FunctionChecksums feeds these fields in a different order,
            // so the two sequences are not interchangeable.
            out.WriteInt32(static_cast<int32_t>(f.variables.size()));
            out.WriteInt32(static_cast<int32_t>(f.flag));
            out.WriteInt32(static_cast<int32_t>(f.crc));
            WriteVariables(out, f.variables);
        }
        break;
    case EChunk::Struct:
        out.WriteInt32(static_cast<int32_t>(p.structs.size()));
        for (const SStruct& s : p.structs) {
            out.WriteString(s.name);
            out.WriteInt32(static_cast<int32_t>(s.pairs.size()));
            for (const auto& [a, b] : s.pairs) {
                out.WriteInt32(static_cast<int32_t>(a));
                out.WriteInt32(static_cast<int32_t>(b));
            }
            out.WriteInt32(s.constructor);
            out.WriteInt32(s.destructor);
            out.WriteInt32(static_cast<int32_t>(s.members.size()));
            WriteVariables(out, s.members);
        }
        break;
    // The fallback matters when an explicit order names this chunk while the field is unset; the
    // version chunks below have fallbacks of their own for the same case.
    case EChunk::Main: out.WriteInt32(static_cast<int32_t>(p.mainFunction.value_or(0))); break;
    case EChunk::Global:
        out.WriteInt32(static_cast<int32_t>(p.globals.size()));
        for (const SGlobal& g : p.globals) {
            out.WriteString(g.name);
            out.WriteString(g.secondName);
            WriteType(out, g.type);
            out.WriteInt32(g.group);
        }
        break;
    case EChunk::Library:
        out.WriteInt32(static_cast<int32_t>(p.libraries.size()));
        for (const SHllLibrary& lib : p.libraries) {
            out.WriteString(lib.name);
            out.WriteInt32(static_cast<int32_t>(lib.functions.size()));
            for (const SHllFunction& f : lib.functions) {
                out.WriteString(f.name);
                WriteType(out, f.returnType);
                out.WriteInt32(static_cast<int32_t>(f.arguments.size()));
                for (const SHllArgument& a : f.arguments) {
                    out.WriteString(a.name);
                    WriteType(out, a.type);
                }
            }
        }
        break;
    // Addresses go out as absolute code offsets here, unlike in the checksum, where they count
    // from the start of the function.
    case EChunk::Switch:
        out.WriteInt32(static_cast<int32_t>(p.switches.size()));
        for (const SSwitch& s : p.switches) {
            out.WriteInt32(s.caseType);
            out.WriteInt32(s.defaultAddress);
            out.WriteInt32(static_cast<int32_t>(s.cases.size()));
            for (const auto& [value, address] : s.cases) {
                out.WriteInt32(value);
                out.WriteInt32(address);
            }
        }
        break;
    case EChunk::String: WriteStringList(out, p.strings); break;
    case EChunk::GameVersion: out.WriteInt32(static_cast<int32_t>(p.gameVersion.value_or(100))); break;
    case EChunk::Version: out.WriteInt32(static_cast<int32_t>(p.version.value_or(14))); break;
    case EChunk::Delegate:
        // This word stands in front of the count, which sets the chunk apart from the other
        // tables. Delegate records also have no address, flag or checksum, so they can't share the
        // layout of functions.
        out.WriteInt32(static_cast<int32_t>(p.delegateReserved));
        out.WriteInt32(static_cast<int32_t>(p.delegates.size()));
        for (const SDelegate& d : p.delegates) {
            out.WriteString(d.name);
            WriteType(out, d.returnType);
            out.WriteInt32(d.parameterWords);
            out.WriteInt32(static_cast<int32_t>(d.variables.size()));
            WriteVariables(out, d.variables);
        }
        break;
    case EChunk::ObjectGroup: WriteStringList(out, p.objectGroups); break;
    case EChunk::Enum: WriteStringList(out, p.enums); break;
    case EChunk::Raw: break;
    }
    return out.TakeData();
}

std::vector<uint32_t> FunctionChecksums(const SProgram& p) {
    // A function's code runs from its address to the next greater function address, as the
    // runner finds the function of a code offset.
    std::vector<uint32_t> starts;
    starts.reserve(p.functions.size());
    for (const SFunction& f : p.functions) starts.push_back(f.address);
    // The function table need not be in address order, so the ends are looked up in a sorted copy
    // while the sums keep the order of the table.
    std::sort(starts.begin(), starts.end());
    std::vector<uint32_t> sums;
    sums.reserve(p.functions.size());
    for (const SFunction& f : p.functions) {
        // The function's own address and its stored checksum are left out: the first would make a
        // move change the sum, the second would make the sum depend on its previous value.
        fileimage::CFileImageMaker out;
        out.WriteString(f.name);
        WriteType(out, f.returnType);
        out.WriteInt32(f.parameterWords);
        out.WriteInt32(static_cast<int32_t>(f.flag));
        out.WriteInt32(static_cast<int32_t>(f.variables.size()));
        WriteVariables(out, f.variables);
        // Searching for a strictly greater address gives functions that share a start the same
        // range: with starts 0, 40, 40 and 100, both functions at 40 end at 100.
        const auto next = std::upper_bound(starts.begin(), starts.end(), f.address);
        // The last function runs to the end of the code, and a next address beyond the code is cut
        // back to its size. A function that starts at or past this end is summed from its
        // declaration alone.
        const size_t end = std::min<size_t>(next == starts.end() ? p.code.size() : *next, p.code.size());
        if (f.address < end) WriteFunctionCode(out, p, f.address, end);
        const std::vector<uint8_t> bytes = out.TakeData();
        sums.push_back(wembly::Crc32(bytes.data(), bytes.size()));
    }
    return sums;
}

std::vector<uint8_t> BuildBody(const SProgram& p) {
    std::vector<uint8_t> body;
    // An explicit order is followed literally: a chunk listed twice is written twice, and one not
    // listed is missing from the body.
    for (const SChunkItem& item : p.explicitOrder ? p.order : CanonicalOrder(p)) {
        std::vector<uint8_t> chunk = SerializeChunk(p, item);
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return body;
}

std::vector<uint8_t> CompressBody(const std::vector<uint8_t>& body, ECompression mode) {
    uint32_t zmode = wembly::kZlibModeDefault;
    switch (mode) {
    case ECompression::Default: zmode = wembly::kZlibModeDefault; break;
    case ECompression::Fast: zmode = wembly::kZlibModeFast; break;
    case ECompression::Best: zmode = wembly::kZlibModeBest; break;
    case ECompression::Stored: zmode = wembly::kZlibModeStored; break;
    // The body passes through unpacked, so WriteProgram then puts the same number into both size
    // fields unless they are overridden.
    case ECompression::None: return body;
    }
    common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(zmode);
    if (compressor.IsNull()) return {};
    IMemory* packed = compressor->Compress(body.data(), static_cast<uint32_t>(body.size()));
    // Failure is reported as an empty vector, which WriteProgram tells apart from an empty body
    // stored in mode None.
    if (!packed) return {};
    std::vector<uint8_t> out;
    if (packed->GetSize() > 0) out.assign(packed->GetData(), packed->GetData() + packed->GetSize());
    // The packed block is a plain pointer that must be released by hand, and not before its bytes
    // have been copied.
    packed->Release();
    return out;
}

// On failure the reason is set and the output vector keeps its former contents, since it is
// assigned in the last step.
bool WriteProgram(const SProgram& p, std::vector<uint8_t>& out, std::string& error) {
    const std::vector<uint8_t> body = BuildBody(p);
    const std::vector<uint8_t> stream = CompressBody(body, p.compression);
    if (stream.empty()) {
        // Every zlib stream has at least a header and a checksum; empty means the codec failed.
        // Mode none of an empty body is legitimately empty.
        if (p.compression != ECompression::None || !body.empty()) {
            error = "compression failed";
            return false;
        }
    }
    fileimage::CFileImageMaker file;
    file.WriteBytes(p.magic.data(), 4);
    file.WriteInt32(static_cast<int32_t>(p.word4));
    // The header takes 16 bytes: magic, word4, unpacked size and packed size. A body of 1000 bytes
    // packed into 300 gives 1000 and 300; an override changes the field but not the bytes that
    // follow.
    file.WriteInt32(static_cast<int32_t>(p.unpackedSize.value_or(static_cast<uint32_t>(body.size()))));
    file.WriteInt32(static_cast<int32_t>(p.packedSize.value_or(static_cast<uint32_t>(stream.size()))));
    file.WriteBytes(stream.data(), static_cast<int32_t>(stream.size()));
    // Trailing bytes are not counted in the packed size.
    file.WriteBytes(p.trailing.data(), static_cast<int32_t>(p.trailing.size()));
    out = file.TakeData();
    return true;
}

}  // namespace okbasm
