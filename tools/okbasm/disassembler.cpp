// File bytes → text. The tables come from the code model that the runner itself loads, so the
// text shows what the runner sees. To give back the same bytes when assembled, the body is then
// walked chunk by chunk: a chunk that the tables re-serialize to exactly its bytes is written
// symbolically, any other chunk (a repeated one, a field the model does not keep) as raw bytes.
#include <cstring>
#include <new>
#include <optional>

#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/okbasm/okbasm.h"
#include "vm/codemodel.h"

namespace okbasm {

namespace {

using fileimage::CFileImageAnalyser;

// Copies one variable record out of the model. The default integer, float and string are taken
// whether or not the variable has a default; hasDefault tells which case it is.
SVariable FromModel(const vormelvm::SVariableInfo& v) {
    SVariable out;
    out.name = v.name;
    out.secondName = v.secondName;
    out.type = v.type;
    out.hasDefault = v.hasDefault ? 1 : 0;
    out.defaultInt = v.defaultInt;
    // The float is kept as its four raw bytes. Passing it through text or arithmetic could change
    // a NaN or a negative zero, and the rebuilt chunk would no longer match the file.
    std::memcpy(&out.defaultFloatBits, &v.defaultFloat, 4);
    out.defaultString = v.defaultString;
    return out;
}

std::vector<SVariable> FromModel(const std::vector<vormelvm::SVariableInfo>& vars) {
    std::vector<SVariable> out;
    for (const auto& v : vars) out.push_back(FromModel(v));
    return out;
}

// Fills the tables only. The header fields, compression, chunk order and raw chunks are added by
// DisassembleBytes, which also clears any table whose chunk it could not match.
SProgram FromModel(const vormelvm::CCodeModel& m) {
    SProgram p;
    if (m.GetCodeSize() > 0) p.code.assign(m.GetCodeBase(), m.GetCodeBase() + m.GetCodeSize());
    for (const std::string& s : m.GetMessages()) p.messages.push_back(RestoreMessage(s));
    const std::vector<char>& bytes = m.GetStringBytes();
    for (int32_t offset : m.GetStringOffsets()) {
        std::string s;
        // Copies up to the terminating zero or the end of the byte pool. A negative offset or one
        // past the pool gives an empty string, which is still pushed, so string indexes stay in
        // step with the offset list.
        for (size_t i = static_cast<size_t>(offset); offset >= 0 && i < bytes.size() && bytes[i] != 0; ++i)
            s += bytes[i];
        p.strings.push_back(std::move(s));
    }
    for (const auto& f : m.GetFunctions()) {
        SFunction out;
        out.address = static_cast<uint32_t>(f.address);
        out.name = f.name;
        out.returnType = f.returnType;
        out.parameterWords = f.parameterWords;
        out.flag = f.flag ? 1 : 0;
        out.crc = f.crc;
        out.variables = FromModel(f.variables);
        p.functions.push_back(std::move(out));
    }
    for (const auto& d : m.GetDelegates()) {
        SDelegate out;
        out.name = d.name;
        out.returnType = d.returnType;
        out.parameterWords = d.parameterWords;
        out.variables = FromModel(d.variables);
        p.delegates.push_back(std::move(out));
    }
    for (const auto& s : m.GetStructs()) {
        SStruct out;
        out.name = s.name;
        for (const auto& [a, b] : s.pairs) out.pairs.emplace_back(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        out.constructor = s.constructor;
        out.destructor = s.destructor;
        out.members = FromModel(s.members);
        p.structs.push_back(std::move(out));
    }
    for (const auto& g : m.GetGlobals()) p.globals.push_back({g.name, g.secondName, g.type, g.group});
    for (const auto& lib : m.GetHllLibraries()) {
        SHllLibrary out;
        out.name = lib.name;
        for (const auto& f : lib.functions) {
            SHllFunction fn;
            fn.name = f.name;
            fn.returnType = f.returnType;
            // The argument name is left empty because the model has only the types;
            // RecoverArgumentNames may fill it in later.
            for (const auto& t : f.argumentTypes) fn.arguments.push_back({std::string(), t});
            out.functions.push_back(std::move(fn));
        }
        p.libraries.push_back(std::move(out));
    }
    for (const auto& s : m.GetSwitchTables()) p.switches.push_back({s.caseType, s.defaultAddress, s.caseOrder});
    p.objectGroups = m.GetObjectGroups();
    p.enums = m.GetEnumNames();
    p.mainFunction = static_cast<uint32_t>(m.GetMainFunction());
    p.gameVersion = static_cast<uint32_t>(m.GetGameVersion());
    // A constant, not a value read from the model. It stays in the program only if the serialized
    // version chunk equals the one in the body; otherwise that chunk is kept raw and this field is
    // reset.
    p.version = 14;
    return p;
}

// ---- chunk extents, read by the same layouts as the loader; false when the bytes run out.

bool SkipString(CFileImageAnalyser& r) {
    std::string s;
    return r.ReadString(s);
}

// A type is three 32-bit fields, the last a count of nested types that follow in the same layout.
// The depth limit stops deeply nested input from exhausting the stack.
bool SkipType(CFileImageAnalyser& r, int depth = 0) {
    int32_t code, number;
    uint32_t count;
    if (depth > vormelvm::kMaxTypeNesting || !r.ReadInt32(code) || !r.ReadInt32(number) || !r.ReadUInt32(count))
        return false;
    // Each nested type takes at least 12 bytes, so a count that cannot fit fails at once instead
    // of after a long loop. With 30 bytes left, at most 2 nested types pass.
    if (count > r.GetRemaining() / 12) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!SkipType(r, depth + 1)) return false;
    }
    return true;
}

// Peeks at the type code without moving the cursor, then lets SkipType read the whole type from
// the same place. SkipVariable needs the code to know what kind of default follows.
bool SkipTypeCode(CFileImageAnalyser& r, int32_t& code) {
    const uint8_t* at = r.GetCursor();
    if (r.GetRemaining() < 4) return false;
    std::memcpy(&code, at, 4);
    return SkipType(r);
}

bool SkipVariable(CFileImageAnalyser& r) {
    int32_t code;
    uint32_t hasDefault;
    if (!SkipString(r) || !SkipString(r) || !SkipTypeCode(r, code) || !r.ReadUInt32(hasDefault)) return false;
    // A set flag alone does not mean that a value follows: for a type code that cannot have a
    // default, the record ends here. Reading four more bytes would put every later field out of
    // step.
    if (hasDefault == 0 || !TypeCodeHasDefault(code)) return true;
    return code == vormelvm::kTypeString ? SkipString(r) : r.Skip(4);
}

bool SkipVariables(CFileImageAnalyser& r, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!SkipVariable(r)) return false;
    }
    return true;
}

bool SkipStrings(CFileImageAnalyser& r) {
    uint32_t count;
    if (!r.ReadUInt32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!SkipString(r)) return false;
    }
    return true;
}

// Count fields that the loader treats as "nothing follows" when zero or negative.
bool ReadCount(CFileImageAnalyser& r, int32_t& count) {
    if (!r.ReadInt32(count)) return false;
    // Callers cast counts to unsigned for their size checks, where -1 would become 4294967295 and
    // make a chunk that simply has no entries fail.
    if (count < 0) count = 0;
    return true;
}

// Moves the reader past one chunk's content, with the tag already consumed. Nothing is stored;
// only the final position matters, so each case must consume exactly the fields of its layout.
bool SkipContent(EChunk kind, CFileImageAnalyser& r) {
    int32_t count = 0;
    switch (kind) {
    case EChunk::Code: {
        uint32_t size;
        return r.ReadUInt32(size) && r.Skip(size);
    }
    case EChunk::Message: {
        // The second word is read only to step over it; its value is not checked.
        uint32_t n, reserved;
        if (!r.ReadUInt32(n) || !r.ReadUInt32(reserved)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t len;
            if (!r.ReadUInt32(len) || !r.Skip(len)) return false;
        }
        return true;
    }
    case EChunk::Function:
        if (!ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t params, vars;
            // The variable count comes before the last eight fixed bytes, but the variables
            // themselves come after them, so the count has to be held across the skip.
            if (!r.Skip(4) || !SkipString(r) || !SkipType(r) || !r.ReadInt32(params) || !ReadCount(r, vars) ||
                !r.Skip(8) || !SkipVariables(r, vars)) {
                return false;
            }
        }
        return true;
    case EChunk::Delegate:
        // Unlike the function chunk, this one has four bytes ahead of its count.
        if (!r.Skip(4) || !ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t params, vars;
            if (!SkipString(r) || !SkipType(r) || !r.ReadInt32(params) || !ReadCount(r, vars) ||
                !SkipVariables(r, vars)) {
                return false;
            }
        }
        return true;
    case EChunk::Struct:
        if (!ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t pairs;
            int32_t members;
            // The bound on pairs must be tested before the multiplication: 0x20000000 * 8 wraps to
            // 0 in 32 bits, and the skip would then succeed without moving.
            if (!SkipString(r) || !r.ReadUInt32(pairs) || pairs > r.GetRemaining() / 8 || !r.Skip(pairs * 8) ||
                !r.Skip(8) || !ReadCount(r, members) || !SkipVariables(r, members)) {
                return false;
            }
        }
        return true;
    case EChunk::Global:
        if (!ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!SkipString(r) || !SkipString(r) || !SkipType(r) || !r.Skip(4)) return false;
        }
        return true;
    case EChunk::Library:
        if (!ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t functions;
            if (!SkipString(r) || !ReadCount(r, functions)) return false;
            for (int32_t f = 0; f < functions; ++f) {
                int32_t args;
                if (!SkipString(r) || !SkipType(r) || !ReadCount(r, args)) return false;
                for (int32_t a = 0; a < args; ++a) {
                    if (!SkipString(r) || !SkipType(r)) return false;
                }
            }
        }
        return true;
    case EChunk::Switch:
        if (!ReadCount(r, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t cases;
            // Same guard as for struct pairs: each case takes 8 bytes, and the division keeps the
            // product below from wrapping.
            if (!r.Skip(8) || !ReadCount(r, cases) || static_cast<uint32_t>(cases) > r.GetRemaining() / 8 ||
                !r.Skip(static_cast<uint32_t>(cases) * 8)) {
                return false;
            }
        }
        return true;
    case EChunk::String:
    case EChunk::ObjectGroup:
    case EChunk::Enum: return SkipStrings(r);
    case EChunk::Main:
    case EChunk::GameVersion:
    case EChunk::Version: return r.Skip(4);
    case EChunk::Raw: return false;
    }
    return false;
}

// Length of the standard chunk at `pos` (tag included), or 0 when it cannot be measured.
size_t MeasureChunk(EChunk kind, const std::vector<uint8_t>& body, size_t pos) {
    // Needs at least four bytes at pos, or the size would wrap around. The caller ensures this by
    // looking up a kind only when a full tag is there.
    CFileImageAnalyser r(body.data() + pos + 4, body.size() - pos - 4);
    if (!SkipContent(kind, r)) return 0;
    // The reader started after the tag, so its four bytes are added back. A chunk with a single
    // 32-bit value measures 8, and a measured chunk is never 0, which leaves 0 free to mean
    // failure.
    return 4 + r.GetPosition();
}

// The loader drops the argument names of library functions; they are read back from the chunk
// itself when its shape matches the tables, so that a file with named arguments still prints
// as declarations.
// True when names were taken from the chunk.
bool RecoverArgumentNames(const std::vector<uint8_t>& body, size_t pos, SProgram& p) {
    // Works in two passes: the names are collected while the counts are checked against the
    // tables, and only a full match is written into p. A failure at any point leaves p unchanged.
    // Function names and types are not compared here; the caller's byte comparison settles those.
    CFileImageAnalyser r(body.data() + pos + 4, body.size() - pos - 4);
    std::vector<std::string> names;
    int32_t count;
    if (!ReadCount(r, count) || static_cast<size_t>(count) != p.libraries.size()) return false;
    for (const SHllLibrary& lib : p.libraries) {
        int32_t functions;
        if (!SkipString(r) || !ReadCount(r, functions) || static_cast<size_t>(functions) != lib.functions.size())
            return false;
        for (const SHllFunction& f : lib.functions) {
            int32_t args;
            if (!SkipString(r) || !SkipType(r) || !ReadCount(r, args) ||
                static_cast<size_t>(args) != f.arguments.size())
                return false;
            for (int32_t a = 0; a < args; ++a) {
                std::string name;
                if (!r.ReadString(name) || !SkipType(r)) return false;
                names.push_back(std::move(name));
            }
        }
    }
    // One running index is enough because this walk visits the arguments in the same order in
    // which they were read.
    size_t k = 0;
    for (SHllLibrary& lib : p.libraries) {
        for (SHllFunction& f : lib.functions) {
            for (SHllArgument& a : f.arguments) a.name = names[k++];
        }
    }
    return true;
}

// Builds the value from the lowest byte up, whatever the host's byte order: 10 27 00 00 in hex
// gives 0x2710, or 10000. The casts come before the shifts so that a high top byte does not shift
// into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool DisassembleBytes(const uint8_t* data, size_t size, std::string& text, std::string& error,
                      const std::string& nameForMessages) {
    SProgram p;
    {
        // The model lives only in this block, so its memory is released before the body is
        // unpacked again below.
        vormelvm::CCodeModel model;
        model.SetLibraryBinding(false);  // reading the file never needs a library to be there
        if (!model.LoadFromMemory(data, size, nameForMessages)) {
            error = "the file does not load as a compiled script";
            return false;
        }
        p = FromModel(model);
    }

    // Envelope. A loaded file has a full header and a packed range inside the file.
    std::memcpy(p.magic.data(), data, 4);
    p.word4 = ReadU32(data + 4);
    // The header is 16 bytes: magic at 0, one word at 4, the unpacked size at 8 and the packed
    // size at 12. The packed stream starts at 16.
    const uint32_t unpacked = ReadU32(data + 8);
    const uint32_t packedField = ReadU32(data + 12);
    std::vector<uint8_t> body;
    // An unpacked size of zero skips inflation and leaves the body empty, so the chunk loop below
    // does not run.
    if (unpacked > 0 && !wembly::InflateGrowing(body, unpacked, data + 16, packedField)) {
        error = "the body does not unpack";
        return false;
    }
    size_t streamSize = packedField;
    bool exact = false;
    // Packs the body again with each mode to find one that gives the file's own bytes. The first
    // match wins, so when several modes give the same stream the earliest in this list is
    // recorded.
    for (ECompression mode : {ECompression::Default, ECompression::Best, ECompression::Fast, ECompression::Stored}) {
        const std::vector<uint8_t> stream = CompressBody(body, mode);
        if (!stream.empty() && stream.size() <= size - 16 &&
            std::memcmp(stream.data(), data + 16, stream.size()) == 0) {
            p.compression = mode;
            streamSize = stream.size();
            exact = true;
            break;
        }
    }
    // The size field is kept only when it disagrees with the matched stream. With a field of 120
    // and a stream of 100 bytes, packedSize is 120 and the trailing data starts at offset 116.
    // When no mode matched, streamSize is still the field itself.
    if (packedField != streamSize) p.packedSize = packedField;
    p.trailing.assign(data + 16 + streamSize, data + size);

    // Chunks. Each table is serialized once, not once a chunk: a body of many small repeated
    // chunks would otherwise serialize a whole table for each. The library table again only when
    // argument names were recovered into it.
    bool symbolic[kStandardChunkCount] = {};
    // An empty optional means not serialized yet. Both arrays are indexed by the chunk kind's
    // value.
    std::optional<std::vector<uint8_t>> serialized[kStandardChunkCount];
    size_t pos = 0;
    while (pos < body.size()) {
        SRawChunk raw;
        // Numbered by the raw chunks stored so far, so names run raw0, raw1 and so on without gaps
        // even when symbolic chunks lie between them.
        raw.name = "raw" + std::to_string(p.rawChunks.size());
        std::optional<EChunk> kind;
        if (body.size() - pos >= 4)
            kind = FindChunkByTag(std::string_view(reinterpret_cast<const char*>(body.data() + pos), 4));
        size_t length = 0;
        if (kind) {
            const auto k = static_cast<int32_t>(*kind);
            // Names are taken only until a library chunk has matched; a later one would otherwise
            // overwrite the names the matched chunk depends on. The cached bytes are dropped
            // because they were built without these names.
            if (*kind == EChunk::Library && !symbolic[k] && RecoverArgumentNames(body, pos, p)) serialized[k].reset();
            if (!serialized[k]) serialized[k] = SerializeChunk(p, {*kind, -1});
            const std::vector<uint8_t>& chunk = *serialized[k];
            // The size test comes first so that the comparison cannot read past the end of the
            // body. An identical repeat of a chunk matches again and gets a second entry in the
            // order.
            if (chunk.size() <= body.size() - pos && std::memcmp(chunk.data(), body.data() + pos, chunk.size()) == 0) {
                p.order.push_back({*kind, -1});
                symbolic[static_cast<int32_t>(*kind)] = true;
                pos += chunk.size();
                continue;
            }
            // Measuring lets the raw piece end where the next chunk begins, so chunks after it can
            // still be written symbolically.
            length = MeasureChunk(*kind, body, pos);
        }
        if (length == 0) length = body.size() - pos;  // nothing to split by: the rest as one piece
        // A tail shorter than a tag goes wholly into the tag: with 3 bytes left, the tag holds 3
        // and the data is empty.
        const size_t tagSize = std::min<size_t>(4, length);
        raw.tag.assign(body.begin() + static_cast<std::ptrdiff_t>(pos),
                       body.begin() + static_cast<std::ptrdiff_t>(pos + tagSize));
        raw.data.assign(body.begin() + static_cast<std::ptrdiff_t>(pos + tagSize),
                        body.begin() + static_cast<std::ptrdiff_t>(pos + length));
        // The index is taken before the push below, so it is the position this chunk is about to
        // get.
        p.order.push_back({EChunk::Raw, static_cast<int32_t>(p.rawChunks.size())});
        p.rawChunks.push_back(std::move(raw));
        pos += length;
    }

    // Tables whose chunk never appeared symbolically are not declared in the text.
    auto is = [&](EChunk k) { return symbolic[static_cast<int32_t>(k)]; };
    if (!is(EChunk::Code)) p.code.clear();
    if (!is(EChunk::Message)) p.messages.clear();
    if (!is(EChunk::Function)) p.functions.clear();
    if (!is(EChunk::Struct)) p.structs.clear();
    // Single values are reset, not set to zero, so that an absent chunk stays distinct from one
    // that holds 0.
    if (!is(EChunk::Main)) p.mainFunction.reset();
    if (!is(EChunk::Global)) p.globals.clear();
    if (!is(EChunk::Library)) p.libraries.clear();
    if (!is(EChunk::Switch)) p.switches.clear();
    if (!is(EChunk::String)) p.strings.clear();
    if (!is(EChunk::GameVersion)) p.gameVersion.reset();
    if (!is(EChunk::Version)) p.version.reset();
    if (!is(EChunk::Delegate)) p.delegates.clear();
    if (!is(EChunk::ObjectGroup)) p.objectGroups.clear();
    if (!is(EChunk::Enum)) p.enums.clear();
    // Must follow the clearing above, since the canonical order is worked out from what p still
    // contains. The order is kept only when it differs from that.
    p.explicitOrder = p.order != CanonicalOrder(p);
    if (!p.explicitOrder) p.order.clear();

    text = PrintProgram(p);

    // Say so when the text does not give these bytes back (a zlib stream made by another encoder).
    std::string why;
    // Assembles the finished text as a check of the whole round trip. The reason in why is not
    // passed on: a mismatch only adds a note, and the disassembly still succeeds.
    std::vector<uint8_t> again = AssembleOrError(text, why);
    if (!exact || again.size() != size || std::memcmp(again.data(), data, size) != 0) {
        // The note starts with a semicolon, so the assembler reads it as a comment and the text
        // can still be assembled.
        text = "; note: assembling this text does not reproduce the input byte for byte" +
               std::string(exact ? "" : " (its zlib stream was made by another encoder)") + "\n" + text;
    }
    return true;
}

}  // namespace

bool Disassemble(const uint8_t* data, size_t size, std::string& text, std::string& error,
                 const std::string& nameForMessages) {
    // Sizes and counts come from the input file, so an allocation can fail on a damaged one. That
    // becomes an ordinary error; other exceptions pass through to the caller.
    try {
        return DisassembleBytes(data, size, text, error, nameForMessages);
    } catch (const std::bad_alloc&) {
        // The text may already be partly or fully written when memory runs out, so it is emptied
        // to keep a failed call from returning output.
        text.clear();
        error = "out of memory while reading the file";
        return false;
    }
}

}  // namespace okbasm
